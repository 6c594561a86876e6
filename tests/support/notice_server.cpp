// A notification service for the tests, on the session bus it is started on: every Notify and
// CloseNotification is written as one line to the file named by the first argument, and the
// actions a notification carries as one more ("ACTIONS id|key|label|..."). Options after it:
// "actions" advertises the actions capability; "mute-close" takes CloseNotification and never
// answers it, a service hung after the post. A line "invoke ID KEY" on standard input emits
// ActionInvoked for that notification.
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>

class NoticeServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    NoticeServer(const QString& path, bool actions, bool muteClose)
        : file_(path), actions_(actions), muteClose_(muteClose) {
        file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

  public slots:
    Q_SCRIPTABLE uint Notify(const QString& app, uint replaces, const QString& icon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints, int timeout) {
        Q_UNUSED(replaces);
        const uint id = ++last_;
        Write(QString("NOTIFY %1|%2|%3|%4|%5|urgency=%6|image=%7|timeout=%8")
                  .arg(id)
                  .arg(app, icon, summary, QString(body).replace('\n', "\\n"))
                  .arg(hints.value("urgency").toInt())
                  .arg(hints.contains("image-data") ? "yes" : "no")
                  .arg(timeout));
        if (!actions.isEmpty())
            Write(QString("ACTIONS %1|%2").arg(id).arg(actions.join('|')));
        return id;
    }
    Q_SCRIPTABLE void CloseNotification(uint id) {
        Write(QString("CLOSE %1").arg(id));
        if (muteClose_ && calledFromDBus())
            setDelayedReply(true);  // and never answered
    }
    Q_SCRIPTABLE QStringList GetCapabilities() {
        return actions_ ? QStringList{"body", "actions"} : QStringList{"body"};
    }
    void Invoke(uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << key;
        QDBusConnection::sessionBus().send(signal);
        Write(QString("INVOKED %1 %2").arg(id).arg(key));
    }
    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version,
                                              QString& protocolVersion) {
        vendor = "tests";
        version = "1";
        protocolVersion = "1.2";
        return "notice_server";
    }

  private:
    void Write(const QString& line) { file_.write((line + '\n').toUtf8()); }
    QFile file_;
    bool actions_;
    bool muteClose_;
    uint last_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QStringList options = app.arguments().mid(2);
    NoticeServer server(QString::fromLocal8Bit(argv[1]), options.contains("actions"),
                        options.contains("mute-close"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);  // the end of the input: nothing more to invoke
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QStringList words = QString::fromUtf8(pending.left(end)).split(' ');
            if (words.size() == 3 && words[0] == "invoke")
                server.Invoke(words[1].toUInt(), words[2]);
        }
    });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/Notifications", &server,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "notice_server: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
#include "notice_server.moc"
