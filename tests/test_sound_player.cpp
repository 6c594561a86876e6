// The sound player in a process of its own, as the alarm meets it: a player that crashes or
// hangs is replaced by beeps within a second, a firing whose showing fails still sounds, the
// player ends once nothing is to be heard, and nothing of SDL is loaded in this process.
#include <signal.h>
#include <sys/types.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/system/SoundSystem.h"
#include "platform/widgets/Controls.h"
#include "settings.h"

using namespace testing::sound;

namespace {
bool Alive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Whether this process has SDL mapped.
bool SdlLoaded() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libSDL2");
}
}  // namespace

class SoundPlayerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<DiskAudio> audio_;
    QString wave_, shortWave_;

    static void Ring(const testing::StartedWindow& w) {
        w.arm("07:30", 2);
        w.tick(QTime(7, 29, 45));  // the minute before: the player starts, the file is loaded
        w.tick(QTime(7, 30));
        QVERIFY(w.ringing());
    }

  private slots:
    void initTestCase() {
        audio_ = DiskAudio::Capture(dir_);
        wave_ = dir_.filePath("alarm.wav");
        shortWave_ = dir_.filePath("short.wav");
        testing::WriteFile(wave_, WaveFile({{660, 8000}}));
        testing::WriteFile(shortWave_, WaveFile({{660, 400}}));
    }
    void cleanup() { sys::audio::EndPlayer("the case is over"); }

    // Whatever ends the player while the file plays, beeps ring in its place within a second,
    // and the log says why.
    void playerFailsWhilePlaying_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("crashes") << SIGSEGV;
        QTest::newRow("is killed") << SIGKILL;
        QTest::newRow("hangs") << SIGSTOP;
    }
    void playerFailsWhilePlaying() {
        QFETCH(int, signal);
        const testing::StartedWindow w(QTime(7, 29, 30));
        TMainForm* form = w.form();
        SoundKind = 2;
        WavePath = wave_;
        BeepCount = 2;
        const testing::LogCapture log;
        Ring(w);
        QVERIFY(form->MediaPlayer1->Playing());
        audio_->Listen(audio_->Written(), 1000);
        const qint64 player = sys::audio::PlayerId();
        QVERIFY(Alive(player));
        QElapsedTimer since;
        since.start();
        QVERIFY(::kill(pid_t(player), signal) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(form->BeepTimer->Enabled(), 1000);
        QVERIFY2(since.elapsed() <= 1000, qPrintable(QString("%1 ms").arg(since.elapsed())));
        QVERIFY(!form->MediaPlayer1->IsOpen());
        // A new player beeps; the old one is gone, reaped.
        QTRY_VERIFY_WITH_TIMEOUT(!Alive(player), 2000);
        const qint64 mark = audio_->Written();
        audio_->Listen(mark, 1500);
        QVERIFY2(!audio_->Silent(mark), "no beeps after the player failed");
        QVERIFY(sys::audio::PlayerId() != player);
        const QStringList warnings = log.messages(QtWarningMsg, "zephorin.sound");
        QVERIFY2(warnings.filter("5 beeps instead").size() == 1, qPrintable(warnings.join('\n')));
    }

    // A player that fails while it holds the file loaded ahead: at the minute the file is loaded
    // again by a new player, and heard.
    void playerFailsBeforeTheMinute_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("crashes") << SIGSEGV;
        QTest::newRow("hangs") << SIGSTOP;
    }
    void playerFailsBeforeTheMinute() {
        QFETCH(int, signal);
        const testing::StartedWindow w(QTime(7, 29, 30));
        TMainForm* form = w.form();
        SoundKind = 2;
        WavePath = wave_;
        w.arm("07:30", 2);
        w.tick(QTime(7, 29, 45));
        QVERIFY(form->MediaPlayer1->Prefetched(wave_));
        const qint64 player = sys::audio::PlayerId();
        QVERIFY(::kill(pid_t(player), signal) == 0);
        // Seen by the watch, on its own, before the minute.
        QTRY_VERIFY_WITH_TIMEOUT(sys::audio::PlayerId() == 0, 2000);
        QVERIFY(!form->MediaPlayer1->Prefetched(wave_));
        const qint64 mark = audio_->Written();
        w.tick(QTime(7, 30));
        QVERIFY(w.ringing());
        QVERIFY(form->MediaPlayer1->Playing());
        QVERIFY(!form->BeepTimer->Enabled());
        audio_->Listen(mark, 1000);
        QVERIFY2(!audio_->Silent(mark), "the file was not heard");
    }

    // A file that plays on without a sound (here eight seconds of silence) is given up for
    // beeps once its first second and a half brought nothing.
    void silentFileGivesWayToBeeps() {
        const QString silence = dir_.filePath("silence.wav");
        testing::WriteFile(silence, WaveFile({{0, 8000}}));
        const testing::StartedWindow w(QTime(7, 29, 30));
        TMainForm* form = w.form();
        SoundKind = 2;
        WavePath = silence;
        const qint64 mark = audio_->Written();
        Ring(w);
        QVERIFY(form->MediaPlayer1->Playing());
        QTRY_VERIFY_WITH_TIMEOUT(form->BeepTimer->Enabled(), 2500);
        audio_->Listen(mark, 3500);
        QVERIFY2(!audio_->Silent(mark), "no beeps in place of the silence");
    }

    // A step of the showing that fails (here a control gone) does not keep the alarm silent:
    // the sound starts, the notification is posted, and the error is shown after.
    void failingShowingStillSounds_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("beep") << 1;
        QTest::newRow("wave") << 2;
    }
    void failingShowingStillSounds() {
        QFETCH(int, kind);
        const testing::StartedWindow w(QTime(7, 29, 30));
        TMainForm* form = w.form();
        SoundKind = std::int16_t(kind);
        WavePath = wave_;
        BeepCount = 3;
        w.arm("07:30", 2);
        w.tick(QTime(7, 29, 45));
        delete form->FindComponent(kPurposeLabels.Name(2));
        const qsizetype boxes = w.program->modals().asked.size();
        const qint64 mark = audio_->Written();
        w.tick(QTime(7, 30));
        QCOMPARE(w.program->modals().asked.size(), boxes + 1);  // the error, shown
        QVERIFY(!Armed);
        QCOMPARE(form->BeepTimer->Enabled(), kind == 1);
        QCOMPARE(form->MediaPlayer1->Playing(), kind == 2);
        audio_->Listen(mark, 1000);
        QVERIFY2(!audio_->Silent(mark), "the alarm is silent");
    }

    // Once the sound is over and nothing is held, the player ends, and its process is reaped;
    // this process never loads SDL.
    void playerEndsAfterTheSound() {
        const testing::StartedWindow w(QTime(7, 29, 30));
        TMainForm* form = w.form();
        SoundKind = 2;
        WavePath = shortWave_;
        Ring(w);
        const qint64 player = sys::audio::PlayerId();
        QVERIFY(Alive(player));
        QTRY_VERIFY_WITH_TIMEOUT(!form->MediaPlayer1->IsOpen(), 5000);  // played out, closed
        QVERIFY(Alive(player));
        // A few seconds on, nothing having sounded since.
        QTRY_VERIFY_WITH_TIMEOUT(sys::audio::PlayerId() == 0 && !Alive(player), 6000);
        QVERIFY(!SdlLoaded());
    }

    // A player that fails at every start is not started for ever: after a burst of failures in
    // a minute there is no sound, and the log says why.
    void failingPlayerIsNotStartedForEver() {
        int started = 0;
        while (sys::audio::Ready() && started < 20) {
            ++started;
            ::kill(pid_t(sys::audio::PlayerId()), SIGKILL);
            QTRY_VERIFY_WITH_TIMEOUT(sys::audio::PlayerId() == 0, 2000);
        }
        QVERIFY2(started < 20, "started again and again");
        QVERIFY2(sys::audio::Error().contains("failed"), qPrintable(sys::audio::Error()));
    }
};

ZEPHORIN_TEST_MAIN(SoundPlayerTest)
#include "test_sound_player.moc"
