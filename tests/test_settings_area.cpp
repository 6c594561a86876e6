// The settings area, driven by real clicks and keys through the main window: every control takes
// effect at once; saving writes the real file; cancelling asks only when memory and the file
// differ.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionSlider>
#include <QTimer>

#include "Main.h"
#include "TestSupport.h"
#include "settings.h"

using namespace sys;
using namespace vcl;
using testing::ClickAt;
using testing::ClickControl;
using testing::Program;
using vcl::ModalAnswer;
using vcl::ModalRequest;

namespace {

// Drives the main window's settings area with simulated clicks and keys, then compares three
// things: what the controls show, the global values such as BeepCount and SoundKind, and the bytes
// of the settings file. A test usually goes through StartAndOpen, which writes the file, starts
// the program and opens the area. Boxes are answered from a queue, so an answer must be appended
// before the click that raises the box, and Asked() then tells what was shown. The last two tests
// take the hook away and answer the real Qt boxes from a timer.
const QByteArray kDefaults = "[ZEPHORIN]\r\nALARM=0\r\nBEEPS=5\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n";
const QString kSaveFailed = "Zephorin.Iniファイルに設定値を記録できませんでした";
const QString kQuestion = "データは更新されています。保存しますか？";

// Where a part of the scroll bar lies, in its window's coordinates.
QPoint ScrollBarPart(const QScrollBar* bar, QStyle::SubControl part) {
    // QScrollBar keeps its own initStyleOption protected, so the option is filled by hand. Range,
    // page step and slider position decide where the thumb lies and how far the page areas reach,
    // so the result holds only until the bar's position changes.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = false;
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    // The style answers in the bar's own coordinates. The centre is mapped to the window because
    // the clicks and drags are sent to the window, not to the bar.
    const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
    return bar->mapTo(bar->window(), r.center());
}

// The value of one key in the settings file; null when it is not there.
QString IniValue(const QString& path, const QString& key) {
    // Lines are split at CR LF only, the line ending that the settings file uses.
    const QStringList lines = QString::fromUtf8(testing::ReadFile(path)).split("\r\n");
    for (const QString& line : lines) {
        // The "=" is part of the match, so a key that is merely the beginning of another is not
        // taken for it. For "BEEPS=8" the key has 5 characters and mid(6) gives "8"; "WPATH="
        // gives an empty string.
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    }
    return {};
}

// Counts over the whole record since the program started, including the message of a first run.
// Callers therefore either allow for that message or subtract a count taken earlier.
int Count(const QList<ModalRequest>& asked, ModalRequest::Kind kind) {
    return static_cast<int>(std::count_if(
        asked.begin(), asked.end(), [kind](const ModalRequest& r) { return r.kind == kind; }));
}

}  // namespace

// Qt Test runs a slot once for each row of its _data partner, with init before and cleanup after
// each run, so no row sees the folder or the window of another.
class SettingsAreaTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    // The program goes first, while the folder with its settings file still exists; deleting the
    // QTemporaryDir then removes the folder and all that is in it.
    void cleanup() {
        program_.reset();
        dir_.reset();
    }

    // ---- cancelling: a question only when memory and the file differ

    void cancel_data() {
        // "edit" is a comma-separated list of steps, carried out in order: an arrow key, one of
        // the three special words, or else the text of a radio button. An empty string means no
        // step.
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing edited") << false << "" << false;
        // With no file at all, untouched values must count as unchanged, so the missing file is
        // treated as if it held the defaults.
        QTest::newRow("first run, nothing edited") << true << "" << false;
        QTest::newRow("first run, BEEP") << true << "BEEP" << true;
        // Going to another value and back must not ask. The decision rests on comparing values,
        // not on whether a control was ever touched.
        QTest::newRow("WAVE, then 無音 again") << false << "WAVE,無音" << false;
        QTest::newRow("MIDI") << false << "MIDI" << true;
        QTest::newRow("beeps one up") << false << "Right" << true;
        QTest::newRow("beeps up and down again") << false << "Right,Left" << false;
        QTest::newRow("wave path chosen") << false << "wave" << true;
        QTest::newRow("empty wave path cleared") << false << "clear" << false;
        // Here memory stays at 5 while the file goes to 9 behind the program's back. Asking is
        // right only if the file is read again at the moment of cancelling.
        QTest::newRow("file changed by hand") << false << "by hand" << true;
    }
    void cancel() {
        QFETCH(bool, firstRun);
        QFETCH(QString, edit);
        QFETCH(bool, asks);
        // A null pointer means that no settings file is written, which makes the start a first
        // run.
        StartAndOpen(firstRun ? nullptr : &kDefaults);
        for (const QString& step : edit.split(',', Qt::SkipEmptyParts)) {
            if (step == "Right" || step == "Left") {
                Key(step == "Right" ? Qt::Key_Right : Qt::Key_Left);
            } else if (step == "wave") {
                // The answer has to wait in the queue already, because the dialog is asked for and
                // answered within the click.
                program_->modals().answers.append(ModalAnswer{vcl::mrOk, "/tmp/sounds/wake.wav"});
                Click("WaveSpeedButton");
            } else if (step == "clear") {
                Click("ClrWaveSpeedButton");
            } else if (step == "by hand") {
                // Written while the program runs. The replacement works on a copy, as
                // QByteArray::replace changes its object in place.
                testing::WriteFile(Ini(), QByteArray(kDefaults).replace("BEEPS=5", "BEEPS=9"));
            } else {
                ClickRadio(step);
            }
        }
        // Only questions raised by the cancel click itself are of interest, hence the difference
        // of two counts.
        const int before = Count(Asked(), ModalRequest::Question);
        // "No" closes the area without writing, which the file checks at the end rely on. In rows
        // where nothing is asked this answer simply stays in the queue.
        program_->modals().answers.append(ModalAnswer{vcl::mrNo, {}});
        Click("CansSpeedButton");
        QCOMPARE(Count(Asked(), ModalRequest::Question) - before, asks ? 1 : 0);
        if (asks) {
            const ModalRequest& q = Asked().last();
            QCOMPARE(q.caption, QString("警告"));
            QCOMPARE(q.type, vcl::mtWarning);
            QCOMPARE(q.text, kQuestion);
            QCOMPARE(q.buttons, (QList<vcl::TMsgDlgBtn>{vcl::mbYes, vcl::mbNo, vcl::mbCancel}));
            QCOMPARE(q.defaultButton, vcl::mbYes);
        }
        // InitPanel is the cover over the settings: visible means the area is closed, hidden means
        // it is open.
        QVERIFY(Form()->InitPanel->isVisible());
        // Answering "No" must neither create a file on a first run nor overwrite an existing one;
        // a BEEPS=9 written by hand has to survive.
        if (firstRun)
            QVERIFY(!QFile::exists(Ini()));
        else
            QCOMPARE(testing::ReadFile(Ini()).contains("BEEPS=9"), edit == "by hand");
    }

    // The answers: Yes saves and closes, No closes and keeps the edit, Cancel keeps the area.
    void answers_data() {
        // "fileBeeps" is what the file holds after the first cancel, and "asksAgain" tells whether
        // a second cancel still finds a difference. After Yes the file holds 8 like memory, so it
        // does not; after No or Cancel it still holds 5.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("fileBeeps");
        QTest::addColumn<bool>("asksAgain");
        QTest::newRow("Yes") << int(vcl::mrYes) << true << "8" << false;
        QTest::newRow("No") << int(vcl::mrNo) << true << "5" << true;
        QTest::newRow("Cancel") << int(vcl::mrCancel) << false << "5" << true;
    }
    void answers() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, fileBeeps);
        QFETCH(bool, asksAgain);
        StartAndOpen(&kDefaults);
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_Right);
        // Three steps to the right from the default: 5, 6, 7, 8.
        QCOMPARE(Form()->BeepPanel->Caption(), QString("8"));
        program_->modals().answers.append(ModalAnswer{answer, {}});
        Click("CansSpeedButton");
        QCOMPARE(Count(Asked(), ModalRequest::Question), 1);
        QCOMPARE(Form()->InitPanel->isVisible(), closes);
        QCOMPARE(IniValue(Ini(), "BEEPS"), fileBeeps);
        // The edit stays in force whatever the answer.
        QCOMPARE(BeepCount, std::int16_t(8));
        QCOMPARE(Form()->BeepPanel->Caption(), QString("8"));
        QCOMPARE(Form()->BeepScrollBar->Position(), 8);
        // A save that succeeds, as after Yes, is silent; a message box would mean that writing
        // failed.
        QCOMPARE(Count(Asked(), ModalRequest::Message), 0);

        // After the answer Cancel the area is still open, so only the other two answers need it
        // opened again.
        if (closes)
            Click("SetUpSpeedButton");
        QVERIFY(!Form()->InitPanel->isVisible());
        program_->modals().answers.append(ModalAnswer{vcl::mrNo, {}});
        Click("CansSpeedButton");
        // The count includes the first question, so 2 means asked again and 1 means not asked
        // again.
        QCOMPARE(Count(Asked(), ModalRequest::Question), asksAgain ? 2 : 1);
        QVERIFY(Form()->InitPanel->isVisible());
    }

    // ---- saving

    void save_data() {
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // A first run saved untouched has to give exactly the default text, so this row also pins
        // the program's built-in defaults, the order of the keys and the line endings.
        QTest::newRow("first run, nothing edited") << true << QByteArray() << kDefaults;
        QTest::newRow("nothing edited") << false << kDefaults << kDefaults;
        // Keys already in the file keep their place and value. The missing ones are added behind
        // them with their defaults, so BEEPS comes before ALARM here.
        QTest::newRow("a file with one key")
            << false << QByteArray("[ZEPHORIN]\r\nBEEPS=12\r\n")
            << QByteArray("[ZEPHORIN]\r\nBEEPS=12\r\nALARM=0\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n");
    }
    void save() {
        QFETCH(bool, firstRun);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        StartAndOpen(firstRun ? nullptr : &before);
        // A first run has already shown one message, so the count is taken before saving and must
        // be the same afterwards.
        const int messages = Count(Asked(), ModalRequest::Message);
        Click("RegSpeedButton");
        QCOMPARE(testing::ReadFile(Ini()), after);
        QCOMPARE(Count(Asked(), ModalRequest::Message), messages);
        QVERIFY(Form()->InitPanel->isVisible());
        // Saved: cancelling afterwards asks nothing.
        Click("SetUpSpeedButton");
        // No answer is queued here, since none should be needed: the file and memory now agree.
        Click("CansSpeedButton");
        QCOMPARE(Count(Asked(), ModalRequest::Question), 0);
    }

    void saveEdited() {
        StartAndOpen(&kDefaults);
        ClickRadio("BEEP");
        // End takes the count to its upper limit, 60, which the saved file must show.
        Key(Qt::Key_End);
        program_->modals().answers.append(ModalAnswer{vcl::mrOk, "/tmp/sounds/wake.wav"});
        Click("WaveSpeedButton");
        program_->modals().answers.append(ModalAnswer{vcl::mrOk, "/tmp/sounds/tune.mid"});
        Click("MidiSpeedButton");
        // The path chosen just before is cleared again, so MPATH must be written empty while WPATH
        // keeps its file.
        Click("ClrMidiSpeedButton");
        Click("RegSpeedButton");
        QCOMPARE(testing::ReadFile(Ini()),
                 QByteArray("[ZEPHORIN]\r\nALARM=1\r\nBEEPS=60\r\nTWAIT=3\r\n"
                            "WPATH=/tmp/sounds/wake.wav\r\nMPATH=\r\n"));
        // A wave path chosen while BEEP is selected changes nothing of the choice.
        QCOMPARE(SoundKind, std::int16_t(1));
    }

    // A save that cannot write: the message, the area closes, the values stay in force.
    void saveFails_data() {
        // "throughQuestion" picks the way to the save: the button that saves directly, or the
        // answer Yes to the question on cancelling. Both must end in the same message.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("throughQuestion");
        QTest::newRow("settings path is a folder") << "folder" << false;
        QTest::newRow("its folder is a file") << "file" << false;
        QTest::newRow("answer Yes, path is a folder") << "folder" << true;
    }
    void saveFails() {
        QFETCH(QString, how);
        QFETCH(bool, throughQuestion);
        QString exeDir = dir_->path();
        if (how == "folder") {
            // A folder with the name of the settings file cannot be opened for writing, so the
            // save fails without any change of permissions.
            QVERIFY(QDir(exeDir).mkdir("Zephorin.Ini"));
        } else {
            // Here the program's own folder is given as a path that is an ordinary file. Nothing
            // can be created below it, so the settings file cannot come into being.
            testing::WriteFile(exeDir + "/blocker", "x");
            exeDir += "/blocker";
        }
        // No readable file either way: the first run opens the area.
        program_ = std::make_unique<Program>(exeDir);
        program_->show();
        // The area is open without a click on the setup button, as on any start that finds no
        // settings.
        QVERIFY(!Form()->InitPanel->isVisible());
        ClickRadio("WAVE");
        // One step up from the default 5, so 6 must still be in force after the failed save.
        Key(Qt::Key_Right);
        if (throughQuestion) {
            program_->modals().answers.append(ModalAnswer{vcl::mrYes, {}});
            Click("CansSpeedButton");
            QCOMPARE(Count(Asked(), ModalRequest::Question), 1);
        } else {
            Click("RegSpeedButton");
        }
        QCOMPARE(Count(Asked(), ModalRequest::Message), 2);  // the first-run one, then this
        QCOMPARE(Asked().last().text, kSaveFailed);
        QCOMPARE(Asked().last().caption, QString("zephorin"));
        QVERIFY(Form()->InitPanel->isVisible());
        QCOMPARE(SoundKind, std::int16_t(2));
        QCOMPARE(BeepCount, std::int16_t(6));
        QCOMPARE(Form()->BeepPanel->Caption(), QString("6"));
        // The failed save must leave the folder in place and not swap it for a file.
        if (how == "folder")
            QVERIFY(QFileInfo(exeDir + "/Zephorin.Ini").isDir());
    }

    // ---- the beep count

    // Arrows and page clicks by the mouse: one step each, cut at 1 and 60.
    void scrollBarClicks_data() {
        // "part" holds a QStyle::SubControl as an int and is cast back before use. "expected" is
        // the count after one click on that part.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("expected");
        QTest::newRow("right arrow") << 5 << int(QStyle::SC_ScrollBarAddLine) << 6;
        QTest::newRow("left arrow") << 5 << int(QStyle::SC_ScrollBarSubLine) << 4;
        QTest::newRow("right arrow at 60") << 60 << int(QStyle::SC_ScrollBarAddLine) << 60;
        QTest::newRow("left arrow at 1") << 1 << int(QStyle::SC_ScrollBarSubLine) << 1;
        // A click beside the thumb moves by a page of 10, so 20 becomes 30. From 55 the sum would
        // be 65 and is cut to 60; from 5 the difference would be -5 and is cut to 1.
        QTest::newRow("right of the thumb") << 20 << int(QStyle::SC_ScrollBarAddPage) << 30;
        QTest::newRow("right of the thumb from 55") << 55 << int(QStyle::SC_ScrollBarAddPage) << 60;
        QTest::newRow("left of the thumb from 5") << 5 << int(QStyle::SC_ScrollBarSubPage) << 1;
    }
    void scrollBarClicks() {
        QFETCH(int, start);
        QFETCH(int, part);
        QFETCH(int, expected);
        StartAndOpen(&kDefaults);
        TScrollBar* bar = Form()->BeepScrollBar;
        // Setting the position from code already updates the panel, which shows that the change
        // handler runs for that as well as for the mouse.
        bar->SetPosition(start);
        QCOMPARE(Form()->BeepPanel->Caption(), QString::number(start));
        int changes = 0;
        // The original handler is kept and called from the counting one, so the panel and
        // BeepCount still follow. It is swapped only after SetPosition, so that setting up the
        // start value is not counted.
        const auto handler = bar->OnChange;
        bar->OnChange = [&changes, handler] {
            ++changes;
            handler();
        };
        // The place to click is worked out after the start position is set, because the page areas
        // begin where the thumb ends.
        ClickAt(Form(), ScrollBarPart(bar, QStyle::SubControl(part)));
        QCOMPARE(bar->Position(), expected);
        QCOMPARE(BeepCount, std::int16_t(expected));
        QCOMPARE(Form()->BeepPanel->Caption(), QString::number(expected));
        // One click gives one notice, even for a page of 10. A click at the limit, such as the
        // right arrow at 60, changes nothing and must give none.
        QCOMPARE(changes, expected == start ? 0 : 1);
    }

    void scrollBarKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Home") << 30 << int(Qt::Key_Home) << 1;
        QTest::newRow("End") << 30 << int(Qt::Key_End) << 60;
        QTest::newRow("End at 60") << 60 << int(Qt::Key_End) << 60;
        QTest::newRow("Right") << 30 << int(Qt::Key_Right) << 31;
        QTest::newRow("Left at 1") << 1 << int(Qt::Key_Left) << 1;
        QTest::newRow("Left") << 30 << int(Qt::Key_Left) << 29;
        // Page Down raises the count and Page Up lowers it, by the same 10 as a click beside the
        // thumb.
        QTest::newRow("Page Down") << 30 << int(Qt::Key_PageDown) << 40;
        QTest::newRow("Page Up") << 30 << int(Qt::Key_PageUp) << 20;
        QTest::newRow("Page Down from 55") << 55 << int(Qt::Key_PageDown) << 60;
    }
    void scrollBarKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        StartAndOpen(&kDefaults);
        // The start value is set before the key is sent, so each row tests a single key press from
        // a known place.
        Form()->BeepScrollBar->SetPosition(start);
        Key(Qt::Key(key));
        QCOMPARE(Form()->BeepScrollBar->Position(), expected);
        QCOMPARE(BeepCount, std::int16_t(expected));
        QCOMPARE(Form()->BeepPanel->Caption(), QString::number(expected));
    }

    // Dragging the thumb: the panel follows every step, before the button is let go.
    void thumbDragged() {
        StartAndOpen(&kDefaults);
        TScrollBar* bar = Form()->BeepScrollBar;
        QWindow* handle = Form()->windowHandle();
        // Taken with the thumb at the default 5; the later moves are measured from this point and
        // not from where the thumb has got to.
        const QPoint thumb = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
        QStringList seen;
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, thumb);
        // Six moves of 10 pixels each. The caption is read after every move while the button is
        // still down, so a panel that waited for the release would show the same text six times.
        for (int dx = 10; dx <= 60; dx += 10) {
            QTest::mouseMove(handle, thumb + QPoint(dx, 0));
            seen << Form()->BeepPanel->Caption();
        }
        // Let go at the point of the last move, so the release itself brings no further change.
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(60, 0));
        // Each move changed the count, and the panel showed it at once.
        QCOMPARE(seen.size(), 6);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 6);
        // Starting from the default 5 makes the very first move count too: it must already show
        // more than 5, and each later one more than the one before.
        int last = 5;
        for (const QString& s : seen) {
            QVERIFY2(s.toInt() > last, qPrintable(seen.join(' ')));
            last = s.toInt();
        }
        // After the release the panel, the global count and the bar must still agree.
        QCOMPARE(Form()->BeepPanel->Caption(), QString::number(BeepCount));
        QCOMPARE(int(BeepCount), bar->Position());
    }

    // ---- the sound choice and the paths

    void soundChoice_data() {
        // "kind" serves twice: it is the value of SoundKind and also the index of the item in the
        // radio group.
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("kind");
        QTest::newRow("BEEP") << "BEEP" << 1;
        QTest::newRow("WAVE") << "WAVE" << 2;
        QTest::newRow("MIDI") << "MIDI" << 3;
        QTest::newRow("無音") << "無音" << 0;
    }
    void soundChoice() {
        QFETCH(QString, item);
        QFETCH(int, kind);
        StartAndOpen(&kDefaults);
        // The defaults already select 無音, so clicking it at once would prove nothing. Choosing
        // MIDI first makes the click a real change from 3 to 0.
        if (kind == 0)
            ClickRadio("MIDI");
        ClickRadio(item);
        QCOMPARE(SoundKind, std::int16_t(kind));
        QCOMPARE(Form()->SoundRadioGroup->ItemIndex(), kind);
    }

    void fileDialogs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("panel");
        QTest::newRow("wave") << "WaveSpeedButton"
                              << "ＷＡＶＥファイルを選択してください"
                              << "WAVE Files (*.WAV)|*.WAV"
                              << "WavePanel";
        QTest::newRow("midi") << "MidiSpeedButton"
                              << "ＭＩＤＩファイルを選択してください"
                              << "MIDI Files (*.MID)|*.MID"
                              << "MidiPanel";
    }
    void fileDialogs() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        QFETCH(QString, panel);
        StartAndOpen(&kDefaults);
        // A reference to the global, not a copy, so each later check reads the path as it is at
        // that moment.
        const QString& path = panel == "WavePanel" ? WavePath : MidiPath;
        // Confirmed: a name that names no file is taken as it is.
        program_->modals().answers.append(ModalAnswer{vcl::mrOk, "/no/such/dir/alarm.wav"});
        Click(button);
        QCOMPARE(Asked().last().kind, ModalRequest::OpenFile);
        QCOMPARE(Asked().last().caption, title);
        QCOMPARE(Asked().last().filter, filter);
        // Nothing has been chosen yet, so the dialog starts without a name.
        QCOMPARE(Asked().last().fileName, QString());
        QCOMPARE(path, QString("/no/such/dir/alarm.wav"));
        QCOMPARE(Form()->Find<TPanel>(panel)->Caption(), path);
        // Cancelled after typing a name: nothing changes; the next run starts from the last name.
        program_->modals().answers.append(ModalAnswer{vcl::mrCancel, "/typed/other.wav"});
        Click(button);
        // The dialog starts from the last confirmed name; the name typed before cancelling,
        // /typed/other.wav, must not be remembered.
        QCOMPARE(Asked().last().fileName, QString("/no/such/dir/alarm.wav"));
        QCOMPARE(path, QString("/no/such/dir/alarm.wav"));
        QCOMPARE(Form()->Find<TPanel>(panel)->Caption(), path);
        // C clears it; a second C changes nothing.
        Click(panel == "WavePanel" ? "ClrWaveSpeedButton" : "ClrMidiSpeedButton");
        QCOMPARE(path, QString());
        QCOMPARE(Form()->Find<TPanel>(panel)->Caption(), QString());
        Click(panel == "WavePanel" ? "ClrWaveSpeedButton" : "ClrMidiSpeedButton");
        QCOMPARE(path, QString());
        // Choosing and clearing paths never asks about saving; that belongs to cancelling the
        // area.
        QCOMPARE(Count(Asked(), ModalRequest::Question), 0);
    }

    // One dialog for both: the MIDI dialog starts from the wave file just chosen.
    void midiStartsFromWave() {
        // Two different folders are used below, so the name offered to the MIDI dialog can only
        // come from the wave choice.
        StartAndOpen(&kDefaults);
        program_->modals().answers.append(ModalAnswer{vcl::mrOk, "/home/me/sounds/wake.wav"});
        Click("WaveSpeedButton");
        program_->modals().answers.append(ModalAnswer{vcl::mrOk, "/home/me/music/tune.mid"});
        Click("MidiSpeedButton");
        const ModalRequest& r = Asked().last();
        QCOMPARE(r.caption, QString("ＭＩＤＩファイルを選択してください"));
        QCOMPARE(r.filter, QString("MIDI Files (*.MID)|*.MID"));
        QCOMPARE(r.fileName, QString("/home/me/sounds/wake.wav"));
        // Sharing the dialog must not mix up the results: each path and its panel keep their own
        // file.
        QCOMPARE(WavePath, QString("/home/me/sounds/wake.wav"));
        QCOMPARE(MidiPath, QString("/home/me/music/tune.mid"));
        QCOMPARE(Form()->MidiPanel->Caption(), MidiPath);
        QCOMPARE(Form()->WavePanel->Caption(), WavePath);
    }

    // While the area is covered its controls take no click.
    void closedAreaTakesNoClick() {
        StartAndOpen(&kDefaults);
        // Saving is used here to close the area, which puts the cover back over the controls.
        Click("RegSpeedButton");
        QVERIFY(Form()->InitPanel->isVisible());
        const int asked = Asked().size();
        Click("WaveSpeedButton");
        ClickAt(Form(), ScrollBarPart(Form()->BeepScrollBar, QStyle::SC_ScrollBarAddLine));
        // An unchanged count of requests shows that no file dialog was opened, and a beep count
        // still at 5 that the arrow was not reached; it would have given 6.
        QCOMPARE(Asked().size(), asked);
        QCOMPARE(BeepCount, std::int16_t(5));
    }

    // ---- the real boxes, no hook: their answers, and the clock ticking while one is open

    void realQuestion_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        // For these two rows "how" is the text of the button to press; the other two name a way of
        // leaving the box without a button, which must act as Cancel.
        QTest::newRow("はい") << "はい" << true << true;
        QTest::newRow("いいえ") << "いいえ" << true << false;
        QTest::newRow("Esc") << "escape" << false << false;
        QTest::newRow("closed") << "close" << false << false;
    }
    void realQuestion() {
        QFETCH(QString, how);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        StartAndOpen(&kDefaults);
        // Makes memory differ from the file, ALARM 1 against 0, so that cancelling has something
        // to ask.
        ClickRadio("BEEP");
        // With an empty hook the requests are no longer answered from the queue and the real box
        // comes up.
        vcl::SetModalHook({});
        int ticks = 0;
        testing::CountTicks(Form()->AlarmTimer, ticks);
        QString title;
        int ticksWhileOpen = 0;
        // The click that opens the box returns only when the box is gone, so the code that answers
        // it must be scheduled beforehand. It runs from an event loop and waits up to 5 seconds
        // for the box to appear.
        QTimer::singleShot(0, [&] {
            QWidget* w = nullptr;
            if (!QTest::qWaitFor([&] { return (w = QApplication::activeModalWidget()); }, 5000))
                return;
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                // A modal window of another kind is closed so that the click can return; the title
                // then stays empty and the check on it fails.
                w->close();
                return;
            }
            title = box->windowTitle();
            const int before = ticks;
            Form()->AlarmTimer->SetNextInterval(0);  // its next tick now, not up to 2 s on
            (void)QTest::qWaitFor([&] { return ticks > before; }, 5000);
            // Counted while the box is still open and unanswered, so at least one tick proves that
            // the box does not hold up the clock.
            ticksWhileOpen = ticks - before;
            if (how == "escape") {
                // The Esc key is sent only once the box is the active window.
                box->activateWindow();
                (void)QTest::qWaitForWindowActive(box);
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
            } else if (how == "close") {
                box->windowHandle()->close();
            } else {
                for (QPushButton* b : box->findChildren<QPushButton*>()) {
                    if (b->text() == how)
                        QTest::mouseClick(b, Qt::LeftButton);
                }
            }
        });
        Click("CansSpeedButton");
        QCOMPARE(title, QString("警告"));
        QVERIFY(ticksWhileOpen >= 1);
        QCOMPARE(Form()->InitPanel->isVisible(), closes);
        // Only はい writes the file, giving ALARM=1; after the other three ways out it must still
        // say 0. SoundKind stays at 1 in every case, as the edit itself is never undone.
        QCOMPARE(IniValue(Ini(), "ALARM"), saved ? QString("1") : QString("0"));
        QCOMPARE(SoundKind, std::int16_t(1));
    }

    // The real file dialog from the wave button: its title and filter; the clock ticks meanwhile.
    void realWaveDialog() {
        StartAndOpen(&kDefaults);
        // A real file with this name is put in place for the dialog to find, unlike in the tests
        // with the hook, where the names need not exist.
        testing::WriteFile(dir_->path() + "/alarm.wav", "x");
        vcl::SetModalHook({});
        int ticks = 0;
        testing::CountTicks(Form()->AlarmTimer, ticks);
        QString title;
        QStringList filters;
        int ticksWhileOpen = 0;
        // Scheduled before the click for the same reason as with the question box: the click does
        // not return until the dialog has ended.
        QTimer::singleShot(0, [&] {
            QWidget* w = nullptr;
            if (!QTest::qWaitFor([&] { return (w = QApplication::activeModalWidget()); }, 5000))
                return;
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) {
                w->close();
                return;
            }
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            const int before = ticks;
            Form()->AlarmTimer->SetNextInterval(0);  // its next tick now, not up to 2 s on
            (void)QTest::qWaitFor([&] { return ticks > before; }, 5000);
            ticksWhileOpen = ticks - before;
            // The name typed as a user does, then Enter.
            dialog->activateWindow();
            (void)QTest::qWaitForWindowActive(dialog);
            // "fileNameEdit" is the object name of the name field in Qt's own file dialog. If
            // there is no such field, nothing is typed and the dialog is dismissed below.
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, dir_->path() + "/alarm.wav");
                QTest::keyClick(edit, Qt::Key_Return);
            }
            // If Enter did not end the dialog, rejecting it lets the click return, and the test
            // then fails on the path instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        Click("WaveSpeedButton");
        QCOMPARE(title, QString("ＷＡＶＥファイルを選択してください"));
        // The size is checked before the first entry is read, because the list stays empty if no
        // dialog came up.
        QCOMPARE(filters.size(), 1);
        QVERIFY(filters[0].startsWith("WAVE Files (*.WAV)"));
        QVERIFY(ticksWhileOpen >= 1);
        QCOMPARE(WavePath, dir_->path() + "/alarm.wav");
        QCOMPARE(Form()->WavePanel->Caption(), WavePath);
    }

  private:
    // Starts the program, with `ini` as its settings file or none (first run), shows the
    // window and opens the settings area by a click.
    void StartAndOpen(const QByteArray* ini) {
        // Written before the program is created, so that the file is there when the program
        // starts.
        if (ini)
            testing::WriteFile(Ini(), *ini);
        program_ = std::make_unique<Program>(dir_->path());
        program_->show();
        // A first run shows one message and starts with the area open; with a settings file there
        // is no message and the area starts covered.
        QCOMPARE(Count(Asked(), ModalRequest::Message), ini ? 0 : 1);
        QCOMPARE(Form()->InitPanel->isVisible(), ini != nullptr);
        // Clicked in both cases. On a first run the area is open already, and the click must leave
        // it so.
        Click("SetUpSpeedButton");
        QVERIFY(!Form()->InitPanel->isVisible());
    }
    QString Ini() const { return testing::SettingsBeside(dir_->path()); }
    TMainForm* Form() const { return program_->form(); }
    // This is the live list, which grows with each box. To compare before and after, store a count
    // and not the reference.
    const QList<ModalRequest>& Asked() { return program_->modals().asked; }
    void Click(const QString& name) { ClickControl(Form(), name); }
    // Finds the item by its visible text, so the tests do not depend on the order of the buttons.
    void ClickRadio(const QString& text) {
        for (int i = 0; i < Form()->SoundRadioGroup->Count(); ++i) {
            QRadioButton* b = Form()->SoundRadioGroup->Button(i);
            if (b->text() == text) {
                // The round mark at the item's left.
                ClickAt(Form(), b->mapTo(Form(), QPoint(6, b->height() / 2)));
                return;
            }
        }
        QFAIL(qPrintable("no item " + text));
    }
    // A key pressed while the scroll bar has the focus, as after a click on it.
    void Key(Qt::Key key) {
        // The window must be active before the bar can hold the keyboard focus. The key goes to
        // the window, which hands it to the focused bar as it would a real key press.
        Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form()));
        Form()->BeepScrollBar->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(Form()->windowHandle(), key);
    }

    // Declared before the program, so that the folder also outlives it when members are destroyed
    // in reverse order, as in cleanup.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Program> program_;
};

// The .moc include that follows holds the meta-object code for the Q_OBJECT class above, which is
// needed here because the class is declared in a .cpp file.
ZEPHORIN_TEST_MAIN(SettingsAreaTest)
#include "test_settings_area.moc"
