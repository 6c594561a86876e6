// Start-up in its two branches: a settings file beside the executable, or the first run.
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include "Info.h"
#include "Main.h"
#include "TestSupport.h"
#include "settings.h"

using namespace sys;
using namespace vcl;
using testing::Program;

namespace {
// Puts the working directory back however the case ends, so a failure cannot change the next.
class CurrentDirectory {
  public:
    CurrentDirectory() = default;
    ~CurrentDirectory() { QDir::setCurrent(previous_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    const QString previous_ = QDir::currentPath();
};

// Set in the child that runs a case in a process of its own, with no font loaded yet.
constexpr char kFreshProcess[] = "ZEPHORIN_TEST_FRESH_PROCESS";

// The font files this process has mapped: FreeType maps each face it opens.
QStringList MappedFontFiles() {
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return {"(no /proc/self/maps)"};
    QStringList fonts;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QByteArray path = line.mid(line.indexOf('/'));
        for (const char* ending : {".ttf", ".otf", ".ttc", ".pfb", ".pcf"}) {
            if (line.contains('/') && path.endsWith(ending) && !fonts.contains(path))
                fonts << QString::fromLocal8Bit(path);
        }
    }
    return fonts;
}
}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir_.reset(); }

    void firstRunShowsTheMessageBeforeAnyWindow() {
        // The message must come while no window of the program is visible yet.
        bool windowVisibleDuringMessage = true;
        bool infoExistedDuringMessage = true;
        vcl::ModalRequest seen;
        // Build by hand to look inside the hook while FormCreate waits on the box.
        testing::ResetProgramState();
        const vcl::FormsOwner forms;
        Application->SetExeName(dir_->path() + "/zephorin");
        vcl::SetModalHook([&](const vcl::ModalRequest& r) {
            seen = r;
            windowVisibleDuringMessage = MainForm && MainForm->isVisible();
            infoExistedDuringMessage = InfoDlg != nullptr;
            return vcl::ModalAnswer{};
        });
        Application->CreateForm(MainForm);
        Application->CreateForm(InfoDlg);
        vcl::SetModalHook({});

        QCOMPARE(seen.kind, vcl::ModalRequest::Message);
        QCOMPARE(
            seen.text,
            QString("最初にアラーム用サウンドの選択をしてください．ＭＩＤＩやＷＡＶＥを使用する"
                    "場合はＭＩＤＩ／ＷＡＶＥファイルのパスも設定します．"));
        QCOMPARE(seen.caption, QString("zephorin"));
        QCOMPARE(seen.buttons, QList<vcl::TMsgDlgBtn>{vcl::mbOK});
        QVERIFY(!windowVisibleDuringMessage);
        QVERIFY(!infoExistedDuringMessage);

        TMainForm* f = MainForm;
        QVERIFY(!f->InitPanel->isVisibleTo(f));
        QCOMPARE(f->SoundRadioGroup->ItemIndex(), 0);
        QVERIFY(f->SoundRadioGroup->Button(0)->isChecked());
        QCOMPARE(f->BeepScrollBar->Position(), 5);
        QCOMPARE(f->BeepPanel->Caption(), QString("5"));
        QCOMPARE(f->WavePanel->Caption(), QString());
        QCOMPARE(f->MidiPanel->Caption(), QString());
        QCOMPARE(SoundKind, std::int16_t(0));
        QCOMPARE(BeepCount, std::int16_t(5));
        QCOMPARE(IniFileName, dir_->path() + "/Zephorin.Ini");
        QVERIFY2(QDir(dir_->path()).entryList(QDir::Files).isEmpty(), "start-up wrote a file");
        Application->SetExeName({});
    }

    // The application owns the windows: they go newest first, each reference is cleared, and the
    // next start begins with a main form of its own.
    void formsAreFreedNewestFirst() {
        testing::WriteSettingsBeside(dir_->path(), "[ZEPHORIN]\r\n");
        Program program(dir_->path());
        QCOMPARE(Application->MainForm(), static_cast<vcl::TForm*>(MainForm));
        const QPointer<QWidget> main = MainForm;
        const QPointer<QWidget> info = InfoDlg;
        const QPointer<QObject> timer = MainForm->AlarmTimer;
        QStringList freed;
        connect(info, &QObject::destroyed,
                [&] { freed << QString("InfoDlg, main form %1").arg(main ? "there" : "gone"); });
        connect(main, &QObject::destroyed, [&] {
            freed << QString("MainForm, about box %1").arg(InfoDlg ? "referenced" : "cleared");
        });
        MainForm->Close();
        QVERIFY(Application->Terminated());

        Application->FreeForms();
        QCOMPARE(freed, QStringList({"InfoDlg, main form there", "MainForm, about box cleared"}));
        QVERIFY(!main && !info && !timer);
        QVERIFY(!MainForm);
        QVERIFY(!InfoDlg);
        QVERIFY(!Application->MainForm());
        QVERIFY(!Application->Terminated());

        Application->CreateForm(InfoDlg);
        QCOMPARE(Application->MainForm(), static_cast<vcl::TForm*>(InfoDlg));
    }

    // The values go into memory and through the controls' setters, which clamp.
    void settingsFileLoads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("itemIndex");
        QTest::addColumn<int>("soundKind");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("beepCount");
        QTest::addColumn<QString>("beepPanel");
        QTest::addColumn<QString>("wavePanel");
        QTest::addColumn<QString>("midiPanel");
        const QByteArray h = "[ZEPHORIN]\r\n";
        QTest::newRow("wave with a path") << h + "ALARM=2\r\nWPATH=/home/u/wake.wav\r\n"
                                          << 2 << 2 << 5 << 5 << "5"
                                          << "/home/u/wake.wav"
                                          << "";
        QTest::newRow("midi path") << h + "ALARM=3\r\nMPATH=/m/a b.mid\r\n"
                                   << 3 << 3 << 5 << 5 << "5"
                                   << ""
                                   << "/m/a b.mid";
        QTest::newRow("ALARM 7 becomes MIDI") << h + "ALARM=7\r\n"
                                              << 3 << 3 << 5 << 5 << "5"
                                              << ""
                                              << "";
        QTest::newRow("ALARM -1 selects nothing") << h + "ALARM=-1\r\n"
                                                  << -1 << -1 << 5 << 5 << "5"
                                                  << ""
                                                  << "";
        QTest::newRow("ALARM -4 kept in memory") << h + "ALARM=-4\r\n"
                                                 << -1 << -4 << 5 << 5 << "5"
                                                 << ""
                                                 << "";
        QTest::newRow("BEEPS 100 cut to 60") << h + "BEEPS=100\r\n"
                                             << 0 << 0 << 60 << 60 << "60"
                                             << ""
                                             << "";
        QTest::newRow("BEEPS 1") << h + "BEEPS=1\r\n"
                                 << 0 << 0 << 1 << 1 << "1"
                                 << ""
                                 << "";
        QTest::newRow("BEEPS 0 shown, bar at 1") << h + "BEEPS=0\r\n"
                                                 << 0 << 0 << 1 << 0 << "0"
                                                 << ""
                                                 << "";
        QTest::newRow("BEEPS negative") << h + "BEEPS=-3\r\n"
                                        << 0 << 0 << 1 << -3 << "-3"
                                        << ""
                                        << "";
        QTest::newRow("empty file: defaults") << QByteArray() << 0 << 0 << 5 << 5 << "5"
                                              << ""
                                              << "";
    }
    void settingsFileLoads() {
        QFETCH(QByteArray, file);
        QFETCH(int, itemIndex);
        QFETCH(int, soundKind);
        QFETCH(int, position);
        QFETCH(int, beepCount);
        QFETCH(QString, beepPanel);
        QFETCH(QString, wavePanel);
        QFETCH(QString, midiPanel);
        const QString ini = testing::WriteSettingsBeside(dir_->path(), file);
        Program program(dir_->path());
        TMainForm* f = program.form();
        QCOMPARE(program.modals().asked.size(), 0);
        QCOMPARE(f->SoundRadioGroup->ItemIndex(), itemIndex);
        QCOMPARE(int(SoundKind), soundKind);
        QCOMPARE(f->BeepScrollBar->Position(), position);
        QCOMPARE(int(BeepCount), beepCount);
        QCOMPARE(f->BeepPanel->Caption(), beepPanel);
        QCOMPARE(f->WavePanel->Caption(), wavePanel);
        QCOMPARE(f->MidiPanel->Caption(), midiPanel);
        QVERIFY(f->InitPanel->isVisibleTo(f));
        QCOMPARE(testing::ReadFile(ini), file);  // nothing is written back
    }

    // TWAIT is shown nowhere but held.
    void snoozeLengthLoaded() {
        testing::WriteSettingsBeside(dir_->path(), "[ZEPHORIN]\r\nTWAIT=10\r\n");
        Program program(dir_->path());
        QCOMPARE(WaitMinutes, std::int16_t(10));
    }

    // Why the first run was chosen is on the log: with nothing in the file's place, as news;
    // with something else there, which a user would otherwise take for lost settings, as a
    // warning that says what.
    void firstRunSaysWhy_data() {
        QTest::addColumn<QString>("inPlace");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing") << "" << int(QtInfoMsg) << "first run: no settings file at ";
        QTest::newRow("a folder") << "folder" << int(QtWarningMsg)
                                  << "something other than a file stands in its place";
        QTest::newRow("a link to nothing")
            << "dangling" << int(QtWarningMsg) << "a link to nothing stands in its place";
        QTest::newRow("too large")
            << "large" << int(QtWarningMsg) << "more than a settings file may";
    }
    void firstRunSaysWhy() {
        QFETCH(QString, inPlace);
        QFETCH(int, type);
        QFETCH(QString, says);
        const QString ini = testing::SettingsBeside(dir_->path());
        if (inPlace == "folder")
            QVERIFY(QDir().mkdir(ini));
        else if (inPlace == "dangling")
            QVERIFY(QFile::link(dir_->path() + "/gone", ini));
        else if (inPlace == "large")
            testing::WriteFile(ini, "[ZEPHORIN]\r\n" + QByteArray(2 * 1024 * 1024, ';'));
        QLoggingCategory::setFilterRules("zephorin.settings.info=true");
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules({}); });
        const testing::LogCapture log;
        Program program(dir_->path());
        QCOMPARE(program.modals().asked.size(), 1);  // the first-run message
        const QStringList lines = log.messages(QtMsgType(type), "zephorin.settings");
        QVERIFY2(lines.size() == 1 && lines[0].contains(says) && lines[0].contains(ini),
                 qPrintable(lines.join('\n')));
    }

    // No font is read while the windows are built and the main one is shown: the fonts are
    // loaded for the first painting, as a plain Qt window's are, so the window is on the screen
    // without waiting for them. Run in a process of its own, where nothing loaded a font before.
    void noFontBeforeTheWindowIsShown() {
        if (!qEnvironmentVariableIsSet(kFreshProcess)) {
            QProcessEnvironment env;
            env.insert(kFreshProcess, "1");
            const testing::ChildRun run =
                testing::RunCaseInChild("noFontBeforeTheWindowIsShown", env, 60000);
            QVERIFY2(run.ended, "the child hung");
            QVERIFY2(run.passed, run.output.constData());
            return;
        }
        QVERIFY2(MappedFontFiles().isEmpty(), qPrintable(MappedFontFiles().join(", ")));
        testing::WriteSettingsBeside(dir_->path());
        Program program(dir_->path());
        program.form()->show();
        QVERIFY2(MappedFontFiles().isEmpty(), qPrintable(MappedFontFiles().join(", ")));
        // The check sees them: the first painting loads the faces.
        QVERIFY(QTest::qWaitForWindowExposed(program.form()));
        QTRY_VERIFY(!MappedFontFiles().isEmpty());
    }

    // Without the executable's real path the settings file would be looked for in the working
    // folder: the log says so.
    void unresolvedExecutableSaysSo() {
        const QString exe = dir_->path() + "/zephorin";
        testing::WriteFile(exe, "#!");
        QVERIFY(QFile::link(exe, dir_->path() + "/link"));
        QVERIFY(QFile::link(dir_->path() + "/gone", dir_->path() + "/dangling"));
        const testing::LogCapture log;
        QCOMPARE(sys::ResolvedExePath(dir_->path() + "/link"), QFileInfo(exe).canonicalFilePath());
        QVERIFY(log.messages(QtWarningMsg, "zephorin.settings").isEmpty());
        QCOMPARE(sys::ResolvedExePath(dir_->path() + "/dangling"), QString());
        const QStringList lines = log.messages(QtWarningMsg, "zephorin.settings");
        QVERIFY2(lines.size() == 1 && lines[0].contains(dir_->path() + "/dangling") &&
                     lines[0].contains("working folder"),
                 qPrintable(lines.join('\n')));
    }

    // The file beside the executable counts, never one in the current directory.
    void currentDirectoryPlaysNoPart() {
        QTemporaryDir cwd;
        testing::WriteSettingsBeside(cwd.path(), "[ZEPHORIN]\r\nALARM=3\r\n");
        const CurrentDirectory restore;
        QVERIFY(QDir::setCurrent(cwd.path()));
        {
            Program program(dir_->path());
            QCOMPARE(program.modals().asked.size(), 1);  // the first-run message
            QCOMPARE(SoundKind, std::int16_t(0));
        }
    }

    // An error escaping a handler is shown in the error box and the program goes on.
    void handlerErrorIsShownAndTheProgramGoesOn() {
        testing::WriteSettingsBeside(dir_->path(), "[ZEPHORIN]\r\n");
        Program program(dir_->path());
        program.show();
        TMainForm* f = program.form();
        int clicks = 0;
        f->StartSpeedButton->setEnabled(true);
        f->StartSpeedButton->OnClick = [&] {
            ++clicks;
            throw sys::EConvertError("'x' is not a valid integer value");
        };
        testing::ClickControl(f, "StartSpeedButton");
        testing::ClickControl(f, "StartSpeedButton");
        QCOMPARE(clicks, 2);
        QCOMPARE(program.modals().asked.size(), 2);
        QCOMPARE(program.modals().asked[0].kind, vcl::ModalRequest::Error);
        QCOMPARE(program.modals().asked[0].text, QString("'x' is not a valid integer value"));
        QCOMPARE(program.modals().asked[0].caption, QString("zephorin"));
        QVERIFY(!Application->Terminated());
    }

    // What escaped a handler goes to the log with where it came from and why; the box shows the
    // message alone, as it always did.
    void handlerErrorIsLogged_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        const QString invalid = "'x' is not a valid integer value";
        QTest::newRow("program error on a click")
            << "click" << 0 << invalid << "StartSpeedButton.OnClick: " + invalid;
        QTest::newRow("library error on a click") << "click" << 1 << "out of memory"
                                                  << "StartSpeedButton.OnClick: out of memory";
        QTest::newRow("no std::exception on a click") << "click" << 2 << "Unknown error"
                                                      << "StartSpeedButton.OnClick: Unknown error";
        QTest::newRow("program error on close")
            << "close" << 0 << invalid << "MainForm.OnClose: " + invalid;
    }
    void handlerErrorIsLogged() {
        QFETCH(QString, event);
        QFETCH(int, thrown);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        testing::WriteSettingsBeside(dir_->path(), "[ZEPHORIN]\r\n");
        Program program(dir_->path());
        program.show();
        TMainForm* f = program.form();
        const auto fail = [thrown] {
            if (thrown == 0)
                throw sys::EConvertError("'x' is not a valid integer value");
            if (thrown == 1)
                throw std::runtime_error("out of memory");
            throw 42;
        };
        testing::LogCapture log;
        if (event == "click") {
            f->StartSpeedButton->setEnabled(true);
            f->StartSpeedButton->OnClick = fail;
            testing::ClickControl(f, "StartSpeedButton");
        } else {
            f->OnClose = [fail](vcl::TCloseAction& action) {
                action = vcl::caNone;  // the window stays
                fail();
            };
            f->Close();
        }
        QCOMPARE(program.modals().asked.size(), 1);
        QCOMPARE(program.modals().asked[0].kind, vcl::ModalRequest::Error);
        QCOMPARE(program.modals().asked[0].text, shown);
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines()[0].type, QtWarningMsg);
        QCOMPARE(log.lines()[0].category, QString("zephorin.ui"));
        QCOMPARE(log.lines()[0].message, logged);
    }

    // When even the error box fails, both failures are logged and the program goes on.
    void failingErrorBoxIsLogged() {
        testing::WriteSettingsBeside(dir_->path(), "[ZEPHORIN]\r\n");
        Program program(dir_->path());
        program.show();
        TMainForm* f = program.form();
        f->StartSpeedButton->setEnabled(true);
        int clicks = 0;
        f->StartSpeedButton->OnClick = [&] {
            ++clicks;
            throw sys::Exception("first");
        };
        vcl::SetModalHook([](const vcl::ModalRequest&) -> vcl::ModalAnswer {
            throw std::runtime_error("no display");
        });
        testing::LogCapture log;
        testing::ClickControl(f, "StartSpeedButton");
        testing::ClickControl(f, "StartSpeedButton");
        QCOMPARE(clicks, 2);
        QStringList lines;
        for (const auto& line : log.lines()) {
            QCOMPARE(line.category, QString("zephorin.ui"));
            lines << QString("%1 %2").arg(line.type == QtCriticalMsg ? "critical" : "other",
                                          line.message);
        }
        const QStringList once = {"other StartSpeedButton.OnClick: first",
                                  "critical The error box failed (no display) for: first"};
        QCOMPARE(lines, once + once);
        QVERIFY(!Application->Terminated());
    }

    // A look-up of a control that does not exist is an error in the error box, not a crash.
    void missingComponentIsAnError() {
        testing::WriteSettingsBeside(dir_->path(), "[ZEPHORIN]\r\n");
        Program program(dir_->path());
        program.show();
        TMainForm* f = program.form();
        f->AlarmPanel->setVisible(true);
        QCOMPARE(PlanDoing, Unset);  // no purpose: "LabelD??" names nothing
        testing::ClickControl(f, "MoreButton");
        QCOMPARE(program.modals().asked.size(), 1);
        QCOMPARE(program.modals().asked[0].kind, vcl::ModalRequest::Error);
        QVERIFY(program.modals().asked[0].text.contains("LabelD??"));
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

ZEPHORIN_TEST_MAIN(StartupTest)
#include "test_startup.moc"
