#include "settings.h"

#include "platform/SysUtils.h"

std::int16_t SoundKind = 0;
std::int16_t BeepCount = 5;
std::int16_t WaitMinutes = 3;
QString WavePath;
QString MidiPath;
QString IniFileName;

QString IniFileNameFor(const QString& exeName) {
    return vcl::ExtractFilePath(exeName) + "Zephorin.Ini";
}

void LoadSettings() {}

bool SaveSettings() {
    return false;
}

bool SettingsUnchanged() {
    return true;
}
