// bench_xwatch WINDOW
// Prints one line per X event of WINDOW, stamped with the wall clock (seconds since the
// epoch, real time, not the faked one): "T map", "T unmap", "T property NAME" ("T property
// WM_STATE 1" with the state the window manager wrote: 1 normal, 3 iconic), and "T frame-map"
// / "T frame-unmap" for the window manager's frame around it (openbox iconifies a window by
// unmapping its frame only). Prints "T ready" once it listens; ends when the window is
// destroyed or it is killed.
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

double Now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    XSetErrorHandler(IgnoreErrors);
    const Window w = std::strtoul(argv[1], nullptr, 0);
    XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    Window root, frame = 0, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &frame, &kids, &n) && frame != root)
        XSelectInput(d, frame, StructureNotifyMask);
    else
        frame = 0;
    if (kids)
        XFree(kids);
    XSync(d, False);
    std::printf("%.6f ready\n", Now());
    std::fflush(stdout);
    while (true) {
        XEvent ev;
        XNextEvent(d, &ev);
        const double t = Now();
        switch (ev.type) {
            case MapNotify:
                if (ev.xmap.window != w && ev.xmap.window != frame)
                    continue;
                std::printf("%.6f %s\n", t, ev.xmap.window == w ? "map" : "frame-map");
                break;
            case UnmapNotify:
                if (ev.xunmap.window != w && ev.xunmap.window != frame)
                    continue;
                std::printf("%.6f %s\n", t, ev.xunmap.window == w ? "unmap" : "frame-unmap");
                break;
            case PropertyNotify: {
                char* name = XGetAtomName(d, ev.xproperty.atom);
                std::printf("%.6f property %s", t, name ? name : "?");
                if (name)
                    XFree(name);
                if (ev.xproperty.atom == wmState && ev.xproperty.state == PropertyNewValue) {
                    Atom type;
                    int format;
                    unsigned long count, after;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(d, w, wmState, 0, 2, False, wmState, &type, &format,
                                           &count, &after, &data) == Success &&
                        data && count > 0 && format == 32)
                        std::printf(" %ld", reinterpret_cast<long*>(data)[0]);
                    if (data)
                        XFree(data);
                }
                std::printf("\n");
                break;
            }
            case DestroyNotify:
                if (ev.xdestroywindow.window != w)
                    continue;
                std::printf("%.6f destroy\n", t);
                return 0;
            default:
                continue;
        }
        std::fflush(stdout);
    }
}
