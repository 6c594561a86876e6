// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications), one at a time. D-Bus alone: what to say and when is the
// caller's. No call here waits for the service: one that hangs must not hold up the caller.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace sys {

// Who posts: the program's own words, given by the program.
struct NotificationSender {
    QString appName;       // "app_name": the program's name
    QString iconName;      // "app_icon": its icon's name in the icon theme
    QString desktopEntry;  // the "desktop-entry" hint: its desktop entry's id
    QString category;      // the "category" hint
    QString about;         // what its notifications are about, for the log ("the alarm")
};

// A picture carried in the notification itself ("image-data"): RGBA, 8 bits a channel.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    QByteArray rgba;
};

// What the user may do from the notification: `key` is what the handler is given, `label` what
// the service shows. The key "default" is clicking the notification itself.
struct NotificationAction {
    QString key;
    QString label;
};
using NotificationActionHandler = std::function<void(const QString& key)>;

// Asks the service what it can show, so that the first notification need not wait for it.
void AskNotificationCapabilities();

// Posts an urgent notification that stays until withdrawn, replacing (withdrawing) the one
// posted before. Where the service shows actions, it carries `actions`, and `onAction` is called
// with the key of the one the user chose. Returns at once: the service answers later. No
// session bus or no service changes nothing but one log line.
void PostNotification(const NotificationSender& sender, const QString& summary, const QString& body,
                      const NotificationImage& image, const QList<NotificationAction>& actions = {},
                      const NotificationActionHandler& onAction = {});

// Withdraws the notification posted last, also one whose service has not answered yet (it is
// withdrawn as soon as the service answers). Returns at once.
enum class WithdrawWhen { Running, ProgramEnds };
// At the program's end the withdrawal is seen off the connection before it returns: the bus,
// not the service, is waited for.
void WithdrawNotification(WithdrawWhen when = WithdrawWhen::Running);

}  // namespace sys
