#include "settings.h"

#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

std::int16_t SoundKind = 0;
std::int16_t BeepCount = 5;
std::int16_t WaitMinutes = 3;
QString WavePath;
QString MidiPath;
QString IniFileName;

namespace {

const QString kSection = "ZEPHORIN";

// The file holds 32-bit numbers; memory keeps their low 16 bits, two's complement.
std::int16_t Low16(int value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace

QString IniFileNameFor(const QString& exeName) {
    // No length cut: a cut path would name another file, possibly in another directory.
    return vcl::ExtractFilePath(exeName) + "Zephorin.Ini";
}

void LoadSettings() {
    try {
        const vcl::TIniFile ini(IniFileName);
        SoundKind = Low16(ini.ReadInteger(kSection, "ALARM", 0));
        BeepCount = Low16(ini.ReadInteger(kSection, "BEEPS", 5));
        WaitMinutes = Low16(ini.ReadInteger(kSection, "TWAIT", 3));
        WavePath = ini.ReadString(kSection, "WPATH", "");
        MidiPath = ini.ReadString(kSection, "MPATH", "");
    } catch (...) {
        // What was read stays; the rest keeps its values.
    }
}

bool SaveSettings() {
    try {
        vcl::TIniFile ini(IniFileName);
        ini.WriteInteger(kSection, "ALARM", SoundKind);
        ini.WriteInteger(kSection, "BEEPS", BeepCount);
        ini.WriteInteger(kSection, "TWAIT", WaitMinutes);
        ini.WriteString(kSection, "WPATH", WavePath);
        ini.WriteString(kSection, "MPATH", MidiPath);
        return true;
    } catch (...) {
        // The caller tells the user; keys written before the failure stay written.
        return false;
    }
}

bool SettingsUnchanged() {
    try {
        const vcl::TIniFile ini(IniFileName);
        return ini.ReadInteger(kSection, "ALARM", 0) == SoundKind &&
               ini.ReadInteger(kSection, "BEEPS", 5) == BeepCount &&
               ini.ReadString(kSection, "WPATH", "") == WavePath &&
               ini.ReadString(kSection, "MPATH", "") == MidiPath;
    } catch (...) {
        return false;  // a failure counts as a change
    }
}
