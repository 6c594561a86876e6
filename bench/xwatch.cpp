// bench_xwatch WINDOW [PID]
// Prints one line per X event of WINDOW, stamped with the wall clock (seconds since the
// epoch, real time, not the faked one): "T map", "T unmap", "T property NAME" ("T property
// WM_STATE 1" with the state the window manager wrote: 1 normal, 3 iconic), "T frame-map" /
// "T frame-unmap" for the window manager's frame around it (openbox iconifies a window by
// unmapping its frame only) and "T destroy". With PID it follows the program's top-level
// windows made later ("T new WINDOW"), since Qt makes a new native window when the
// stay-on-top flag changes. Prints "T ready" once it listens; runs until it is killed.
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

double Now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

long Cardinal(Display* d, Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && count > 0 && format == 32)
        value = reinterpret_cast<long*>(data)[0];
    if (data)
        XFree(data);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s WINDOW [PID]\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(d);
    const long pid = argc == 3 ? std::atol(argv[2]) : -1;
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);
    const unsigned long kClientMask = StructureNotifyMask | PropertyChangeMask;

    std::set<Window> ours, frames, candidates;
    auto watchFrame = [&](Window w) {
        Window r, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, w, &r, &parent, &kids, &n) && parent && parent != root) {
            frames.insert(parent);
            XSelectInput(d, parent, StructureNotifyMask);
        }
        if (kids)
            XFree(kids);
    };
    auto adopt = [&](Window w, double t) {
        if (!ours.insert(w).second)
            return;
        std::printf("%.6f new 0x%lx\n", t, w);
        watchFrame(w);
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state != IsUnmapped)
            std::printf("%.6f map\n", t);  // mapped before we looked
    };

    const Window first = std::strtoul(argv[1], nullptr, 0);
    ours.insert(first);
    XSelectInput(d, first, kClientMask);
    watchFrame(first);
    if (pid > 0)
        XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    std::printf("%.6f ready\n", Now());
    std::fflush(stdout);

    while (true) {
        XEvent ev;
        XNextEvent(d, &ev);
        const double t = Now();
        const Window w = ev.xany.window;
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == root && pid > 0) {
            // Its pid may be written just after; watch it and decide at its next event.
            const Window made = ev.xcreatewindow.window;
            candidates.insert(made);
            XSelectInput(d, made, kClientMask);
            if (Cardinal(d, made, wmPid) == pid)
                adopt(made, t);
            std::fflush(stdout);
            continue;
        }
        if (candidates.count(w) && !ours.count(w) && Cardinal(d, w, wmPid) == pid)
            adopt(w, t);
        switch (ev.type) {
            case MapNotify:
                if (ours.count(ev.xmap.window) && ev.xmap.event == ev.xmap.window)
                    std::printf("%.6f map\n", t);
                else if (frames.count(ev.xmap.window) && ev.xmap.event == ev.xmap.window)
                    std::printf("%.6f frame-map\n", t);
                break;
            case UnmapNotify:
                if (ours.count(ev.xunmap.window) && ev.xunmap.event == ev.xunmap.window)
                    std::printf("%.6f unmap\n", t);
                else if (frames.count(ev.xunmap.window) && ev.xunmap.event == ev.xunmap.window)
                    std::printf("%.6f frame-unmap\n", t);
                break;
            case ReparentNotify:
                if (ours.count(ev.xreparent.window) && ev.xreparent.event == ev.xreparent.window)
                    watchFrame(ev.xreparent.window);
                break;
            case PropertyNotify: {
                if (!ours.count(w))
                    break;
                char* name = XGetAtomName(d, ev.xproperty.atom);
                std::printf("%.6f property %s", t, name ? name : "?");
                if (name)
                    XFree(name);
                if (ev.xproperty.atom == wmState && ev.xproperty.state == PropertyNewValue)
                    std::printf(" %ld", Cardinal(d, w, wmState));
                std::printf("\n");
                break;
            }
            case DestroyNotify:
                if (ours.count(ev.xdestroywindow.window) &&
                    ev.xdestroywindow.event == ev.xdestroywindow.window)
                    std::printf("%.6f destroy\n", t);
                break;
            default:
                break;
        }
        std::fflush(stdout);
    }
}
