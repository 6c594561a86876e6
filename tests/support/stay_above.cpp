// Another program's window kept on top and raised again every 50 ms, as a video player set to
// "always on top" lies over everything: it covers the screen until it is ended. Prints "shown"
// once mapped. With the argument "override" it is an override-redirect window, as a screen
// locker maps: no window manager knows of it.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}
}  // namespace

int main(int argc, char** argv) {
    const bool override = argc > 1 && std::strcmp(argv[1], "override") == 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "stay_above: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, override ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const char name[] = "stay_above";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof name - 1, name);
    const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                        &above);
    xcb_map_window(c, w);
    xcb_flush(c);
    std::printf("shown\n");
    std::fflush(stdout);
    const uint32_t top[] = {XCB_STACK_MODE_ABOVE};
    for (;;) {
        usleep(50 * 1000);
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, top);
        if (xcb_flush(c) <= 0)
            return 1;
    }
}
