// A window manager for the tests whose stacking list lies: the windows named by the first argument
// are kept at the bottom of the X server's stacking order, under every other window, while
// _NET_CLIENT_LIST_STACKING names them last, above every other. Otherwise it does the little an
// application needs: maps what asks to be mapped and raises it, iconifies on WM_CHANGE_STATE,
// activates on _NET_ACTIVE_WINDOW, keeps _NET_WM_STATE as asked. No frames, no reparenting.
// Prints "managing" once it holds the screen.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c;
xcb_window_t root;
std::string liar;                   // the name of the windows it lies about
std::vector<xcb_window_t> clients;  // managed, in the order they were first mapped
std::vector<xcb_window_t> iconic;   // unmapped by the manager itself, not withdrawn

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

xcb_atom_t WM_STATE, WM_CHANGE_STATE, NET_WM_STATE, NET_ACTIVE_WINDOW, NET_CLIENT_LIST,
    NET_CLIENT_LIST_STACKING, NET_WM_NAME, UTF8_STRING;

bool Has(const std::vector<xcb_window_t>& list, xcb_window_t w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}
void Drop(std::vector<xcb_window_t>& list, xcb_window_t w) {
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

std::string Name(xcb_window_t w) {
    for (const xcb_atom_t property : {NET_WM_NAME, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string name;
        if (r && r->format == 8)
            name.assign(static_cast<const char*>(xcb_get_property_value(r)),
                        xcb_get_property_value_length(r));
        std::free(r);
        if (!name.empty())
            return name;
    }
    return {};
}

bool Lied(xcb_window_t w) {
    return Name(w) == liar;
}

void SetWmState(xcb_window_t w, uint32_t state) {
    const uint32_t value[] = {state, XCB_WINDOW_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, WM_STATE, WM_STATE, 32, 2, value);
}

void Stack(xcb_window_t w, uint32_t mode) {
    const uint32_t value[] = {mode};
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, value);
}

// The lie: the true order of the mapped clients, bottom to top, with the lied-about ones moved
// to the top. The windows themselves go to the bottom.
void Restack() {
    for (const xcb_window_t w : clients) {
        if (Lied(w))
            Stack(w, XCB_STACK_MODE_BELOW);
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    std::vector<xcb_window_t> honest, lied;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (Has(clients, children[i]))
                (Lied(children[i]) ? lied : honest).push_back(children[i]);
        }
        std::free(tree);
    }
    honest.insert(honest.end(), lied.begin(), lied.end());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW,
                        32, static_cast<uint32_t>(honest.size()), honest.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, NET_CLIENT_LIST, XCB_ATOM_WINDOW, 32,
                        static_cast<uint32_t>(clients.size()), clients.data());
}

void Activate(xcb_window_t w) {
    if (Has(iconic, w)) {
        Drop(iconic, w);
        xcb_map_window(c, w);
        SetWmState(w, 1);
    }
    Stack(w, XCB_STACK_MODE_ABOVE);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 32, 1,
                        &w);
}

void Manage(xcb_window_t w) {
    const uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, events);
    if (!Has(clients, w))
        clients.push_back(w);
    Drop(iconic, w);
    xcb_map_window(c, w);
    SetWmState(w, 1);
    if (!Lied(w))
        Activate(w);
}

void Forget(xcb_window_t w) {
    Drop(clients, w);
    Drop(iconic, w);
}

// _NET_WM_STATE as the client asks: 0 remove, 1 add, 2 toggle, for one or two atoms.
void ChangeNetState(xcb_window_t w, const uint32_t* data) {
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, NET_WM_STATE, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        states.assign(atoms, atoms + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    for (const uint32_t atom : {data[1], data[2]}) {
        if (atom == XCB_ATOM_NONE)
            continue;
        const bool has = Has(states, atom);
        if (data[0] == 0 || (data[0] == 2 && has))
            Drop(states, atom);
        else if (!has)
            states.push_back(atom);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, NET_WM_STATE, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
}

void Configure(const xcb_configure_request_event_t* e) {
    uint32_t values[7];
    uint16_t mask = 0;
    int n = 0;
    const auto add = [&](uint16_t bit, uint32_t value) {
        if (e->value_mask & bit) {
            mask |= bit;
            values[n++] = value;
        }
    };
    add(XCB_CONFIG_WINDOW_X, static_cast<uint32_t>(e->x));
    add(XCB_CONFIG_WINDOW_Y, static_cast<uint32_t>(e->y));
    add(XCB_CONFIG_WINDOW_WIDTH, e->width);
    add(XCB_CONFIG_WINDOW_HEIGHT, e->height);
    add(XCB_CONFIG_WINDOW_BORDER_WIDTH, e->border_width);
    // Stacking as asked, but only to the top or the bottom: siblings are the manager's business.
    if ((e->value_mask & XCB_CONFIG_WINDOW_STACK_MODE) && !Lied(e->window)) {
        mask |= XCB_CONFIG_WINDOW_STACK_MODE;
        values[n++] =
            e->stack_mode == XCB_STACK_MODE_BELOW ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE;
    }
    if (mask)
        xcb_configure_window(c, e->window, mask, values);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lying_wm NAME\n");
        return 2;
    }
    liar = argv[1];
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "lying_wm: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root = screen->root;
    const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, mask))) {
        std::fprintf(stderr, "lying_wm: another window manager runs\n");
        std::free(error);
        return 1;
    }
    WM_STATE = Atom("WM_STATE");
    WM_CHANGE_STATE = Atom("WM_CHANGE_STATE");
    NET_WM_STATE = Atom("_NET_WM_STATE");
    NET_ACTIVE_WINDOW = Atom("_NET_ACTIVE_WINDOW");
    NET_CLIENT_LIST = Atom("_NET_CLIENT_LIST");
    NET_CLIENT_LIST_STACKING = Atom("_NET_CLIENT_LIST_STACKING");
    NET_WM_NAME = Atom("_NET_WM_NAME");
    UTF8_STRING = Atom("UTF8_STRING");
    const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");

    // The check window names the manager; never mapped, so it covers nothing.
    const xcb_window_t self = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, self, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "lying_wm";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, NET_WM_NAME, UTF8_STRING, 8,
                        sizeof name - 1, name);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, check, XCB_ATOM_WINDOW, 32, 1, &self);
    const xcb_atom_t supported[] = {Atom("_NET_SUPPORTED"),
                                    check,
                                    NET_CLIENT_LIST,
                                    NET_CLIENT_LIST_STACKING,
                                    NET_ACTIVE_WINDOW,
                                    NET_WM_STATE,
                                    Atom("_NET_WM_STATE_ABOVE"),
                                    NET_WM_NAME};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported[0], XCB_ATOM_ATOM, 32,
                        sizeof supported / sizeof supported[0], supported);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &self);
    Restack();
    xcb_flush(c);
    std::printf("managing\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        bool restack = true;
        switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                Manage(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_REQUEST:
                Configure(reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            case XCB_UNMAP_NOTIFY: {
                const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                // Unmapped by its client, not iconified here: withdrawn.
                if (Has(clients, e->window) && !Has(iconic, e->window)) {
                    SetWmState(e->window, 0);
                    Forget(e->window);
                }
                break;
            }
            case XCB_DESTROY_NOTIFY:
                Forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            case XCB_PROPERTY_NOTIFY: {
                // A name given after the map: the lie follows it.
                const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
                restack = e->atom == NET_WM_NAME || e->atom == XCB_ATOM_WM_NAME;
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (!Has(clients, e->window))
                    break;
                if (e->type == WM_CHANGE_STATE && e->data.data32[0] == 3) {
                    iconic.push_back(e->window);
                    xcb_unmap_window(c, e->window);
                    SetWmState(e->window, 3);
                } else if (e->type == NET_ACTIVE_WINDOW && !Lied(e->window)) {
                    Activate(e->window);
                } else if (e->type == NET_WM_STATE) {
                    ChangeNetState(e->window, e->data.data32);
                }
                break;
            }
            default:
                // What the manager's own requests make the server tell (ConfigureNotify,
                // MapNotify) changes nothing: restacking on it would never end.
                restack = false;
                break;
        }
        std::free(event);
        if (restack)
            Restack();
        xcb_flush(c);
    }
    return 0;
}
