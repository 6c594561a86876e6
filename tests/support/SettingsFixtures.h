// What the settings-file tests share: the five values as one value, the fixture files, and a
// listing that shows stray temporary files.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing {

// The five settings values as one row value.
struct SettingsValues {
    int kind;
    int beeps;
    int wait;
    QString wave;
    QString midi;
};

// Puts the values into the program's memory.
void SetSettings(const SettingsValues& v);

// The bytes of tests/data/ini/<name>; a missing fixture ends the test program.
QByteArray IniFixture(const QString& name);

// Names of every entry in a directory, hidden ones included.
QStringList DirEntries(const QString& dir);

}  // namespace testing
