// The settings area's handlers and the about box's opening.
#include "Info.h"
#include "Main.h"
#include "settings.h"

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

void TMainForm::WaveSpeedButtonClick() {}

void TMainForm::MidiSpeedButtonClick() {}

void TMainForm::ClrWaveSpeedButtonClick() {}

void TMainForm::ClrMidiSpeedButtonClick() {}

void TMainForm::RegSpeedButtonClick() {}

void TMainForm::CansSpeedButtonClick() {}

void TMainForm::MarkImageClick() {
    InfoDlg->ShowModal();
}
