// The media player over the real mixer, heard through SDL's disk driver.
#include <fcntl.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>
#include <ctime>
#include <memory>

#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/system/SoundFiles.h"
#include "platform/system/SoundSystem.h"
#include "platform/widgets/MPlayer.h"

using namespace testing::sound;
using vcl::TMediaPlayer;

Q_DECLARE_METATYPE(QList<Tone>)

namespace {
// A high start, then a low rest: the start of a playing can be told from the rest of it.
QByteArray MarkedWave() {
    return WaveFile({{1500, 300}, {300, 700}});
}
QByteArray Melody() {
    return MidiFile({{72, 250}, {76, 250}, {79, 400}});
}

// A player on a hidden host that counts its notices and, as the program does, may close itself.
struct Rig {
    QWidget host;
    TMediaPlayer* player = new TMediaPlayer(&host, "MediaPlayer1", {0, 0, 57, 20});
    int notices = 0;
    explicit Rig(bool closeOnNotify = true) {
        player->OnNotify = [this, closeOnNotify] {
            ++notices;
            if (closeOnNotify)
                player->Close();
        };
    }
};

}  // namespace

class MediaPlayerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<DiskAudio> audio_;

    QString Fixture(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        testing::WriteFile(path, bytes);
        return path;
    }

  private slots:
    void initTestCase() { audio_ = DiskAudio::Capture(dir_); }

    // The device opens at the first sound, not before, and plays from then on.
    void deviceOpensAtFirstSound() {
        QVERIFY(audio_->Written() == 0);
        Rig rig;
        rig.player->FileName = Fixture("first.wav", MarkedWave());
        rig.player->Open();
        QVERIFY(sys::audio::Ready());
        QVERIFY2(sys::audio::SoundFont().endsWith(".sf2"), qPrintable(sys::audio::SoundFont()));
        rig.player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(rig.notices, 1, 10000);
    }

    void playsOnceThenCloses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lengthMs");
        QTest::newRow("wave") << "tone.wav" << MarkedWave() << 1000;
        QTest::newRow("midi") << "melody.mid" << Melody() << 900;
        // The content decides, not the name.
        QTest::newRow("midi named .wav") << "melody.wav" << Melody() << 900;
        QTest::newRow("wave named .mid") << "tone.mid" << MarkedWave() << 1000;
    }
    void playsOnceThenCloses() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, lengthMs);
        Rig rig;
        rig.player->FileName = Fixture(name, bytes);
        const qint64 mark = audio_->Written();
        rig.player->Open();
        QVERIFY(rig.player->IsOpen());
        rig.player->Play();
        QVERIFY(rig.player->Playing());
        QCOMPARE(rig.notices, 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.notices, 1, 15000);
        QVERIFY(!rig.player->IsOpen());
        QVERIFY(!rig.player->Playing());
        // Played once: nothing more follows, and no second notice.
        QVERIFY(audio_->Quiet(500));
        QCOMPARE(rig.notices, 1);
        const auto bursts = audio_->Bursts(mark, -1, 300);
        QCOMPARE(bursts.size(), 1);
        const qint64 heard = bursts.first().end - bursts.first().start;
        QVERIFY2(heard > DiskAudio::Frames(lengthMs * 8 / 10), qPrintable(QString::number(heard)));
        QVERIFY2(heard < DiskAudio::Frames(lengthMs + 1500), qPrintable(QString::number(heard)));
    }

    // Each playing after an open starts at the file's start.
    void playsFromStartAgain_data() {
        QTest::addColumn<bool>("closeEarly");
        QTest::newRow("after it ended") << false;
        QTest::newRow("after a close midway") << true;
    }
    void playsFromStartAgain() {
        QFETCH(bool, closeEarly);
        Rig rig;
        rig.player->FileName = Fixture("marked.wav", MarkedWave());
        const qint64 mark = audio_->Written();
        rig.player->Open();
        rig.player->Play();
        if (closeEarly) {
            QTest::qWait(600);
            rig.player->Close();
            QTRY_COMPARE(rig.notices, 1);  // the stopped playing's notice
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.notices, 1, 10000);
        }
        QVERIFY(!rig.player->IsOpen());
        QVERIFY(audio_->Quiet(300));
        rig.player->Open();
        rig.player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(rig.notices, 2, 10000);
        const auto bursts = audio_->Bursts(mark, -1, 250);
        QCOMPARE(bursts.size(), 2);
        for (const auto& burst : bursts) {
            const double hz =
                audio_->Frequency(burst.start + DiskAudio::Frames(20), DiskAudio::Frames(200));
            QVERIFY2(std::abs(hz - 1500) < 100, qPrintable(QString::number(hz)));
        }
        const auto& second = bursts.last();
        QVERIFY(second.end - second.start > DiskAudio::Frames(900));
    }

    // Close stops the sound at once; the stopped playing gets its one notice and no more.
    void closeStopsAtOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("wave") << "long.wav" << WaveFile({{440, 1500}});
        QTest::newRow("midi") << "long.mid" << MidiFile({{60, 500}, {64, 500}, {67, 500}});
    }
    void closeStopsAtOnce() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        Rig rig(false);
        rig.player->FileName = Fixture(name, bytes);
        const qint64 mark = audio_->Written();
        rig.player->Open();
        rig.player->Play();
        QTRY_VERIFY_WITH_TIMEOUT(!audio_->Silent(mark), 5000);
        QTest::qWait(300);
        const qint64 stop = audio_->Written();
        rig.player->Close();
        QVERIFY(!rig.player->IsOpen());
        QVERIFY(!rig.player->Playing());
        rig.player->Close();  // a second close is harmless
        // Past the file's own end, and past the end of a MIDI file's last release.
        QTRY_VERIFY_WITH_TIMEOUT(audio_->Written() > stop + DiskAudio::Frames(3000), 10000);
        QVERIFY(audio_->Silent(stop + DiskAudio::Frames(250)));
        QCOMPARE(rig.notices, 1);
    }

    // What the notification choice asks of the next request, and of the one after.
    void notifyChoice_data() {
        QTest::addColumn<int>("onOpen");  // -1 default, 0 off, 1 on
        QTest::addColumn<int>("onPlay");
        QTest::addColumn<int>("notices");
        QTest::newRow("defaults") << -1 << -1 << 1;
        QTest::newRow("as the MIDI start sets it") << 0 << 1 << 1;
        QTest::newRow("play without notice") << -1 << 0 << 0;
        QTest::newRow("open asks, play does not") << 1 << 0 << 1;
        QTest::newRow("open's notice superseded by play's") << 1 << -1 << 1;
    }
    void notifyChoice() {
        QFETCH(int, onOpen);
        QFETCH(int, onPlay);
        QFETCH(int, notices);
        Rig rig(false);
        rig.player->FileName = Fixture("short.wav", WaveFile({{440, 300}}));
        if (onOpen >= 0)
            rig.player->SetNotify(onOpen == 1);
        rig.player->Open();
        if (onPlay >= 0)
            rig.player->SetNotify(onPlay == 1);
        rig.player->Play();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.player->Playing(), 5000);
        QTest::qWait(300);
        QCOMPARE(rig.notices, notices);
        // The choice held for one request only: the next open and play take the defaults.
        rig.player->Open();
        rig.player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(rig.notices, notices + 1, 5000);
        rig.player->Close();
    }

    // A second play while playing goes on where it is; only the later request is answered.
    void playWhilePlaying() {
        Rig rig(false);
        rig.player->FileName = Fixture("once.wav", MarkedWave());
        const qint64 mark = audio_->Written();
        rig.player->Open();
        rig.player->Play();
        QTest::qWait(400);
        rig.player->Play();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.player->Playing(), 5000);
        QTest::qWait(300);
        QCOMPARE(rig.notices, 1);
        const auto bursts = audio_->Bursts(mark, -1, 250);
        QCOMPARE(bursts.size(), 1);
        QVERIFY(bursts.first().end - bursts.first().start < DiskAudio::Frames(1300));
        // Played out: a further play has nothing left and is answered at once.
        const qint64 after = audio_->Written();
        rig.player->Play();
        QTRY_COMPARE(rig.notices, 2);
        QTest::qWait(300);
        QVERIFY(audio_->Silent(after));
        QVERIFY(rig.player->IsOpen());
        rig.player->Close();
    }

    void failures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // empty name: no file at all
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("sounds");
        QByteArray wave = MarkedWave();
        QByteArray hugeData = wave;
        hugeData.replace(40, 4, QByteArray("\xf0\xff\xff\x7f", 4));  // data size near 2 GB
        QByteArray hugeFormat = wave;
        hugeFormat.replace(16, 4, QByteArray("\xf0\xff\xff\xff", 4));  // fmt chunk near 4 GB
        QByteArray hugeRiff = hugeData;
        hugeRiff.replace(4, 4, QByteArray("\xff\xff\xff\xff", 4));
        QByteArray midi = Melody();
        QByteArray longTrack = midi;
        longTrack.replace(18, 4, QByteArray("\x00\xff\xff\xff", 4));  // track past the file's end
        QByteArray garbage;
        for (int i = 0; i < 3000; ++i)
            garbage.append(char((i * 37 + 11) % 256));

        QTest::newRow("missing") << "" << QByteArray() << false << false;
        QTest::newRow("empty .wav") << "empty.wav" << QByteArray() << false << false;
        QTest::newRow("empty .mid") << "empty.mid" << QByteArray() << false << false;
        QTest::newRow("wave cut in its header") << "cut.wav" << wave.left(30) << false << false;
        QTest::newRow("midi cut in its header") << "cut.mid" << midi.left(10) << false << false;
        QTest::newRow("garbage named .mid") << "garbage.mid" << garbage << false << false;
        QTest::newRow("garbage named .wav") << "garbage.wav" << garbage << false << false;
        QTest::newRow("text named .wav")
            << "text.wav" << QByteArray("not a sound\n") << false << false;
        QTest::newRow("wave with a huge format chunk") << "fmt.wav" << hugeFormat << false << false;
        // What is there plays, and the end comes when the file ends.
        QTest::newRow("wave with a huge data size") << "data.wav" << hugeData << true << true;
        QTest::newRow("wave with huge sizes") << "riff.wav" << hugeRiff << true << true;
        QTest::newRow("wave cut in its samples") << "short.wav" << wave.left(20000) << true << true;
        QTest::newRow("midi track past the end") << "track.mid" << longTrack << true << true;
    }
    void failures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        QFETCH(bool, sounds);
        Rig rig;
        rig.player->FileName =
            name.isEmpty() ? dir_.filePath("no such file.wav") : Fixture(name, bytes);
        const qint64 mark = audio_->Written();
        bool threw = false;
        try {
            rig.player->Open();
        } catch (const vcl::EPlayerError& e) {
            threw = true;
            QVERIFY(!e.Message().isEmpty());
        }
        QCOMPARE(threw, !opens);
        QCOMPARE(rig.player->IsOpen(), opens);
        if (opens) {
            rig.player->Play();
            QTRY_COMPARE_WITH_TIMEOUT(rig.notices, 1, 15000);
            QVERIFY(!rig.player->IsOpen());
        } else {
            QVERIFY_THROWS_EXCEPTION(vcl::EPlayerError, rig.player->Play());
            audio_->Listen(mark, 300);
            QCOMPARE(rig.notices, 0);
        }
        QCOMPARE(!audio_->Silent(mark), sounds);
    }

    // A prefetched file serves the next Open while it is unchanged; a file changed since is
    // loaded anew, and one that cannot be loaded fails at Open as it would without a prefetch.
    void prefetch_data() {
        QTest::addColumn<QByteArray>("before");  // the file at the prefetch (null: none)
        QTest::addColumn<QByteArray>("after");   // written before Open (null: unchanged)
        QTest::addColumn<bool>("held");          // whether the prefetched copy is then taken
        QTest::addColumn<bool>("opens");
        QByteArray garbage;
        for (int i = 0; i < 3000; ++i)
            garbage.append(char((i * 31 + 5) % 253));
        const QByteArray none;
        QTest::newRow("midi") << Melody() << none << true << true;
        QTest::newRow("wave") << MarkedWave() << none << true << true;
        QTest::newRow("midi, then garbage") << Melody() << garbage << false << false;
        // Rewritten in place, same size, same inode: only its times tell.
        const QByteArray wave = MarkedWave();
        QByteArray sameSize = wave;
        sameSize.replace(0, 4, "JUNK");  // no longer a RIFF file
        QTest::newRow("wave, then garbage of its size") << wave << sameSize << false << false;
        QTest::newRow("midi, then a wave") << Melody() << MarkedWave() << false << true;
        QTest::newRow("garbage, then midi") << garbage << Melody() << false << true;
        QTest::newRow("garbage") << garbage << none << false << false;
        QTest::newRow("no file") << none << none << false << false;
        QTest::newRow("no file, then midi") << none << Melody() << false << true;
    }
    void prefetch() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, held);
        QFETCH(bool, opens);
        const QString path = dir_.filePath(QString("ahead %1").arg(QTest::currentDataTag()));
        if (!before.isNull())
            testing::WriteFile(path, before);
        Rig rig;
        rig.player->Prefetch(path);
        rig.player->Prefetch(path);  // again, as every tick of the minute before does
        if (!after.isNull()) {
            testing::WriteFile(path, after);  // in place: the inode stays
            // Later than the prefetch by a second, as a user's edit is: a rewrite within the
            // file system's clock tick would show no change to anyone.
            const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 1, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0) == 0);
        }
        QCOMPARE(rig.player->Prefetched(path), held);
        rig.player->FileName = path;
        if (!opens) {
            QVERIFY_THROWS_EXCEPTION(vcl::EPlayerError, rig.player->Open());
            QVERIFY(!rig.player->IsOpen());
            return;
        }
        rig.player->Open();
        QVERIFY(!rig.player->Prefetched(path));  // taken: one Open only
        const qint64 mark = audio_->Written();
        rig.player->Play();
        // Heard, then stopped: the case is the copy taken, not the end of its playing.
        audio_->Listen(mark, 1000);
        rig.player->Close();
        QTRY_COMPARE_WITH_TIMEOUT(rig.notices, 1, 10000);
        QVERIFY(!audio_->Silent(mark));
        // Loaded again from the file, which has not changed.
        rig.player->Open();
        QVERIFY(rig.player->IsOpen());
    }

    // The window stays silent about a file that cannot play; the log says which file and why,
    // for the prefetch that keeps the failure to itself and for the open that raises it.
    void failuresAreLogged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");  // a part of the reason known beforehand
        QByteArray noChannels = MarkedWave();
        qToLittleEndian(quint16(0), noChannels.data() + 22);
        QTest::newRow("wave without channels") << "mute.wav" << noChannels << "no channels";
        QTest::newRow("wave cut in its header") << "cut.wav" << MarkedWave().left(30) << "ends";
        // The mixer's own words, which the exception carries too.
        QTest::newRow("garbage named .mid") << "garbage.mid" << QByteArray(500, '\x5a') << "";
        QTest::newRow("text named .wav") << "text.wav" << QByteArray("not a sound\n") << "";
    }
    void failuresAreLogged() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString path = Fixture(name, bytes);
        Rig rig;
        testing::LogCapture log;
        rig.player->Prefetch(path);
        QCOMPARE(log.messages(QtWarningMsg, "zephorin.sound").size(), 1);
        rig.player->FileName = path;
        QString reason;
        try {
            rig.player->Open();
        } catch (const vcl::EPlayerError& e) {
            reason = e.Message();
        }
        QVERIFY(!reason.isEmpty());
        QVERIFY2(reason.contains(why), qPrintable(reason));
        const QStringList warnings = log.messages(QtWarningMsg, "zephorin.sound");
        QCOMPARE(warnings.size(), 2);
        for (const QString& warning : warnings)
            QVERIFY2(warning.contains(path) && warning.contains(reason), qPrintable(warning));
    }

    // A music let go after the device has shut down, as at the exit, touches nothing of the
    // unloaded library: this one is released after the application and its device are gone.
    // Made after the device, it goes before the device's own holder.
    void musicOutlivesDevice() {
        QVERIFY(sys::audio::Ready());
        QString error;
        sys::audio::SoundFile file = sys::audio::ExamineSoundFile(Fixture("kept.mid", Melody()));
        static sys::audio::Music kept =
            sys::audio::LoadMusic(std::move(file.fd), file.whole, error);
        QVERIFY2(kept, qPrintable(error));
    }

    // A failed open first closes what was held, and then holds nothing.
    void failedOpenHoldsNothing() {
        Rig rig(false);
        rig.player->FileName = Fixture("held.wav", WaveFile({{440, 3000}}));
        rig.player->Open();
        rig.player->Play();
        QTest::qWait(300);
        rig.player->FileName = Fixture("broken.wav", QByteArray("RIFF"));
        const qint64 stop = audio_->Written();
        QVERIFY_THROWS_EXCEPTION(vcl::EPlayerError, rig.player->Open());
        QVERIFY(!rig.player->IsOpen());
        QTRY_COMPARE(rig.notices, 1);  // the stopped playing's
        audio_->Listen(stop + DiskAudio::Frames(250), 750);
        QVERIFY(audio_->Silent(stop + DiskAudio::Frames(250)));
        rig.player->Close();
        QCOMPARE(rig.notices, 1);
    }

    // The beep has a channel of its own: the music plays on and ends as it would.
    void beepLeavesMusicAlone() {
        Rig rig;
        rig.player->FileName = Fixture("under.wav", WaveFile({{0, 600}, {300, 600}}));
        const qint64 mark = audio_->Written();
        rig.player->Open();
        rig.player->Play();
        QTest::qWait(100);
        sys::PlayBeep();
        QTest::qWait(250);
        QVERIFY(rig.player->Playing());
        QTRY_COMPARE_WITH_TIMEOUT(rig.notices, 1, 5000);
        const auto bursts = audio_->Bursts(mark, -1, 150);
        QCOMPARE(bursts.size(), 2);  // the beep, then the music's tone
        const qint64 beep = bursts.first().end - bursts.first().start;
        QVERIFY2(beep > DiskAudio::Frames(100) && beep < DiskAudio::Frames(200),
                 qPrintable(QString::number(beep)));
        const double hz =
            audio_->Frequency(bursts.first().start + DiskAudio::Frames(20), DiskAudio::Frames(100));
        QVERIFY2(std::abs(hz - 880) < 60, qPrintable(QString::number(hz)));
        QVERIFY(bursts.last().end - bursts.last().start > DiskAudio::Frames(500));
    }

    // A player destroyed while playing stops the sound and sends nothing.
    void destroyedWhilePlaying() {
        const qint64 mark = audio_->Written();
        int notices = 0;
        {
            Rig rig;
            rig.player->OnNotify = [&notices] { ++notices; };
            rig.player->FileName = Fixture("gone.wav", WaveFile({{440, 2000}}));
            rig.player->Open();
            rig.player->Play();
            QTRY_VERIFY_WITH_TIMEOUT(!audio_->Silent(mark), 5000);
        }
        const qint64 stop = audio_->Written();
        QTest::qWait(2500);
        QVERIFY(audio_->Silent(stop + DiskAudio::Frames(250)));
        QCOMPARE(notices, 0);
    }
};

ZEPHORIN_TEST_MAIN(MediaPlayerTest)
#include "test_mediaplayer.moc"
