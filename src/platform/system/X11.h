// The one unit that speaks X11: whether a server answers, whether the session is a Wayland one,
// atoms and replies, the frame the window manager puts around a window, whether a window is
// seen in front, and the end when the connection breaks. A Wayland-native counterpart would be
// a unit beside this one. Everything here takes the connection it works on; the widget kit
// hands over the one Qt holds.
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSet>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>

namespace sys::x11 {

// True when an X server accepts a connection on `display` (empty: none).
bool ServerAnswers(const QByteArray& display);

// True on a Wayland session: WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland.
bool WaylandSession();

// An xcb reply, freed as xcb wants.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Interns the names not interned before, all in one round trip. Atoms live as long as the
// server, so each is asked once.
void InternAtoms(xcb_connection_t* c, std::initializer_list<const char*> names);
// The atom of `name`, interned when it was not; XCB_ATOM_NONE when the server gives none.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

// The frame's widths around `w`'s client area as the window manager has written them
// (_NET_FRAME_EXTENTS), divided by `scale` into the window's own pixels; nothing when none are
// written.
std::optional<QMargins> FrameExtents(xcb_connection_t* c, xcb_window_t w, qreal scale);

// Asks the window manager to write the frame's widths of `w` before it is mapped
// (_NET_REQUEST_FRAME_EXTENTS). False when no answer is to come: the widths are written
// already, or no running window manager says it answers such requests.
bool AskFrameExtents(xcb_connection_t* c, xcb_window_t w);

// The window whose frame's widths the event says were written, or 0 for any other event.
xcb_window_t FrameExtentsWritten(xcb_connection_t* c, const xcb_generic_event_t* event);

// True when `w` is mapped and no mapped window above it in the server's own stacking order
// (override-redirect ones too, as screen lockers map) covers any of `area`, in `w`'s pixels.
// Windows in `ours` (boxes of the program over it) and what holds them do not count.
bool ViewableInFront(xcb_connection_t* c, xcb_window_t w, const QRect& area,
                     const QSet<xcb_window_t>& ours);

// While one lives, an exit() that Qt's X11 plug-in makes when `c` breaks (the server ended,
// the user logged out) logs the reason and ends at once with exit code 1, without destroying
// anything: the windows would otherwise be torn down against a dead connection. A null `c`
// watches nothing.
class DisplayLossEnd {
  public:
    explicit DisplayLossEnd(xcb_connection_t* c);
    ~DisplayLossEnd();
    DisplayLossEnd(const DisplayLossEnd&) = delete;
    DisplayLossEnd& operator=(const DisplayLossEnd&) = delete;
};

}  // namespace sys::x11
