/*
 * Puts the same yes-or-no question to two D-Bus services and returns before either answers. Each
 * reply comes back through its own watcher and counts only when its first value is a true boolean.
 * The two queries are independent, so the callback runs twice when both say yes.
 */
#include "platform/system/SessionLock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace sys {

namespace {

void Ask(QDBusConnection bus, const QDBusMessage& m, QObject* context,
         std::function<bool(const QDBusMessage&)> says, std::function<void()> locked) {
    if (!bus.isConnected())
        return;
    // As parent and receiver, the context takes the watcher and its connection with it when
    // destroyed, so no late reply calls back.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [says, locked](QDBusPendingCallWatcher* w) {
                         // Deletion waits for the event loop, so the reply can still be read
                         // below.
                         w->deleteLater();
                         const QDBusMessage answer = w->reply();
                         // An error reply, such as for a missing service or a timeout, ends here
                         // silently.
                         if (answer.type() == QDBusMessage::ReplyMessage && says(answer))
                             locked();
                     });
}

bool FirstIsTrue(const QDBusMessage& answer) {
    if (answer.arguments().isEmpty())
        return false;
    QVariant v = answer.arguments().first();
    // Properties.Get wraps its value in a variant; GetActive returns a bare boolean.
    if (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    // Without the type check, toBool would also accept a nonzero number.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

}  // namespace

void AskSessionLocked(QObject* context, std::function<void()> locked) {
    QDBusMessage hint = QDBusMessage::createMethodCall("org.freedesktop.login1",
                                                       "/org/freedesktop/login1/session/auto",
                                                       "org.freedesktop.DBus.Properties", "Get");
    hint << QString("org.freedesktop.login1.Session") << QString("LockedHint");
    Ask(QDBusConnection::systemBus(), hint, context, FirstIsTrue, locked);
    const QDBusMessage saver = QDBusMessage::createMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
        "org.freedesktop.ScreenSaver", "GetActive");
    Ask(QDBusConnection::sessionBus(), saver, context, FirstIsTrue, locked);
}

}  // namespace sys
