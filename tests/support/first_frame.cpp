// first_frame [--quiet MS] [--timeout S] NAME
// Waits for the first complete frame of the next top-level window named NAME: the window shown,
// drawn into, and then nothing drawn into it for QUIET_MS (default 300). Prints "watching" once
// no window made from then on can go unseen, then the window's id when its frame is complete;
// exits 1 after S seconds (default 30) without one. Drawing is seen through the X DAMAGE
// extension, watched from each window's creation, so a first painting is never missed.
#include <X11/Xlib.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "xdamage.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

}  // namespace

int main(int argc, char** argv) {
    double timeout = 30;
    double quiet = 300;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (!std::strcmp(argv[i], "--timeout"))
            timeout = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--quiet"))
            quiet = std::atof(argv[i + 1]);
    }
    if (i + 1 != argc) {
        std::fprintf(stderr, "usage: %s [--quiet MS] [--timeout S] NAME\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[i];

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "first_frame: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXErrors);
    int damageEvent = -1;
    if (!DamageInit(d, &damageEvent)) {
        std::fprintf(stderr, "first_frame: the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    std::printf("watching\n");
    std::fflush(stdout);

    const auto start = Clock::now();
    auto since = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // The windows made since we watch, and when each was last drawn into (-1: not yet).
    std::map<Window, double> drawnAt;
    Window target = 0;
    const int fd = ConnectionNumber(d);
    while (true) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
                const Window w = ev.xcreatewindow.window;
                drawnAt[w] = -1;
                DamageWatch(d, w);
            } else if (ev.type == damageEvent && drawnAt.count(ev.xany.window)) {
                drawnAt[ev.xany.window] = since();
            }
        }
        if (!target) {
            for (const auto& entry : drawnAt) {
                const Window w = entry.first;
                if (Viewable(d, w) && XWindowName(d, w) == wanted) {
                    target = w;
                    break;
                }
            }
        }
        if (target && drawnAt[target] >= 0 && since() - drawnAt[target] >= quiet &&
            Viewable(d, target)) {
            std::printf("%lu\n", target);
            XCloseDisplay(d);
            return 0;
        }
        if (since() >= timeout * 1000) {
            std::fprintf(stderr,
                         "first_frame: no complete frame of a window named '%s' in %.0f s\n",
                         wanted.c_str(), timeout);
            XCloseDisplay(d);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{0, 10000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
}
