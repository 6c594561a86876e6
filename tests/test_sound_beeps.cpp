// The beep timer's count and the beeps heard, through SDL's disk driver.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/widgets/HandlerBoundary.h"
#include "settings.h"

using namespace testing::sound;

namespace {
// Beeps told apart by this much silence: each is 150 ms long, with 10-ms fades.
constexpr int kGapMs = 40;
// A period the timer never reaches in a case: the test's own ticks are the only ones.
constexpr int kNever = 3'600'000;
}  // namespace

class SoundBeepsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<DiskAudio> audio_;

    // Starts the beeps as the ringing does, on a counter left over from before.
    void Start(TMainForm* form, int count) {
        SoundKind = 1;
        BeepCount = std::int16_t(count);
        BeepCounter = 1234;
        form->StartAlarmSound();
        QCOMPARE(BeepCounter, std::int16_t(0));
        QVERIFY(form->BeepTimer->Enabled());
        QCOMPARE(form->BeepTimer->Interval(), 1000);
    }
    // What every case hears: `count` beeps, the first at once, each one short.
    QList<DiskAudio::Burst> CheckBursts(qint64 mark, int count) const {
        const auto bursts = audio_->Bursts(mark, -1, kGapMs);
        [&] {
            QCOMPARE(bursts.size(), std::max(count, 0));
            if (!bursts.isEmpty()) {
                // The first is heard at once: no more than the device's buffering after the start.
                QVERIFY2(bursts[0].start - mark < DiskAudio::Frames(300),
                         qPrintable(QString::number(bursts[0].start - mark)));
            }
            for (const auto& burst : bursts)
                QVERIFY(burst.end - burst.start < DiskAudio::Frames(250));
        }();
        return bursts;
    }

  private slots:
    void initTestCase() { audio_ = DiskAudio::Capture(dir_); }

    // BeepCount + 1 counting ticks, then one that switches the timer off; BeepCount beeps, the
    // first with the start itself. The test runs the timer's ticks, each once the beep before it
    // is over, so a row of 60 takes some 60 beeps' length rather than a minute.
    void countsAndBeeps_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("default 5") << 5;
        QTest::newRow("1") << 1;
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
        QTest::newRow("-32768") << -32768;
        QTest::newRow("60") << 60;
    }
    void countsAndBeeps() {
        QFETCH(int, count);
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        const qint64 mark = audio_->Written();
        Start(form, count);
        if (QTest::currentTestFailed())
            return;
        form->BeepTimer->SetInterval(kNever);

        // Every value the counter takes, tick by tick, until a tick switches the timer off.
        QList<int> seen;
        for (int tick = 0; form->BeepTimer->Enabled(); ++tick) {
            QVERIFY2(tick <= std::max(count, 0) + 2, "the timer did not switch itself off");
            QVERIFY2(audio_->Quiet(kGapMs, 5000), "a beep did not end");
            const std::int16_t before = BeepCounter;
            vcl::RunHandler(form->BeepTimer->OnTimer);
            if (form->BeepTimer->Enabled())
                seen.append(BeepCounter);
            else  // the switching-off is a tick of its own
                QCOMPARE(BeepCounter, before);
        }
        QList<int> expected;
        for (int n = 1; n <= count + 1; ++n)
            expected.append(n);
        QCOMPARE(seen, expected);
        QCOMPARE(form->BeepTimer->Remaining(), -1);  // stopped, not merely paused
        QCOMPARE(int(BeepCounter), std::max(count + 1, 0));
        QVERIFY(audio_->Quiet(kGapMs, 5000));
        CheckBursts(mark, count);
    }

    // On the timer's own ticks: counted a second apart and heard a second apart, the timer
    // switching itself off a second after the last count and staying off.
    void beepsASecondApart() {
        const int count = 3;
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        const qint64 mark = audio_->Written();
        Start(form, count);
        if (QTest::currentTestFailed())
            return;

        // Every value the counter takes, and when the timer goes off.
        QList<int> seen;
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        qint64 offAt = -1;
        while (clock.elapsed() < (count + 5) * 1000) {
            QTest::qWait(10);
            if (BeepCounter != (seen.isEmpty() ? 0 : seen.last())) {
                seen.append(BeepCounter);
                at.append(clock.elapsed());
            }
            if (!form->BeepTimer->Enabled()) {
                offAt = clock.elapsed();
                break;
            }
        }
        QVERIFY2(offAt >= 0, "the timer did not switch itself off");
        QCOMPARE(seen, QList<int>({1, 2, 3, 4}));
        for (qsizetype i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] > 600 && at[i] - at[i - 1] < 1600,
                     qPrintable(QString::number(at[i] - at[i - 1])));
        QVERIFY2(offAt - at.last() > 600 && offAt - at.last() < 1600,
                 qPrintable(QString::number(offAt - at.last())));

        QTest::qWait(1500);
        QVERIFY(!form->BeepTimer->Enabled());
        QCOMPARE(int(BeepCounter), count + 1);
        const auto bursts = CheckBursts(mark, count);
        for (qsizetype i = 1; i < bursts.size(); ++i) {
            const qint64 step = bursts[i].start - bursts[i - 1].start;
            QVERIFY2(step > DiskAudio::Frames(700) && step < DiskAudio::Frames(1300),
                     qPrintable(QString::number(step)));
        }
    }
};

ZEPHORIN_TEST_MAIN(SoundBeepsTest)
#include "test_sound_beeps.moc"
