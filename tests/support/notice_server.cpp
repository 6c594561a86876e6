// A notification service for the tests, on the session bus it is started on: every Notify and
// CloseNotification is written as one line to the file named by the first argument.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusVariant>
#include <QFile>
#include <QVariantMap>
#include <cstdio>

// Answers the desktop notification calls with just enough for a client to carry on, showing
// nothing and logging Notify and CloseNotification. main registers the object before it claims the
// service name, so a client that finds the name also finds the object. It prints "ready" only
// after both succeed, which lets a parent process wait for that line before sending anything.
class NoticeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    explicit NoticeServer(const QString& path) : file_(path) {
        // Unbuffered, so a reader sees a line as soon as its call is handled; appending keeps
        // lines already there.
        file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

  public slots:
    Q_SCRIPTABLE uint Notify(const QString& app, uint replaces, const QString& icon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints, int timeout) {
        Q_UNUSED(replaces);
        Q_UNUSED(actions);
        // Ids start at 1 and grow with each call, even when the caller asks to replace an earlier
        // notice.
        const uint id = ++last_;
        // A line break in the body becomes a backslash and an n, so the body cannot split the
        // record. A missing urgency hint is logged as 0.
        Write(QString("NOTIFY %1|%2|%3|%4|%5|urgency=%6|image=%7|timeout=%8")
                  .arg(id)
                  .arg(app, icon, summary, QString(body).replace('\n', "\\n"))
                  .arg(hints.value("urgency").toInt())
                  .arg(hints.contains("image-data") ? "yes" : "no")
                  .arg(timeout));
        return id;
    }
    Q_SCRIPTABLE void CloseNotification(uint id) { Write(QString("CLOSE %1").arg(id)); }
    Q_SCRIPTABLE QStringList GetCapabilities() { return {"body"}; }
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
    uint last_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    NoticeServer server(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/Notifications", &server,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "notice_server: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered in blocks, so without the flush a waiting parent would not see
    // the line.
    std::fflush(stdout);
    return app.exec();
}
#include "notice_server.moc"
