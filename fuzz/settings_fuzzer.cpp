// libFuzzer target: any settings file, saved over with any five values, reads back exactly those
// values and is the input with only the lines of the five keys written (each the first of its
// key in the first ZEPHORIN section, rewritten when it reads as another value, or added) and
// every other byte as it was; the integer rules agree with a plain reference on every line of
// the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/system/IniFiles.h"
#include "settings.h"

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& detail = {}) {
    std::fprintf(stderr, "property failed: %s\n%s\n", what, detail.constData());
    std::abort();
}

// Lines as a profile file has them: CR LF, CR or LF ends a line; a leading BOM is no content.
QByteArrayList Lines(const QByteArray& content) {
    QByteArrayList lines;
    qsizetype i = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < content.size()) {
        qsizetype end = i;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        lines.append(content.mid(i, end - i));
        if (end < content.size())
            end += content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n' ? 2
                                                                                                : 1;
        i = end;
    }
    return lines;
}

QByteArray Trim(const QByteArray& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    return text.mid(from, to - from);
}

bool SameAscii(const QByteArray& a, const char* b) {
    return a.compare(QByteArray(b), Qt::CaseInsensitive) == 0 && a.size() == qsizetype(strlen(b));
}

// The section a header line opens, or nothing for another line.
std::optional<QByteArray> SectionOf(const QByteArray& line) {
    const QByteArray t = Trim(line);
    const qsizetype close = t.lastIndexOf(']');
    if (!t.startsWith('[') || close <= 0)
        return std::nullopt;
    return Trim(t.mid(1, close - 1));
}

// A line with its line end ("" for a last line without one).
struct RawLine {
    QByteArray text;
    QByteArray end;
};

QList<RawLine> RawLines(const QByteArray& content) {
    QList<RawLine> lines;
    qsizetype i = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < content.size()) {
        qsizetype end = i;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < content.size())
            next += content[next] == '\r' && next + 1 < content.size() && content[next + 1] == '\n'
                        ? 2
                        : 1;
        lines.append({content.mid(i, end - i), content.mid(end, next - end)});
        i = next;
    }
    return lines;
}

// The name of a key line: not blank, no comment, no section header, with "=".
std::optional<QByteArray> KeyOf(const QByteArray& line) {
    const QByteArray t = Trim(line);
    const qsizetype eq = t.indexOf('=');
    if (t.isEmpty() || t.startsWith(';') || SectionOf(line) || eq < 0)
        return std::nullopt;
    return Trim(t.left(eq));
}

// A value that reading would change (blanks at an end, or a pair of quotes) goes in quotes.
QByteArray Stored(const QByteArray& value) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto quote = [](char c) { return c == '"' || c == '\''; };
    const bool guard = !value.isEmpty() && (blank(value.front()) || blank(value.back()));
    const bool quoted = value.size() >= 2 && quote(value.front()) && value.back() == value.front();
    return guard || quoted ? '"' + value + '"' : value;
}

// The longest value a read gives, in bytes: the longest path Linux opens.
constexpr qsizetype kValueMax = 4095;

// What a read gives for a key line: the text after the first "=", blanks trimmed, one pair of
// quotes dropped, cut to kValueMax bytes without splitting a UTF-8 character.
QByteArray ReadValue(const QByteArray& line) {
    const QByteArray t = Trim(line);
    QByteArray value = Trim(t.mid(t.indexOf('=') + 1));
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (quoted)
        value = value.mid(1, value.size() - 2);
    if (value.size() <= kValueMax)
        return value;
    qsizetype cut = kValueMax;
    auto continuation = [&](qsizetype at) { return (uchar(value[at]) & 0xC0) == 0x80; };
    while (cut > kValueMax - 3 && cut > 0 && continuation(cut))
        --cut;
    return value.left(continuation(cut) ? kValueMax : cut);
}

// Whether the value a read gives for a key line is already the one to be written.
using Same = std::function<bool(const QByteArray& read)>;

// What one key's write makes of the lines: the first line of that key in the first ZEPHORIN
// section rewritten in place (its line end kept) unless it reads as the value already, or a
// line added after the section's last line that is not blank, or the section added at the end.
// New lines end as the file's first line does (CR LF when none does); nothing else changes.
void Write(QList<RawLine>& lines, const QByteArray& key, const QByteArray& value,
           const Same& same) {
    const QByteArray line = key + '=' + Stored(value);
    QByteArray eol = "\r\n";
    for (const RawLine& l : lines) {
        if (!l.end.isEmpty()) {
            eol = l.end;
            break;
        }
    }
    qsizetype header = -1;
    qsizetype stop = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto section = SectionOf(lines[i].text);
        if (!section)
            continue;
        if (header >= 0) {
            stop = i;
            break;
        }
        if (SameAscii(*section, "ZEPHORIN"))
            header = i;
    }
    if (header < 0) {
        if (!lines.isEmpty() && lines.back().end.isEmpty())
            lines.back().end = eol;
        lines.append({"[ZEPHORIN]", eol});
        lines.append({line, eol});
        return;
    }
    qsizetype last = header;
    for (qsizetype i = header + 1; i < stop; ++i) {
        const auto name = KeyOf(lines[i].text);
        if (name && SameAscii(*name, key.constData())) {
            if (!same(ReadValue(lines[i].text)))
                lines[i].text = line;
            return;
        }
        if (!Trim(lines[i].text).isEmpty())
            last = i;
    }
    if (lines[last].end.isEmpty())
        lines[last].end = eol;
    // A lone CR before a line that is a lone LF would join them into one line end.
    const bool joins = eol == "\r" && last + 1 < lines.size() && lines[last + 1].text.isEmpty() &&
                       lines[last + 1].end == "\n";
    lines.insert(last + 1, {line, joins ? QByteArray("\r\n") : eol});
}

QByteArray Joined(const QByteArray& bom, const QList<RawLine>& lines) {
    QByteArray out = bom;
    for (const RawLine& l : lines)
        out += l.text + l.end;
    return out;
}

// The integer rules, written the plain way: digits without their leading zeros, counted.
std::optional<int> ReferenceInt(QByteArray text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = '$' + text.mid(2);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    i += hex ? 1 : 0;
    QByteArray digits = text.mid(i);
    if (digits.isEmpty())
        return std::nullopt;
    for (char c : digits) {
        const bool ok = hex ? std::isxdigit(uchar(c)) : std::isdigit(uchar(c));
        if (!ok)
            return std::nullopt;
    }
    while (digits.size() > 1 && digits[0] == '0')
        digits.remove(0, 1);
    if (digits.size() > (hex ? 8 : 10))
        return std::nullopt;
    const std::uint64_t magnitude = std::strtoull(digits.constData(), nullptr, hex ? 16 : 10);
    if (hex)
        return int(std::int32_t(
            std::uint32_t(negative ? 0u - std::uint32_t(magnitude) : std::uint32_t(magnitude))));
    const std::int64_t value = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}

void CheckIntegerRules(const QByteArray& text) {
    int got = 12345;
    const bool ok = sys::ProfileToInt(text, got);
    const std::optional<int> want = ReferenceInt(text);
    if (ok != want.has_value() || (ok && got != *want))
        Fail("integer rules", text.toHex());
    if (!ok && got != 12345)
        Fail("integer rules touched the result of a failed conversion", text.toHex());
}

// A path as the settings area could hold it: no line break, at most kValueMax bytes of UTF-8.
QString PathFrom(const std::string& bytes) {
    QString path = QString::fromUtf8(QByteArray::fromStdString(bytes));
    path.remove('\r').remove('\n');
    while (path.toUtf8().size() > kValueMax)
        path.chop(path.size() >= 2 && path.back().isLowSurrogate() ? 2 : 1);
    return path;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Fail("saved file cannot be read");
    return f.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    FuzzedDataProvider input(data, size);
    const QString wave = PathFrom(input.ConsumeRandomLengthString(400));
    const QString midi = PathFrom(input.ConsumeRandomLengthString(400));
    const auto kind = input.ConsumeIntegral<std::int16_t>();
    const auto beeps = input.ConsumeIntegral<std::int16_t>();
    const auto wait = input.ConsumeIntegral<std::int16_t>();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray before = QByteArray::fromStdString(rest);

    for (const QByteArray& line : Lines(before)) {
        CheckIntegerRules(line);
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0)
            CheckIntegerRules(line.mid(eq + 1));
    }

    IniFileName = dir.filePath("Zephorin.Ini");
    {
        QFile f(IniFileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(before) != before.size())
            Fail("cannot write the input file");
    }
    SoundKind = kind;
    BeepCount = beeps;
    WaitMinutes = wait;
    WavePath = wave;
    MidiPath = midi;
    if (!SaveSettings())
        Fail("save failed", before.toHex());

    const sys::TIniFile ini(IniFileName);
    const QString gotWave = ini.ReadString("ZEPHORIN", "WPATH", "<none>");
    const QString gotMidi = ini.ReadString("ZEPHORIN", "MPATH", "<none>");
    if (ini.ReadInteger("ZEPHORIN", "ALARM", kind + 1) != kind ||
        ini.ReadInteger("ZEPHORIN", "BEEPS", beeps + 1) != beeps ||
        ini.ReadInteger("ZEPHORIN", "TWAIT", wait + 1) != wait || gotWave != wave ||
        gotMidi != midi) {
        Fail("values do not read back",
             "input " + before.toHex() + "\nwave " + wave.toUtf8().toHex() + " read " +
                 gotWave.toUtf8().toHex() + "\nmidi " + midi.toUtf8().toHex() + " read " +
                 gotMidi.toUtf8().toHex() + "\nafter " + ReadAll(IniFileName).toHex());
    }
    if (!SettingsUnchanged())
        Fail("saved file compares as changed");

    // Byte for byte what the five writes make of the input, in the order the save writes them.
    QList<RawLine> lines = RawLines(before);
    for (const SettingsKey& key : kSettingsKeys) {
        if (key.number) {
            const int number = *key.number;
            Write(lines, key.name, QByteArray::number(number),
                  [number](const QByteArray& read) { return ReferenceInt(read) == number; });
        } else {
            const QString text = *key.text;
            Write(lines, key.name, text.toUtf8(), [&text](const QByteArray& read) {
                // As the program reads it: a leading U+FEFF is text, not a byte order mark.
                QStringDecoder decode(QStringDecoder::Utf8,
                                      QStringConverter::Flag::ConvertInitialBom);
                return QString(decode(read)) == text;
            });
        }
    }
    const QByteArray expected = Joined(
        before.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray(), lines);
    const QByteArray after = ReadAll(IniFileName);
    if (after != expected)
        Fail("the save changed more than its five lines", "input " + before.toHex() +
                                                              "\nexpected " + expected.toHex() +
                                                              "\nafter    " + after.toHex());
    if (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() != 1)
        Fail("a temporary file was left beside the settings file");
    return 0;
}
