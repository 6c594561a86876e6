// The alarm sound: beeps counted by the beep timer, wave and MIDI files through the player. A
// file that cannot be played rings as beeps instead: the alarm is heard whatever the file.
#include <algorithm>
#include <exception>

#include "Main.h"
#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

namespace {
// At least this many beeps ring in place of a file that cannot be played.
constexpr int kFallbackBeepsMin = 5;

// Why `start` did not start the sound; empty when it did.
QString Attempt(const std::function<void()>& start) noexcept {
    try {
        start();
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}  // namespace

void TMainForm::StartBeeps(int count) {
    RingBeeps = count;
    BeepCounter = 0;
    BeepTimer->SetEnabled(true);
    // The first beep sounds with the alarm, not a second later; the ticks bring the rest.
    if (RingBeeps >= 1)
        PlayBeep();
}

void TMainForm::RingBeepsInstead(const QString& why) {
    const int count = std::max<int>(BeepCount, kFallbackBeepsMin);
    qCWarning(LogSound).noquote()
        << QStringLiteral("alarm sound not started: %1; %2 beeps instead").arg(why).arg(count);
    StartBeeps(count);
}

void TMainForm::StartAlarmSound() {
    if (SoundKind == Beep) {
        StartBeeps(BeepCount);
        return;
    }
    const QString* file = ChosenSoundFile();
    if (!file)
        return;
    if (!FileExists(*file)) {
        RingBeepsInstead(file->isEmpty() ? QStringLiteral("no file chosen")
                                         : QStringLiteral("no file at ") + *file);
        return;
    }
    QString why = Attempt([this, file] {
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
    if (why.isEmpty() && !MediaPlayer1->Playing())
        why = QStringLiteral("the player did not start %1").arg(*file);
    if (!why.isEmpty()) {
        MediaPlayer1->Close();
        RingBeepsInstead(why);
    }
}

void TMainForm::PrepareAlarmSound() {
    if (SoundKind == Beep) {
        PrepareSound();
    } else if (const QString* file = ChosenSoundFile()) {
        // The beeps that ring when the file cannot play need the device too.
        PrepareSound();
        if (FileExists(*file))
            MediaPlayer1->Prefetch(*file);
    }
}

void TMainForm::BeepTimerTimer() {
    if (BeepCounter > RingBeeps) {
        BeepTimer->SetEnabled(false);
        return;
    }
    BeepCounter = static_cast<std::int16_t>(BeepCounter + 1);
    // With the one at the start, the ticks before the count is reached make RingBeeps beeps.
    if (BeepCounter < RingBeeps)
        PlayBeep();
}

void TMainForm::MediaPlayer1Notify() {
    MediaPlayer1->Close();
}

void TMainForm::MediaPlayer1Error() {
    // Lost while it played: the rest of the alarm is beeps, if it is still ringing.
    if (AlarmPanel->isVisible() && !Armed)
        RingBeepsInstead(MediaPlayer1->LastError);
}
