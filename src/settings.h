// The five settings values and the settings file that keeps them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// In force from the start of the process; the file replaces them at start-up.
extern std::int16_t SoundKind;    // a SoundChoice; other numbers are kept as read
extern std::int16_t BeepCount;    // number of beeps
extern std::int16_t WaitMinutes;  // snooze length in minutes
extern QString WavePath;          // full path of the wave file, empty when none
extern QString MidiPath;          // full path of the MIDI file, empty when none

// The values of SoundKind the radio group offers.
enum SoundChoice : std::int16_t { Silent = 0, Beep = 1, Wave = 2, Midi = 3 };

// The file the chosen sound plays: WavePath for WAVE, MidiPath for MIDI, nullptr otherwise.
const QString* ChosenSoundFile();

// One key of the settings file and the value in memory that it keeps.
struct SettingsKey {
    const char* name;      // in the file's [ZEPHORIN] section
    std::int16_t* number;  // the value when it is a number, else nullptr
    QString* text;         // the value when it is a text, else nullptr
    std::int16_t start;    // a number's start value, read for a missing key; a text starts empty
    bool compared;         // looked at by SettingsUnchanged
};

// The keys in the order a save writes them.
inline constexpr std::array<SettingsKey, 5> kSettingsKeys{{
    {"ALARM", &SoundKind, nullptr, Silent, true},
    {"BEEPS", &BeepCount, nullptr, 5, true},
    // A snooze length changed by hand while the program runs goes unnoticed.
    {"TWAIT", &WaitMinutes, nullptr, 3, false},
    {"WPATH", nullptr, &WavePath, 0, true},
    {"MPATH", nullptr, &MidiPath, 0, true},
}};

// Puts every value back to its start value.
void ResetSettings();

// Full path of the settings file: the executable's directory followed by "Zephorin.Ini".
extern QString IniFileName;

// The settings file's path for an executable at `exeName`: its directory + "Zephorin.Ini".
QString IniFileNameFor(const QString& exeName);

// Whether the settings file is there: a regular file (links followed) of at most 1 MiB. A FIFO,
// a device, a folder or a larger file in its place counts as none, as a read takes it. Opens
// nothing.
bool SettingsFileExists();
// Why SettingsFileExists() is false, for the log: what stands in the file's place; empty when
// nothing does.
QString NoSettingsFileReason();
// File to memory. Missing keys and unreadable values keep their defaults; never throws.
void LoadSettings();
// Memory to file, all five keys. True when every write succeeded; never throws.
bool SaveSettings();
// True when the file holds the sound choice, beep count and both paths that memory holds.
// A failure counts as a change. Never throws.
bool SettingsUnchanged();
