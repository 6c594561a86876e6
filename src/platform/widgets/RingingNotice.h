// A window that rings shown as a desktop notification where it may not be seen: on a Wayland
// session (a window may not put itself in front there), and on X11 when the window did not come
// forward within a second.
#pragma once

#include <QString>

#include "platform/system/Notifications.h"

class QWidget;

namespace vcl {

// Called when `window` starts ringing. Posts an urgent notification from `sender` with the
// window's icon at once on a Wayland session; elsewhere only when, a second later, `window` is
// not viewable, in front and active. No session bus or no notification service changes nothing
// but one log line.
void NoticeRinging(QWidget* window, const sys::NotificationSender& sender, const QString& summary,
                   const QString& body);

// Called when the ringing ends: withdraws the notification, or the one about to be posted.
void WithdrawRingingNotice();

}  // namespace vcl
