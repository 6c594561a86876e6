// Settings files: named values in sections of a profile file.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/system/SysUtils.h"

namespace sys {

// A write to a settings file failed.
class EIniFileError : public Exception {
  public:
    using Exception::Exception;
};

// Integer text of a settings file to a 32-bit number: an optional "0x" or "0X" at the very
// start meaning "$"; leading blanks; an optional sign; then "$" and hexadecimal digits taken as
// a 32-bit pattern, or decimal digits within the 32-bit range; nothing after the digits. False,
// with `out` untouched, for any other text.
bool ProfileToInt(const QByteArray& text, int& out);

// A settings file by name. Every call reads the file afresh, so changes made by hand are seen.
class TIniFile {
  public:
    // Remembers the path; touches no file.
    explicit TIniFile(const QString& fileName);

    // The path given at creation.
    const QString& FileName() const { return fileName_; }

    // The key's text (at most 4095 bytes of UTF-8), or `def` when the file, the section or the
    // key is missing.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The key's text converted by ProfileToInt, or `def` when it is missing or no number.
    int ReadInteger(const QString& section, const QString& key, int def) const;

    // Writes or replaces the key, creating the file and the section when missing; a key whose
    // line already reads as `text` keeps its line as it is. Throws EIniFileError, with the file
    // as it was, when the write fails.
    void WriteString(const QString& section, const QString& key, const QString& text);
    // Writes the number in decimal, as WriteString does; a line that reads as the number stays.
    void WriteInteger(const QString& section, const QString& key, int value);

  private:
    QString fileName_;
};

}  // namespace sys
