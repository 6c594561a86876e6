#include "platform/widgets/WindowFrame.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "platform/system/Log.h"

namespace vcl {

namespace {

// Long enough for a busy window manager, short enough not to be noticed when one never answers.
constexpr int kAnswerMs = 500;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Atoms live as long as the server: each is interned once.
QHash<QByteArray, xcb_atom_t>& Interned() {
    static QHash<QByteArray, xcb_atom_t> interned;
    return interned;
}

// Interns the names not yet interned together: one round trip for them all.
void InternAtoms(xcb_connection_t* c, std::initializer_list<const char*> names) {
    QList<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
    for (const char* name : names) {
        if (!Interned().contains(name))
            asked.append(
                {name, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name)});
    }
    for (const auto& [name, cookie] : asked) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
        if (reply)
            Interned().insert(name, reply->atom);
    }
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    InternAtoms(c, {name});
    return Interned().value(name, XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t length) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, length), nullptr));
}

// The window id held in a WINDOW property, 0 when there is none.
xcb_window_t WindowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
    const auto reply = Property(c, w, name, XCB_ATOM_WINDOW, 1);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A window manager that runs now (its check window names itself) and answers frame requests.
bool ManagerAnswersFrameRequests(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t wm = WindowProperty(c, root, check);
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

// left, right, top, bottom, as the window manager wrote them in the screen's pixels; returned in
// the window's own, which differ when Qt scales the window.
std::optional<QMargins> ReadExtents(xcb_connection_t* c, xcb_window_t w, xcb_atom_t extents,
                                    qreal scale) {
    const auto reply = Property(c, w, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const auto logical = [scale](uint32_t pixels) { return qRound(pixels / scale); };
    return QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
}

// Tells a window of ours that the window manager wrote its frame's widths.
class FrameWatcher : public QAbstractNativeEventFilter {
  public:
    explicit FrameWatcher(xcb_connection_t* c) : extents_(Atom(c, "_NET_FRAME_EXTENTS")) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->atom != extents_)
            return false;
        if (QWidget* window = QWidget::find(notify->window); window && window->isWindow())
            QCoreApplication::postEvent(window, new QEvent(FrameExtentsChangedEvent()));
        return false;
    }

  private:
    xcb_atom_t extents_;
};

xcb_connection_t* Connection(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && window && window->isWindow() ? x11->connection() : nullptr;
}

}  // namespace

QEvent::Type FrameExtentsChangedEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::optional<QMargins> KnownFrameExtents(QWidget* window) {
    xcb_connection_t* c = Connection(window);
    if (!c)
        return std::nullopt;
    return ReadExtents(c, static_cast<xcb_window_t>(window->winId()), Atom(c, "_NET_FRAME_EXTENTS"),
                       window->devicePixelRatio());
}

namespace {

// Set on a window whose frame was asked for and not yet told.
const char* const kFrameAsked = "vclFrameAsked";

// Sends the request unless the frame is known already; true when an answer is to come.
bool SendFrameRequest(QWidget* window, xcb_connection_t* c) {
    static FrameWatcher watcher(c);
    static const bool watching = (qApp->installNativeEventFilter(&watcher), true);
    Q_UNUSED(watching);
    InternAtoms(c, {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK",
                    "_NET_SUPPORTED"});
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    // Shown before: the window manager wrote them then and keeps them.
    if (ReadExtents(c, w, extents, window->devicePixelRatio()))
        return false;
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
    xcb_send_event(c, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

}  // namespace

void AskFrameExtents(QWidget* window) {
    if (xcb_connection_t* c = Connection(window); c && SendFrameRequest(window, c))
        window->setProperty(kFrameAsked, true);
}

std::optional<QMargins> RequestFrameExtents(QWidget* window) {
    xcb_connection_t* c = Connection(window);
    if (!c)
        return std::nullopt;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    const bool asked = window->property(kFrameAsked).toBool();
    window->setProperty(kFrameAsked, QVariant());
    if (!asked && !SendFrameRequest(window, c))
        return ReadExtents(c, w, extents, window->devicePixelRatio());
    // Qt's own thread takes the events off the connection, so the answer is read, not awaited.
    // A window manager answers within a millisecond or two: looked for soon, then ever less
    // often, so that neither the start-up waits on a long pause nor the server on a spin.
    const QDeadlineTimer deadline(kAnswerMs);
    unsigned long pauseUs = 100;
    do {
        if (auto answered = ReadExtents(c, w, extents, window->devicePixelRatio()))
            return answered;
        QThread::usleep(pauseUs);
        pauseUs = std::min<unsigned long>(pauseUs * 2, 2000);
    } while (!deadline.hasExpired());
    qCWarning(LogUi) << "the window manager did not tell the frame of" << window->objectName()
                     << "within" << kAnswerMs << "ms";
    return std::nullopt;
}

}  // namespace vcl
