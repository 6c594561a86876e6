#include "platform/system/Notifications.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <optional>

#include "platform/system/Log.h"

namespace sys {

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
// Only the bus itself is waited for at the end, and not for long.
constexpr int kBusWaitMs = 500;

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

// Receives the service's ActionInvoked signal, which carries the notification's id.
class ActionListener : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    std::function<void(uint, const QString&)> invoked;
  public slots:
    void ActionInvoked(uint id, const QString& key) {
        if (invoked)
            invoked(id, key);
    }
};

// The notification's id once the service answered, and a serial that tells an answer to a
// withdrawn post from the one to the current post.
struct Posted {
    int serial = 0;
    uint id = 0;
    QString about;
    NotificationActionHandler onAction;
};
Posted posted;
// The service's last answer to GetCapabilities; none before it answered.
std::optional<bool> showsActions;

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

// Runs `done` with the answer to `call` once it comes, on the caller's thread.
template <class Done>
void WhenAnswered(const QDBusPendingCall& call, Done done) {
    auto* watcher = new QDBusPendingCallWatcher(call, QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [done](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         done(*w);
                     });
}

void Close(uint id, const QString& about) {
    QDBusMessage m = Call("CloseNotification");
    m << id;
    WhenAnswered(QDBusConnection::sessionBus().asyncCall(m),
                 [about](const QDBusPendingCall& answer) {
                     if (answer.isError())
                         qCWarning(LogDesktop).noquote()
                             << QString("%1's notification was not withdrawn:").arg(about)
                             << answer.error().message();
                 });
}

void ListenForActions(QDBusConnection& bus) {
    static ActionListener* listener = nullptr;
    if (listener)
        return;
    listener = new ActionListener(QCoreApplication::instance());
    listener->invoked = [](uint id, const QString& key) {
        if (id == 0 || id != posted.id || !posted.onAction)
            return;
        // The handler may withdraw the notification, and with it itself.
        const NotificationActionHandler handler = posted.onAction;
        handler(key);
    };
    if (!bus.connect(kService, kPath, kService, "ActionInvoked", listener,
                     SLOT(ActionInvoked(uint, QString))))
        qCWarning(LogDesktop).noquote()
            << "the notification's actions are not heard:" << bus.lastError().message();
}

// Asks the capabilities and then runs `then` with the answer (false when there is none).
template <class Then>
void AskCapabilities(QDBusConnection& bus, Then then) {
    WhenAnswered(bus.asyncCall(Call("GetCapabilities")), [then](const QDBusPendingCall& call) {
        const QDBusPendingReply<QStringList> reply = call;
        if (!reply.isError())
            showsActions = reply.value().contains("actions");
        then(reply);
    });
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

void LogNoService(const QString& about, const QDBusError& error) {
    qCWarning(LogDesktop).noquote()
        << QString("no desktop notification for %1: no notification service:").arg(about)
        << error.message();
}

void Notify(QDBusConnection bus, const QDBusMessage& base, const QList<NotificationAction>& actions,
            int serial, const QString& about) {
    QStringList pairs;
    if (showsActions.value_or(false)) {
        for (const NotificationAction& a : actions)
            pairs << a.key << a.label;
    }
    QDBusMessage m = base;
    QList<QVariant> arguments = m.arguments();
    arguments[5] = pairs;
    m.setArguments(arguments);
    WhenAnswered(bus.asyncCall(m), [serial, about](const QDBusPendingCall& call) {
        const QDBusPendingReply<uint> reply = call;
        if (reply.isError())
            LogNoService(about, reply.error());
        else if (serial == posted.serial)
            posted.id = reply.value();
        else
            Close(reply.value(), about);  // withdrawn before the service answered
    });
}

}  // namespace

void AskNotificationCapabilities() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        AskCapabilities(bus, [](const QDBusPendingCall&) {});
}

void PostNotification(const NotificationSender& sender, const QString& summary, const QString& body,
                      const NotificationImage& image, const QList<NotificationAction>& actions,
                      const NotificationActionHandler& onAction) {
    WithdrawNotification();
    posted.about = sender.about;
    posted.onAction = onAction;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(LogDesktop).noquote()
            << QString("no desktop notification for %1: no session bus:").arg(sender.about)
            << bus.lastError().message();
        return;
    }
    ListenForActions(bus);
    QDBusMessage m = Call("Notify");
    m << sender.appName << uint(0) << sender.iconName << summary << body << QStringList()
      << Hints(sender, image) << 0;  // 0: stays until withdrawn
    const int serial = posted.serial;
    const QString about = sender.about;
    if (showsActions) {
        Notify(bus, m, actions, serial, about);
        AskNotificationCapabilities();  // for the next one: the service may have been replaced
        return;
    }
    AskCapabilities(bus, [bus, m, actions, serial, about](const QDBusPendingCall& answer) {
        if (answer.isError())
            LogNoService(about, answer.error());
        else if (serial == posted.serial)
            Notify(bus, m, actions, serial, about);
    });
}

void WithdrawNotification(WithdrawWhen when) {
    ++posted.serial;
    posted.onAction = {};
    const bool closing = posted.id != 0;
    if (closing)
        Close(posted.id, posted.about);
    posted.id = 0;
    if (closing && when == WithdrawWhen::ProgramEnds) {
        // Messages leave the connection in order: once the bus has answered this, the withdrawal
        // has left too, whether or not the service ever answers it.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "GetId"),
                     QDBus::Block, kBusWaitMs);
    }
}

}  // namespace sys

#include "Notifications.moc"
