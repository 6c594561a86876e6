// The alarm sound: beeps counted by the beep timer, wave and MIDI files through the player.
#include <exception>

#include "Main.h"
#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

namespace {
// A file that cannot be played leaves the alarm silent, without a message; the log says why.
void StartOrLog(const std::function<void()>& start) noexcept {
    try {
        start();
    } catch (const std::exception& e) {
        qCWarning(LogSound, "alarm sound not started: %s", e.what());
    } catch (...) {
        qCWarning(LogSound, "alarm sound not started: unknown error");
    }
}
}  // namespace

void TMainForm::StartAlarmSound() {
    if (SoundKind == Beep) {
        BeepCounter = 0;
        BeepTimer->SetEnabled(true);
        // The first beep sounds with the alarm, not a second later; the ticks bring the rest.
        if (BeepCount >= 1)
            PlayBeep();
        return;
    }
    const QString* file = ChosenSoundFile();
    if (!file)
        return;
    StartOrLog([this, file] {
        if (!FileExists(*file)) {
            qCWarning(LogSound).noquote() << "alarm sound not started: no file at" << *file;
            return;
        }
        MediaPlayer1->FileName = *file;
        // The MIDI branch says outright what the wave branch takes from the player's defaults.
        const bool midi = SoundKind == Midi;
        if (midi)
            MediaPlayer1->SetNotify(false);
        MediaPlayer1->Open();
        if (midi)
            MediaPlayer1->SetNotify(true);
        MediaPlayer1->Play();
    });
}

void TMainForm::PrepareAlarmSound() {
    if (SoundKind == Beep) {
        PrepareSound();
    } else if (const QString* file = ChosenSoundFile()) {
        if (FileExists(*file))
            MediaPlayer1->Prefetch(*file);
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
