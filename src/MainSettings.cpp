// The settings area's handlers and the about box's opening.
#include "Info.h"
#include "Main.h"

#include <QRadioButton>
#include <algorithm>

#include "settings.h"

using namespace sys;
using namespace vcl;

void TMainForm::SetUpSpeedButtonClick() {
    InitPanel->setVisible(false);
    // Opened from the keyboard, the keys go on in the area.
    if (SetUpSpeedButton->hasFocus())
        SoundRadioGroup->Button(std::max(0, SoundRadioGroup->ItemIndex()))
            ->setFocus(Qt::TabFocusReason);
}

void TMainForm::SoundRadioGroupClick() {
    SoundKind = static_cast<std::int16_t>(SoundRadioGroup->ItemIndex());
}

void TMainForm::BeepScrollBarChange() {
    BeepCount = static_cast<std::int16_t>(BeepScrollBar->Position());
    BeepPanel->SetCaption(QString::number(BeepCount));
}

namespace {
const char* const kSaveFailed = "Zephorin.Iniファイルに設定値を記録できませんでした";

// Covers the settings area again. Closed from the keyboard (its button had the focus), the keys go
// on at 音の選択, where the area was opened, not at the window's first stop.
void CloseArea(TMainForm* form, bool fromKeys) {
    form->InitPanel->setVisible(true);
    if (fromKeys)
        form->SetUpSpeedButton->setFocus(Qt::TabFocusReason);
}
}  // namespace

// One dialog serves both buttons: title and filter are set anew before every run, and it starts
// from the name it returned last.
void TMainForm::WaveSpeedButtonClick() {
    OpenDialog1->Title = "ＷＡＶＥファイルを選択してください";
    OpenDialog1->Filter = "WAVE Files (*.WAV)|*.WAV";
    if (OpenDialog1->Execute()) {
        WavePath = OpenDialog1->FileName;
        WavePanel->SetCaption(WavePath);
    }
}

void TMainForm::MidiSpeedButtonClick() {
    OpenDialog1->Title = "ＭＩＤＩファイルを選択してください";
    OpenDialog1->Filter = "MIDI Files (*.MID)|*.MID";
    if (OpenDialog1->Execute()) {
        MidiPath = OpenDialog1->FileName;
        MidiPanel->SetCaption(MidiPath);
    }
}

void TMainForm::ClrWaveSpeedButtonClick() {
    WavePath.clear();
    WavePanel->SetCaption(WavePath);
}

void TMainForm::ClrMidiSpeedButtonClick() {
    MidiPath.clear();
    MidiPanel->SetCaption(MidiPath);
}

// The area closes whether or not the save succeeded; the values stay in force either way.
void TMainForm::RegSpeedButtonClick() {
    const bool fromKeys = RegSpeedButton->hasFocus();
    if (!SaveSettings())
        ShowMessage(kSaveFailed);
    CloseArea(this, fromKeys);
}

// Compares memory with the file as it stands now; edits are never taken back.
void TMainForm::CansSpeedButtonClick() {
    const bool fromKeys = CansSpeedButton->hasFocus();
    if (SettingsUnchanged()) {
        CloseArea(this, fromKeys);
        return;
    }
    switch (MessageDlg("データは更新されています。保存しますか？", mtWarning,
                       {mbYes, mbNo, mbCancel}, 0)) {
        case mrYes:
            if (!SaveSettings())
                ShowMessage(kSaveFailed);
            CloseArea(this, fromKeys);
            break;
        case mrNo:
            CloseArea(this, fromKeys);
            break;
        default:
            break;
    }
}

void TMainForm::MarkImageClick() {
    InfoDlg->ShowModal();
}
