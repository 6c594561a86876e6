// The main window as built: every named control with its class, parent, place and size, the
// starting states, and what lies over what for the mouse.
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include "Info.h"
#include "LayoutTable.h"
#include "Main.h"
#include "TestSupport.h"
#include "platform/widgets/Graphics.h"
#include "settings.h"

using namespace sys;
using namespace vcl;
using testing::ClickAt;

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // A QObject destroyed while it is an event filter is taken off the widget by Qt, so a counter
    // may live on the stack and end before the widget does.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Counts from the moment the filter is installed; a paint before that is missed, so counters
    // are made before the window is shown.
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The filter sees the event before the widget does. Returning false passes it on, so the
        // widget still paints itself while being counted.
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
}  // namespace

// Checks the built window against tables written out by hand, so a change in the layout needs the
// same change here. Most tests come as a pair: the _data function fills the rows and the function
// of the same name runs once for each of them. Qt Test calls the _data function before init(), so
// a _data function must not use window_.
class LayoutTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each data row as well as before each plain test. Handlers replaced, panels shown
    // or positions moved by one row therefore never reach the next one.
    void init() { window_ = std::make_unique<testing::UnshownWindow>(); }
    void cleanup() { window_.reset(); }

    // A row fills the member it binds with the control it builds; bound to a member of another
    // kind, it fails as the window is built instead of leaving a wrong pointer.
    void rowBindsItsMember() {
        vcl::TForm form("Form");
        // Both pointers start null, so a non-null label proves that Build filled it, and a panel
        // that is still null proves that the failed Build left it alone.
        vcl::TLabel* label = nullptr;
        vcl::TPanel* panel = nullptr;
        layout::Build(&form, {{.kind = layout::Kind::Label,
                               .name = "Label",
                               .bind = layout::Into(label),
                               .bounds = {0, 0, 10, 10}}});
        QVERIFY(label);
        QCOMPARE(label, form.Find<vcl::TLabel>("Label"));
        // The row builds a label but binds it to a TPanel pointer. The mismatch has to surface as
        // an exception from Build itself.
        QVERIFY_THROWS_EXCEPTION(sys::Exception,
                                 layout::Build(&form, layout::Row{.kind = layout::Kind::Label,
                                                                  .name = "Other",
                                                                  .bind = layout::Into(panel),
                                                                  .bounds = {0, 0, 10, 10}}));
        QVERIFY(!panel);
    }

    void window() {
        TMainForm* f = window_->form();
        QCOMPARE(f->objectName(), QString("MainForm"));
        QCOMPARE(f->Caption(), QString("Zephorin"));
        QCOMPARE(f->size(), QSize(588, 321));
        // An unset minimum and maximum differ widely in Qt, so equal ones mean the size has been
        // fixed: the user cannot resize the window away from the coordinates tested below.
        QCOMPARE(f->minimumSize(), f->maximumSize());
        const Qt::WindowFlags flags = f->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!f->windowIcon().isNull());
        QCOMPARE(f->palette().color(QPalette::Window), vcl::clWindow);
        // pixelSize() gives -1 for a font set in points, so this also requires the size to have
        // been set in pixels, whatever the screen's resolution.
        QCOMPARE(f->font().pixelSize(), 12);
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        // The control's name doubles as the row's tag, so a failure names the control. Bounds are
        // relative to the parent given in the same row, not to the window.
        auto row = [](const char* name, const char* cls, const char* parent, QRect r) {
            QTest::newRow(name) << QString(name) << QString(cls) << QString(parent) << r;
        };
        row("Bevel1", "vcl::TBevel", "MainForm", {0, 0, 588, 321});
        row("Label27", "vcl::TLabel", "MainForm", {352, 92, 33, 13});
        row("Label28", "vcl::TLabel", "MainForm", {352, 116, 33, 13});
        row("Label41", "vcl::TLabel", "MainForm", {272, 244, 101, 17});
        row("RegSpeedButton", "vcl::TSpeedButton", "MainForm", {492, 296, 85, 17});
        row("MarkImage", "vcl::TImage", "MainForm", {316, 92, 37, 37});
        row("ClearSpeedButton", "vcl::TSpeedButton", "MainForm", {496, 144, 77, 21});
        row("SetUpSpeedButton", "vcl::TSpeedButton", "MainForm", {496, 171, 77, 21});
        row("CloseSpeedButton", "vcl::TSpeedButton", "MainForm", {496, 198, 77, 21});
        row("WaveSpeedButton", "vcl::TSpeedButton", "MainForm", {12, 272, 137, 17});
        row("MidiSpeedButton", "vcl::TSpeedButton", "MainForm", {12, 296, 137, 17});
        row("ClrWaveSpeedButton", "vcl::TSpeedButton", "MainForm", {456, 272, 21, 17});
        row("ClrMidiSpeedButton", "vcl::TSpeedButton", "MainForm", {456, 296, 21, 17});
        row("CansSpeedButton", "vcl::TSpeedButton", "MainForm", {492, 272, 85, 17});
        row("StartSpeedButton", "vcl::TSpeedButton", "MainForm", {392, 144, 93, 75});
        row("BeepScrollBar", "vcl::TScrollBar", "MainForm", {416, 242, 161, 13});
        row("BeepPanel", "vcl::TPanel", "MainForm", {376, 240, 29, 17});
        row("GroupBox1", "vcl::TGroupBox", "MainForm", {12, 6, 565, 73});
        row("GroupBox2", "vcl::TGroupBox", "MainForm", {12, 84, 289, 47});
        row("GroupBox3", "vcl::TGroupBox", "MainForm", {12, 138, 365, 81});
        row("NowTimePanel1", "vcl::TPanel", "MainForm", {392, 88, 93, 19});
        row("PlanTimePanel1", "vcl::TPanel", "MainForm", {392, 112, 93, 19});
        row("NowTimePanel2", "vcl::TPanel", "MainForm", {496, 88, 77, 19});
        row("PlanTimePanel2", "vcl::TPanel", "MainForm", {496, 112, 77, 19});
        // Its top, 338, lies below the window's height of 321, so the player is outside the
        // visible area even apart from being hidden.
        row("MediaPlayer1", "vcl::TMediaPlayer", "MainForm", {416, 338, 57, 20});
        row("WavePanel", "vcl::TPanel", "MainForm", {156, 272, 293, 17});
        row("MidiPanel", "vcl::TPanel", "MainForm", {156, 296, 293, 17});
        row("SoundRadioGroup", "vcl::TRadioGroup", "MainForm", {12, 232, 253, 33});
        // InitPanel and AlarmPanel split the window between them without overlap: the alarm panel
        // takes rows 0 to 229 and this one rows 230 to 320, since 230 + 91 = 321.
        row("InitPanel", "vcl::TPanel", "MainForm", {0, 230, 588, 91});
        row("AlarmPanel", "vcl::TPanel", "MainForm", {0, 0, 588, 230});
        row("Label29", "vcl::TLabel", "InitPanel", {28, 28, 345, 45});
        row("Label38", "vcl::TLabel", "InitPanel", {384, 52, 193, 25});
        row("Label42", "vcl::TLabel", "InitPanel", {20, 12, 557, 21});
        row("Label25", "vcl::TLabel", "GroupBox1", {112, 12, 69, 14});
        row("Label26", "vcl::TLabel", "GroupBox1", {388, 12, 69, 14});
        row("AlarmLabel", "vcl::TLabel", "AlarmPanel", {180, 34, 397, 55});
        row("Panel1", "vcl::TPanel", "AlarmPanel", {24, 16, 148, 193});
        row("FaceImage", "vcl::TImage", "Panel1", {4, 4, 140, 185});
        row("TimePanel", "vcl::TPanel", "AlarmPanel", {208, 108, 265, 55});
        row("Panel2", "vcl::TPanel", "AlarmPanel", {492, 101, 73, 69});
        row("DoImage", "vcl::TImage", "Panel2", {8, 6, 57, 57});
        row("OkButton", "vcl::TButton", "AlarmPanel", {208, 180, 121, 31});
        row("MoreButton", "vcl::TButton", "AlarmPanel", {352, 180, 121, 31});
        // The steps between neighbours are uneven, alternating 23 and 24 here and 43 except for
        // one 42 below (141 to 183), so the positions are listed instead of computed.
        const int doLeft[8] = {408, 431, 455, 478, 502, 525, 549, 572};
        const int purposeLeft[8] = {12, 55, 98, 141, 183, 226, 269, 312};
        // Takes the control's name from the NumberedRow the program itself uses, while class,
        // parent and bounds are given here.
        auto numbered = [](const NumberedRow& r, int n, const char* cls, const char* parent,
                           QRect bounds) {
            const QString name = r.Name(n);
            QTest::newRow(qPrintable(name)) << name << QString(cls) << QString(parent) << bounds;
        };
        // Controls are numbered from 1 and the arrays from 0, hence n - 1. Both arrays hold eight
        // entries, so a larger kPurposes needs more of them. For n = 5 the button and its label
        // both start at 183, the label two pixels under the button: 20 + 38 = 58 against 60.
        for (int n = 1; n <= kPurposes; ++n) {
            numbered(kPurposePictures, n, "vcl::TImage", "AlarmPanel",
                     {doLeft[n - 1], 214, 10, 10});
            numbered(kPurposeButtons, n, "vcl::TSpeedButton", "GroupBox3",
                     {purposeLeft[n - 1], 20, 38, 38});
            numbered(kPurposeLabels, n, "vcl::TLabel", "GroupBox3",
                     {purposeLeft[n - 1], 60, 37, 13});
        }
        // Columns are 23 pixels apart, starting at 8. The last, n = 24, starts at 8 + 23 * 23 =
        // 537 and ends at 557, inside the group's width of 565.
        for (int n = 1; n <= kHours; ++n) {
            numbered(kHourButtons, n, "vcl::TSpeedButton", "GroupBox1",
                     {8 + 23 * (n - 1), 44, 20, 22});
            numbered(kHourLabels, n, "vcl::TLabel", "GroupBox1", {8 + 23 * (n - 1), 28, 20, 13});
        }
        // The same 23 pixel pitch as the hours: n = 12 starts at 8 + 23 * 11 = 261 and ends at
        // 281, inside the group's 289.
        for (int n = 1; n <= kMinuteSteps; ++n) {
            numbered(kMinuteButtons, n, "vcl::TSpeedButton", "GroupBox2",
                     {8 + 23 * (n - 1), 18, 20, 22});
        }
    }
    // The numbered rows as the window has them: 1..count built, none past the end (Label25 and
    // Label26 are the AM and PM labels after the hour labels).
    void numberedRows_data() {
        // Prefix and count come from the program's constants, the expected pair from literals. The
        // controls test builds its names from those same constants, so only this comparison
        // notices when a constant itself changes.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("nonePast");
        // nonePast is switched off only for a row whose next number belongs to some other control.
        auto row = [](const char* what, const NumberedRow& r, const char* prefix, int count,
                      bool nonePast = true) {
            QTest::newRow(what) << QString(r.prefix) << r.count << QString(prefix) << count
                                << nonePast;
        };
        row("hour buttons", kHourButtons, "SpeedButton", 24);
        row("hour labels", kHourLabels, "Label", 24, false);
        row("minute buttons", kMinuteButtons, "SpeedButtonM", 12);
        row("purpose buttons", kPurposeButtons, "SpeedButtonD", 8);
        row("purpose labels", kPurposeLabels, "LabelD", 8);
        row("purpose pictures", kPurposePictures, "DoImage", 8);
    }
    void numberedRows() {
        QFETCH(QString, prefix);
        QFETCH(int, count);
        QFETCH(QString, expectedPrefix);
        QFETCH(int, expectedCount);
        QFETCH(bool, nonePast);
        QCOMPARE(prefix, expectedPrefix);
        QCOMPARE(count, expectedCount);
        TMainForm* f = window_->form();
        // findChild searches the whole tree below the form, so buttons and labels inside the group
        // boxes are found as well as direct children.
        for (int n = 1; n <= count; ++n)
            QVERIFY2(f->findChild<QWidget*>(prefix + QString::number(n)), qPrintable(prefix));
        // For the hour buttons, count + 1 asks for SpeedButton25, which must not exist.
        if (nonePast)
            QVERIFY(!f->findChild<QWidget*>(prefix + QString::number(count + 1)));
        // Numbering starts at 1. A control numbered 0 would mean that a row was built from a
        // zero-based index.
        QVERIFY(!f->findChild<QWidget*>(prefix + "0"));
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        QObject* c = window_->form()->FindComponent(name);
        // Ends the row here with the control's name, since the lines below would dereference a
        // null pointer.
        QVERIFY2(c, qPrintable(name));
        // Compares the exact class name. A cast would also accept a class derived from the
        // expected one.
        QCOMPARE(QString(c->metaObject()->className()), className);
        auto* w = qobject_cast<QWidget*>(c);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // geometry() is relative to the parent, which is why the parent is compared first: the
        // same numbers under another parent would be another place in the window.
        QCOMPARE(w->geometry(), bounds);
    }

    // The end-to-end scripts click controls at the centres xs_at names (support/xsession.sh):
    // each must be its control's centre in the window as built, or a script's click drifts.
    void scriptCentres_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("control");
        auto row = [](const QStringList& args, const QString& control) {
            QTest::newRow(qPrintable(args.join(' '))) << args << control;
        };
        // The script takes the hour itself while the buttons count from 1, so "hour 7" has to give
        // the centre of SpeedButton8.
        for (int hour = 0; hour < kHours; ++hour)
            row({"hour", QString::number(hour)}, kHourButtons.Name(hour + 1));
        // Minutes go in steps of five: n = 7 is asked for as "minute 30" and must match
        // SpeedButtonM7.
        for (int n = 1; n <= kMinuteSteps; ++n)
            row({"minute", QString::number(5 * (n - 1))}, kMinuteButtons.Name(n));
        // Purposes are passed by their control number, with no shift: "purpose 2" is
        // SpeedButtonD2.
        for (int n = 1; n <= kPurposes; ++n)
            row({"purpose", QString::number(n)}, kPurposeButtons.Name(n));
        row({"start"}, "StartSpeedButton");
        row({"clear"}, "ClearSpeedButton");
        row({"ok"}, "OkButton");
        row({"more"}, "MoreButton");
        row({"mark"}, "MarkImage");
        row({"sound"}, "SetUpSpeedButton");
        row({"quit"}, "CloseSpeedButton");
        row({"save"}, "RegSpeedButton");
        row({"cancel"}, "CansSpeedButton");
        row({"beeps"}, "BeepScrollBar");
        // The prefix tells the test to search the about box, because the main window has an
        // OkButton of its own.
        row({"about_ok"}, "InfoDlg.OkButton");  // the about box's
    }
    void scriptCentres() {
        QFETCH(QStringList, args);
        QFETCH(QString, control);
        QWidget* window = window_->form();
        // The centre has to be measured in the window that holds the control, so both the window
        // searched and the name are switched. control is this row's own copy and may be cut.
        if (control.startsWith("InfoDlg.")) {
            QVERIFY(InfoDlg);
            window = InfoDlg;
            control.remove(0, int(qstrlen("InfoDlg.")));
        }
        auto* w = window->findChild<QWidget*>(control);
        QVERIFY2(w, qPrintable(control));
        // mapTo adds the offsets of the parents in between. For SpeedButton8 that is 12 + 169 + 10
        // = 191 across and 6 + 44 + 11 = 61 down: the group box, the button's place in it, and
        // half the button's 20 by 22 size.
        const QPoint centre = w->mapTo(window, QPoint(w->width() / 2, w->height() / 2));
        QProcess bash;
        // With bash -c, the first argument after the command becomes $0 and the rest become "$@".
        // The script's path thus goes to source and the row's arguments go to xs_at unsplit; the
        // && keeps xs_at from running when the script cannot be loaded.
        bash.start("bash", QStringList{"-c", R"(source "$0" && xs_at "$@")",
                                       ZEPHORIN_TEST_DATA "/../support/xsession.sh"} +
                               args);
        // False when bash could not be started as well as when it is still running after 30
        // seconds, so neither case reaches the comparison of its output.
        QVERIFY(bash.waitForFinished(30000));
        QVERIFY2(bash.exitStatus() == QProcess::NormalExit && bash.exitCode() == 0,
                 bash.readAllStandardError().constData());
        // Removes the newline that ends the output, which would otherwise make the comparison
        // below fail.
        const QString said = QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
        // The two numbers are separated by one space: StartSpeedButton, at 392, 144 and sized 93
        // by 75, is expected as "438 181" because the halves are rounded down.
        QCOMPARE(said, QString("%1 %2").arg(centre.x()).arg(centre.y()));
    }

    // These components have no place or size to compare, so they are checked by their settings.
    // The alarm timer already runs when the window is built; the beep timer must not.
    void componentsWithoutWindow() {
        TMainForm* f = window_->form();
        QCOMPARE(f->AlarmTimer->Interval(), 2000);
        QVERIFY(f->AlarmTimer->Enabled());
        QCOMPARE(f->BeepTimer->Interval(), 1000);
        QVERIFY(!f->BeepTimer->Enabled());
        QVERIFY(f->OpenDialog1);
    }

    void captionsAndFonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pixelHeight");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("color");
        // Captions are written as UTF-8 literals and decoded explicitly, so the expected text
        // holds the same characters as the control's caption.
        auto row = [](const char* name, const char* caption, int h, bool bold, QColor c) {
            QTest::newRow(name) << QString(name) << QString::fromUtf8(caption) << h << bold << c;
        };
        row("Label27", "現在", 13, true, vcl::clBlack);
        row("Label28", "予定", 13, true, vcl::clBlack);
        row("ClearSpeedButton", "解除する", 13, false, vcl::clBlue);
        row("SetUpSpeedButton", "音の選択", 13, false, vcl::clBlack);
        row("CloseSpeedButton", "終了する", 13, false, vcl::clBlack);
        row("StartSpeedButton", "スタート", 15, true, vcl::clBlack);
        row("Label41", "ＢＥＥＰ音回数", 13, false, vcl::clBlack);
        row("WaveSpeedButton", "ＷＡＶＥファイルのパス", 11, false, vcl::clBlack);
        row("MidiSpeedButton", "ＭＩＤＩファイルのパス", 11, false, vcl::clBlack);
        row("ClrWaveSpeedButton", "C", 13, false, vcl::clRed);
        row("ClrMidiSpeedButton", "C", 13, false, vcl::clRed);
        row("CansSpeedButton", "ｷｬﾝｾﾙ", 11, false, vcl::clBlack);
        row("RegSpeedButton", "設定を保存", 11, false, vcl::clBlack);
        row("Label29", "Zephorin", 48, true, vcl::clRed);
        row("AlarmLabel", "時間ですよ～", 48, true, vcl::clRed);
        // The labels count hours from 0 to 23, one less than their control number.
        row("Label1", "0", 13, true, vcl::clWhite);
        row("Label24", "23", 13, true, vcl::clWhite);
        // Button faces count twelve hours where the labels above them count twenty-four: button
        // 13, the noon hour, says 12, and button 14 starts again at 1.
        row("SpeedButton13", "12", 13, true, vcl::clBlack);
        row("SpeedButton14", "1", 13, true, vcl::clBlack);
        row("SpeedButton24", "11", 13, true, vcl::clBlack);
        // Minute button n shows 5 * (n - 1), so the twelfth shows 55.
        row("SpeedButtonM12", "55", 13, true, vcl::clBlack);
        row("LabelD1", "番組", 13, false, vcl::clBlack);
        row("LabelD8", "寝る", 13, false, vcl::clBlack);
        // The caption is empty until the program writes to the panel, but its font and colour are
        // already those the text will have.
        row("NowTimePanel1", "", 15, true, vcl::clBlack);
        row("PlanTimePanel1", "", 15, true, vcl::clBlue);
        row("PlanTimePanel2", "", 15, true, vcl::clBlue);
        row("TimePanel", "", 37, true, vcl::clBlue);
    }
    void captionsAndFonts() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, pixelHeight);
        QFETCH(bool, bold);
        QFETCH(QColor, color);
        QObject* c = window_->form()->FindComponent(name);
        QVERIFY(c);
        auto* w = qobject_cast<QWidget*>(c);
        QCOMPARE(w->font().pixelSize(), pixelHeight);
        QCOMPARE(w->font().bold(), bold);
        // Caption and FontColor are read through the control's own class, so each of the three
        // classes used in the table has its branch.
        if (auto* l = qobject_cast<vcl::TLabel*>(c)) {
            QCOMPARE(l->Caption(), caption);
            QCOMPARE(l->FontColor(), color);
        } else if (auto* b = qobject_cast<vcl::TSpeedButton*>(c)) {
            QCOMPARE(b->Caption(), caption);
            QCOMPARE(b->FontColor(), color);
        } else if (auto* p = qobject_cast<vcl::TPanel*>(c)) {
            QCOMPARE(p->Caption(), caption);
            QCOMPARE(p->FontColor(), color);
        } else {
            // A row naming a control of another class fails here instead of passing on its font
            // alone, with its caption and colour unchecked.
            QFAIL("unexpected class");
        }
    }

    // What a panel covers is not drawn: at start the title panel hides the settings area, whose
    // controls are painted only once it opens.
    void coveredControlsAreNotPainted() {
        TMainForm* f = window_->form();
        // The counters go in before the window is shown, so that its very first paint is counted.
        PaintCounter title(f->InitPanel);
        PaintCounter sounds(f->Find<QWidget>("SoundRadioGroup"));
        PaintCounter beeps(f->Find<QWidget>("BeepPanel"));
        window_->show();
        // Waiting for the title panel proves that painting has begun. Without it, the zero counts
        // below could simply mean that nothing had been painted yet.
        QTRY_VERIFY(title.count > 0);
        // Gives late paint events time to arrive before the counts are required to be zero.
        QTest::qWait(50);
        QCOMPARE(sounds.count, 0);
        QCOMPARE(beeps.count, 0);
        // The counters stay installed and still read zero, so whatever they show from here on was
        // caused by opening the area.
        testing::ClickControl(f, "SetUpSpeedButton");
        QTRY_VERIFY(sounds.count > 0);
        QVERIFY(beeps.count > 0);
    }

    // Every face the layouts name becomes the installed font that stands in for it, named
    // directly; a face with no stand-in keeps its name.
    void facesResolve_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("family");
        QTest::newRow("Gothic") << "ＭＳ ゴシック"
                                << "IPAGothic";
        QTest::newRow("standard Gothic") << "標準ゴシック"
                                         << "IPAGothic";
        QTest::newRow("P Gothic") << "ＭＳ Ｐゴシック"
                                  << "IPAPGothic";
        QTest::newRow("Times New Roman") << "Times New Roman"
                                         << "Liberation Serif";
        QTest::newRow("Arial") << "Arial"
                               << "Liberation Sans";
        QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                       << "Liberation Sans";
        QTest::newRow("System") << "System"
                                << "Liberation Sans";
        QTest::newRow("unknown") << "No Such Face"
                                 << "No Such Face";
    }
    void facesResolve() {
        QFETCH(QString, face);
        QFETCH(QString, family);
        // The size and the style are passed along with the face, so the checks below also show
        // that replacing the face loses neither.
        const QFont font = vcl::MakeFont(face, 13, vcl::fsBold);
        // This is the family asked for; QFontInfo below tells which font the system really uses
        // for it. Both are needed, as Qt quietly falls back to another font when a family is
        // missing.
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pixelSize(), 13);
        QVERIFY(font.bold());
        // The unknown face is left out here, because the font that the system picks for it depends
        // on what is installed.
        if (family != face)
            QCOMPARE(QFontInfo(font).family(), family);
    }

    // The Japanese faces resolve to an installed Japanese font, not to a fallback without kana.
    void japaneseFontsResolve() {
        for (const char* name : {"StartSpeedButton", "TimePanel", "AlarmLabel"}) {
            auto* w = window_->form()->Find<QWidget>(name);
            const QFontInfo info(w->font());
            QVERIFY2(info.family().contains("IPA"), qPrintable(info.family()));
        }
        // Either spelling of the proportional font's family name is accepted, with or without a
        // space after IPA.
        QVERIFY(QFontInfo(window_->form()->font()).family().contains("IPAPGothic") ||
                QFontInfo(window_->form()->font()).family().contains("IPA P"));
        QVERIFY(QFontInfo(window_->form()->Label29->font()).family().contains("Liberation Serif"));
    }

    void hourLabelColours() {
        for (int n = 1; n <= kHourLabels.count; ++n) {
            auto* l = window_->form()->Find<vcl::TLabel>(kHourLabels.Name(n));
            // This is the label's background; its digits are white. Labels 1 to 12 are the hours 0
            // to 11, so the colour changes between Label12 (11) and Label13 (12).
            QCOMPARE(l->Color(), n <= 12 ? vcl::clBlue : vcl::clRose);
        }
    }

    void hints_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        auto row = [](const char* name, const char* hint) {
            QTest::newRow(name) << QString(name) << QString::fromUtf8(hint);
        };
        row("MarkImage", "クリックしてください");
        row("ClrWaveSpeedButton", "パスをクリアします");
        row("ClrMidiSpeedButton", "パスをクリアします");
        row("Label29", "「ゼフォリン」と呼んでください");
        row("FaceImage", "カラコルムの村で出会った少女です（ドキュメント参照）");
        // The panel and the picture inside it carry the same hint, so it does not change as the
        // mouse crosses from the panel's border onto the picture.
        row("Panel2", "ここをクリックしてもなにもおきませんよ(･_･)");
        row("DoImage", "ここをクリックしてもなにもおきませんよ(･_･)");
        row("MoreButton", "３分間延長します");
        // No hint where none is shown.
        row("StartSpeedButton", "");
        row("Label42", "");
        row("OkButton", "");
        row("TimePanel", "");
    }
    void hints() {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QCOMPARE(window_->form()->Find<QWidget>(name)->toolTip(), hint);
    }

    void startingState() {
        // The window is not shown in this test, so isVisible() would be false for every control.
        // isVisibleTo(f) tells instead whether a control would be seen once the form is shown.
        TMainForm* f = window_->form();
        for (auto* p : {f->NowTimePanel1, f->NowTimePanel2, f->PlanTimePanel1, f->PlanTimePanel2,
                        f->WavePanel, f->MidiPanel, f->TimePanel}) {
            QCOMPARE(p->Caption(), QString());
        }
        QVERIFY(!f->ClearSpeedButton->isEnabled());
        QVERIFY(!f->StartSpeedButton->isEnabled());
        QVERIFY(f->InitPanel->isVisibleTo(f));
        QVERIFY(!f->AlarmPanel->isVisibleTo(f));
        QVERIFY(!f->MediaPlayer1->isVisibleTo(f));
        QVERIFY(f->DoImage->Picture().isNull());
        for (int n = 1; n <= kPurposes; ++n) {
            // The eight numbered pictures are never seen at the start, yet must already be loaded;
            // DoImage, the one without a number, is still empty.
            auto* store = f->Find<vcl::TImage>(kPurposePictures.Name(n));
            QVERIFY(!store->isVisibleTo(f));
            QCOMPARE(store->Picture().size(), QSize(32, 32));
            auto* button = f->Find<vcl::TSpeedButton>(kPurposeButtons.Name(n));
            QCOMPARE(button->Glyph().size(), QSize(32, 32));
            QVERIFY(!button->Down());
        }
        // The picture is larger than its control, 141 by 198 against 140 by 185. Since FaceImage
        // does not stretch, it is shown at its own size and not scaled down to fit.
        QCOMPARE(f->FaceImage->Picture().size(), QSize(141, 198));
        QCOMPARE(f->MarkImage->Picture().size(), QSize(32, 32));
        QVERIFY(f->DoImage->Stretch());
        QVERIFY(!f->FaceImage->Stretch());
        QCOMPARE(f->MoreButton->Caption(), QString("もう少し待って"));
        QCOMPARE(f->OkButton->Caption(), QString("わかったよ"));
        QCOMPARE(f->SoundRadioGroup->Count(), 4);
        QCOMPARE(f->SoundRadioGroup->Caption(), QString(" サウンドの選択 "));
        QCOMPARE(f->GroupBox1->Caption(), QString(" 「時」の指定 "));
        QCOMPARE(f->GroupBox2->Caption(), QString(" 「分」の指定  "));
        QCOMPARE(f->GroupBox3->Caption(), QString(" 時間になったら何をする？ "));
    }

    // A glyph's bottom-left colour is transparent: the light grey of the purpose pictures.
    void glyphBackgroundIsTransparent() {
        auto* b = window_->form()->Find<vcl::TSpeedButton>("SpeedButtonD7");
        // Converted to a format with an alpha channel, so that every pixel's transparency can be
        // read the same way whatever format the glyph is kept in.
        const QImage glyph = b->Glyph().toImage().convertToFormat(QImage::Format_ARGB32);
        // Rows count from the top, so in a picture 32 pixels high the bottom-left pixel is (0,
        // 31).
        QCOMPARE(qAlpha(glyph.pixel(0, 31)), 0);
        // Guards against the opposite error: a glyph gone wholly transparent would pass the check
        // above. More than 100 of the 1024 pixels must be fully opaque.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(glyph.pixel(x, y)) == 255;
        QVERIFY2(opaque > 100, "the picture itself must stay");
    }

    // Only the radio items, the scroll bar and the two push buttons take the focus; speed
    // buttons never do. (Uncovered: what a panel covers takes none.)
    void focus() {
        TMainForm* f = window_->form();
        // Covering a control changes its focus policy, so without this the scroll bar and the
        // radio items would not show the policy they have when in use.
        f->InitPanel->setVisible(false);
        // Tab only: a click on a speed button leaves the focus where it is.
        QCOMPARE(f->StartSpeedButton->focusPolicy(), Qt::TabFocus);
        QCOMPARE(f->Find<QWidget>("SpeedButton1")->focusPolicy(), Qt::TabFocus);
        // Tests the Tab bit alone, as these controls may accept clicks as well; the speed buttons
        // above are compared with the exact value.
        QVERIFY(f->BeepScrollBar->focusPolicy() & Qt::TabFocus);
        QVERIFY(f->OkButton->focusPolicy() & Qt::TabFocus);
        QVERIFY(f->SoundRadioGroup->Button(0)->focusPolicy() & Qt::TabFocus);
        QCOMPARE(f->InitPanel->focusPolicy(), Qt::NoFocus);
    }

    // Clicks land on what the user sees: a covering panel takes them.
    void initPanelBlocksSettingsArea_data() {
        QTest::addColumn<QString>("name");
        for (const char* n : {"WaveSpeedButton", "ClrWaveSpeedButton", "RegSpeedButton",
                              "CansSpeedButton", "SoundRadioGroup", "BeepScrollBar"}) {
            QTest::newRow(n) << QString(n);
        }
    }
    void initPanelBlocksSettingsArea() {
        QFETCH(QString, name);
        window_->show();
        TMainForm* f = window_->form();
        auto* target = f->Find<QWidget>(name);
        // The group answers a click on one of its items, not on its frame between them.
        const QPoint at = testing::CentreInWindow(
            target == f->SoundRadioGroup ? f->SoundRadioGroup->Button(2) : target);
        // A widget does not count as its own ancestor, so the panel's bare surface needs the
        // second test; the first covers the labels lying on it.
        QVERIFY(f->InitPanel->isAncestorOf(f->childAt(at)) || f->childAt(at) == f->InitPanel);
        bool clicked = false;
        // Taking the place of the button's own handler records the click and also keeps the real
        // action from running. The group and the scroll bar are judged by their values instead.
        if (auto* b = qobject_cast<vcl::TSpeedButton*>(target))
            b->OnClick = [&] { clicked = true; };
        // Read before the first click, since the covered click must leave both unchanged and the
        // uncovered one must move the scroll bar above this position.
        const int position = f->BeepScrollBar->Position();
        const int index = f->SoundRadioGroup->ItemIndex();
        ClickAt(f, at);
        QVERIFY(!clicked);
        QCOMPARE(f->BeepScrollBar->Position(), position);
        QCOMPARE(f->SoundRadioGroup->ItemIndex(), index);

        // Uncovered, the same click reaches the control.
        f->InitPanel->setVisible(false);
        QVERIFY(!f->InitPanel->isAncestorOf(f->childAt(at)));
        ClickAt(f, at);
        if (qobject_cast<vcl::TSpeedButton*>(target))
            QVERIFY(clicked);
        else if (target == f->SoundRadioGroup)
            QCOMPARE(f->SoundRadioGroup->ItemIndex(), 2);
        else
            QVERIFY(f->BeepScrollBar->Position() > position);
    }

    void alarmPanelBlocksPlanArea_data() {
        QTest::addColumn<QString>("name");
        for (const char* n :
             {"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2", "StartSpeedButton",
              "ClearSpeedButton", "SetUpSpeedButton", "CloseSpeedButton", "MarkImage"}) {
            QTest::newRow(n) << QString(n);
        }
    }
    void alarmPanelBlocksPlanArea() {
        QFETCH(QString, name);
        window_->show();
        TMainForm* f = window_->form();
        auto* target = f->Find<QWidget>(name);
        // StartSpeedButton and ClearSpeedButton are disabled at the start. A disabled button
        // ignores clicks, so the first half would pass for the wrong reason and the second would
        // fail.
        target->setEnabled(true);
        bool clicked = false;
        if (auto* b = qobject_cast<vcl::TSpeedButton*>(target))
            b->OnClick = [&] { clicked = true; };
        // MarkImage is the one target that is a picture and not a speed button, so its handler is
        // replaced through its own class.
        if (auto* i = qobject_cast<vcl::TImage*>(target))
            i->OnClick = [&] { clicked = true; };
        const QPoint at = testing::CentreInWindow(target);
        // Only whether the plan area gets the click matters here, not what the panel's own
        // buttons would do with it.
        f->MoreButton->OnClick = {};
        // The point clicked can fall on such a button: the centre of StartSpeedButton, (438, 181),
        // lies inside MoreButton, which spans 352 to 472 across and 180 to 210 down.
        f->OkButton->OnClick = {};

        f->AlarmPanel->setVisible(true);
        ClickAt(f, at);
        QVERIFY(!clicked);
        QVERIFY(f->AlarmPanel->isAncestorOf(f->childAt(at)) || f->childAt(at) == f->AlarmPanel);

        // The same point is clicked again with the panel gone. This shows that the click missed
        // the control above because of the panel and not because the point was wrong.
        f->AlarmPanel->setVisible(false);
        ClickAt(f, at);
        QVERIFY(clicked);
    }

    // Controls without a window lie under the windowed ones of the same parent.
    void graphicControlsLieUnderWindows() {
        TMainForm* f = window_->form();
        // Qt stacks sibling widgets in the order of the children list, the last one on top, so a
        // lower index means lying underneath.
        const QObjectList children = f->children();
        auto indexOf = [&](QObject* o) { return children.indexOf(o); };
        QVERIFY(indexOf(f->Bevel1) < indexOf(f->GroupBox1));
        QVERIFY(indexOf(f->StartSpeedButton) < indexOf(f->NowTimePanel1));
        QVERIFY(indexOf(f->InitPanel) < indexOf(f->AlarmPanel));
        // Label42 was made after Label29 and lies over its top rows.
        const QObjectList title = f->InitPanel->children();
        QVERIFY(title.indexOf(f->Label29) < title.indexOf(f->Label42));
        // The point (100, 30) is inside both labels: Label29 starts at row 28 and Label42 covers
        // rows 12 to 32. The one on top is returned.
        QCOMPARE(f->InitPanel->childAt(100, 30), f->Label42);
    }

    // Whatever order they are made in, controls without a window go under the parent's child
    // windows, later ones above earlier ones.
    void windowlessControlsGoUnderChildWindows() {
        QWidget parent;
        parent.resize(100, 100);
        // The parent owns all five controls and deletes them when it goes out of scope. They are
        // made with the two kinds mixed, so creation order alone would not give the list expected
        // below.
        auto* panel = new vcl::TPanel(&parent, "Panel", {0, 0, 50, 50});
        auto* label = new vcl::TLabel(&parent, "Label", {0, 0, 50, 50});
        auto* button = new vcl::TButton(&parent, "Button", {40, 40, 50, 50}, "B");
        auto* speed = new vcl::TSpeedButton(&parent, "Speed", {0, 0, 50, 50});
        auto* image = new vcl::TImage(&parent, "Image", {40, 40, 50, 50});
        // Bottom to top: the three windowless controls in the order they were made, then the panel
        // and the button in theirs.
        QCOMPARE(parent.children(), QObjectList({label, speed, image, panel, button}));
        parent.show();
        // The label and the speed button also cover this point and were made after the panel, yet
        // the panel is on top.
        QCOMPARE(parent.childAt(10, 10), panel);
        // The image spans this point too and was made last of all, but stays under the button.
        QCOMPARE(parent.childAt(80, 80), button);
    }

    void closePathsEndTheProgram_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("quit button") << "CloseSpeedButton";
        QTest::newRow("acknowledge") << "OkButton";
        // Not the name of a control: the test closes the form directly for this row.
        QTest::newRow("window close") << "close";
    }
    void closePathsEndTheProgram() {
        QFETCH(QString, how);
        window_->show();
        TMainForm* f = window_->form();
        int closes = 0;
        // Kept so that the wrapper can count the call and still run the program's own closing;
        // without it the check of Terminated() would test nothing of the program.
        auto original = f->OnClose;
        f->OnClose = [&](vcl::TCloseAction& a) {
            ++closes;
            original(a);
        };
        if (how == "close") {
            f->close();
        } else {
            // The acknowledge button sits on the alarm panel, which is hidden at the start, and a
            // hidden button cannot be clicked.
            if (how == "OkButton")
                f->AlarmPanel->setVisible(true);
            testing::ClickControl(f, how);
        }
        // Exactly once: a button that closed the form twice would end the program too, but would
        // run the closing work again.
        QCOMPARE(closes, 1);
        QVERIFY(Application->Terminated());
    }

  private:
    // The only state the tests share, owned here: made by init() and destroyed by cleanup(), which
    // Qt Test runs even after a failed row.
    std::unique_ptr<testing::UnshownWindow> window_;
};

// The class uses Q_OBJECT inside a .cpp, so the moc output must be included after it; without that
// the class has no meta-object and does not link.
ZEPHORIN_TEST_MAIN(LayoutTest)
#include "test_layout.moc"
