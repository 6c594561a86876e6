// The clock tick, the firing of the alarm and the snooze.
#include "Main.h"

void TMainForm::AlarmTimerTimer() {}

void TMainForm::MoreButtonClick() {}
