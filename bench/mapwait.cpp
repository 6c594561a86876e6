// bench_mapwait [--timeout S] [--log FILE] [--painted QUIET_MS] NAME -- PROGRAM ARGS...
// Starts PROGRAM and waits for a top-level window titled NAME to be mapped; prints the time
// from just before the exec to the window's MapNotify in milliseconds (and appends it to
// FILE), then kills the program. The root's SubstructureNotify is selected before the fork,
// so no window of the program can be created unseen. With --painted it waits on until
// nothing has been drawn into the window for QUIET_MS and prints a second figure: the time
// to the last drawing before that quiet spell, i.e. until the first frame stood complete.
#include "xdamage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

bool Mapped(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state != IsUnmapped;
}

}  // namespace

int main(int argc, char** argv) {
    double timeout = 30;
    double quiet = -1;
    const char* log = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc)
            break;
        if (!std::strcmp(argv[i], "--timeout"))
            timeout = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--log"))
            log = argv[i + 1];
        else if (!std::strcmp(argv[i], "--painted"))
            quiet = std::atof(argv[i + 1]);
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0) {
        std::fprintf(stderr, "usage: %s [--timeout S] [--log FILE] NAME -- PROGRAM ARGS...\n",
                     argv[0]);
        return 2;
    }
    const std::string wanted = argv[i];
    char** command = argv + i + 2;

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXErrors);
    int damageEvent = -1;
    if (quiet >= 0 && !DamageInit(d, &damageEvent)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(d));
        execvp(command[0], command);
        _exit(127);
    }

    auto finish = [&](int code) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        XCloseDisplay(d);
        return code;
    };
    auto found = [&](Window w) { return Mapped(d, w) && XWindowName(d, w) == wanted; };

    auto since = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    auto report = [&](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (log) {
            if (FILE* f = std::fopen(log, "a")) {
                std::fprintf(f, "%s\n", line.c_str());
                std::fclose(f);
            }
        }
    };
    Window target = 0;
    std::set<Window> drawn;  // the window and its subwindows (xclock draws into a child)
    auto watchTree = [&](auto& self, Window w) -> void {
        drawn.insert(w);
        DamageWatch(d, w);
        Window rootOut, parent, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, w, &rootOut, &parent, &kids, &n)) {
            for (unsigned k = 0; k < n; ++k)
                self(self, kids[k]);
            if (kids)
                XFree(kids);
        }
    };
    double mappedAt = 0, drawnAt = 0;

    const int fd = ConnectionNumber(d);
    while (true) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            Window w = 0;
            if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
                w = ev.xcreatewindow.window;
                XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
                XSync(d, False);  // from here its MapNotify reaches us; check the past once
            } else if (ev.type == MapNotify) {
                w = ev.xmap.window;
            } else if (ev.type == PropertyNotify) {
                w = ev.xproperty.window;
            } else if (ev.type == damageEvent && drawn.count(ev.xany.window)) {
                drawnAt = since();
                continue;
            }
            if (!target && w && found(w)) {
                mappedAt = drawnAt = since();
                if (quiet < 0) {
                    report(std::to_string(mappedAt));
                    return finish(0);
                }
                target = w;
                watchTree(watchTree, w);
                XSync(d, False);
            }
        }
        if (target && since() - drawnAt >= quiet) {
            report(std::to_string(mappedAt) + " " + std::to_string(drawnAt));
            return finish(0);
        }
        const double left = timeout - std::chrono::duration<double>(Clock::now() - start).count();
        if (left <= 0) {
            std::fprintf(stderr, "no window named '%s' within %.0f s\n", wanted.c_str(), timeout);
            return finish(1);
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "the program ended before its window appeared\n");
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
