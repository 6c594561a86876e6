// When an armed plan rings, through the window: Start, the rows, the tick and the snooze use the
// timing unit (test_alarm_time holds its tables), in the zone in force; the minute before the
// due moment readies the sound; the clock ticks on the wall clock's even seconds.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/system/SysUtils.h"
#include "settings.h"

namespace {

struct Window : testing::StartedWindow {
    using StartedWindow::StartedWindow;
    using StartedWindow::tick;
    // A tick at a zoned moment, with its zone put in force.
    void tick(const testing::ZonedMoment& r) const {
        testing::ZoneInForce::Use(r.zone);
        tick(r.moment);
    }
};

// A day of the local wall clock, in UTC, where nothing moves the clock but the test.
QDateTime At(const char* time, int day = 0) {
    return QDateTime(QDate(2026, 12, 20).addDays(day),
                     QTime::fromString(time, strlen(time) > 5 ? "hh:mm:ss" : "hh:mm"));
}

}  // namespace

class DueTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::ZoneInForce> zone_;

  private slots:
    void init() {
        zone_ = std::make_unique<testing::ZoneInForce>();
        testing::ZoneInForce::Use("UTC");
    }
    void cleanup() {
        zone_.reset();
        WaitMinutes = 3;
    }

    // Ticks at the given readings after Start; the one that must fire, -1 for none.
    void firing_data() {
        QTest::addColumn<QString>("armedAt");
        QTest::addColumn<QString>("planned");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<int>("fires");
        QTest::newRow("the current minute: at the next tick")
            << "UTC 2026-12-20T07:30:10Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:30:12Z"} << 0;
        QTest::newRow("an earlier time: tomorrow")
            << "UTC 2026-12-20T08:00:00Z"
            << "07:30"
            << QStringList{"UTC 2026-12-20T08:00:02Z", "UTC 2026-12-20T23:59:58Z",
                           "UTC 2026-12-21T07:29:58Z", "UTC 2026-12-21T07:30:00Z"}
            << 3;
        QTest::newRow("a gap over the minute: late")
            << "UTC 2026-12-20T07:00:00Z"
            << "07:30" << QStringList{"UTC 2026-12-20T07:29:58Z", "UTC 2026-12-20T07:47:10Z"} << 1;
        // The wall clock of the zone in force counts, not the moment Start was clicked at.
        QTest::newRow("to a zone behind: at 07:30 there")
            << "Europe/Berlin 2026-12-20T07:00:00+01:00"
            << "07:30"
            << QStringList{"Europe/London 2026-12-20T06:30:00+00:00",
                           "Europe/London 2026-12-20T07:29:58+00:00",
                           "Europe/London 2026-12-20T07:30:00+00:00"}
            << 2;
        // 02:00 to 03:00 is skipped on 2027-03-28; 02:00 to 03:00 comes twice on 2026-10-25.
        QTest::newRow("daylight-saving gap: the first tick after the jump")
            << "Europe/Berlin 2027-03-28T01:50:00+01:00"
            << "02:30"
            << QStringList{"Europe/Berlin 2027-03-28T01:59:58+01:00",
                           "Europe/Berlin 2027-03-28T03:00:00+02:00"}
            << 1;
        QTest::newRow("daylight-saving repeat, armed after the first pass: tomorrow")
            << "Europe/Berlin 2026-10-25T02:40:00+02:00"
            << "02:30"
            << QStringList{"Europe/Berlin 2026-10-25T02:30:00+01:00",
                           "Europe/Berlin 2026-10-25T02:40:00+01:00",
                           "Europe/Berlin 2026-10-26T02:30:00+01:00"}
            << 2;
    }
    void firing() {
        QFETCH(QString, armedAt);
        QFETCH(QString, planned);
        QFETCH(QStringList, ticks);
        QFETCH(int, fires);
        const testing::ZonedMoment start = testing::ReadZoned(armedAt);
        testing::ZoneInForce::Use(start.zone);
        Window w(start.moment);
        w.arm(planned, 6);
        QCOMPARE(w.form()->Caption(), "会議" + planned);
        for (int i = 0; i < ticks.size(); ++i) {
            const testing::ZonedMoment r = testing::ReadZoned(ticks[i]);
            w.tick(r);
            // The panels show the wall clock of the zone in force.
            QCOMPARE(w.form()->NowTimePanel2->Caption(), r.moment.toString("hh:mm"));
            QCOMPARE(w.ringing(), i == fires);
            if (i == fires) {
                // Late or not, the alarm panel says what was planned.
                QCOMPARE(w.form()->TimePanel->Caption().right(5), planned);
                QVERIFY(!w.form()->AlarmTimer->Enabled());
                return;
            }
            QVERIFY(Armed);
            QVERIFY(w.form()->AlarmTimer->Enabled());
        }
        QCOMPARE(fires, -1);
    }

    // A plan changed on the restored window while armed is due when the clock next shows it.
    void changedWhileArmed_data() {
        QTest::addColumn<QString>("minuteButton");
        QTest::addColumn<QDateTime>("changedAt");
        QTest::addColumn<QList<QDateTime>>("silent");
        QTest::addColumn<QDateTime>("rings");
        QTest::newRow("later the same day")
            << "SpeedButtonM8" << At("07:10") << QList{At("07:30"), At("07:34:58")} << At("07:35");
        QTest::newRow("earlier: the next day")
            << "SpeedButtonM1" << At("07:10") << QList{At("07:30"), At("06:59:58", 1)}
            << At("07:00", 1);
        QTest::newRow("earlier than the old plan, still ahead")
            << "SpeedButtonM5" << At("07:10") << QList{At("07:19:58")} << At("07:20");
    }
    void changedWhileArmed() {
        QFETCH(QString, minuteButton);
        QFETCH(QDateTime, changedAt);
        QFETCH(QList<QDateTime>, silent);
        QFETCH(QDateTime, rings);
        Window w(At("07:00"));
        w.arm("07:30", 6);
        w.clock->set(changedAt);
        w.form()->SetWindowState(vcl::wsNormal);  // the user restores it from its icon
        w.click(minuteButton);
        QVERIFY(Armed);
        for (const QDateTime& t : silent) {
            w.tick(t);
            QVERIFY(!w.ringing());
        }
        w.tick(rings);
        QVERIFY(w.ringing());
    }

    // The snooze after a ringing on time (07:30) or late (07:31:30 or 07:47:10 for 07:30), pressed
    // in the minute that rang or later: the plan it shows and the first tick that rings.
    void snooze_data() {
        QTest::addColumn<QString>("planned");
        QTest::addColumn<int>("wait");
        QTest::addColumn<QDateTime>("rang");
        QTest::addColumn<QDateTime>("pressed");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QDateTime>("ringsAgain");
        const QDateTime onTime = At("07:30"), late = At("07:47:10");
        struct Case {
            const char* name;
            const char* planned;
            int wait;
            QDateTime rang, pressed;
            const char* shows;
            QDateTime again;
        };
        const Case cases[] = {
            {"on time, +3, at once", "07:30", 3, onTime, At("07:30:20"), "07:33", At("07:33")},
            // Its minute passed unattended: past by the reading, not by its minute.
            {"on time, +3, 3 min 20 s on", "07:30", 3, onTime, At("07:33:20"), "07:36",
             At("07:36")},
            {"on time, 0, at once", "07:30", 0, onTime, At("07:30:20"), "07:30", At("07:30:22")},
            {"late, +3, 10 min on", "07:30", 3, late, At("07:57:10"), "08:00", At("08:00")},
            // Late by less than the snooze: from the plan it would be due still, a minute early.
            {"late by 90 s, +3, at once", "07:30", 3, At("07:31:30"), At("07:31:40"), "07:34",
             At("07:34")},
            {"late by 90 s, +3, 2 min on", "07:30", 3, At("07:31:30"), At("07:33:30"), "07:34",
             At("07:34")},
            {"late, past midnight", "23:55", 3, At("23:58:10"), At("23:58:20"), "00:01",
             At("00:01", 1)},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.planned << c.wait << c.rang << c.pressed << c.shows
                                  << c.again;
    }
    void snooze() {
        QFETCH(QString, planned);
        QFETCH(int, wait);
        QFETCH(QDateTime, rang);
        QFETCH(QDateTime, pressed);
        QFETCH(QString, shows);
        QFETCH(QDateTime, ringsAgain);
        Window w(At("07:00"));
        WaitMinutes = static_cast<std::int16_t>(wait);
        w.arm(planned, 6);
        w.tick(At("07:10"));  // a tick that sees the plan ahead
        w.tick(rang);
        QVERIFY(w.ringing());
        w.clock->set(pressed);
        w.click("MoreButton");
        QVERIFY(Armed);
        QCOMPARE(PlanHour + ":" + PlanMinute, shows);
        // The caption keeps the time that was planned.
        QCOMPARE(w.form()->Caption(), "会議" + planned);
        // The first tick after the press that is not the ringing one is silent.
        const QDateTime next = pressed.addSecs(2);
        if (ringsAgain > next) {
            w.tick(next);
            QVERIFY(!w.ringing());
            w.tick(ringsAgain.addSecs(-2));
            QVERIFY(!w.ringing());
        }
        w.tick(ringsAgain);
        QVERIFY(w.ringing());
        QCOMPARE(w.form()->AlarmLabel->Caption(), "もう待たない！");
    }

    // The sound is readied in the minute before the due moment, late or moved alike.
    void preparedBeforeTheDue_data() {
        QTest::addColumn<QDateTime>("armedAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("the minute before") << At("07:00") << At("07:29:02") << true;
        QTest::newRow("the minute before, the next day")
            << At("08:00") << At("07:29:30", 1) << true;
    }
    void preparedBeforeTheDue() {
        QFETCH(QDateTime, armedAt);
        QFETCH(QDateTime, now);
        QFETCH(bool, ahead);
        QTemporaryDir dir;
        const QString wave = dir.filePath("tone.wav");
        testing::WriteFile(wave, testing::sound::WaveFile({{880, 300}}));
        Window w(armedAt);
        SoundKind = 2;
        WavePath = wave;
        w.arm("07:30", 6);
        w.tick(now);
        QCOMPARE(w.form()->MediaPlayer1->Prefetched(wave), ahead);
        QVERIFY(!w.ringing());
    }

    // The clock ticks on the even seconds of the wall clock: the first at least 2 s after the
    // window is built, each next one re-aligned from the tick before, so a tick that comes a
    // little late or early, or after the clock changed, leaves no shifted phase behind.
    void ticksOnEvenSeconds_data() {
        QTest::addColumn<QTime>("built");
        QTest::addColumn<int>("first");  // ms to the first tick
        QTest::addColumn<QTime>("tick");
        QTest::addColumn<int>("next");  // ms from that tick to the next
        QTest::newRow("odd second, late tick")
            << QTime(7, 30, 5) << 3000 << QTime(7, 30, 8, 3) << 1997;
        QTest::newRow("clock moved to an odd phase")
            << QTime(7, 30, 5, 999) << 2001 << QTime(7, 31, 7, 400) << 2600;
    }
    void ticksOnEvenSeconds() {
        QFETCH(QTime, built);
        QFETCH(int, first);
        QFETCH(QTime, tick);
        QFETCH(int, next);
        // Whatever a timer still has left when looked at a moment after it was set.
        auto near = [](int remaining, int expected) {
            return remaining <= expected && remaining > expected - 200;
        };
        Window w(QDateTime(QDate(2026, 12, 20), built));
        vcl::TTimer* timer = w.form()->AlarmTimer;
        QVERIFY2(near(timer->Remaining(), first), qPrintable(QString::number(timer->Remaining())));
        w.tick(QDateTime(QDate(2026, 12, 20), tick));
        QVERIFY2(near(timer->Remaining(), next), qPrintable(QString::number(timer->Remaining())));
        QCOMPARE(timer->Interval(), 2000);
        QVERIFY(!w.form()->BeepTimer->Enabled());
    }

    // The timer unit: one period of another length, then its interval again.
    void nextIntervalOnce() {
        vcl::TTimer timer(nullptr, "T", 400, true);
        int ticks = 0;
        timer.OnTimer = [&ticks] { ++ticks; };
        timer.SetNextInterval(20);
        QVERIFY(timer.Remaining() <= 20);
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 300);
        QVERIFY2(timer.Remaining() > 200, qPrintable(QString::number(timer.Remaining())));
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 2, 1000);
        // Disabled, it forgets the single period; enabled again, it runs with its interval.
        timer.SetNextInterval(20);
        timer.SetEnabled(false);
        QCOMPARE(timer.Remaining(), -1);
        timer.SetNextInterval(20);
        QCOMPARE(timer.Remaining(), -1);
        timer.SetEnabled(true);
        QVERIFY(timer.Remaining() > 200);
    }
};

ZEPHORIN_TEST_MAIN(DueTest)
#include "test_due.moc"
