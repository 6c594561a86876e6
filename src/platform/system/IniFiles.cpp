#include "platform/system/IniFiles.h"

#include <QStringDecoder>
#include <cstdint>

#include "platform/system/Profile.h"

namespace sys {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Not QString::fromUtf8: it drops a leading U+FEFF, so such a text would not read back.
QString Decoded(const QByteArray& bytes) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(bytes);
}

}  // namespace

bool ProfileToInt(const QByteArray& source, int& out) {
    QByteArray text = source;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const bool hex = i < n && text[i] == '$';
    if (hex)
        ++i;
    if (i == n)
        return false;

    std::uint64_t magnitude = 0;
    // One past the largest magnitude the digits may reach: 32 bits of pattern, or 2^31.
    const std::uint64_t limit = hex ? 0x100000000ull : 0x80000001ull;
    for (; i < n; ++i) {
        const int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + std::uint64_t(digit);
        if (magnitude >= limit)
            return false;
    }
    if (!hex && !negative && magnitude > 0x7FFFFFFFull)
        return false;
    // Hexadecimal is a bit pattern: its sign flips the 32-bit value, wrapping as it does.
    std::uint32_t pattern = std::uint32_t(magnitude);
    if (negative)
        pattern = 0u - pattern;
    out = std::int32_t(pattern);
    return true;
}

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return Decoded(
        GetPrivateProfileString(fileName_, section.toUtf8(), key.toUtf8(), def.toUtf8()));
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const QByteArray text = GetPrivateProfileString(fileName_, section.toUtf8(), key.toUtf8(), {});
    int value = 0;
    return ProfileToInt(text, value) ? value : def;
}

// Compared as ReadString gives it: bytes in another encoding read as U+FFFD, and a line that
// reads as the text already keeps them.
void TIniFile::WriteString(const QString& section, const QString& key, const QString& text) {
    const auto same = [&text](const QByteArray& stored) { return Decoded(stored) == text; };
    QString why;
    if (!WritePrivateProfileString(fileName_, section.toUtf8(), key.toUtf8(), text.toUtf8(), &why,
                                   same))
        throw EIniFileError(QString("Unable to write to %1: %2").arg(fileName_, why));
}

// Compared as ReadInteger gives it, so "0x1F" or " 31" stays as it was written.
void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    const auto same = [value](const QByteArray& stored) {
        int read = 0;
        return ProfileToInt(stored, read) && read == value;
    };
    QString why;
    if (!WritePrivateProfileString(fileName_, section.toUtf8(), key.toUtf8(),
                                   QByteArray::number(value), &why, same))
        throw EIniFileError(QString("Unable to write to %1: %2").arg(fileName_, why));
}

}  // namespace sys
