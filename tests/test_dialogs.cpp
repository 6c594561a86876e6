// The platform's modal boxes and its file-open dialog: what the seam is asked, and the real
// boxes on the screen (no hook) with their captions, icons, buttons, filters and answers.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTextLayout>
#include <QTimer>

#include "TestSupport.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Focus.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/WinControls.h"

using namespace sys;
using namespace vcl;

namespace {

// Runs `answer` on the first modal widget that opens; it must close it.
void WhenModalOpens(std::function<void(QWidget*)> answer) {
    // The modal call that follows blocks its caller, so the answer is queued first and runs from
    // the event loop the box spins. `answer` is copied because this function returns before the
    // timer fires. The callers' lambdas may hold references to locals, as the same test method
    // then waits in the modal call.
    QTimer::singleShot(0, [answer] {
        QWidget* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = QApplication::activeModalWidget()) != nullptr; },
                              5000);
        // With no modal widget within 5 seconds the answer is skipped. The caller's variables then
        // keep their starting values, which is why several tests start them at a value their
        // checks reject.
        if (!box)
            return;
        // As the window manager does with a new dialog: keys go to it.
        box->activateWindow();
        (void)QTest::qWaitForWindowActive(box);
        // The blocked call gets control back once this closes the box, so an answer has to end in
        // a close, a key or a click on each of its paths.
        answer(box);
    });
}

// True when every character of `text` has a glyph in the font or in one Qt falls back to.
bool Drawable(const QString& text, const QFont& font) {
    // Lays the text out as a single line without drawing it, then looks at the glyphs Qt chose,
    // fallback fonts included.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            // Glyph index 0 is the font's "missing glyph" box, so one of them means a character
            // cannot be drawn.
            if (glyph == 0)
                return false;
            ++glyphs;
        }
    }
    // The count also catches characters that yielded no glyph at all. It expects one glyph per
    // UTF-16 unit, so text with ligatures or surrogate pairs would report false even when it can
    // be drawn. Empty text gives 0 == 0 and is true.
    return glyphs == text.size();
}

// The names the dialog's file list shows (enabled items) in its current folder.
QSet<QString> ShownNames(QFileDialog* dialog) {
    // A set, because the order of the list does not matter to the callers. It comes back empty
    // when the dialog has no such list, as with a dialog not built from Qt's own widgets.
    QSet<QString> names;
    auto* list = dialog->findChild<QListView*>("listView");
    if (!list || !list->model())
        return names;
    // The model is a tree of the file system; the view's root index is the folder on display, so
    // its rows are that folder's entries.
    const QModelIndex root = list->rootIndex();
    for (int i = 0; i < list->model()->rowCount(root); ++i) {
        const QModelIndex index = list->model()->index(i, 0, root);
        // A name filter may grey entries out instead of hiding them. Those rows are still in the
        // model, so they are left out here by their missing enabled flag.
        if (index.flags() & Qt::ItemIsEnabled)
            names.insert(index.data().toString());
    }
    return names;
}

}  // namespace

// Tests the dialogs in two ways. With a hook set, a call is recorded as a ModalRequest and
// answered without a box; without one, the real box opens and WhenModalOpens inspects and closes
// it from inside the blocking call. Each slot ending in _data fills the table for the slot of the
// same name, which Qt Test runs once per row, with init and cleanup around each run.
class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // The caption expected of ShowMessage is the last part of this path, "zephorin", so the path
    // has to be set before a box is asked for.
    void init() { Application->SetExeName("/opt/somewhere/zephorin"); }
    void cleanup() {
        // Done here and not at the end of each test, because a failed QCOMPARE returns at once.
        // The hooks capture locals of the test by reference, so a hook left behind would point at
        // dead variables, and would also keep the later tests from opening real boxes.
        SetModalHook({});
        Application->SetExeName({});
    }

    // ---- through the seam

    void messageDlgAsks_data() {
        // The enums travel through the table as plain int and are cast back at the call. The three
        // rows differ in the answer alone, which shows that MessageDlg hands back whatever the
        // hook returned.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("answer");
        QTest::newRow("warning, yes") << int(mtWarning) << QString("警告") << int(mrYes);
        QTest::newRow("warning, no") << int(mtWarning) << QString("警告") << int(mrNo);
        QTest::newRow("warning, cancel") << int(mtWarning) << QString("警告") << int(mrCancel);
    }
    void messageDlgAsks() {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(int, answer);
        QList<ModalRequest> asked;
        // The request is copied into `asked`, so its fields can still be checked after the call,
        // and the size shows that one call asks exactly once.
        SetModalHook([&](const ModalRequest& r) {
            asked.append(r);
            return ModalAnswer{answer, {}};
        });
        const int result = MessageDlg("データは更新されています。保存しますか？", TMsgDlgType(type),
                                      {mbYes, mbNo, mbCancel}, 0);
        QCOMPARE(result, answer);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, ModalRequest::Question);
        QCOMPARE(asked[0].caption, caption);
        QCOMPARE(asked[0].type, TMsgDlgType(type));
        QCOMPARE(asked[0].text, QString("データは更新されています。保存しますか？"));
        QCOMPARE(asked[0].buttons, (QList<TMsgDlgBtn>{mbYes, mbNo, mbCancel}));
        // The call names no default button, yet the request has to carry mbYes; realWarningBox
        // checks the same with the Enter key.
        QCOMPARE(asked[0].defaultButton, mbYes);
    }

    void showMessageAsks() {
        QList<ModalRequest> asked;
        SetModalHook([&](const ModalRequest& r) {
            asked.append(r);
            return ModalAnswer{};
        });
        ShowMessage("Zephorin.Iniファイルに設定値を記録できませんでした");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, ModalRequest::Message);
        QCOMPARE(asked[0].caption, QString("zephorin"));
        // mtCustom stands for a box with no icon, which realMessageBox checks on the screen.
        QCOMPARE(asked[0].type, mtCustom);
        QCOMPARE(asked[0].buttons, QList<TMsgDlgBtn>{mbOK});
    }

    // The returned name is kept whole up to what a setting holds; a longer one is refused.
    void openDialogReturnsTheName_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<bool>("executed");
        const QString before = "/home/user/before.wav";
        const QString base = "/home/user/sounds/";
        // The base is 18 characters and ".wav" is 4, so 4095 - 18 - 4 = 4073 letters bring the
        // name to 4095 bytes exactly.
        const QString ascii4095 = base + QString(4095 - base.size() - 4, 'a') + ".wav";
        // Three bytes per character in UTF-8: 18 + 1357 * 3 + 6 bytes.
        const QString kana4095 = base + QString(1357, QChar(0x3042)) + "ab.wav";
        QTest::newRow("confirmed") << int(mrOk) << QString("/tmp/x/alarm.wav") << true;
        // A confirmed name is returned without asking whether the file exists, and the case of its
        // extension is kept.
        QTest::newRow("no such file") << int(mrOk) << QString("/nowhere/none.WAV") << true;
        QTest::newRow("cancelled") << int(mrCancel) << QString() << false;
        QTest::newRow("300 bytes whole") << int(mrOk) << base + QString(300, 'b') << true;
        QTest::newRow("4095 bytes whole") << int(mrOk) << ascii4095 << true;
        QTest::newRow("4096 bytes refused") << int(mrOk) << ascii4095 + "x" << false;
        QTest::newRow("4095 bytes of kana") << int(mrOk) << kana4095 << true;
        // This name has 18 + 1357 + 6 + 1 = 1382 characters but 4096 bytes. It is refused, so the
        // limit counts UTF-8 bytes and not characters.
        QTest::newRow("4096 bytes of kana") << int(mrOk) << kana4095 + "x" << false;
    }
    void openDialogReturnsTheName() {
        QFETCH(int, result);
        QFETCH(QString, returned);
        QFETCH(bool, executed);
        // Guards the table itself: the rows whose tags start with 4095 or 4096 have to sit right
        // on either side of the limit, or they would prove nothing about it.
        if (QByteArray(QTest::currentDataTag()).startsWith("409")) {
            const int bytes = returned.toUtf8().size();
            QVERIFY(bytes == 4095 || bytes == 4096);
        }
        QList<ModalRequest> asked;
        SetModalHook([&](const ModalRequest& r) {
            asked.append(r);
            return ModalAnswer{result, returned};
        });
        TOpenDialog dialog(nullptr, "OpenDialog1");
        dialog.Title = "ＷＡＶＥファイルを選択してください";
        dialog.Filter = "WAVE Files (*.WAV)|*.WAV";
        // The name held before the call. It has to be passed on in the request, and to survive
        // both a cancel and a refusal.
        dialog.FileName = "/home/user/before.wav";
        const testing::LogCapture log;
        QCOMPARE(dialog.Execute(), executed);
        // A refused name is on the log, with its length; a cancel is not.
        const QStringList refused = log.messages(QtWarningMsg, "zephorin.ui");
        // One warning is due when the user confirmed but Execute still said no. The 4096-byte rows
        // give 1; the cancelled row and the accepted rows give 0.
        QCOMPARE(refused.size(), result == mrOk && !executed ? 1 : 0);
        if (!refused.isEmpty())
            QVERIFY(refused[0].contains(QString("%1 bytes").arg(returned.toUtf8().size())));
        QCOMPARE(dialog.FileName, executed ? returned : QString("/home/user/before.wav"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, ModalRequest::OpenFile);
        QCOMPARE(asked[0].caption, QString("ＷＡＶＥファイルを選択してください"));
        QCOMPARE(asked[0].filter, QString("WAVE Files (*.WAV)|*.WAV"));
        QCOMPARE(asked[0].fileName, QString("/home/user/before.wav"));
    }

    // ---- the real boxes

    void realWarningBox_data() {
        // `how` is either one of the words "enter", "escape" and "close" or the exact caption of
        // the button to click, half-width kana included.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("はい") << "はい" << int(mrYes);
        QTest::newRow("いいえ") << "いいえ" << int(mrNo);
        QTest::newRow("ｷｬﾝｾﾙ") << "ｷｬﾝｾﾙ" << int(mrCancel);
        QTest::newRow("Enter: the default") << "enter" << int(mrYes);
        // Esc and the window's close button are both expected to count as ｷｬﾝｾﾙ, so leaving the
        // box without a choice does not read as はい or いいえ.
        QTest::newRow("Esc") << "escape" << int(mrCancel);
        QTest::newRow("closed") << "close" << int(mrCancel);
    }
    void realWarningBox() {
        QFETCH(QString, how);
        QFETCH(int, expected);
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList texts;
        QString defaultText;
        QString text;
        WhenModalOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                // A modal of another kind is closed so that the blocked call returns; the
                // variables stay empty and the comparisons below fail instead of the test hanging.
                w->close();
                return;
            }
            title = box->windowTitle();
            icon = box->icon();
            text = box->text();
            // The buttons in the order they stand, left to right.
            QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            // findChildren gives the buttons in object-tree order, which need not be the order on
            // the screen, so they are sorted by their global x.
            std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QPushButton* b : buttons)
                texts << b->text();
            if (box->defaultButton())
                defaultText = box->defaultButton()->text();
            if (how == "enter") {
                // The key goes to the box and not to a button, so it is the box that picks its
                // default button.
                QTest::keyClick(box, Qt::Key_Return);
            } else if (how == "escape") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (how == "close") {
                box->close();
            } else {
                // The captions differ, so one button at most is clicked. A caption in the table
                // that matches no button would leave the box open and MessageDlg waiting.
                for (QPushButton* b : buttons) {
                    if (b->text() == how)
                        QTest::mouseClick(b, Qt::LeftButton);
                }
            }
        });
        // Blocks until the lambda above has closed the box, so the captured values are filled in
        // by the time the checks run.
        const int result = MessageDlg("データは更新されています。保存しますか？", mtWarning,
                                      {mbYes, mbNo, mbCancel}, 0);
        QCOMPARE(title, QString("警告"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(text, QString("データは更新されています。保存しますか？"));
        QCOMPARE(texts, (QStringList{"はい", "いいえ", "ｷｬﾝｾﾙ"}));
        QCOMPARE(defaultText, QString("はい"));
        QCOMPARE(result, expected);
    }

    void realMessageBox() {
        QString title;
        // Starts as an icon the box must not have, so the NoIcon check passes only if the box was
        // really read.
        QMessageBox::Icon icon = QMessageBox::Warning;
        QStringList texts;
        WhenModalOpens([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                title = box->windowTitle();
                icon = box->icon();
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    texts << b->text();
            }
            // Outside the cast, so that a modal of another kind gets the key as well.
            QTest::keyClick(w, Qt::Key_Return);
        });
        ShowMessage("Zephorin.Iniファイルに設定値を記録できませんでした");
        QCOMPARE(title, QString("zephorin"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(texts, QStringList{"OK"});
    }

    // The first-run message, the save failure and the ｷｬﾝｾﾙ question in the windows' own look:
    // the program's push buttons with their black frame and raised edge, a dialog frame with no
    // maximise or minimise button, and a size that cannot change.
    void realBoxesInTheWindowsLook_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("question");
        QTest::newRow("first run") << QString(
                                          "最初にアラーム用サウンドの選択をしてください．"
                                          "ＭＩＤＩやＷＡＶＥを使用する場合はＭＩＤＩ／ＷＡＶＥファ"
                                          "イルのパスも設定します．")
                                   << false;
        QTest::newRow("save failed")
            << QString("Zephorin.Iniファイルに設定値を記録できませんでした") << false;
        QTest::newRow("ｷｬﾝｾﾙ asks") << QString("データは更新されています。保存しますか？") << true;
    }
    void realBoxesInTheWindowsLook() {
        QFETCH(QString, text);
        QFETCH(bool, question);
        // -1 is a count no box can give, so a box that did not open fails the comparison with 3 or
        // 1.
        int buttons = -1, classic = -1;
        Qt::WindowFlags flags;
        QSize least, most;
        QList<QColor> corners;
        WhenModalOpens([&](QWidget* w) {
            const QList<QPushButton*> all = w->findChildren<QPushButton*>();
            buttons = int(all.size());
            // Counts the buttons that are the program's own TButton. The check below wants this
            // equal to the count of all push buttons, so a single plain Qt button in the box fails
            // the test.
            classic = int(std::count_if(all.begin(), all.end(), [](QPushButton* b) {
                return qobject_cast<TButton*>(b) != nullptr;
            }));
            flags = w->windowFlags();
            least = w->minimumSize();
            most = w->maximumSize();
            if (!all.isEmpty()) {
                // A black frame line (two on the button that shows the focus), then the raised
                // edge.
                QPushButton* b = all.first();
                // With one frame line the samples are (0, 0) for black, (1, 1) for the light edge
                // and (width - 2, height - 2) for the dark one. With the focus line they move one
                // pixel inwards: (1, 1), (2, 2) and (width - 3, height - 3).
                const int frame = vcl::ShowsFocus(b) ? 2 : 1;
                const QImage face = b->grab().toImage();
                corners = {face.pixelColor(frame - 1, frame - 1), face.pixelColor(frame, frame),
                           face.pixelColor(face.width() - 1 - frame, face.height() - 1 - frame)};
            }
            // Esc has to close both kinds of box, the question and the one with a single button.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        if (question)
            MessageDlg(text, mtWarning, {mbYes, mbNo, mbCancel}, 0);
        else
            ShowMessage(text);
        QCOMPARE(buttons, question ? 3 : 1);
        QCOMPARE(classic, buttons);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // Equal minimum and maximum sizes are what keeps the window from being resized.
        QCOMPARE(least, most);
        QCOMPARE(corners, (QList<QColor>{clBlack, clBtnHighlight, clBtnShadow}));
    }

    // The first-run message never breaks ＭＩＤＩ or ＷＡＶＥ across two lines, whatever width the
    // box gets (a larger scale, another font), and shows the message's characters and no others.
    void realBoxKeepsWordsWhole() {
        const QString message =
            "最初にアラーム用サウンドの選択をしてください．ＭＩＤＩやＷＡＶＥを使用"
            "する場合はＭＩＤＩ／ＷＡＶＥファイルのパスも設定します．";
        QString shown;
        QFont font;
        int width = 0;
        WhenModalOpens([&](QWidget* w) {
            // The object name QMessageBox gives its text label. If it is not found, width stays 0
            // and the first check after the call fails.
            if (auto* label = w->findChild<QLabel*>("qt_msgbox_label")) {
                shown = label->text();
                font = label->font();
                width = label->contentsRect().width();
            }
            QTest::keyClick(w, Qt::Key_Return);
        });
        ShowMessage(message);
        QVERIFY(width > 0);
        // U+2060 is the word joiner: it has no width and forbids a line break where it stands. The
        // shown text may contain it, so it is taken out before the comparison.
        QCOMPARE(QString(shown).remove(QChar(0x2060)), message);
        // Full-width A to Z and 0 to 9. The slash ／ (U+FF0F) lies just below the digits and is not
        // included, so a break between ＭＩＤＩ and ／ is allowed.
        const auto fullWidth = [](QChar c) {
            return (c >= QChar(0xFF21) && c <= QChar(0xFF3A)) ||
                   (c >= QChar(0xFF10) && c <= QChar(0xFF19));
        };
        // The box's real width comes first, then 60, 63, 66 and so on up to 699 pixels, so that a
        // break could fall at many different places in the message.
        QList<int> widths{width};
        for (int w = 60; w <= 700; w += 3)
            widths << w;
        for (const int w : widths) {
            QTextLayout layout(shown, font);
            layout.setTextOption(QTextOption(Qt::AlignLeft));  // word wrap, as the box's label
            layout.beginLayout();
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width has to be set before the line's length is read, as this is the step
                // that decides how much text fits.
                line.setLineWidth(w);
                // The positions count the joiners too, so the piece is cut from `shown` first and
                // cleaned after.
                lines << shown.mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
            }
            layout.endLayout();
            // The pieces put together have to give the message again, so no character was lost or
            // repeated at a break.
            QCOMPARE(lines.join(QString()), message);
            // Compares the end of each line with the start of the next. "…Ｍ" followed by "Ｉ…"
            // fails, while "…Ｉ" followed by "／…" passes.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                QVERIFY2(
                    !(fullWidth(lines[i].back()) && fullWidth(lines[i + 1].front())),
                    qPrintable(QString("at %1 px: %2 | %3").arg(w).arg(lines[i], lines[i + 1])));
            }
        }
    }

    // File names are case-sensitive here: the pattern must still find every spelling.
    void realFileDialogFilter_data() {
        // The part before the bar is the description and the part after it the pattern. The dialog
        // should list "WAVE Files (*.WAV)" as its filter, and the folder "sub" has to show under
        // either one.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        const QStringList dirs = {"sub"};
        QTest::newRow("wave") << "WAVE Files (*.WAV)|*.WAV"
                              << QStringList{"alarm.wav", "ALARM2.WAV", "Tune.Wav", "sub"};
        QTest::newRow("midi") << "MIDI Files (*.MID)|*.MID"
                              << QStringList{"song.mid", "SONG2.MID", "sub"};
    }
    void realFileDialogFilter() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        // Besides the wanted spellings there are decoys: "alarm.wav.txt" has .wav in the middle
        // and "wav" has no dot, so a loose match on the letters would show them.
        for (const char* name : {"alarm.wav", "ALARM2.WAV", "Tune.Wav", "song.mid", "SONG2.MID",
                                 "notes.txt", "alarm.wav.txt", "wav"})
            testing::WriteFile(dir.path() + "/" + name, "x");
        QVERIFY(QDir(dir.path()).mkdir("sub"));

        QString title;
        QStringList nameFilters;
        QSet<QString> names;
        const QSet<QString> expected(shown.begin(), shown.end());
        WhenModalOpens([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) {
                w->close();
                return;
            }
            title = dialog->windowTitle();
            nameFilters = dialog->nameFilters();
            // The folder is read in the background: wait until the list settles.
            (void)QTest::qWaitFor([&] { return (names = ShownNames(dialog)) == expected; }, 5000);
            // The list can match for a moment while entries are still arriving. The pause and the
            // second reading catch a name that turns up late and should not be there; after a
            // timeout they give the comparison the list as it stood.
            QTest::qWait(50);
            names = ShownNames(dialog);
            // Rejecting makes Execute return false, so the test can also check that FileName is
            // unchanged.
            dialog->reject();
        });
        TOpenDialog open(nullptr, "OpenDialog1");
        open.Title = "ＷＡＶＥファイルを選択してください";
        open.Filter = filter;
        // A name that is not there, so no file is shown for being the one it starts from.
        open.FileName = dir.path() + "/start";
        QVERIFY(!open.Execute());
        QCOMPARE(open.FileName, dir.path() + "/start");
        QCOMPARE(title, QString("ＷＡＶＥファイルを選択してください"));
        // One filter, shown as described, its pattern not repeated.
        QCOMPARE(nameFilters, QStringList{filter.section(QLatin1Char('|'), 0, 0)});
        QCOMPARE(names, expected);
    }

    // It starts from the name it returned last, and takes a typed name that names no file.
    void realFileDialogStartsFromLastName() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sounds"));
        const QString last = dir.path() + "/sounds/wake.wav";
        testing::WriteFile(last, "x");
        QString startDir;
        QString startName;
        // Starts as the failing value. The dialog has to be Qt's own widget one, since a native
        // dialog has no child widgets to look up or type into.
        bool native = true;
        WhenModalOpens([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) {
                w->close();
                return;
            }
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            startDir = dialog->directory().absolutePath();
            // The object name Qt gives the name field of its own dialog; without the field the
            // dialog is closed, and the check on Execute fails.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (edit) {
                startName = edit->text();
                // Typed as a user does: the name replaces the one it started from.
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, "typed-but-missing.wav");
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                dialog->close();
            }
        });
        TOpenDialog open(nullptr, "OpenDialog1");
        open.Title = "ＭＩＤＩファイルを選択してください";
        // The pattern fits neither "wake.wav" nor the typed name. The starting name still has to
        // appear in the field, and the typed one to come back without a changed extension.
        open.Filter = "MIDI Files (*.MID)|*.MID";
        open.FileName = last;
        QVERIFY(open.Execute());
        QVERIFY(!native);
        QCOMPARE(startDir, dir.path() + "/sounds");
        QCOMPARE(startName, QString("wake.wav"));
        // The bare typed name is resolved against the folder the dialog stands in, which came from
        // the last name.
        QCOMPARE(open.FileName, dir.path() + "/sounds/typed-but-missing.wav");
    }

    // The layouts' faces have no Arabic; a file named in it is still shown in letters, from the
    // system's fonts, and the program's own set is back once the dialog is closed.
    void realFileDialogDrawsAnyScript() {
        const QString arabic = QString::fromUtf8("منبه");
        const QStringList own = QFontDatabase::families();
        // These two checks set the ground: if the system's fonts were loaded already, or the
        // program's font could draw Arabic, the test would pass without the dialog doing anything.
        QVERIFY(!own.contains("DejaVu Sans"));
        QVERIFY(!Drawable(arabic, QApplication::font()));
        QTemporaryDir dir;
        testing::WriteFile(dir.path() + "/" + arabic + ".wav", "x");
        bool drawable = false;
        bool moreFamilies = false;
        WhenModalOpens([&](QWidget* w) {
            // Has to be measured while the dialog is open, since the extra fonts are expected to
            // be gone when Execute returns.
            drawable = Drawable(arabic, w->font());
            moreFamilies = QFontDatabase::families().size() > own.size();
            w->close();
        });
        TOpenDialog open(nullptr, "OpenDialog1");
        open.Title = "ＷＡＶＥファイルを選択してください";
        open.Filter = "WAVE Files (*.WAV)|*.WAV";
        open.FileName = dir.path() + "/" + arabic + ".wav";
        QVERIFY(!open.Execute());
        QVERIFY(drawable);
        QVERIFY(moreFamilies);
        // Compares the whole list, not its size, so a family left over, lost or moved is noticed.
        // The next check confirms that the fallback is gone for drawing too.
        QCOMPARE(QFontDatabase::families(), own);
        QVERIFY(!Drawable(arabic, QApplication::font()));
    }

    void realFileDialogCancelled() {
        // Sends a real Esc key, where the other dialog tests call reject() or close(), and expects
        // the same result: false and the old name.
        WhenModalOpens([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        TOpenDialog open(nullptr, "OpenDialog1");
        open.Title = "ＷＡＶＥファイルを選択してください";
        open.Filter = "WAVE Files (*.WAV)|*.WAV";
        open.FileName = "/tmp/none/kept.wav";
        QVERIFY(!open.Execute());
        QCOMPARE(open.FileName, QString("/tmp/none/kept.wav"));
    }
};

// The moc output included below is needed because a Q_OBJECT class is defined in this .cpp; Qt
// Test finds the test slots through it.
ZEPHORIN_TEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
