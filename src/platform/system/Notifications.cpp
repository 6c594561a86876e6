#include "platform/system/Notifications.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "platform/system/Log.h"

namespace sys {

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
constexpr int kCloseWaitMs = 1000;  // the program may end right after the withdrawal

}  // namespace

// The freedesktop "image-data" hint: (iiibiiay).
QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& image) {
    out.beginStructure();
    out << image.width << image.height << image.bytesPerLine << true << 8 << 4 << image.rgba;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage&) {
    return in;  // never read back
}

}  // namespace sys

Q_DECLARE_METATYPE(sys::NotificationImage)

namespace sys {
namespace {

// The notification's id once the service answered, and a serial that tells an answer to a
// withdrawn post from the one to the current post.
struct Posted {
    int serial = 0;
    uint id = 0;
    QString about;
};
Posted posted;

void Close(uint id) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, "CloseNotification");
    m << id;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(m, QDBus::Block, kCloseWaitMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qCWarning(LogDesktop).noquote()
            << QString("%1's notification was not withdrawn:").arg(posted.about)
            << answer.errorMessage();
}

QVariantMap Hints(const NotificationSender& sender, const NotificationImage& image) {
    QVariantMap hints;
    hints.insert("urgency", QVariant::fromValue(static_cast<uchar>(2)));  // critical
    hints.insert("desktop-entry", sender.desktopEntry);
    hints.insert("category", sender.category);
    if (!image.rgba.isEmpty()) {
        qDBusRegisterMetaType<NotificationImage>();
        hints.insert("image-data", QVariant::fromValue(image));
    }
    return hints;
}

}  // namespace

void PostNotification(const NotificationSender& sender, const QString& summary, const QString& body,
                      const NotificationImage& image) {
    WithdrawNotification();
    posted.about = sender.about;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(LogDesktop).noquote()
            << QString("no desktop notification for %1: no session bus:").arg(sender.about)
            << bus.lastError().message();
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    m << sender.appName << uint(0) << sender.iconName << summary << body << QStringList()
      << Hints(sender, image) << 0;  // 0: stays until withdrawn
    const int serial = posted.serial;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m), QCoreApplication::instance());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished,
        [serial, about = sender.about](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qCWarning(LogDesktop).noquote()
                    << QString("no desktop notification for %1: no notification service:")
                           .arg(about)
                    << reply.error().message();
                return;
            }
            if (serial == posted.serial)
                posted.id = reply.value();
            else
                Close(reply.value());  // withdrawn before the service answered
        });
}

void WithdrawNotification() {
    ++posted.serial;
    if (posted.id != 0)
        Close(posted.id);
    posted.id = 0;
}

}  // namespace sys
