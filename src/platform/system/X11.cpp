/*
 * Wraps the xcb calls the program makes for itself, from probing a server to ending the process
 * when the display is lost. Replies are held in Reply, which frees them, and property values are
 * read only after a check of the format. Where several answers are needed, the requests are sent
 * first and the replies collected afterwards. Two statics are shared: the atom cache, filled by
 * InternAtoms and read by Atom, and `watched`, set by DisplayLossEnd and read by the exit handler.
 */
#include "platform/system/X11.h"

#include <QHash>
#include <QList>
#include <cstdio>
#include <cstring>

#include "platform/system/Log.h"

namespace sys::x11 {

bool ServerAnswers(const QByteArray& display) {
    if (display.isEmpty())
        return false;
    // xcb_connect returns an object even when it fails, so the error is asked of that object, and
    // it must be disconnected in both cases.
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return answers;
}

bool WaylandSession() {
    return qgetenv("XDG_SESSION_TYPE") == "wayland" ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

namespace {

// Keyed by name alone, not by connection: an atom belongs to the server, so an entry holds for
// each connection to the same one.
QHash<QByteArray, xcb_atom_t>& Interned() {
    static QHash<QByteArray, xcb_atom_t> interned;
    return interned;
}

// Waits for the answer, one round trip a call. `length` counts units of 4 bytes. The result is
// null on an error; a property of another type than `type` comes back without its value, which the
// callers' length tests catch.
Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t length) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, length), nullptr));
}

// The window id held in a WINDOW property, 0 when there is none.
xcb_window_t WindowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
    const auto reply = Property(c, w, name, XCB_ATOM_WINDOW, 1);
    // A missing property gives a reply with format 0, not a null one.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A window manager that runs now (its check window names itself) and answers frame requests.
bool ManagerAnswersFrameRequests(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t wm = WindowProperty(c, root, check);
    // The root's property can outlast a window manager that ended, and then names a window that is
    // gone or was reused, so the window must confirm it.
    if (!wm || WindowProperty(c, wm, check) != wm)
        return false;
    const auto supported = Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == request)
            return true;
    }
    return false;
}

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
    const Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The root of the setup's first screen. The setup came with the connection, so this costs no round
// trip.
xcb_window_t Root(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

}  // namespace

void InternAtoms(xcb_connection_t* c, std::initializer_list<const char*> names) {
    QList<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
    for (const char* name : names) {
        if (!Interned().contains(name))
            asked.append(
                {name, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name)});
    }
    for (const auto& [name, cookie] : asked) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
        // A failed request leaves no entry, so a later call asks again.
        if (reply)
            Interned().insert(name, reply->atom);
    }
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    InternAtoms(c, {name});
    return Interned().value(name, XCB_ATOM_NONE);
}

// left, right, top, bottom, as the window manager wrote them in the screen's pixels; returned in
// the window's own, which differ when Qt scales the window.
std::optional<QMargins> FrameExtents(xcb_connection_t* c, xcb_window_t w, qreal scale) {
    const auto reply = Property(c, w, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const auto logical = [scale](uint32_t pixels) { return qRound(pixels / scale); };
    // QMargins takes left, top, right, bottom, hence v[2] before v[1]. With scale 2, the values 2,
    // 2, 60, 4 become left 1, top 30, right 1, bottom 2.
    return QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
}

bool AskFrameExtents(xcb_connection_t* c, xcb_window_t w) {
    // Interned together so that the Atom calls below and in the helpers find them in the cache
    // instead of each waiting for the server.
    InternAtoms(c, {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK",
                    "_NET_SUPPORTED"});
    // Shown before: the window manager wrote them then and keeps them.
    if (FrameExtents(c, w, 1))
        return false;
    // Only the root is taken from this reply: the window manager's properties are on it and the
    // message goes to it.
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!tree || !ManagerAnswersFrameRequests(c, tree->root, request))
        return false;

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = request;
    // The message names `w` but is sent to the root with the masks a window manager selects there.
    xcb_send_event(c, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so without the flush this one could sit unsent. The answer arrives
    // later as a property event, which FrameExtentsWritten recognises.
    xcb_flush(c);
    return true;
}

xcb_window_t FrameExtentsWritten(xcb_connection_t* c, const xcb_generic_event_t* event) {
    // The top bit marks an event sent by another client, and is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return 0;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return notify->atom == Atom(c, "_NET_FRAME_EXTENTS") ? notify->window : 0;
}

namespace {

// The child of the root that holds `w`: the window manager's frame, or `w` itself.
xcb_window_t TopLevel(xcb_connection_t* c, xcb_window_t w, xcb_window_t root) {
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return 0;
        // The root itself has no parent, so the second test ends the climb if `w` is the root.
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
}

}  // namespace

bool ViewableInFront(xcb_connection_t* c, xcb_window_t w, const QRect& area,
                     const QSet<xcb_window_t>& ours) {
    // The server calls a window viewable only when its ancestors are mapped too, so one inside an
    // unmapped frame ends here.
    if (!Viewable(c, w))
        return false;
    const xcb_window_t root = Root(c);
    const xcb_window_t top = TopLevel(c, w, root);
    const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, w, root, static_cast<int16_t>(area.x()),
                                  static_cast<int16_t>(area.y())),
        nullptr));
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!top || !at || !tree)
        return false;
    // In the root's coordinates, as is the geometry of the root's children it is compared with.
    const QRect seen(at->dst_x, at->dst_y, area.width(), area.height());
    QSet<xcb_window_t> oursOnTop;
    // A window manager may have put ours into frames, and then the frames are what stands among
    // the root's children. A window that is gone gives 0, which matches no child.
    for (const xcb_window_t mine : ours)
        oursOnTop.insert(TopLevel(c, mine, root));

    // Bottom to top: only what lies above our top-level can cover it.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int from = -1;
    for (int i = 0; i < count; ++i) {
        if (children[i] == top)
            from = i + 1;
    }
    // The top-level was not among the children, for instance because it went away between the two
    // queries.
    if (from < 0)
        return false;
    // All the questions first, then the answers: one round trip however many windows lie above.
    QList<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> asked;
    for (int i = from; i < count; ++i) {
        if (!oursOnTop.contains(children[i]))
            asked.append(
                {xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i])});
    }
    bool covered = false;
    // The loop goes on after a cover is found, because each reply asked for has to be fetched and
    // freed.
    for (const auto& [attributesCookie, geometryCookie] : asked) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
        const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometryCookie, nullptr));
        // An input-only window draws nothing: it hides nothing.
        if (covered || !attributes || !g || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        // The border lies outside width and height: a width of 200 with a border of 1 covers 202
        // pixels.
        const int border = 2 * g->border_width;
        covered = QRect(g->x, g->y, g->width + border, g->height + border).intersects(seen);
    }
    return !covered;
}

namespace {

xcb_connection_t* watched = nullptr;

void EndIfDisplayLost() {
    // An exit handler cannot be taken back, so this also runs at an ordinary exit and then has to
    // let it go on.
    if (!watched)
        return;
    const int error = xcb_connection_has_error(watched);
    if (error == 0)
        return;
    qCWarning(LogDesktop, "the X display went away (connection error %d): the program ends", error);
    // _Exit need not flush the stdio buffers, so output still held there is written first.
    std::fflush(nullptr);
    // Nothing is left to save (settings are written only when the user saves), and everything
    // the windows own would be torn down against a dead connection.
    std::_Exit(1);
}

}  // namespace

DisplayLossEnd::DisplayLossEnd(xcb_connection_t* c) {
    if (!c)
        return;
    // Registered once, however many objects are made. Exit handlers run in reverse order, so this
    // one comes before those registered earlier and before the destructors of statics built
    // earlier.
    static const bool registered = std::atexit(EndIfDisplayLost) == 0;
    if (registered)
        watched = c;
}

DisplayLossEnd::~DisplayLossEnd() {
    // From here on the connection may be closed, and the handler must not touch it.
    watched = nullptr;
}

}  // namespace sys::x11
