#include "settings.h"

#include <QFileInfo>
#include <exception>

#include "platform/system/IniFiles.h"
#include "platform/system/Log.h"
#include "platform/system/Profile.h"
#include "platform/system/SysUtils.h"

namespace {

// A value's start value, from its row of the table.
constexpr std::int16_t StartValue(const std::int16_t& value) {
    for (const SettingsKey& key : kSettingsKeys) {
        if (key.number == &value)
            return key.start;
    }
    throw "not a settings value";  // not a constant expression: stops the build
}

}  // namespace

constinit std::int16_t SoundKind = StartValue(SoundKind);
constinit std::int16_t BeepCount = StartValue(BeepCount);
constinit std::int16_t WaitMinutes = StartValue(WaitMinutes);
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

const QString* ChosenSoundFile() {
    switch (SoundKind) {
        case Wave:
            return &WavePath;
        case Midi:
            return &MidiPath;
        default:
            return nullptr;
    }
}

void ResetSettings() {
    for (const SettingsKey& key : kSettingsKeys) {
        if (key.number)
            *key.number = key.start;
        else
            key.text->clear();
    }
}

QString IniFileNameFor(const QString& exeName) {
    // No length cut: a cut path would name another file, possibly in another directory.
    return sys::ExtractFilePath(exeName) + "Zephorin.Ini";
}

bool SettingsFileExists() {
    return sys::ProfileFileExists(IniFileName);
}

QString NoSettingsFileReason() {
    const QFileInfo info(IniFileName);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.exists())
        return "a link to nothing stands in its place";
    if (!info.isFile())
        return "something other than a file stands in its place";
    if (info.size() > sys::kProfileFileMax)
        return QString("it holds %1 bytes, more than a settings file may").arg(info.size());
    return "it cannot be looked at";
}

void LoadSettings() {
    try {
        const sys::TIniFile ini(IniFileName);
        for (const SettingsKey& key : kSettingsKeys) {
            if (key.number)
                *key.number = Low16(ini.ReadInteger(kSection, key.name, key.start));
            else
                *key.text = ini.ReadString(kSection, key.name, "");
        }
    } catch (const std::exception& e) {
        // What was read stays; the rest keeps its values.
        qCWarning(sys::LogSettings, "settings not read from %s: %s", qUtf8Printable(IniFileName),
                  e.what());
    } catch (...) {
        qCWarning(sys::LogSettings, "settings not read from %s: unknown error",
                  qUtf8Printable(IniFileName));
    }
}

bool SaveSettings() {
    try {
        // A save of the same file by another instance finishes first: written in place, two
        // saves at once would mix their bytes.
        const sys::ProfileLock lock(IniFileName, sys::kProfileLockMs);
        if (!lock.Held())
            throw sys::EIniFileError(lock.Why());
        sys::TIniFile ini(IniFileName);
        for (const SettingsKey& key : kSettingsKeys) {
            if (key.number)
                ini.WriteInteger(kSection, key.name, *key.number);
            else
                ini.WriteString(kSection, key.name, *key.text);
        }
        return true;
    } catch (const std::exception& e) {
        // The caller tells the user; keys written before the failure stay written. A shared
        // install, say, takes no save ever: the user should know why.
        const char* advice = sys::SaveFolderTakesNoFiles(IniFileName)
                                 ? ": the program must be installed in a folder its user can "
                                   "write (make install puts it in ~/.local/lib/zephorin)"
                                 : "";
        qCWarning(sys::LogSettings, "settings not saved: %s%s", e.what(), advice);
        return false;
    } catch (...) {
        qCWarning(sys::LogSettings, "settings not saved to %s: unknown error",
                  qUtf8Printable(IniFileName));
        return false;
    }
}

bool SettingsUnchanged() {
    try {
        const sys::TIniFile ini(IniFileName);
        for (const SettingsKey& key : kSettingsKeys) {
            if (!key.compared)
                continue;
            // The number as read, all 32 bits: one that only its low 16 bits match differs.
            const bool same = key.number
                                  ? ini.ReadInteger(kSection, key.name, key.start) == *key.number
                                  : ini.ReadString(kSection, key.name, "") == *key.text;
            if (!same)
                return false;
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(sys::LogSettings, "settings not compared with %s, taken as changed: %s",
                  qUtf8Printable(IniFileName), e.what());
        return false;  // a failure counts as a change
    } catch (...) {
        qCWarning(sys::LogSettings,
                  "settings not compared with %s, taken as changed: unknown error",
                  qUtf8Printable(IniFileName));
        return false;
    }
}
