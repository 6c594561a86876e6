// The main window's layout as one table: every control with its parent, place, size, text,
// font and starting state, in creation order.
#include <QIcon>
#include <QPixmap>
#include <vector>

#include "AlarmTime.h"
#include "LayoutTable.h"
#include "Main.h"
#include "app.h"
#include "platform/widgets/Accessible.h"
#include "platform/widgets/Graphics.h"

using namespace layout;
using namespace sys;
using namespace vcl;

namespace {

// Describes the main window as rows of data and turns them into controls. MainLayout lists the
// rows, writing out the single controls and computing the numbered ones in loops. BuildLayout sets
// up the window, hands the rows to layout::Build, has NameControls add the texts for assistive
// technology, then makes the timers and the file dialog. Row order matters twice: a parent must
// come before its children, and a control made later lies over earlier ones beside it. Numbered
// controls have no member and are found by name afterwards.
FontSpec Gothic(int height, unsigned style = fsRegular, QColor color = clBlack) {
    return {"ＭＳ ゴシック", height, style, color};
}

const char* const kHintTitle = "「ゼフォリン」と呼んでください";
const char* const kHintClear = "パスをクリアします";
// Shared by Panel2 and the DoImage inside it, so the same text shows over the picture and over the
// rim around it.
const char* const kHintPanel2 = "ここをクリックしてもなにもおきませんよ(･_･)";

// Gives ":/pictures/purpose3.bmp" for 3. The purpose buttons and the hidden stores on the alarm
// panel both ask for these paths, so button and alarm show the same picture.
QString PurposePicture(int n) {
    return QString(":/pictures/purpose%1.bmp").arg(n);
}

// The window's client area: the plan area above, the settings area (covered by the title panel
// until it is opened) below.
constexpr int kClientWidth = 588;
constexpr int kClientHeight = 321;
// Splits the window without a gap: the alarm panel takes 0 to 230, the title panel the remaining
// 321 - 230 = 91. The controls' own places are plain numbers and do not move with this constant.
constexpr int kPlanAreaHeight = 230;

// Indexed by n - 1, as are the two arrays below. If kPurposes grows, an entry left out here is
// silently zero and the control lands at the left edge; a missing caption is a null pointer.
// Extend all three together, and add the picture.
const int kPurposeLeft[kPurposes] = {12, 55, 98, 141, 183, 226, 269, 312};
const char* const kPurposeCaption[kPurposes] = {"番組", "約束", "電話", "食事",
                                                "外出", "会議", "秘密", "寝る"};
// Places of the hidden stores on the alarm panel. They are never meant to be seen there;
// ShowRinging copies the chosen one's picture to DoImage.
const int kDoImageLeft[kPurposes] = {408, 431, 455, 478, 502, 525, 549, 572};

// The rows hold references to the form's members, not their values: the members are still null
// here and are filled while layout::Build runs. The rows must therefore not outlive the form.
std::vector<Row> MainLayout(TMainForm* form) {
    // Designated initialisers must follow the order of the fields in Row, so the member macro,
    // which sets name and bind, stands between kind and parent. A row without a parent sits on the
    // window itself. Bevel1 covers the whole client area and therefore comes first, beneath the
    // rest.
    std::vector<Row> rows = {
        {.kind = Kind::Bevel,
         LAYOUT_MEMBER(form, Bevel1),
         .bounds = {0, 0, kClientWidth, kClientHeight}},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label27),
         .bounds = {352, 92, 33, 13},
         .caption = "現在",
         .font = Gothic(13, fsBold),
         .align = kCenter},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label28),
         .bounds = {352, 116, 33, 13},
         .caption = "予定",
         .font = Gothic(13, fsBold),
         .align = kCenter},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label41),
         .bounds = {272, 244, 101, 17},
         .caption = "ＢＥＥＰ音回数",
         .font = Gothic(13),
         .align = kCenter},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, RegSpeedButton),
         .bounds = {492, 296, 85, 17},
         .caption = "設定を保存",
         .font = Gothic(11)},
        {.kind = Kind::Image,
         LAYOUT_MEMBER(form, MarkImage),
         .bounds = {316, 92, 37, 37},
         .hint = "クリックしてください",
         .picture = app::kIconPicture},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, ClearSpeedButton),
         .bounds = {496, 144, 77, 21},
         .caption = "解除する",
         .font = Gothic(13, fsRegular, clBlue),
         .enabled = false},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, SetUpSpeedButton),
         .bounds = {496, 171, 77, 21},
         .caption = "音の選択",
         .font = Gothic(13)},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, CloseSpeedButton),
         .bounds = {496, 198, 77, 21},
         .caption = "終了する",
         .font = Gothic(13)},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, WaveSpeedButton),
         .bounds = {12, 272, 137, 17},
         .caption = "ＷＡＶＥファイルのパス",
         .font = Gothic(11)},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, MidiSpeedButton),
         .bounds = {12, 296, 137, 17},
         .caption = "ＭＩＤＩファイルのパス",
         .font = Gothic(11)},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, ClrWaveSpeedButton),
         .bounds = {456, 272, 21, 17},
         .caption = "C",
         .font = Gothic(13, fsRegular, clRed),
         .hint = kHintClear},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, ClrMidiSpeedButton),
         .bounds = {456, 296, 21, 17},
         .caption = "C",
         .font = Gothic(13, fsRegular, clRed),
         .hint = kHintClear},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, CansSpeedButton),
         .bounds = {492, 272, 85, 17},
         .caption = "ｷｬﾝｾﾙ",
         .font = Gothic(11)},
        {.kind = Kind::SpeedButton,
         LAYOUT_MEMBER(form, StartSpeedButton),
         .bounds = {392, 144, 93, 75},
         .caption = "スタート",
         .font = Gothic(15, fsBold),
         .enabled = false},
        {.kind = Kind::ScrollBar,
         LAYOUT_MEMBER(form, BeepScrollBar),
         .bounds = {416, 242, 161, 13},
         .range = Range{1, 60, 1, 10}},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, BeepPanel),
         .bounds = {376, 240, 29, 17},
         .font = Gothic(13, fsBold),
         .align = kCenter,
         .bevel = bvLowered},
    };

    // The hour group: buttons carry the 12-hour reading, the labels above them the 24-hour one.
    rows.push_back({.kind = Kind::GroupBox,
                    LAYOUT_MEMBER(form, GroupBox1),
                    .bounds = {12, 6, 565, 73},
                    .caption = " 「時」の指定 ",
                    .font = Gothic(13, fsBold)});
    // Button n stands for hour n - 1, so SpeedButton1 is midnight and SpeedButton24 is 23. The
    // captions run 0 to 12 and then 1 to 11, which means that 1 to 11 appear twice: the caption
    // alone does not tell the hour.
    for (int n = 1; n <= kHourButtons.count; ++n) {
        const int twelve = alarmtime::TwelveHour(n - 1);
        // Buttons 20 wide stand 23 apart: the first at 8, the last at 8 + 23 * 23 = 537, ending at
        // 557 inside the box's 565. The minute and purpose rows use group 1 too, so it is the
        // parent box that tells the three groups apart. No font is given, which leaves the box's
        // own.
        rows.push_back({.kind = Kind::SpeedButton,
                        .name = kHourButtons.Name(n),
                        .parent = "GroupBox1",
                        .bounds = {8 + 23 * (n - 1), 44, 20, 22},
                        .caption = QString::number(twelve),
                        .groupIndex = 1});
    }
    // The same left edge and width as the buttons keep each label over its button; a change of the
    // spacing has to be made in both loops.
    for (int n = 1; n <= kHourLabels.count; ++n) {
        // Labels 1 to 12 show hours 0 to 11 on blue, labels 13 to 24 show 12 to 23 on rose,
        // matching the colours of the A M and P M labels below.
        rows.push_back({.kind = Kind::Label,
                        .name = kHourLabels.Name(n),
                        .parent = "GroupBox1",
                        .bounds = {8 + 23 * (n - 1), 28, 20, 13},
                        .caption = QString::number(n - 1),
                        .font = Gothic(13, fsBold, clWhite),
                        .color = n <= 12 ? clBlue : clRose,
                        .align = kCenter});
    }
    // This label and the next have no member on the form, so they carry a plain name and no
    // binding.
    rows.push_back({.kind = Kind::Label,
                    .name = "Label25",
                    .parent = "GroupBox1",
                    .bounds = {112, 12, 69, 14},
                    .caption = "A M",
                    .font = {"MS Sans Serif", 11, fsBold, clWhite},
                    .color = clBlue,
                    .align = kCenter});
    rows.push_back({.kind = Kind::Label,
                    .name = "Label26",
                    .parent = "GroupBox1",
                    .bounds = {388, 12, 69, 14},
                    .caption = "P M",
                    .font = {"MS Sans Serif", 11, fsBold, clWhite},
                    .color = clRose,
                    .align = kCenter});

    // Pushed before its buttons, which name it as their parent; the same holds for the other boxes
    // and panels.
    rows.push_back({.kind = Kind::GroupBox,
                    LAYOUT_MEMBER(form, GroupBox2),
                    .bounds = {12, 84, 289, 47},
                    .caption = " 「分」の指定  ",
                    .font = Gothic(13, fsBold)});
    // Button n stands for minute 5 * (n - 1): 0 for the first, 55 for the twelfth. The captions
    // are not padded, so the second reads "5", while its accessible name has two digits.
    for (int n = 1; n <= kMinuteButtons.count; ++n) {
        rows.push_back({.kind = Kind::SpeedButton,
                        .name = kMinuteButtons.Name(n),
                        .parent = "GroupBox2",
                        .bounds = {8 + 23 * (n - 1), 18, 20, 22},
                        .caption = QString::number(5 * (n - 1)),
                        .font = Gothic(13, fsBold),
                        .groupIndex = 1});
    }

    rows.push_back({.kind = Kind::GroupBox,
                    LAYOUT_MEMBER(form, GroupBox3),
                    .bounds = {12, 138, 365, 81},
                    .caption = " 時間になったら何をする？ ",
                    .font = Gothic(13, fsBold)});
    for (int n = 1; n <= kPurposeButtons.count; ++n) {
        // No caption: the button shows its picture alone, and NameControls gives it a spoken name
        // from the label below it.
        rows.push_back({.kind = Kind::SpeedButton,
                        .name = kPurposeButtons.Name(n),
                        .parent = "GroupBox3",
                        .bounds = {kPurposeLeft[n - 1], 20, 38, 38},
                        .groupIndex = 1,
                        .picture = PurposePicture(n)});
    }
    // These captions are more than decoration. They are looked up through PlanDoing for the
    // ringing, the notifications and the reason given for holding the machine awake: "4" finds
    // LabelD4 and gives 食事. A changed text changes all of those.
    for (int n = 1; n <= kPurposeLabels.count; ++n) {
        rows.push_back({.kind = Kind::Label,
                        .name = kPurposeLabels.Name(n),
                        .parent = "GroupBox3",
                        .bounds = {kPurposeLeft[n - 1], 60, 37, 13},
                        .caption = kPurposeCaption[n - 1],
                        .font = Gothic(13),
                        .align = kCenter});
    }

    // InitPanel and AlarmPanel must come after the controls they cover, since a later sibling lies
    // on top. MediaPlayer1 is hidden and also placed below the client area, at 338 against a
    // height of 321.
    const std::vector<Row> rest = {
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, NowTimePanel1),
         .bounds = {392, 88, 93, 19},
         .font = Gothic(15, fsBold),
         .align = kCenter,
         .bevel = bvLowered},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, PlanTimePanel1),
         .bounds = {392, 112, 93, 19},
         .font = Gothic(15, fsBold, clBlue),
         .align = kCenter,
         .bevel = bvLowered},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, NowTimePanel2),
         .bounds = {496, 88, 77, 19},
         .font = Gothic(15, fsBold),
         .align = kCenter,
         .bevel = bvLowered},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, PlanTimePanel2),
         .bounds = {496, 112, 77, 19},
         .font = Gothic(15, fsBold, clBlue),
         .align = kCenter,
         .bevel = bvLowered},
        {.kind = Kind::Player,
         LAYOUT_MEMBER(form, MediaPlayer1),
         .bounds = {416, 338, 57, 20},
         .visible = false},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, WavePanel),
         .bounds = {156, 272, 293, 17},
         .font = Gothic(13),
         .bevel = bvLowered},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, MidiPanel),
         .bounds = {156, 296, 293, 17},
         .font = Gothic(13),
         .bevel = bvLowered},
        {.kind = Kind::RadioGroup,
         LAYOUT_MEMBER(form, SoundRadioGroup),
         .bounds = {12, 232, 253, 33},
         .caption = " サウンドの選択 ",
         .font = Gothic(13),
         .items = {"無音", "BEEP", "WAVE", "MIDI"}},

        // The title panel over the settings area.
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, InitPanel),
         .bounds = {0, kPlanAreaHeight, kClientWidth, kClientHeight - kPlanAreaHeight},
         .bevelWidth = 2,
         .borderWidth = 10},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label29),
         .parent = "InitPanel",
         .bounds = {28, 28, 345, 45},
         .caption = "Zephorin",
         .font = {"Times New Roman", 48, fsBold | fsItalic, clRed},
         .align = kRight,
         .hint = kHintTitle},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label38),
         .parent = "InitPanel",
         .bounds = {384, 52, 193, 25},
         .caption = "  by its authors",
         .font = {"Arial", 19, fsBold | fsItalic, clNavy},
         .hint = "Zephorin " ZEPHORIN_VERSION ", written and drawn by the Zephorin authors"},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label42),
         .parent = "InitPanel",
         .bounds = {20, 12, 557, 21},
         .caption = "The Zephorin authors present a desktop alarm clock: three clicks and it rings",
         .font = {"Times New Roman", 15, fsBold | fsItalic, clGreen}},

        // The alarm panel over the plan area; hidden until the alarm fires.
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, AlarmPanel),
         .bounds = {0, 0, kClientWidth, kPlanAreaHeight},
         .visible = false,
         .bevelWidth = 2},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, AlarmLabel),
         .parent = "AlarmPanel",
         .bounds = {180, 34, 397, 55},
         .caption = "時間ですよ～",
         .font = Gothic(48, fsBold | fsItalic, clRed),
         .color = clBtnFace,
         .align = kCenter},
    };
    // Appended before the loop below, because the stores' parent, AlarmPanel, is among these rows.
    rows.insert(rows.end(), rest.begin(), rest.end());
    for (int n = 1; n <= kPurposePictures.count; ++n) {
        // The names run from DoImage1 to DoImage8, beside the member DoImage that shows the chosen
        // one: with PlanDoing "3", ShowRinging takes the picture of DoImage3. The stores stay
        // hidden even when their panel is shown.
        rows.push_back({.kind = Kind::Image,
                        .name = kPurposePictures.Name(n),
                        .parent = "AlarmPanel",
                        .bounds = {kDoImageLeft[n - 1], 214, 10, 10},
                        .visible = false,
                        .picture = PurposePicture(n)});
    }
    // Panel1 precedes FaceImage and Panel2 precedes DoImage, as their parents. FaceImage starts
    // with the built-in portrait, which remains when no other can be loaded. DoImage has no
    // picture until the alarm rings, and stretch fits the one it then gets to 57 by 57. TimePanel
    // likewise gets its text at the ringing.
    const std::vector<Row> alarm = {
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, Panel1),
         .parent = "AlarmPanel",
         .bounds = {24, 16, 148, 193},
         .bevel = bvLowered},
        {.kind = Kind::Image,
         LAYOUT_MEMBER(form, FaceImage),
         .parent = "Panel1",
         .bounds = {4, 4, 140, 185},
         .hint = "カラコルムの村で出会った少女です（ドキュメント参照）",
         .picture = ":/pictures/portrait.bmp"},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, TimePanel),
         .parent = "AlarmPanel",
         .bounds = {208, 108, 265, 55},
         .font = {"標準ゴシック", 37, fsBold, clBlue},
         .align = kCenter,
         .bevel = bvLowered},
        {.kind = Kind::Panel,
         LAYOUT_MEMBER(form, Panel2),
         .parent = "AlarmPanel",
         .bounds = {492, 101, 73, 69},
         .hint = kHintPanel2,
         .bevelWidth = 2},
        {.kind = Kind::Image,
         LAYOUT_MEMBER(form, DoImage),
         .parent = "Panel2",
         .bounds = {8, 6, 57, 57},
         .hint = kHintPanel2,
         .stretch = true},
        {.kind = Kind::Button,
         LAYOUT_MEMBER(form, OkButton),
         .parent = "AlarmPanel",
         .bounds = {208, 180, 121, 31},
         .caption = "わかったよ",
         .font = Gothic(13, fsBold)},
        {.kind = Kind::Button,
         LAYOUT_MEMBER(form, MoreButton),
         .parent = "AlarmPanel",
         .bounds = {352, 180, 121, 31},
         .caption = "もう少し待って",
         .font = Gothic(13, fsBold),
         .hint = "３分間延長します"},
    };
    rows.insert(rows.end(), alarm.begin(), alarm.end());
    return rows;
}

}  // namespace

// Needs the finished controls, as it uses the members, finds the numbered ones by name and reads
// captions. The texts are taken once: a caption changed later does not by itself change the name
// derived from it.
void TMainForm::NameControls() {
    // The hour buttons show the 12-hour reading, the labels above them the 24-hour one.
    for (int n = 1; n <= kHourButtons.count; ++n) {
        // Button 14, whose caption is only "1", is named "13時" and described as "PM 01", so the
        // two buttons reading 1 can be told apart by ear.
        QWidget* button = Find<QWidget>(kHourButtons.Name(n));
        button->setAccessibleName(QString("%1時").arg(n - 1));
        button->setAccessibleDescription(Format(
            alarmtime::BeforeNoon(n - 1) ? "AM %2.2d" : "PM %2.2d", alarmtime::TwelveHour(n - 1)));
    }
    for (int n = 1; n <= kMinuteButtons.count; ++n)
        Find<QWidget>(kMinuteButtons.Name(n))->setAccessibleName(Format("%2.2d分", 5 * (n - 1)));
    // The purpose buttons show a picture; the label under each names it.
    for (int n = 1; n <= kPurposeButtons.count; ++n)
        Find<QWidget>(kPurposeButtons.Name(n))
            ->setAccessibleName(Find<TLabel>(kPurposeLabels.Name(n))->Caption());
    // Both clear buttons show just "C"; the names say which path each one clears.
    ClrWaveSpeedButton->setAccessibleName("ＷＡＶＥファイルのパスをクリア");
    ClrMidiSpeedButton->setAccessibleName("ＭＩＤＩファイルのパスをクリア");
    // A picture without text, yet a stop in the tab order, so it needs a name of its own.
    MarkImage->setAccessibleName("バージョン情報");
    BeepScrollBar->setAccessibleName(Label41->Caption());
    // The panels from here on show a value as their caption. What the value means therefore goes
    // into the description, taken from the label or button beside it, and the name is left alone.
    BeepPanel->setAccessibleDescription(Label41->Caption());
    WavePanel->setAccessibleDescription(WaveSpeedButton->Caption());
    MidiPanel->setAccessibleDescription(MidiSpeedButton->Caption());
    for (TPanel* now : {NowTimePanel1, NowTimePanel2})
        now->setAccessibleDescription(Label27->Caption());
    // TimePanel belongs to the alarm panel but shows the planned time too, so it shares the
    // description of the plan's panels.
    for (TPanel* plan : {PlanTimePanel1, PlanTimePanel2, TimePanel})
        plan->setAccessibleDescription(Label28->Caption());
    // Done here, while the panel is still hidden, so that it is in place before the first ringing.
    SetAlert(AlarmPanel);
}

void TMainForm::BuildLayout() {
    SetCaption(app::kName);
    // The client area's size, not the outer frame's: the places in the table are counted from its
    // top left corner.
    SetClientSize(kClientWidth, kClientHeight);
    SetColor(clWindow);
    setFont(MakeFont("ＭＳ Ｐゴシック", 12));
    setWindowIcon(layout::ProgramIcon());
    // Fills the bound members. A row whose kind does not fit its member throws from its binding,
    // and the constructor then ends before any event is wired.
    layout::Build(this, MainLayout(this));
    NameControls();
    // Components without a window.
    AlarmTimer = new TTimer(this, "AlarmTimer", 2000, true);
    OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
    // Made switched off, unlike the clock's timer above: its one-second ticks are wanted only
    // while beeps sound. The handlers of both timers are attached later, in WireEvents.
    BeepTimer = new TTimer(this, "BeepTimer", 1000, false);
}
