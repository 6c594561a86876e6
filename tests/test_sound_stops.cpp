// How the snooze and Clear stop the alarm sound, and the second ringing's sound, heard through
// SDL's disk driver. The alarm rings through the clock tick's handler, run as the timer runs it.
#include <QTemporaryDir>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/widgets/HandlerBoundary.h"
#include "settings.h"

using namespace testing::sound;

namespace {
// A period the beep timer never reaches in a case: the test's own ticks are the only ones.
constexpr int kNever = 3'600'000;
}  // namespace

class SoundStopsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<DiskAudio> audio_;
    QString wave_, midi_;            // long enough to play on past every check
    QString shortWave_, shortMidi_;  // for the cases that hear a playing to its end

    // Arms an appointment at 07:30 unless a plan is armed; the clock ticks in the minute before
    // (the sound is made ready) and at `at`.
    static void Ring(const testing::StartedWindow& w, QTime at = QTime(7, 30)) {
        if (!Armed)
            w.arm("07:30", 2);
        w.tick(at.addSecs(-15));
        w.tick(at);
        QVERIFY(w.ringing());
    }
    void Use(int kind, bool whole = false) {
        SoundKind = std::int16_t(kind);
        WavePath = whole ? shortWave_ : wave_;
        MidiPath = whole ? shortMidi_ : midi_;
        BeepCount = 10;
    }
    static bool Counting(TMainForm* form) { return form->BeepTimer->Enabled(); }
    void Listen(qint64 from, int ms) const { audio_->Listen(from, ms); }
    void Quiet(int ms) const { QVERIFY2(audio_->Quiet(ms), "the sound did not end"); }

  private slots:
    void initTestCase() {
        audio_ = DiskAudio::Capture(dir_);
        wave_ = dir_.filePath("alarm.wav");
        midi_ = dir_.filePath("alarm.mid");
        // A high start, then a long low rest: the start of a playing can be told.
        testing::WriteFile(wave_, WaveFile({{1500, 300}, {300, 5700}}));
        QList<Note> notes;
        for (int i = 0; i < 12; ++i)
            notes.append({60 + (i % 3) * 4, 500});
        testing::WriteFile(midi_, MidiFile(notes));
        shortWave_ = dir_.filePath("short.wav");
        shortMidi_ = dir_.filePath("short.mid");
        testing::WriteFile(shortWave_, WaveFile({{1500, 300}, {300, 1200}}));
        testing::WriteFile(shortMidi_, MidiFile(notes.mid(0, 3)));
    }

    // The snooze always stops the beeps; it closes the player only while the choice is a file.
    void snoozeStops_data() {
        QTest::addColumn<int>("ringsWith");
        QTest::addColumn<int>("choiceAtClick");
        QTest::addColumn<bool>("silenced");
        QTest::newRow("wave") << 2 << 2 << true;
        QTest::newRow("midi") << 3 << 3 << true;
        QTest::newRow("beep") << 1 << 1 << true;
        QTest::newRow("wave, choice now midi") << 2 << 3 << true;
        QTest::newRow("beep, choice now wave") << 1 << 2 << true;
        QTest::newRow("wave, choice now beep: plays on") << 2 << 1 << false;
        QTest::newRow("midi, choice now silence: plays on") << 3 << 0 << false;
    }
    void snoozeStops() {
        QFETCH(int, ringsWith);
        QFETCH(int, choiceAtClick);
        QFETCH(bool, silenced);
        const testing::StartedWindow w(QTime(7, 29, 30));
        TMainForm* form = w.form();
        Use(ringsWith);
        const qint64 mark = audio_->Written();
        Ring(w);
        if (QTest::currentTestFailed())
            return;
        Listen(mark, 1500);
        QVERIFY2(!audio_->Silent(mark), "the alarm made no sound");
        QCOMPARE(Counting(form), ringsWith == 1);
        QCOMPARE(form->MediaPlayer1->IsOpen(), ringsWith != 1);

        SoundKind = std::int16_t(choiceAtClick);
        const std::int16_t counted = BeepCounter;
        testing::ClickControl(form, "MoreButton");
        const qint64 stop = audio_->Written();
        QVERIFY(!Counting(form));
        if (ringsWith != 1)
            QCOMPARE(form->MediaPlayer1->IsOpen(), !silenced);
        // Past the next beep a running timer would have sounded.
        Listen(stop + DiskAudio::Frames(250), 1250);
        QCOMPARE(BeepCounter, counted);
        QCOMPARE(audio_->Silent(stop + DiskAudio::Frames(250)), silenced);
    }

    // After the snooze the next ringing starts its sound from the beginning again.
    void secondRingingFromStart_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("wave") << 2;
        QTest::newRow("midi") << 3;
        QTest::newRow("beep") << 1;
    }
    void secondRingingFromStart() {
        QFETCH(int, kind);
        const testing::StartedWindow w(QTime(7, 29, 30));
        TMainForm* form = w.form();
        Use(kind, true);
        BeepCount = 2;
        // What an earlier case left sounding (a MIDI release tail) must not count as this ringing.
        Quiet(400);
        const qint64 first = audio_->Written();
        Ring(w);
        if (QTest::currentTestFailed())
            return;
        if (kind == 1) {
            // The first ringing counts on its own timer's ticks, here the test's.
            form->BeepTimer->SetInterval(kNever);
            vcl::RunHandler(form->BeepTimer->OnTimer);
        }
        // Long enough a start to tell the first playing's tone by.
        QTRY_VERIFY(audio_->Written() > first + DiskAudio::Frames(500));
        testing::ClickControl(form, "MoreButton");
        QVERIFY(Armed);
        QCOMPARE(PlanMinute, QString("33"));
        Quiet(300);

        const qint64 second = audio_->Written();
        const std::int16_t before = BeepCounter;
        Ring(w, QTime(7, 33));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!form->MoreButton->isEnabled());
        if (kind == 1) {
            QCOMPARE(BeepCounter, std::int16_t(0));
            QVERIFY(before > 0);
            form->BeepTimer->SetInterval(kNever);
            for (int tick = 0; tick < 8 && Counting(form); ++tick) {
                Quiet(40);
                vcl::RunHandler(form->BeepTimer->OnTimer);
            }
            QVERIFY(!Counting(form));
            QCOMPARE(BeepCounter, std::int16_t(3));
            Quiet(40);
            QCOMPARE(audio_->Bursts(second, -1, 40).size(), 2);
            return;
        }
        QVERIFY(form->MediaPlayer1->IsOpen());
        Listen(second, 1500);
        QTRY_VERIFY(audio_->Written() >
                    audio_->Bursts(second, -1, 300).value(0).start + DiskAudio::Frames(300));
        const auto bursts = audio_->Bursts(second, -1, 300);
        QVERIFY(!bursts.isEmpty());
        if (kind == 2) {
            const auto firstBurst = audio_->Bursts(first, second, 300);
            QVERIFY(!firstBurst.isEmpty());
            for (qint64 start : {firstBurst.first().start, bursts.first().start}) {
                const double hz =
                    audio_->Frequency(start + DiskAudio::Frames(20), DiskAudio::Frames(200));
                QVERIFY2(std::abs(hz - 1500) < 100, qPrintable(QString::number(hz)));
            }
        }
        // Played to its end: as long as a whole playing, then closed.
        QTRY_VERIFY_WITH_TIMEOUT(!form->MediaPlayer1->IsOpen(), 20000);
        const auto whole = audio_->Bursts(second, -1, 300);
        QVERIFY(whole.last().end - whole.first().start > DiskAudio::Frames(1000));
    }

    // Clear closes the player, whatever plays; the beep timer it leaves alone.
    void clearStops_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("wave") << 2;
        QTest::newRow("midi") << 3;
        QTest::newRow("beep counts on") << 1;
    }
    void clearStops() {
        QFETCH(int, kind);
        QTemporaryDir exe;
        testing::Program program(exe.path());
        program.show();
        TMainForm* form = program.form();
        Use(kind);
        testing::ClickControl(form, "SpeedButton8");
        QVERIFY(form->ClearSpeedButton->isEnabled());
        const qint64 mark = audio_->Written();
        form->StartAlarmSound();  // as the ringing starts it; its panel would cover Clear
        Listen(mark, 1500);
        QVERIFY(!audio_->Silent(mark));
        testing::ClickControl(form, "ClearSpeedButton");
        const qint64 stop = audio_->Written();
        QVERIFY(!form->MediaPlayer1->IsOpen());
        QCOMPARE(Counting(form), kind == 1);
        // Past the next beep the timer sounds.
        Listen(stop + DiskAudio::Frames(250), 1250);
        QCOMPARE(audio_->Silent(stop + DiskAudio::Frames(250)), kind != 1);
    }
};

ZEPHORIN_TEST_MAIN(SoundStopsTest)
#include "test_sound_stops.moc"
