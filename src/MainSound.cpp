// The alarm sound: beeps counted by the beep timer, wave and MIDI files through the player.
#include "Main.h"
#include "settings.h"

namespace {
// A file that cannot be played leaves the alarm silent, without a message.
void Silently(const std::function<void()>& start) noexcept {
    try {
        start();
    } catch (...) {
    }
}
}  // namespace

void TMainForm::StartAlarmSound() {
    switch (SoundKind) {
        case 1:
            BeepCounter = 0;
            BeepTimer->SetEnabled(true);
            // The first beep sounds with the alarm, not a second later; the ticks bring the rest.
            if (BeepCount >= 1)
                PlayBeep();
            break;
        case 2:
            Silently([this] {
                if (!FileExists(WavePath))
                    return;
                MediaPlayer1->FileName = WavePath;
                MediaPlayer1->Open();
                MediaPlayer1->Play();
            });
            break;
        case 3:
            Silently([this] {
                if (!FileExists(MidiPath))
                    return;
                MediaPlayer1->FileName = MidiPath;
                MediaPlayer1->SetNotify(false);
                MediaPlayer1->Open();
                MediaPlayer1->SetNotify(true);
                MediaPlayer1->Play();
            });
            break;
        default:
            break;
    }
}

void TMainForm::PrepareAlarmSound() {
    if (SoundKind == 1) {
        PrepareSound();
    } else if (SoundKind == 2 || SoundKind == 3) {
        const QString& path = SoundKind == 2 ? WavePath : MidiPath;
        if (FileExists(path))
            MediaPlayer1->Prefetch(path);
    }
}

void TMainForm::BeepTimerTimer() {
    if (BeepCounter > BeepCount) {
        BeepTimer->SetEnabled(false);
        return;
    }
    BeepCounter = static_cast<std::int16_t>(BeepCounter + 1);
    // With the one at the start, the ticks before the count is reached make BeepCount beeps.
    if (BeepCounter < BeepCount)
        PlayBeep();
}

void TMainForm::MediaPlayer1Notify() {
    MediaPlayer1->Close();
}
