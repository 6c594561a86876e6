// Following a replaced zone file while the program runs: which file is watched, and that after
// a change the readings of the clock show the new zone, with the file replaced as desktops do.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cstdio>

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

ZEPHORIN_TEST_MAIN(ZoneWatchTest)
#include "test_zone_watch.moc"
