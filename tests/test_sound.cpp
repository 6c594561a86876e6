// The alarm sound of the main window, heard through SDL's disk driver.
#include <QTemporaryDir>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "settings.h"

using namespace sys;
using namespace vcl;
using namespace testing::sound;

// Starts the alarm sound in a real main window and judges it by the samples that SDL's disk driver
// writes: whether there is sound, in how many bursts, how long and at what pitch. initTestCase
// starts the capture once and writes the sound files. A test sets SoundKind and the paths, notes
// the current end of the recording as its mark, starts the alarm directly or through the clock's
// tick, and examines what comes after the mark. The recording is shared by all tests, so a test
// must not leave a sound running for the next one.
class SoundTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<DiskAudio> audio_;
    QHash<QString, QString> files_;  // fixture key to path

    // An empty key stands for no path at all. A key that is no fixture, such as "gone.wav", gives
    // a path in a "missing" folder that is not created here, so no file is there.
    QString File(const QString& key) const {
        if (key.isEmpty())
            return {};
        return files_.value(key, dir_.filePath("missing/" + key));
    }

  private slots:
    void initTestCase() {
        audio_ = DiskAudio::Capture(dir_);
        QByteArray garbage;
        // A fixed pattern, so each run gets the same bytes. It begins 7, 60, 113, which is neither
        // the "RIFF" of a wave file nor the "MThd" of a MIDI file.
        for (int i = 0; i < 2000; ++i)
            garbage.append(char((i * 53 + 7) % 251));
        // The wave fixtures begin with 300 ms at 1500 Hz and go on at 300 Hz, so the pitch tells
        // whether playing began at the start. "melody named.wav" holds MIDI data under a wave
        // name, and "cut.wav" ends after 24 bytes, short of the 44 that a plain wave header takes.
        const QList<std::pair<QString, QByteArray>> fixtures = {
            {"tone.wav", WaveFile({{1500, 300}, {300, 700}})},
            {"long.wav", WaveFile({{1500, 300}, {300, 2700}})},
            {"melody.mid", MidiFile({{72, 250}, {76, 250}, {79, 400}})},
            {"melody named.wav", MidiFile({{72, 250}, {76, 250}, {79, 400}})},
            {"garbage.mid", garbage},
            {"garbage.wav", garbage},
            {"empty.wav", {}},
            {"cut.wav", WaveFile({{440, 500}}).left(24)},
        };
        for (const auto& [name, bytes] : fixtures) {
            files_[name] = dir_.filePath(name);
            testing::WriteFile(files_[name], bytes);
        }
    }

    // "opens" means that the media player has the file and "beeps" that the beep timer runs. In no
    // row are both true, and there is sound exactly when one of them is.
    void startBySoundKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("wave");
        QTest::addColumn<QString>("midi");
        QTest::addColumn<bool>("sounds");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("beeps");
        const QString w = "tone.wav", m = "melody.mid";
        QTest::newRow("silence") << 0 << w << m << false << false << false;
        QTest::newRow("beep") << 1 << w << m << true << false << true;
        QTest::newRow("wave") << 2 << w << m << true << true << false;
        QTest::newRow("midi") << 3 << w << m << true << true << false;
        // A file that cannot be played rings as beeps.
        QTest::newRow("wave, no path") << 2 << "" << m << true << false << true;
        QTest::newRow("midi, no path") << 3 << w << "" << true << false << true;
        QTest::newRow("wave, no file") << 2 << "gone.wav" << m << true << false << true;
        QTest::newRow("midi, no file") << 3 << w << "gone.mid" << true << false << true;
        QTest::newRow("wave, garbage") << 2 << "garbage.wav" << m << true << false << true;
        QTest::newRow("midi, garbage") << 3 << w << "garbage.mid" << true << false << true;
        QTest::newRow("wave, empty file") << 2 << "empty.wav" << m << true << false << true;
        QTest::newRow("wave, cut header") << 2 << "cut.wav" << m << true << false << true;
        // The player goes by content: a MIDI file behind the wave path plays as MIDI.
        QTest::newRow("wave path, MIDI file")
            << 2 << "melody named.wav" << m << true << true << false;
        QTest::newRow("midi path, wave file") << 3 << w << w << true << true << false;
        // Values outside 0 to 3 ring nothing at all; they do not fall back to beeps as an
        // unplayable file does.
        QTest::newRow("unknown 4") << 4 << w << m << false << false << false;
        QTest::newRow("unknown -1") << -1 << w << m << false << false << false;
    }
    void startBySoundKind() {
        QFETCH(int, kind);
        QFETCH(QString, wave);
        QFETCH(QString, midi);
        QFETCH(bool, sounds);
        QFETCH(bool, opens);
        QFETCH(bool, beeps);
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        // Boxes from the start-up are left out of the comparison; the alarm itself must never
        // raise one, even for a broken file.
        const qsizetype boxes = program.modals().asked.size();
        SoundKind = std::int16_t(kind);
        WavePath = File(wave);
        MidiPath = File(midi);
        const qint64 mark = audio_->Written();
        form->StartAlarmSound();
        // Checked straight after the call, so the choice between player and beeps must be made
        // before StartAlarmSound returns.
        QCOMPARE(form->MediaPlayer1->IsOpen(), opens);
        QCOMPARE(form->BeepTimer->Enabled(), beeps);
        audio_->Listen(mark, 1000);
        QCOMPARE(!audio_->Silent(mark), sounds);
        if (opens)  // closed when the playing ends
            QTRY_VERIFY_WITH_TIMEOUT(!form->MediaPlayer1->IsOpen(), 15000);
        QVERIFY(!form->MediaPlayer1->IsOpen());
        QCOMPARE(program.modals().asked.size(), boxes);
        // Stops beeps still to come, which would otherwise sound in the recording of the next row.
        form->BeepTimer->SetEnabled(false);
    }

    // In place of a file that cannot be played: BeepCount beeps, and never fewer than five.
    void unplayableFileRingsBeeps_data() {
        // The number of beeps is the larger of BeepCount and 5: a count of 2 gives 5, and a count
        // of 7 stays 7.
        QTest::addColumn<QString>("wave");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("beeps");
        QTest::newRow("garbage, count 2") << "garbage.wav" << 2 << 5;
        QTest::newRow("missing, count 7") << "gone.wav" << 7 << 7;
    }
    void unplayableFileRingsBeeps() {
        QFETCH(QString, wave);
        QFETCH(int, count);
        QFETCH(int, beeps);
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        SoundKind = 2;
        WavePath = File(wave);
        BeepCount = std::int16_t(count);
        // Ticks closer together than the second they take: the count is what is tested.
        form->BeepTimer->SetInterval(300);
        const qint64 mark = audio_->Written();
        form->StartAlarmSound();
        // The timer turns itself off after the last beep. The wait for quiet after it lets that
        // beep reach the recording before the bursts are counted.
        QTRY_VERIFY_WITH_TIMEOUT(!form->BeepTimer->Enabled(), 15000);
        QVERIFY(audio_->Quiet(500));
        QCOMPARE(audio_->Bursts(mark, -1, 80).size(), beeps);
    }

    // In the minute before the planned one the tick loads the chosen file ahead, and the alarm
    // takes that copy; earlier ticks and an unarmed plan load nothing.
    void preparedInTheMinuteBefore_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QTime>("plan");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("ahead");
        const QTime plan(7, 30);
        // The limit is one minute before the plan of 7:30: at 7:29:01 there are 59 seconds left
        // and the file is loaded, at 7:28:59 there are 61 and it is not.
        QTest::newRow("midi, 59 s before") << 3 << plan << QTime(7, 29, 1) << true << true;
        QTest::newRow("wave, 1 s before") << 2 << plan << QTime(7, 29, 59) << true << true;
        QTest::newRow("midi, 61 s before") << 3 << plan << QTime(7, 28, 59) << true << false;
        // At 23:59:30 a plan for 0:00 is 30 seconds off, so the time left has to be worked out
        // across midnight.
        QTest::newRow("midi, before midnight")
            << 3 << QTime(0, 0) << QTime(23, 59, 30) << true << true;
        QTest::newRow("midi, not armed") << 3 << plan << QTime(7, 29, 30) << false << false;
        QTest::newRow("beep") << 1 << plan << QTime(7, 29, 30) << true << false;
    }
    void preparedInTheMinuteBefore() {
        QFETCH(int, kind);
        QFETCH(QTime, plan);
        QFETCH(QTime, now);
        QFETCH(bool, armed);
        QFETCH(bool, ahead);
        const testing::StartedWindow w(now);
        TMainForm* form = w.form();
        SoundKind = std::int16_t(kind);
        WavePath = File("tone.wav");
        MidiPath = File("melody.mid");
        // In the beep row this is the MIDI path, which must not be loaded although it names a
        // playable file.
        const QString file = kind == 2 ? WavePath : MidiPath;
        if (armed) {
            w.arm(plan.toString("hh:mm"), 1);
        } else {
            // The buttons are numbered from 1 and the minutes go in steps of five, so 7:30 is hour
            // button 8 and minute button 30 / 5 + 1 = 7. The plan is complete but not armed, so
            // arming is the only thing that keeps the file from being loaded.
            w.click(kHourButtons.Name(plan.hour() + 1));
            w.click(kMinuteButtons.Name(plan.minute() / 5 + 1));
            w.click(kPurposeButtons.Name(1));
            QVERIFY(PlanComplete());
        }
        form->AlarmTimerTimer();
        QCOMPARE(form->MediaPlayer1->Prefetched(file), ahead);
        // Loading ahead must not open the player; that happens only when the alarm rings.
        QVERIFY(!form->MediaPlayer1->IsOpen());
        if (!armed)
            return;
        w.clock->set(plan);
        const qint64 mark = audio_->Written();
        form->AlarmTimerTimer();
        QVERIFY(w.ringing());
        // The copy is used up by the ringing. Where nothing was loaded ahead, as at 61 seconds,
        // the alarm must still ring.
        QVERIFY(!form->MediaPlayer1->Prefetched(file));
        QTRY_VERIFY_WITH_TIMEOUT(!audio_->Silent(mark), 3000);
    }

    // A chosen file that is not there rings beeps instead and says so on the log.
    void missingFileSaysSo_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("wave") << 2;
        QTest::newRow("midi") << 3;
    }
    void missingFileSaysSo() {
        QFETCH(int, kind);
        const testing::UnshownWindow w;
        SoundKind = std::int16_t(kind);
        // Both paths name the missing file, so the same check serves either kind.
        WavePath = MidiPath = File("gone.wav");
        const testing::LogCapture log;
        w.form()->StartAlarmSound();
        QVERIFY(!w.form()->MediaPlayer1->IsOpen());
        const QStringList lines = log.messages(QtWarningMsg, "zephorin.sound");
        // Exactly one warning is expected, and the size is tested first so that the entry is read
        // only if it exists. The 5 in the text is the number of beeps rung in place of the file.
        QVERIFY2(lines.size() == 1 && lines[0] == "alarm sound not started: no file at " +
                                                      WavePath + "; 5 beeps instead",
                 qPrintable(lines.join('\n')));
        QVERIFY(w.form()->BeepTimer->Enabled());
    }

    // Played once and released; the next ringing opens it again and plays it from its start.
    void eachRingingFromStart_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::newRow("wave") << 2 << "tone.wav";
        QTest::newRow("midi") << 3 << "melody.mid";
    }
    void eachRingingFromStart() {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        SoundKind = std::int16_t(kind);
        WavePath = MidiPath = File(file);
        // Taken once, before both rounds, so the bursts add up: one after the first ringing, two
        // after the second.
        const qint64 mark = audio_->Written();
        for (int ringing = 1; ringing <= 2; ++ringing) {
            form->StartAlarmSound();
            QVERIFY(form->MediaPlayer1->IsOpen());
            QTRY_VERIFY_WITH_TIMEOUT(!form->MediaPlayer1->IsOpen(), 15000);
            QVERIFY(audio_->Quiet(400));  // a MIDI release tail too
            QCOMPARE(audio_->Bursts(mark, -1, 400).size(), ringing);
        }
        const auto bursts = audio_->Bursts(mark, -1, 400);
        const auto length = [](const DiskAudio::Burst& b) { return b.end - b.start; };
        // Both ringings must last about the same, within 200 ms; a second one that went on from
        // the middle would be shorter.
        QVERIFY(std::abs(length(bursts[0]) - length(bursts[1])) < DiskAudio::Frames(200));
        // The pitch is measured from 20 to 220 ms into each burst, inside the opening 300 ms at
        // 1500 Hz. The MIDI melody has no such single tone and is judged by its length alone.
        if (kind == 2) {
            for (const auto& burst : bursts) {
                const double hz =
                    audio_->Frequency(burst.start + DiskAudio::Frames(20), DiskAudio::Frames(200));
                QVERIFY2(std::abs(hz - 1500) < 100, qPrintable(QString::number(hz)));
            }
        }
    }

    // A ringing that starts while the last one still plays: the old playing's notice must not
    // close the new one.
    void startWhilePlaying() {
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        SoundKind = 2;
        WavePath = File("long.wav");
        form->StartAlarmSound();
        // After 600 ms the first playing is past its 1500 Hz opening and in the 300 Hz part, so
        // the two playings can be told apart by pitch.
        QTest::qWait(600);
        const qint64 mark = audio_->Written();
        form->StartAlarmSound();
        // Leaves time for the notice of the old playing to arrive; the player must still be open
        // and playing after it.
        QTest::qWait(1000);
        QVERIFY(form->MediaPlayer1->IsOpen());
        QVERIFY(form->MediaPlayer1->Playing());
        const double hz = audio_->Frequency(mark + DiskAudio::Frames(150), DiskAudio::Frames(150));
        QVERIFY2(std::abs(hz - 1500) < 100, qPrintable(QString::number(hz)));
        QTRY_VERIFY_WITH_TIMEOUT(!form->MediaPlayer1->IsOpen(), 10000);
        const auto bursts = audio_->Bursts(mark, -1, 300);
        QCOMPARE(bursts.size(), 1);
        // The whole file lasts 3000 ms. What was left of the first playing would be only about
        // 2400, so more than 2700 shows that the second ran its full length.
        QVERIFY(bursts.first().end - bursts.first().start > DiskAudio::Frames(2700));
    }

    // The close handler stops a playing file and releases it.
    void closingTheWindowStops() {
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        SoundKind = 2;
        WavePath = File("long.wav");
        const qint64 mark = audio_->Written();
        form->StartAlarmSound();
        // Closing is tested only once the file can really be heard, or the silence afterwards
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!audio_->Silent(mark), 5000);
        TCloseAction action = caFree;
        form->FormClose(action);
        const qint64 stop = audio_->Written();
        QCOMPARE(action, caFree);  // the window closes as proposed
        QVERIFY(!form->MediaPlayer1->IsOpen());
        // The first 250 ms after the stop are left out, as sound already on its way may still be
        // written; the time after that must be silent.
        audio_->Listen(stop + DiskAudio::Frames(250), 1000);
        QVERIFY(audio_->Silent(stop + DiskAudio::Frames(250)));
        // With nothing playing, whatever is proposed stays too.
        for (const TCloseAction proposed : {caHide, caNone, caMinimize}) {
            action = proposed;
            form->FormClose(action);
            QCOMPARE(action, proposed);
        }
    }
};

ZEPHORIN_TEST_MAIN(SoundTest)
#include "test_sound.moc"
