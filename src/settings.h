// The five settings values and the settings file that keeps them.
#pragma once

#include <QString>
#include <cstdint>

// In force from the start of the process; the file replaces them at start-up.
extern std::int16_t SoundKind;    // 0 silent, 1 BEEP, 2 WAVE, 3 MIDI
extern std::int16_t BeepCount;    // number of beeps
extern std::int16_t WaitMinutes;  // snooze length in minutes
extern QString WavePath;          // full path of the wave file, empty when none
extern QString MidiPath;          // full path of the MIDI file, empty when none

// Full path of the settings file: the executable's directory followed by "Zephorin.Ini".
extern QString IniFileName;

// The settings file's path for an executable at `exeName`: its directory + "Zephorin.Ini".
QString IniFileNameFor(const QString& exeName);

// File to memory. Missing keys and unreadable values keep their defaults; never throws.
void LoadSettings();
// Memory to file, all five keys. True when every write succeeded; never throws.
bool SaveSettings();
// True when the file holds the sound choice, beep count and both paths that memory holds.
// A failure counts as a change. Never throws.
bool SettingsUnchanged();
