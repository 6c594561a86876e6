// The alarm sound: beeps counted by the beep timer, wave and MIDI files through the player.
#include "Main.h"

void TMainForm::StartAlarmSound() {}

void TMainForm::BeepTimerTimer() {}

void TMainForm::MediaPlayer1Notify() {}
