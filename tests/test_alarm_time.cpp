// When an armed plan is due, reached and made ready, when the snooze is due and when the clock
// ticks: the timing unit alone, over readings of the clock given as data, with no window.
#include <QTest>

#include "AlarmTime.h"
#include "TestSupport.h"

using namespace alarmtime;
using testing::ReadZoned;
using testing::ZonedMoment;
using testing::ZoneInForce;

namespace {

// A moment of the local wall clock on a day in UTC, where nothing moves the clock but the test.
QDateTime At(const char* time, int day = 0) {
    return QDateTime(QDate(2026, 12, 20).addDays(day),
                     QTime::fromString(time, strlen(time) > 5 ? "hh:mm:ss" : "hh:mm"));
}

// A zoned moment read with its zone in force.
Reading InForce(const QString& text) {
    const ZonedMoment r = ReadZoned(text);
    ZoneInForce::Use(r.zone);
    return Read(r.moment);
}

// A moment of the local wall clock on a day in UTC, read.
Reading R(const char* time, int day = 0) {
    return Read(At(time, day));
}

}  // namespace

class AlarmTimeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ZoneInForce> zone_;

  private slots:
    void init() {
        zone_ = std::make_unique<ZoneInForce>();
        ZoneInForce::Use("UTC");
    }
    void cleanup() { zone_.reset(); }

    // The wall reading is the local time of day, whatever zone the moment was given in.
    void wallReading_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("shows");
        const QDateTime utc(QDate(2026, 12, 20), QTime(6, 30, 15), Qt::UTC);
        QTest::newRow("UTC") << QByteArray("UTC") << utc << "2026-12-20 06:30:15";
        QTest::newRow("Berlin, winter")
            << QByteArray("Europe/Berlin") << utc << "2026-12-20 07:30:15";
        QTest::newRow("Tokyo, over midnight")
            << QByteArray("Asia/Tokyo") << QDateTime(QDate(2026, 12, 20), QTime(20, 0), Qt::UTC)
            << "2026-12-21 05:00:00";
        QTest::newRow("Berlin, the repeated hour's second pass")
            << QByteArray("Europe/Berlin")
            << QDateTime::fromString("2026-10-25T02:30:00+01:00", Qt::ISODate)
            << "2026-10-25 02:30:00";
    }
    void wallReading() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, moment);
        QFETCH(QString, shows);
        ZoneInForce::Use(zone);
        const QDateTime wall = WallReading(moment);
        QCOMPARE(wall.timeSpec(), Qt::UTC);
        QCOMPARE(wall.toString("yyyy-MM-dd hh:mm:ss"), shows);
        QCOMPARE(MinuteStart(wall).toString("yyyy-MM-dd hh:mm:ss"), shows.left(16) + ":00");
        QCOMPARE(Read(moment).wall, wall);
        QCOMPARE(Read(moment).moment, moment);
    }

    // Armed at `armedAt` for `planned`, then the clock reads `ticks`: the first that reaches
    // the due moment, -1 for none. Each reading is taken in its own zone.
    void dueReached_data() {
        QTest::addColumn<QString>("armedAt");
        QTest::addColumn<QString>("planned");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<int>("fires");
        QTest::newRow("the current minute: at the next tick")
            << "UTC 2026-12-20T07:30:10Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:30:12Z"} << 0;
        QTest::newRow("its first tick")
            << "UTC 2026-12-20T07:00:00Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:29:58Z", "UTC 2026-12-20T07:30:00Z"} << 1;
        QTest::newRow("an earlier time: tomorrow")
            << "UTC 2026-12-20T08:00:00Z"
            << "07:30"
            << QStringList{"UTC 2026-12-20T08:00:02Z", "UTC 2026-12-20T23:59:58Z",
                           "UTC 2026-12-21T07:29:58Z", "UTC 2026-12-21T07:30:00Z"}
            << 3;
        QTest::newRow("the minute before: tomorrow")
            << "UTC 2026-12-20T07:31:00Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:31:02Z", "UTC 2026-12-21T07:30:00Z"} << 1;
        QTest::newRow("across midnight")
            << "UTC 2026-12-20T23:50:00Z"
            << "00:10"
            << QStringList{"UTC 2026-12-20T23:59:58Z", "UTC 2026-12-21T00:00:00Z",
                           "UTC 2026-12-21T00:09:58Z", "UTC 2026-12-21T00:10:00Z"}
            << 3;
        QTest::newRow("a gap over the minute: late")
            << "UTC 2026-12-20T07:00:00Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:29:58Z", "UTC 2026-12-20T07:47:10Z"} << 1;
        QTest::newRow("a gap of days: late")
            << "UTC 2026-12-20T07:00:00Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:10:00Z", "UTC 2026-12-23T18:00:00Z"} << 1;
        QTest::newRow("a gap short of the minute")
            << "UTC 2026-12-20T07:00:00Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:01:00Z", "UTC 2026-12-20T07:29:59Z"} << -1;
        QTest::newRow("the clock set back: still at the planned time")
            << "UTC 2026-12-20T07:20:00Z"
            << "07:30"
            << QStringList{"UTC 2026-12-20T07:20:02Z", "UTC 2026-12-20T06:20:00Z",
                           "UTC 2026-12-20T07:29:58Z", "UTC 2026-12-20T07:30:00Z"}
            << 3;
        QTest::newRow("the clock set back a day after Start")
            << "UTC 2026-12-20T07:20:00Z"
            << "07:30"
            << QStringList{"UTC 2026-12-19T07:30:00Z", "UTC 2026-12-20T07:29:58Z",
                           "UTC 2026-12-20T07:30:00Z"}
            << 2;
        // The wall clock of the zone in force counts, not the moment Start was clicked at.
        QTest::newRow("to a zone behind: at 07:30 there")
            << "Europe/Berlin 2026-12-20T07:00:00+01:00"
            << "07:30"
            << QStringList{"Europe/London 2026-12-20T06:30:00+00:00",
                           "Europe/London 2026-12-20T07:29:58+00:00",
                           "Europe/London 2026-12-20T07:30:00+00:00"}
            << 2;
        QTest::newRow("to a zone ahead, past the minute: late")
            << "Europe/Berlin 2026-12-20T07:00:00+01:00"
            << "07:30" << QStringList{"Asia/Tokyo 2026-12-20T15:00:02+09:00"} << 0;
        QTest::newRow("to a zone ahead, short of the minute")
            << "Europe/London 2026-12-20T06:00:00+00:00"
            << "07:30"
            << QStringList{"Europe/Berlin 2026-12-20T07:00:02+01:00",
                           "Europe/Berlin 2026-12-20T07:29:58+01:00",
                           "Europe/Berlin 2026-12-20T07:30:00+01:00"}
            << 2;
        // 02:00 to 03:00 is skipped on 2027-03-28; 02:00 to 03:00 comes twice on 2026-10-25.
        QTest::newRow("daylight-saving gap: the first tick after the jump")
            << "Europe/Berlin 2027-03-28T01:50:00+01:00"
            << "02:30"
            << QStringList{"Europe/Berlin 2027-03-28T01:59:58+01:00",
                           "Europe/Berlin 2027-03-28T03:00:00+02:00"}
            << 1;
        QTest::newRow("daylight-saving repeat: the first pass")
            << "Europe/Berlin 2026-10-25T02:00:00+02:00"
            << "02:30"
            << QStringList{"Europe/Berlin 2026-10-25T02:29:58+02:00",
                           "Europe/Berlin 2026-10-25T02:30:00+02:00"}
            << 1;
        QTest::newRow("daylight-saving repeat, armed before it")
            << "Europe/Berlin 2026-10-25T01:40:00+02:00"
            << "02:30"
            << QStringList{"Europe/Berlin 2026-10-25T02:29:58+02:00",
                           "Europe/Berlin 2026-10-25T02:30:02+02:00"}
            << 1;
        QTest::newRow("daylight-saving repeat, armed after the first pass: tomorrow")
            << "Europe/Berlin 2026-10-25T02:40:00+02:00"
            << "02:30"
            << QStringList{"Europe/Berlin 2026-10-25T02:30:00+01:00",
                           "Europe/Berlin 2026-10-25T02:40:00+01:00",
                           "Europe/Berlin 2026-10-26T02:30:00+01:00"}
            << 2;
    }
    void dueReached() {
        QFETCH(QString, armedAt);
        QFETCH(QString, planned);
        QFETCH(QStringList, ticks);
        QFETCH(int, fires);
        const QTime plan = QTime::fromString(planned, "hh:mm");
        const Due due = DueFrom(InForce(armedAt), plan.hour(), plan.minute());
        QCOMPARE(due.wall.time(), plan);
        for (int i = 0; i < ticks.size(); ++i)
            QVERIFY2(DueReached(InForce(ticks[i]), due) == (i == fires), qPrintable(ticks[i]));
    }

    // Nothing armed, nothing due: an empty due moment is never reached nor made ready.
    void emptyDue() {
        for (const Reading& now : {R("00:00"), R("07:30"), R("23:59:59")}) {
            QVERIFY(!DueReached(now, Due{}));
            QVERIFY(!InPreparation(now, Due{}));
        }
    }

    // The sound is readied in the minute before the due moment, and only then.
    void inPreparation_data() {
        QTest::addColumn<QDateTime>("armedAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<bool>("reached");
        QTest::newRow("the minute before") << At("07:00") << At("07:29:02") << true << false;
        QTest::newRow("its first instant") << At("07:00") << At("07:29") << true << false;
        QTest::newRow("its last millisecond")
            << At("07:00") << At("07:29:59").addMSecs(999) << true << false;
        QTest::newRow("a minute and more before")
            << At("07:00") << At("07:28:58") << false << false;
        QTest::newRow("the due moment: rings instead")
            << At("07:00") << At("07:30") << false << true;
        QTest::newRow("the minute before, a day early")
            << At("08:00") << At("07:29:30") << false << false;
        QTest::newRow("the minute before, the next day")
            << At("08:00") << At("07:29:30", 1) << true << false;
    }
    void inPreparation() {
        QFETCH(QDateTime, armedAt);
        QFETCH(QDateTime, now);
        QFETCH(bool, preparing);
        QFETCH(bool, reached);
        const Due due = DueFrom(Read(armedAt), 7, 30);
        QCOMPARE(InPreparation(Read(now), due), preparing);
        QCOMPARE(DueReached(Read(now), due), reached);
    }

    // The snooze after a ringing on time (07:30) or late (07:47:10 for 07:30), pressed in the
    // minute that rang or ten minutes later: the time it shows and the first reading that
    // reaches it, with the readings two seconds after the press and before that not reaching it.
    void snoozeDue_data() {
        QTest::addColumn<int>("wait");
        QTest::addColumn<QDateTime>("rang");
        QTest::addColumn<QDateTime>("pressed");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QDateTime>("ringsAgain");
        const QDateTime onTime = At("07:30"), late = At("07:47:10");
        struct Case {
            const char* name;
            int wait;
            QDateTime rang, pressed;
            const char* shows;
            QDateTime again;
        };
        const Case cases[] = {
            {"on time, +3, at once", 3, onTime, At("07:30:20"), "07:33", At("07:33")},
            {"on time, +3, 2.5 min on", 3, onTime, At("07:32:30"), "07:33", At("07:33")},
            {"on time, +3, 10 min on", 3, onTime, At("07:40"), "07:43", At("07:43")},
            // Its minute passed unattended: past by the reading, not by the minute it lies in.
            {"on time, +3, a second before its minute", 3, onTime, At("07:32:59"), "07:33",
             At("07:33")},
            {"on time, +3, as its minute starts", 3, onTime, At("07:33"), "07:33", At("07:33:02")},
            {"on time, +3, 3 min 20 s on", 3, onTime, At("07:33:20"), "07:36", At("07:36")},
            {"on time, 0, at once", 0, onTime, At("07:30:20"), "07:30", At("07:30:22")},
            {"on time, 0, 10 min on", 0, onTime, At("07:40"), "07:40", At("07:40:02")},
            {"on time, -5, at once", -5, onTime, At("07:30:20"), "07:25", At("07:30:22")},
            {"on time, -5, 10 min on", -5, onTime, At("07:40"), "07:35", At("07:40:02")},
            {"on time, +1440, at once", 1440, onTime, At("07:30:20"), "07:30", At("07:30", 1)},
            {"on time, +1440, 10 min on", 1440, onTime, At("07:40"), "07:30", At("07:30", 1)},
            // Late by less than the snooze: counted from the minute that rang, not an earlier one.
            {"late by 90 s, +3, at once", 3, At("07:31:30"), At("07:31:40"), "07:34", At("07:34")},
            {"late by 90 s, +3, 2 min on", 3, At("07:31:30"), At("07:33:30"), "07:34", At("07:34")},
            {"late, +3, at once", 3, late, At("07:47:30"), "07:50", At("07:50")},
            {"late, +3, 10 min on", 3, late, At("07:57:10"), "08:00", At("08:00")},
            {"late, 0, at once", 0, late, At("07:47:30"), "07:47", At("07:47:32")},
            {"late, 0, 10 min on", 0, late, At("07:57:10"), "07:57", At("07:57:12")},
            {"late, -5, at once", -5, late, At("07:47:30"), "07:42", At("07:47:32")},
            {"late, -5, 10 min on", -5, late, At("07:57:10"), "07:52", At("07:57:12")},
            {"late, +1440, at once", 1440, late, At("07:47:30"), "07:47", At("07:47", 1)},
            {"late, +1440, 10 min on", 1440, late, At("07:57:10"), "07:47", At("07:47", 1)},
            {"late, past midnight", 3, At("23:58:10"), At("23:58:20"), "00:01", At("00:01", 1)},
            {"late, past midnight, 10 min on", 3, At("23:58:10"), At("00:08", 1), "00:11",
             At("00:11", 1)},
            {"+32767 minutes", 32767, At("23:55"), At("23:55:10"), "18:02", At("18:02", 23)},
            {"-32768 minutes", -32768, At("00:00"), At("00:00:10"), "05:52", At("00:00:12")},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.wait << c.rang << c.pressed << c.shows << c.again;
    }
    void snoozeDue() {
        QFETCH(int, wait);
        QFETCH(QDateTime, rang);
        QFETCH(QDateTime, pressed);
        QFETCH(QString, shows);
        QFETCH(QDateTime, ringsAgain);
        const Due due = SnoozeDue(Read(rang), Read(pressed), wait);
        QCOMPARE(due.wall.toString("hh:mm"), shows);
        const QDateTime next = pressed.addSecs(2);
        if (ringsAgain > next) {
            QVERIFY(!DueReached(Read(next), due));
            QVERIFY(!DueReached(Read(ringsAgain.addSecs(-2)), due));
        }
        QVERIFY(DueReached(Read(ringsAgain), due));
    }

    // The snooze counts elapsed time from the minute that rang: pressed after a move to a zone
    // an hour behind, it is due 3 minutes on and shows that moment on the new zone's clock.
    void snoozeInAnotherZone() {
        const Reading rang = InForce("Europe/Berlin 2026-12-20T07:30:00+01:00");
        const Reading pressed = InForce("Europe/London 2026-12-20T06:30:20+00:00");
        const Due due = SnoozeDue(rang, pressed, 3);
        QCOMPARE(due.wall.toString("hh:mm"), "06:33");
        QVERIFY(!DueReached(InForce("Europe/London 2026-12-20T06:32:58+00:00"), due));
        QVERIFY(DueReached(InForce("Europe/London 2026-12-20T06:33:00+00:00"), due));
    }

    // Across a daylight-saving change the snooze's minutes are minutes of elapsed time: it shows
    // the wall clock of its moment, and no reading before that moment reaches it, however the
    // wall clock reads then. 2027-03-28 skips 02:00 to 03:00; 2026-10-25 has 02:00 to 03:00 twice.
    void snoozeAcrossChange_data() {
        QTest::addColumn<QString>("rang");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("wait");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QStringList>("notYet");
        QTest::addColumn<QString>("ringsAt");
        QTest::newRow("spring, over the skipped hour")
            << "Europe/Berlin 2027-03-28T01:55:00+01:00"
            << "Europe/Berlin 2027-03-28T01:55:20+01:00" << 10 << "03:05"
            << QStringList{"Europe/Berlin 2027-03-28T01:59:58+01:00",
                           "Europe/Berlin 2027-03-28T03:00:00+02:00",
                           "Europe/Berlin 2027-03-28T03:04:58+02:00"}
            << "Europe/Berlin 2027-03-28T03:05:00+02:00";
        QTest::newRow("spring, from the press after the jump")
            << "Europe/Berlin 2027-03-28T01:50:00+01:00"
            << "Europe/Berlin 2027-03-28T03:01:30+02:00" << 3 << "03:04"
            << QStringList{"Europe/Berlin 2027-03-28T03:03:58+02:00"}
            << "Europe/Berlin 2027-03-28T03:04:00+02:00";
        QTest::newRow("autumn, into the repeated hour")
            << "Europe/Berlin 2026-10-25T02:55:00+02:00"
            << "Europe/Berlin 2026-10-25T02:55:10+02:00" << 10 << "02:05"
            << QStringList{"Europe/Berlin 2026-10-25T02:59:58+02:00",
                           "Europe/Berlin 2026-10-25T02:04:58+01:00"}
            << "Europe/Berlin 2026-10-25T02:05:00+01:00";
        QTest::newRow("autumn, within the hour's first pass")
            << "Europe/Berlin 2026-10-25T01:55:00+02:00"
            << "Europe/Berlin 2026-10-25T01:55:10+02:00" << 10 << "02:05"
            << QStringList{"Europe/Berlin 2026-10-25T02:04:58+02:00"}
            << "Europe/Berlin 2026-10-25T02:05:00+02:00";
        QTest::newRow("autumn, from the press in the second pass")
            << "Europe/Berlin 2026-10-25T02:40:00+02:00"
            << "Europe/Berlin 2026-10-25T02:05:30+01:00" << 10 << "02:15"
            << QStringList{"Europe/Berlin 2026-10-25T02:14:58+01:00"}
            << "Europe/Berlin 2026-10-25T02:15:00+01:00";
    }
    void snoozeAcrossChange() {
        QFETCH(QString, rang);
        QFETCH(QString, pressed);
        QFETCH(int, wait);
        QFETCH(QString, shows);
        QFETCH(QStringList, notYet);
        QFETCH(QString, ringsAt);
        const Reading rangAt = InForce(rang);
        const Due due = SnoozeDue(rangAt, InForce(pressed), wait);
        QCOMPARE(due.wall.toString("hh:mm"), shows);
        for (const QString& t : notYet)
            QVERIFY2(!DueReached(InForce(t), due), qPrintable(t));
        QVERIFY(DueReached(InForce(ringsAt), due));
        // The minute before it, on elapsed time too, readies the sound.
        QVERIFY(InPreparation(Read(due.moment.addSecs(-30)), due));
        QVERIFY(!InPreparation(Read(due.moment.addSecs(-61)), due));
    }

    // The clock ticks on the even seconds of the wall clock: the first at least 2 s after the
    // timer starts, each next one re-aligned from the tick before.
    void ticks_data() {
        QTest::addColumn<QTime>("started");
        QTest::addColumn<int>("first");  // ms to the first tick
        QTest::addColumn<QTime>("tick");
        QTest::addColumn<int>("next");  // ms from that tick to the next
        QTest::newRow("on the even second") << QTime(7, 30, 4) << 2000 << QTime(7, 30, 6) << 2000;
        QTest::newRow("odd second, late tick")
            << QTime(7, 30, 5) << 3000 << QTime(7, 30, 8, 3) << 1997;
        QTest::newRow("early tick") << QTime(7, 30, 4, 300) << 3700 << QTime(7, 30, 7, 998) << 2002;
        QTest::newRow("clock moved to an odd phase")
            << QTime(7, 30, 5, 999) << 2001 << QTime(7, 31, 7, 400) << 2600;
        QTest::newRow("a tick half a period off goes on")
            << QTime(7, 30, 4, 1) << 3999 << QTime(7, 30, 7) << 3000;
        QTest::newRow("just before half a period off goes back")
            << QTime(7, 30, 4, 999) << 3001 << QTime(7, 30, 6, 999) << 1001;
        QTest::newRow("over midnight")
            << QTime(23, 59, 59, 500) << 2500 << QTime(23, 59, 58, 1) << 1999;
        QTest::newRow("midnight") << QTime(0, 0) << 2000 << QTime(0, 0) << 2000;
    }
    void ticks() {
        QFETCH(QTime, started);
        QFETCH(int, first);
        QFETCH(QTime, tick);
        QFETCH(int, next);
        QCOMPARE(MsToFirstTick(started, 2000), first);
        // Started again, the timer ticks at the first even second after the start.
        const int coming = MsToComingTick(started, 2000);
        QVERIFY(coming > 0 && coming <= 2000);
        QCOMPARE((started.msecsSinceStartOfDay() + coming) % 2000, 0);
        QCOMPARE(MsToNextTick(tick, 2000), next);
        // Either lands on an even second.
        QCOMPARE((started.msecsSinceStartOfDay() + first) % 2000, 0);
        QCOMPARE((tick.msecsSinceStartOfDay() + next) % 2000, 0);
    }
};

QTEST_GUILESS_MAIN(AlarmTimeTest)
#include "test_alarm_time.moc"
