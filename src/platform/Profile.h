// Profile (INI) files, read and written as raw bytes so that every line we do not change stays
// exactly as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vcl {

// Longest value a read returns, in bytes.
inline constexpr qsizetype kProfileValueMax = 255;

// `bytes` cut to at most `maxBytes`, never in the middle of a UTF-8 character.
QByteArray CutUtf8(const QByteArray& bytes, qsizetype maxBytes);

// The value of `key` in the first `section` of the profile text `content` (names match without
// regard to ASCII letter case, blanks trimmed, one pair of quotes dropped, cut to
// kProfileValueMax bytes), or nothing when the section or the key is missing.
std::optional<QByteArray> ProfileValue(const QByteArray& content, const QByteArray& section,
                                       const QByteArray& key);

// `content` with `key` set to `value` in `section`: the key's line replaced where it stands, or
// a line added at the end of the section, or the section added at the end; every other byte
// unchanged. Nothing when the names or the value cannot be stored (a line break, "=" or "]" in
// a name, a line break in the value).
std::optional<QByteArray> ProfileWithValue(const QByteArray& content, const QByteArray& section,
                                           const QByteArray& key, const QByteArray& value);

// The value of `key` in `section` of the file at `fileName`, or `def` when the file cannot be
// read or the section or the key is missing.
QByteArray GetPrivateProfileString(const QString& fileName, const QByteArray& section,
                                   const QByteArray& key, const QByteArray& def);

// Sets `key` in `section` of the file at `fileName` (created when missing, followed through
// symbolic links, its mode kept) by replacing the file whole and atomically; false, with the
// old file left exactly as it was, when any step fails. Then `why`, when given, says what
// failed, with the system's error text.
bool WritePrivateProfileString(const QString& fileName, const QByteArray& section,
                               const QByteArray& key, const QByteArray& value,
                               QString* why = nullptr);

}  // namespace vcl
