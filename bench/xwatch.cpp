// bench_xwatch WINDOW
// Prints one line per X event of WINDOW, stamped with the wall clock (seconds since the
// epoch, real time, not the faked one): "T map", "T unmap", "T property NAME". Prints
// "T ready" once it listens; ends when the window is destroyed or it is killed.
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
    XSync(d, False);
    std::printf("%.6f ready\n", Now());
    std::fflush(stdout);
    while (true) {
        XEvent ev;
        XNextEvent(d, &ev);
        const double t = Now();
        switch (ev.type) {
            case MapNotify:
                std::printf("%.6f map\n", t);
                break;
            case UnmapNotify:
                std::printf("%.6f unmap\n", t);
                break;
            case PropertyNotify: {
                char* name = XGetAtomName(d, ev.xproperty.atom);
                std::printf("%.6f property %s\n", t, name ? name : "?");
                if (name)
                    XFree(name);
                break;
            }
            case DestroyNotify:
                std::printf("%.6f destroy\n", t);
                return 0;
            default:
                continue;
        }
        std::fflush(stdout);
    }
}
