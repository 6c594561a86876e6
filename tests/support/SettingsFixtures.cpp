/*
 * Fills the settings globals directly, past the load and save code, and reads fixture bytes and
 * folder listings from disk for comparison.
 */
#include "SettingsFixtures.h"

#include <QDir>
#include <QFile>
#include <cstdint>

#include "settings.h"

namespace testing {

void SetSettings(const SettingsValues& v) {
    // Narrowed to 16 bits, so a row value must lie in -32768..32767 to arrive unchanged.
    SoundKind = std::int16_t(v.kind);
    BeepCount = std::int16_t(v.beeps);
    WaitMinutes = std::int16_t(v.wait);
    WavePath = v.wave;
    MidiPath = v.midi;
}

QByteArray IniFixture(const QString& name) {
    QFile f(QStringLiteral(ZEPHORIN_TEST_DATA "/ini/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

QStringList DirEntries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace testing
