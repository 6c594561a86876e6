// The plan: the three button rows, Start and Clear.
#include "Main.h"

void TMainForm::SpeedButton1Click() {}

void TMainForm::SpeedButtonM1Click() {}

void TMainForm::SpeedButtonD1Click() {}

void TMainForm::StartSpeedButtonClick() {}

void TMainForm::ClearSpeedButtonClick() {}

void UpdatePlanColor() {}
