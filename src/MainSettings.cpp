// The settings area's handlers and the about box's opening.
#include "Info.h"
#include "Main.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

void TMainForm::SetUpSpeedButtonClick() {
    InitPanel->setVisible(false);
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
    if (!SaveSettings())
        ShowMessage(kSaveFailed);
    InitPanel->setVisible(true);
}

// Compares memory with the file as it stands now; edits are never taken back.
void TMainForm::CansSpeedButtonClick() {
    if (SettingsUnchanged()) {
        InitPanel->setVisible(true);
        return;
    }
    switch (MessageDlg("データは更新されています。保存しますか？", mtWarning,
                       {mbYes, mbNo, mbCancel}, 0)) {
        case mrYes:
            if (!SaveSettings())
                ShowMessage(kSaveFailed);
            InitPanel->setVisible(true);
            break;
        case mrNo:
            InitPanel->setVisible(true);
            break;
        default:
            break;
    }
}

void TMainForm::MarkImageClick() {
    InfoDlg->ShowModal();
}
