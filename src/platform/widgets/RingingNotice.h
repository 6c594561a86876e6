// A window that rings shown as a desktop notification where it may not be seen: on a Wayland
// session (a window may not put itself in front there), and on X11 when, a second on, something
// lies over the ringing part of it or the session is locked. The notification also answers it.
#pragma once

#include <QList>
#include <QString>

#include "platform/system/Notifications.h"

class QWidget;

namespace vcl {

// Once, before any ringing: the notification service is asked what it shows ahead, so that the
// notification need not wait for that answer.
void PrepareRingingNotice();

// Called when `window` starts ringing. Posts an urgent notification from `sender` with the
// window's icon at once on a Wayland session; elsewhere only when, a second later, `part` is not
// seen (ViewableInFront) or the session is locked, then or later. It carries `actions` where
// the service shows actions, and `onAction` gets the key of the one chosen. No session bus or no
// notification service changes nothing but one log line.
void NoticeRinging(QWidget* window, const QWidget* part, const sys::NotificationSender& sender,
                   const QString& summary, const QString& body,
                   const QList<sys::NotificationAction>& actions,
                   const sys::NotificationActionHandler& onAction);

// Called when the ringing ends: withdraws the notification, or the one about to be posted.
void WithdrawRingingNotice(sys::WithdrawWhen when = sys::WithdrawWhen::Running);

}  // namespace vcl
