// Following a replaced zone file while the program runs: which file is watched, and that after
// a change the readings of the clock show the new zone, with the file replaced as desktops do.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cstdio>
#include <utility>

#include "AlarmTime.h"
#include "TestSupport.h"
#include "platform/system/ZoneWatch.h"

using testing::ZoneInForce;

namespace {

const QDateTime kMoment(QDate(2026, 5, 13), QTime(12, 0), Qt::UTC);

QString Shown() {
    return alarmtime::WallReading(kMoment).toString("hh:mm");
}

QByteArray ZoneBytes(const QString& name) {
    QFile f("/usr/share/zoneinfo/" + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no zone file %s", qPrintable(name));
    return f.readAll();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Gives the file (not a link to it) one modification time, as every file of a zone folder has.
void SetTime(const QString& path) {
    const timespec times[2] = {{1756065323, 0}, {1756065323, 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// Until the file system's clock has moved past the change time `was`, so that a change now
// gets another (where it counts in coarse steps of some milliseconds).
void WaitPastChange(const struct stat& was, const QString& probe) {
    Write(probe, {});
    struct stat st {};
    while (::stat(QFile::encodeName(probe).constData(), &st) == 0 &&
           std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec) <=
               std::pair(was.st_ctim.tv_sec, was.st_ctim.tv_nsec))
        SetTime(probe);
}

}  // namespace

class ZoneWatchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ZoneInForce> zone_;

  private slots:
    void init() { zone_ = std::make_unique<ZoneInForce>(); }
    void cleanup() { zone_.reset(); }

    void zoneFile_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QByteArray>("dir");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("unset") << false << QByteArray() << QByteArray()
                               << QByteArray("/etc/localtime");
        QTest::newRow(":path") << true << QByteArray(":/tmp/z") << QByteArray()
                               << QByteArray("/tmp/z");
        QTest::newRow("path") << true << QByteArray("/tmp/z") << QByteArray()
                              << QByteArray("/tmp/z");
        QTest::newRow("name") << true << QByteArray("Asia/Tokyo") << QByteArray()
                              << QByteArray("/usr/share/zoneinfo/Asia/Tokyo");
        QTest::newRow(":name in TZDIR")
            << true << QByteArray(":Asia/Tokyo") << QByteArray("/z") << QByteArray("/z/Asia/Tokyo");
        QTest::newRow("empty: UTC") << true << QByteArray("") << QByteArray()
                                    << QByteArray("/usr/share/zoneinfo/Universal");
    }
    void zoneFile() {
        QFETCH(bool, set);
        QFETCH(QByteArray, tz);
        QFETCH(QByteArray, dir);
        QFETCH(QByteArray, file);
        QCOMPARE(sys::ZoneFileFor(set, tz, dir), file);
    }

    // The zone file TZ names is replaced; the next look reads it again, and the readings show it.
    void followsReplacement_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("renamed");  // a new file renamed over it; else rewritten in place
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("Berlin to Tokyo, renamed over") << "Europe/Berlin"
                                                       << "Asia/Tokyo" << true << "14:00"
                                                       << "21:00";
        QTest::newRow("Berlin to Tokyo, rewritten in place") << "Europe/Berlin"
                                                             << "Asia/Tokyo" << false << "14:00"
                                                             << "21:00";
        QTest::newRow("Tokyo to New York, renamed over") << "Asia/Tokyo"
                                                         << "America/New_York" << true << "21:00"
                                                         << "08:00";
        QTest::newRow("New York to Berlin, rewritten in place")
            << "America/New_York"
            << "Europe/Berlin" << false << "08:00"
            << "14:00";
    }
    void followsReplacement() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, renamed);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QTemporaryDir dir;
        const QString file = dir.filePath("localtime");
        Write(file, ZoneBytes(from));
        ZoneInForce::Use(":" + file.toLocal8Bit());
        QCOMPARE(Shown(), before);

        sys::ZoneWatch watch;
        QVERIFY(!watch.Check());
        QCOMPARE(Shown(), before);

        if (renamed) {
            Write(file + ".new", ZoneBytes(to));
            QVERIFY(std::rename(QFile::encodeName(file + ".new"), QFile::encodeName(file)) == 0);
        } else {
            Write(file, ZoneBytes(to));
        }
        // The C library alone keeps the zone it read: without the watch nothing would change.
        tzset();
        QCOMPARE(Shown(), before);

        QVERIFY(watch.Check());
        QCOMPARE(Shown(), after);
        QCOMPARE(
            QDateTime::currentDateTime().offsetFromUtc(),
            QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(to.toLatin1())).offsetFromUtc());
        QCOMPARE(qgetenv("TZ"), ":" + file.toLocal8Bit());
        QVERIFY(!watch.Check());
        QCOMPARE(Shown(), after);
    }

    // The zone changed to a file with the same modification time, as all files of the zone
    // folder have: a link re-pointed (as timedatectl does), a copy renamed over, or the file
    // rewritten with its time put back (cp -p over it), also by one of the same size.
    void followsSameTime_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("after");
        const char* const rows[][5] = {
            {"link re-pointed", "link", "Europe/Berlin", "Asia/Tokyo", "21:00"},
            {"copy renamed over", "rename", "Europe/Berlin", "Asia/Tokyo", "21:00"},
            {"rewritten in place", "rewrite", "Europe/Berlin", "Asia/Tokyo", "21:00"},
            {"rewritten in place, same size", "rewrite", "Etc/GMT-1", "Etc/GMT-9", "21:00"},
        };
        for (const auto& r : rows)
            QTest::newRow(r[0]) << QString(r[1]) << QString(r[2]) << QString(r[3]) << QString(r[4]);
    }
    void followsSameTime() {
        QFETCH(QString, how);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, after);
        QTemporaryDir dir;
        const QString file = dir.filePath("localtime");
        const QString zoneA = dir.filePath("a"), zoneB = dir.filePath("b");
        Write(zoneA, ZoneBytes(from));
        Write(zoneB, ZoneBytes(to));
        SetTime(zoneA);
        SetTime(zoneB);
        if (how == "link")
            QVERIFY(QFile::link(zoneA, file));
        else
            QVERIFY(QFile::copy(zoneA, file));
        SetTime(file);
        ZoneInForce::Use(":" + file.toLocal8Bit());
        const QString before = Shown();
        QVERIFY(before != after);
        sys::ZoneWatch watch;
        QVERIFY(!watch.Check());

        struct stat was {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &was), 0);
        WaitPastChange(was, dir.filePath("probe"));
        if (how == "link") {
            QVERIFY(QFile::link(zoneB, file + ".new"));
            QVERIFY(std::rename(QFile::encodeName(file + ".new"), QFile::encodeName(file)) == 0);
        } else if (how == "rename") {
            QVERIFY(QFile::copy(zoneB, file + ".new"));
            SetTime(file + ".new");
            QVERIFY(std::rename(QFile::encodeName(file + ".new"), QFile::encodeName(file)) == 0);
        } else {
            Write(file, ZoneBytes(to));
            SetTime(file);
        }
        struct stat now {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &now), 0);
        // What the row says it is: only the time is sure to be the same.
        QCOMPARE(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
        QCOMPARE(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
        QCOMPARE(now.st_ino == was.st_ino, how == "rewrite");
        if (QTest::currentDataTag() == QByteArray("rewritten in place, same size"))
            QVERIFY2(now.st_size == was.st_size, "these zone files are no longer of one size");

        QVERIFY(watch.Check());
        QCOMPARE(Shown(), after);
        QVERIFY(!watch.Check());
    }

    // A reading and a snooze's due moment stay the instants they were when the zone changes;
    // only what the wall clock shows of them is read in the new zone.
    void momentsStayPut() {
        QTemporaryDir dir;
        const QString file = dir.filePath("localtime");
        Write(file, ZoneBytes("Europe/Berlin"));
        ZoneInForce::Use(":" + file.toLocal8Bit());
        sys::ZoneWatch watch;
        const alarmtime::Reading rang = alarmtime::Read(kMoment.toLocalTime());
        const alarmtime::Due snooze = alarmtime::SnoozeDue(rang, rang, 10);
        QCOMPARE(snooze.wall.toString("hh:mm"), "14:10");
        Write(file, ZoneBytes("Asia/Tokyo"));
        QVERIFY(watch.Check());
        QCOMPARE(rang.moment.toSecsSinceEpoch(), kMoment.toSecsSinceEpoch());
        QCOMPARE(snooze.moment.toSecsSinceEpoch(), kMoment.addSecs(600).toSecsSinceEpoch());
        const alarmtime::Reading later = alarmtime::Read(kMoment.addSecs(599).toLocalTime());
        QCOMPARE(later.wall.toString("hh:mm:ss"), "21:09:59");
        QVERIFY(!alarmtime::DueReached(later, snooze));
        QVERIFY(alarmtime::DueReached(alarmtime::Read(kMoment.addSecs(600).toLocalTime()), snooze));
    }

    // A zone file that goes away is a change too (the C library falls back to UTC), and so is
    // its coming back.
    void followsRemovalAndReturn() {
        QTemporaryDir dir;
        const QString file = dir.filePath("localtime");
        Write(file, ZoneBytes("Asia/Tokyo"));
        ZoneInForce::Use(":" + file.toLocal8Bit());
        sys::ZoneWatch watch;
        QVERIFY(QFile::remove(file));
        QVERIFY(watch.Check());
        QCOMPARE(Shown(), "12:00");
        QVERIFY(!watch.Check());
        Write(file, ZoneBytes("Asia/Tokyo"));
        QVERIFY(watch.Check());
        QCOMPARE(Shown(), "21:00");
    }
};

QTEST_GUILESS_MAIN(ZoneWatchTest)
#include "test_zone_watch.moc"
