// The beep timer's count and the beeps heard, through SDL's disk driver.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "settings.h"

using namespace testing::sound;

class SoundBeepsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<DiskAudio> audio_;

  private slots:
    void initTestCase() { audio_ = DiskAudio::Capture(dir_); }

    // BeepCount + 1 counting ticks a second apart, then one that switches the timer off;
    // BeepCount beeps a second apart, the first with the start itself.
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
        SoundKind = 1;
        BeepCount = std::int16_t(count);
        BeepCounter = 1234;
        const qint64 mark = audio_->Written();
        form->StartAlarmSound();
        QCOMPARE(BeepCounter, std::int16_t(0));
        QVERIFY(form->BeepTimer->Enabled());
        QCOMPARE(form->BeepTimer->Interval(), 1000);

        // Every value the counter takes, and when the timer goes off.
        QList<int> seen;
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        qint64 offAt = -1;
        while (clock.elapsed() < (std::max(count, 0) + 5) * 1000) {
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
        QList<int> expected;
        for (int n = 1; n <= count + 1; ++n)
            expected.append(n);
        QCOMPARE(seen, expected);
        // The switching-off is a tick of its own, a second after the last count.
        const qint64 lastCount = at.isEmpty() ? 0 : at.last();
        QVERIFY2(offAt - lastCount > 600 && offAt - lastCount < 1600,
                 qPrintable(QString::number(offAt - lastCount)));

        QTest::qWait(1500);
        QVERIFY(!form->BeepTimer->Enabled());
        QCOMPARE(int(BeepCounter), std::max(count + 1, 0));
        const auto bursts = audio_->Bursts(mark);
        QCOMPARE(bursts.size(), std::max(count, 0));
        if (!bursts.isEmpty()) {
            // The first is heard at once: no more than the device's buffering after the start.
            QVERIFY2(bursts[0].start - mark < DiskAudio::Frames(300),
                     qPrintable(QString::number(bursts[0].start - mark)));
        }
        for (qsizetype i = 1; i < bursts.size(); ++i) {
            const qint64 step = bursts[i].start - bursts[i - 1].start;
            QVERIFY2(step > DiskAudio::Frames(700) && step < DiskAudio::Frames(1300),
                     qPrintable(QString::number(step)));
        }
        for (const auto& burst : bursts)
            QVERIFY(burst.end - burst.start < DiskAudio::Frames(250));
    }
};

ZEPHORIN_TEST_MAIN(SoundBeepsTest)
#include "test_sound_beeps.moc"
