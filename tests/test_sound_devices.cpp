// The alarm sound with a sound device that does nothing, and with none at all. The device is
// opened once a process, so each driver runs in a child process of its own.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/system/SoundSystem.h"
#include "platform/widgets/HandlerBoundary.h"
#include "settings.h"

using namespace testing::sound;

namespace {
// Set in a child: the driver it runs with, and whether that driver has a device.
const char* const kDriverVar = "ZEPHORIN_TEST_SOUND_DRIVER";
const char* const kDeviceVar = "ZEPHORIN_TEST_SOUND_DEVICE";
}  // namespace

class SoundDevicesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    bool device_ = true;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Without a driver of its own the parent runs on SDL's dummy device, which plays into
        // nothing at the pace of a real one.
        const QString driver = qEnvironmentVariable(kDriverVar, "dummy");
        qputenv("SDL_AUDIODRIVER", driver.toUtf8());
        device_ = qEnvironmentVariable(kDeviceVar, "1") == "1";
        testing::WriteFile(dir_.filePath("tone.wav"), WaveFile({{440, 800}}));
        testing::WriteFile(dir_.filePath("melody.mid"), MidiFile({{72, 300}, {76, 300}}));
        testing::WriteFile(dir_.filePath("garbage.mid"), QByteArray(500, '\x5a'));
    }

    // Starting never hangs and never shows a box; without a device nothing opens, and the beep
    // timer counts all the same.
    void ringing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::newRow("beep") << 1 << "";
        QTest::newRow("wave") << 2 << "tone.wav";
        QTest::newRow("midi") << 3 << "melody.mid";
        QTest::newRow("midi, garbage") << 3 << "garbage.mid";
    }
    void ringing() {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QTemporaryDir exe;
        testing::Program program(exe.path());
        TMainForm* form = program.form();
        const qsizetype boxes = program.modals().asked.size();
        SoundKind = std::int16_t(kind);
        BeepCount = 1;
        WavePath = MidiPath = file.isEmpty() ? QString() : dir_.filePath(file);
        const bool plays = device_ && kind != 1 && !file.startsWith("garbage");
        QElapsedTimer clock;
        clock.start();
        form->StartAlarmSound();
        QVERIFY2(clock.elapsed() < 10000, "the sound start hung");
        QCOMPARE(form->MediaPlayer1->IsOpen(), plays);
        QCOMPARE(sys::audio::Ready(), device_);
        if (!device_)
            QVERIFY(!sys::audio::Error().isEmpty());
        if (kind == 1) {
            // Its ticks run here, as the timer runs them: the count is the point, not the second.
            QVERIFY(form->BeepTimer->Enabled());
            for (int tick = 0; tick < 5 && form->BeepTimer->Enabled(); ++tick)
                vcl::RunHandler(form->BeepTimer->OnTimer);
            QVERIFY(!form->BeepTimer->Enabled());
            QCOMPARE(BeepCounter, std::int16_t(2));
        }
        // Played out on the device: the end arrives and closes the player.
        QTRY_VERIFY_WITH_TIMEOUT(!form->MediaPlayer1->IsOpen(), 15000);
        sys::PlayBeep();  // silent without a device
        QCOMPARE(program.modals().asked.size(), boxes);
    }

    void drivers_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::newRow("no such driver") << QStringList{"nonexistent"};
        QTest::newRow("alsa without the card") << QStringList{"alsa", "AUDIODEV=hw:97,0"};
        QTest::newRow("pulseaudio without a server")
            << QStringList{"pulseaudio", "PULSE_SERVER=unix:/nonexistent/zephorin"};
    }
    void drivers() {
        QFETCH(QStringList, environment);
        if (qEnvironmentVariableIsSet(kDriverVar))
            QSKIP("a child runs the ringing only");
        QProcessEnvironment env;
        env.insert(kDriverVar, environment.takeFirst());
        env.insert(kDeviceVar, "0");
        for (const QString& pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        const testing::ChildRun run = testing::RunCaseInChild("ringing", env, 120000);
        const QByteArray& output = run.output;
        QVERIFY2(run.ended, "the child hung");
        QVERIFY2(run.passed, output.constData());
        QVERIFY2(output.contains(" 0 failed"), output.constData());
        QVERIFY2(output.contains("PASS   : SoundDevicesTest::ringing(midi)"), output.constData());
        // Silent on the window, but the log says why.
        QVERIFY2(output.contains("no sound: "), output.constData());
    }

    // libasound's own complaints about a missing card go through the sound log, so the log rules
    // silence them with the rest; they never reach standard error by themselves.
    void alsaSpeaksThroughTheLog_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("shown");
        QTest::newRow("log off") << "zephorin.*=false" << false;
        QTest::newRow("sound detail on") << "zephorin.sound.debug=true" << true;
    }
    void alsaSpeaksThroughTheLog() {
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        if (qEnvironmentVariableIsSet(kDriverVar))
            QSKIP("a child runs the ringing only");
        QTemporaryDir runtime;  // Qt would complain on standard error of a missing one
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        testing::ChildOptions options;
        options.env.insert(kDriverVar, "alsa");
        options.env.insert(kDeviceVar, "0");
        options.env.insert("AUDIODEV", "hw:97,0");
        options.env.insert("QT_LOGGING_RULES", rules);
        options.env.insert("XDG_RUNTIME_DIR", runtime.path());
        options.mergeErrors = false;
        const std::unique_ptr<QProcess> child = testing::StartCaseInChild("ringing:beep", options);
        QVERIFY(child);
        const bool finished = child->waitForFinished(120000);
        if (!finished)
            child->kill(), child->waitForFinished();
        const QByteArray out = child->readAllStandardOutput();
        const QByteArray err = child->readAllStandardError();
        QVERIFY2(finished && child->exitCode() == 0, out.constData());
        QVERIFY2(!err.contains("ALSA lib"), err.constData());
        QCOMPARE((out + err).contains("zephorin.sound: ALSA: "), shown);
        if (!shown)
            QVERIFY2(err.isEmpty(), err.constData());
    }
};

ZEPHORIN_TEST_MAIN(SoundDevicesTest)
#include "test_sound_devices.moc"
