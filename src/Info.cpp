// The about box's layout as one table, and its two handlers.
#include "Info.h"

#include <QIcon>
#include <vector>

#include "LayoutTable.h"
#include "app.h"
#include "platform/widgets/Graphics.h"

using namespace layout;
using namespace sys;
using namespace vcl;

// The constructor does not set this pointer: it stays null until the code that creates the box
// stores it here.
TInfoDlg* InfoDlg = nullptr;

namespace {

// Five rows share this font, so a change here restyles GroupBox1 and the four right-aligned labels
// together.
FontSpec SansSerif() {
    return {"MS Sans Serif", 13, fsRegular, clBlack};
}

// Bounds are left, top, width and height, so the right-aligned labels end on one edge: 148 + 225,
// 44 + 329, 20 + 353 and 4 + 369 all give 373. When one of them moves, its width must change to
// match. The MessageLabel row names GroupBox1 as its parent, so it must stay after the GroupBox1
// row, and its bounds count from that box's corner.
std::vector<Row> InfoLayout(TInfoDlg* form) {
    return {
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label10),
         .bounds = {48, 10, 169, 21},
         .caption = "Zephorin",
         .font = {"Arial", 21, fsBold | fsItalic, clRed},
         .align = kCenter,
         .hint = "「ゼフォリン」と呼んでください"},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label4),
         .bounds = {148, 34, 225, 17},
         .caption = "Made by the Zephorin authors",
         .font = SansSerif(),
         .align = kRight,
         .hint = "Every picture and sound of Zephorin is made by the Zephorin authors"},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label5),
         .bounds = {44, 54, 329, 17},
         .caption = "Thanks to everyone who tried the early versions",
         .font = SansSerif(),
         .align = kRight,
         .hint = "Reports and ideas are always welcome to the Zephorin authors"},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label6),
         .bounds = {20, 70, 353, 17},
         .caption = "Zephorin " ZEPHORIN_VERSION " - an alarm clock for your desktop",
         .font = SansSerif(),
         .align = kRight,
         .hint = "Zephorin " ZEPHORIN_VERSION
                 ": pick the hour, the minute and what it is for, and it rings on time"
                 " (release " ZEPHORIN_VERSION ")"},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label7),
         .bounds = {4, 86, 369, 17},
         .caption = "Copyright (C) the Zephorin authors",
         .font = SansSerif(),
         .align = kRight,
         .hint = "Zephorin may be used and passed on freely"},
        {.kind = Kind::Image,
         LAYOUT_MEMBER(form, Image1),
         .bounds = {16, 4, 33, 35},
         .picture = app::kIconPicture},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, Label2),
         .bounds = {224, 16, 125, 18},
         .caption = " by its authors",
         .font = {"Arial", 13, fsBold | fsItalic, clNavy}},
        {.kind = Kind::GroupBox,
         LAYOUT_MEMBER(form, GroupBox1),
         .bounds = {8, 106, 369, 55},
         .caption = " MESSAGE ",
         .font = SansSerif()},
        {.kind = Kind::Label,
         LAYOUT_MEMBER(form, MessageLabel),
         .parent = "GroupBox1",
         .bounds = {18, 18, 345, 29},
         .font = {"ＭＳ ゴシック", 13, fsRegular, clBlack}},
        {.kind = Kind::Button,
         LAYOUT_MEMBER(form, OkButton),
         .bounds = {140, 170, 105, 21},
         .caption = "OK",
         .font = {"Arial", 13, fsRegular, clBlack}},
    };
}

}  // namespace

TInfoDlg::TInfoDlg() : TForm("InfoDlg") {
    SetCaption("Zephorinについて");
    SetClientSize(387, 198);
    // A dialog frame: a close command in the system menu, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetColor(clWindow);
    setFont(MakeFont("System", 13));
    setWindowIcon(layout::ProgramIcon());
    // The rows set the member pointers during this call, so OkButton and MessageLabel are null
    // before it and any use of them belongs below it.
    layout::Build(this, InfoLayout(this));

    // Not a tab stop, but the box's only control that takes the focus: Enter and Space press it.
    OkButton->setFocusPolicy(Qt::ClickFocus);
    OkButton->setDefault(false);
    setFocusProxy(OkButton);

    // Only stored here: the message is filled in when this handler runs, not during construction.
    OnCreate = [this] { FormCreate(); };
    OkButton->OnClick = [this] { OkButtonClick(); };
}

// The focus goes back to OkButton at each show, since its click-only policy keeps Tab from
// bringing it there.
void TInfoDlg::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    OkButton->setFocus(Qt::OtherFocusReason);
}

void TInfoDlg::FormCreate() {
    // The two literals join into one string with no line break between them. The label's row has
    // no caption, so its text comes from here.
    MessageLabel->SetCaption(
        "ＭＯＲＤＩに引き続き小さなプログラムをつくってみました．"
        "あなたのデスクトップのお友達になれるかな？");
}

void TInfoDlg::OkButtonClick() {
    Close();
}
