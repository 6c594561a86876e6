// Which window system the program opens its windows on, decided before the QApplication exists.
#pragma once

#include <QString>

namespace sys {

// What the start-up finds around it.
struct DisplaySurroundings {
    QByteArray qpaPlatform;       // QT_QPA_PLATFORM as set, maybe a ';'-list of names
    QByteArray display;           // DISPLAY as set
    bool xAnswers = false;        // an X server accepts a connection on DISPLAY
    bool waylandSession = false;  // WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland
    bool waylandAnswers = false;  // the Wayland display's socket is there
    bool waylandPlugin = false;   // Qt has a Wayland platform plug-in
};

struct PlatformChoice {
    enum Kind { Keep, UseX11, Fail } kind = Keep;
    QString why;  // for UseX11: the reason logged; for Fail: the line for the user
};

// The decision alone, from what was found: on a Wayland desktop a window may not raise itself,
// keep itself on top or take the focus, and an alarm clock that cannot come forward is broken,
// so an X display that answers (XWayland) wins over a Wayland choice. Any other choice is kept.
PlatformChoice ChoosePlatform(const DisplaySurroundings& around);

// Looks around, applies the choice to QT_QPA_PLATFORM and logs it. False when no window can be
// opened: the reason is then on stderr and the program ends with exit code 1.
bool PrepareWindowPlatform();

}  // namespace sys
