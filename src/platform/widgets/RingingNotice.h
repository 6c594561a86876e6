// The ringing alarm shown as a desktop notification where its window may not be seen: on a
// Wayland session (a window may not put itself in front there), and on X11 when the window did
// not come forward within a second.
#pragma once

#include <QString>

class QWidget;

namespace vcl {

// Called when the alarm rings. Posts an urgent notification with the program's icon at once on
// a Wayland session; elsewhere only when, a second later, `window` is not viewable, in front and
// active. No session bus or no notification service changes nothing but one log line.
void NoticeRinging(QWidget* window, const QString& summary, const QString& body);

// Called when the ringing ends: withdraws the notification, or the one about to be posted.
void WithdrawRingingNotice();

}  // namespace vcl
