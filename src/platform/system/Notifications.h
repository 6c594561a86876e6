// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications), one at a time. D-Bus alone: what to say and when is the
// caller's.
#pragma once

#include <QByteArray>
#include <QString>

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

// Posts an urgent notification that stays until withdrawn, replacing (withdrawing) the one
// posted before. Returns at once: the service answers later. No session bus or no service
// changes nothing but one log line.
void PostNotification(const NotificationSender& sender, const QString& summary, const QString& body,
                      const NotificationImage& image);

// Withdraws the notification posted last, also one whose service has not answered yet (it is
// withdrawn as soon as the service answers).
void WithdrawNotification();

}  // namespace sys
