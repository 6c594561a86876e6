// The widget kit's side of X11: the connection Qt holds, and the frame the window manager puts
// around a top-level window.
#pragma once

#include <QEvent>
#include <QMargins>
#include <optional>

class QWidget;
struct xcb_connection_t;

namespace vcl {

// The X connection the windows are on, or null when they are not on X11.
xcb_connection_t* X11Connection();

// The frame's widths around the client area of `window`, asked of the window manager before the
// window is mapped (_NET_REQUEST_FRAME_EXTENTS), so the window can be placed by its frame at
// once. Nothing when the window system has no window manager that answers such requests, or it
// does not answer in time.
std::optional<QMargins> RequestFrameExtents(QWidget* window);

// Sends that request now, so that the answer is on its way while the start-up goes on and
// RequestFrameExtents finds it instead of waiting for it. Makes the window's native window (it
// is not shown).
void AskFrameExtents(QWidget* window);

// The frame's widths as the window manager has written them for `window` now, without asking.
std::optional<QMargins> KnownFrameExtents(QWidget* window);

// True when `window` is mapped and nothing but the program's own windows lies over any of
// `part` (a widget in it), as the X server stacks them; without X11, when Qt says the window is
// shown, not minimised and active.
bool ViewableInFront(QWidget* window, const QWidget* part);

// Sent to a top-level widget whenever the window manager writes its frame's widths, as it does
// when it puts the frame around the window: then also managers that answer no requests tell.
QEvent::Type FrameExtentsChangedEvent();

}  // namespace vcl
