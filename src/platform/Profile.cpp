#include "platform/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vcl {

namespace {

// One line of the text: [begin, end) is its content, `next` the start of the line after it
// (end == next only for a last line without its line end).
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

enum class Kind { Blank, Comment, Section, Key, Other };

struct Parsed {
    Kind kind = Kind::Blank;
    QByteArray name;
    QByteArray value;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray Trimmed(const QByteArray& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only ASCII letters fold: bytes of UTF-8 characters must match exactly.
bool SameName(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

QList<Line> SplitLines(const QByteArray& content) {
    QList<Line> lines;
    const qsizetype n = content.size();
    qsizetype i = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < n) {
        qsizetype end = i;
        while (end < n && content[end] != '\r' && content[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < n) {
            const bool crlf = content[next] == '\r' && next + 1 < n && content[next + 1] == '\n';
            next += crlf ? 2 : 1;
        }
        lines.append({i, end, next});
        i = next;
    }
    return lines;
}

Parsed Parse(const QByteArray& content, const Line& line) {
    Parsed p;
    const QByteArray text = Trimmed(content.mid(line.begin, line.end - line.begin));
    if (text.isEmpty())
        return p;
    if (text.startsWith(';')) {
        p.kind = Kind::Comment;
        return p;
    }
    const qsizetype close = text.lastIndexOf(']');
    if (text.startsWith('[') && close > 0) {
        p.kind = Kind::Section;
        p.name = Trimmed(text.mid(1, close - 1));
        return p;
    }
    const qsizetype eq = text.indexOf('=');
    if (eq < 0) {
        p.kind = Kind::Other;
        return p;
    }
    p.kind = Kind::Key;
    p.name = Trimmed(text.left(eq));
    p.value = Trimmed(text.mid(eq + 1));
    return p;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool QuotedPair(const QByteArray& v) {
    return v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front();
}

// Where the section lies: its header line and the line after its last line.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype stop = -1;
};

SectionSpan FindSection(const QByteArray& content, const QList<Line>& lines,
                        const QByteArray& section) {
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = Parse(content, lines[i]);
        if (p.kind != Kind::Section)
            continue;
        if (span.header >= 0) {
            span.stop = i;
            return span;
        }
        if (SameName(p.name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.stop = lines.size();
    return span;
}

qsizetype FindKey(const QByteArray& content, const QList<Line>& lines, const SectionSpan& span,
                  const QByteArray& key) {
    for (qsizetype i = span.header + 1; i < span.stop; ++i) {
        const Parsed p = Parse(content, lines[i]);
        if (p.kind == Kind::Key && SameName(p.name, key))
            return i;
    }
    return -1;
}

// The file's own line end: the first one in it, CR LF when it has none.
QByteArray LineEndOf(const QByteArray& content) {
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] == '\n')
            return "\n";
        if (content[i] == '\r')
            return i + 1 < content.size() && content[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\r\n";
}

bool HasLineBreak(const QByteArray& text) {
    return text.contains('\r') || text.contains('\n');
}

// A name that reads back as itself: not empty, no line break, no blanks around it.
bool StorableName(const QByteArray& name) {
    return !name.isEmpty() && !HasLineBreak(name) && Trimmed(name) == name;
}

// Reading trims blanks and drops one pair of quotes, so a value that begins or ends with a
// blank, or is itself quoted, is written in quotes to come back unchanged.
QByteArray StoredValue(const QByteArray& value) {
    const bool guard = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (guard || QuotedPair(value))
        return '"' + value + '"';
    return value;
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Qt's account of a failed step on `file`, with the system's error text `error` (errno, cleared
// before the step) when Qt left it out: a short write, for one, reads "Unknown error".
QString Reason(const QFileDevice& file, int error) {
    const QString text = file.errorString();
    if (error == 0)
        return text;
    const QString system = ErrorText(error);
    if (text.contains(system))
        return text;
    return text == QFile().errorString() ? system : text + ": " + system;
}

// `why`, when given, gets the reason of a failure.
std::optional<QByteArray> ReadBytes(const QString& fileName, QString* why = nullptr) {
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = Reason(file, errno);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = Reason(file, errno);
        return std::nullopt;
    }
    return bytes;
}

// The file a write must replace: the end of a chain of symbolic links, so the link stays.
std::optional<QString> WriteTarget(const QString& fileName) {
    QFileInfo info(fileName);
    for (int depth = 0; depth < 40; ++depth) {
        if (!info.isSymLink())
            return info.filePath();
        info.setFile(info.symLinkTarget());
    }
    return std::nullopt;
}

// What is at the path now: nothing, a file with these permission bits, or something we cannot
// tell (then no write may replace it, and `error` says why).
struct Existing {
    bool known = false;
    std::optional<mode_t> mode;
    int error = 0;
};

Existing Inspect(const QString& fileName) {
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return {errno == ENOENT, std::nullopt, errno};
    return {true, st.st_mode & 07777};
}

}  // namespace

QByteArray CutUtf8(const QByteArray& bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    // Step back over at most three continuation bytes to the start of the split character.
    for (int back = 0; back < 3 && cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    if ((uchar(bytes[cut]) & 0xC0) == 0x80)
        cut = maxBytes;  // not UTF-8 here anyway: keep the plain byte limit
    return bytes.left(cut);
}

std::optional<QByteArray> ProfileValue(const QByteArray& content, const QByteArray& section,
                                       const QByteArray& key) {
    const QList<Line> lines = SplitLines(content);
    const SectionSpan span = FindSection(content, lines, section);
    if (span.header < 0)
        return std::nullopt;
    const qsizetype at = FindKey(content, lines, span, key);
    if (at < 0)
        return std::nullopt;
    QByteArray value = Parse(content, lines[at]).value;
    if (QuotedPair(value))
        value = value.mid(1, value.size() - 2);
    return CutUtf8(value, kProfileValueMax);
}

std::optional<QByteArray> ProfileWithValue(const QByteArray& content, const QByteArray& section,
                                           const QByteArray& key, const QByteArray& value) {
    if (!StorableName(section) || !StorableName(key) || key.contains('=') || key.startsWith(';') ||
        key.startsWith('[') || HasLineBreak(value)) {
        return std::nullopt;
    }
    const QByteArray eol = LineEndOf(content);
    const QByteArray keyLine = key + '=' + StoredValue(value);
    const QList<Line> lines = SplitLines(content);
    const SectionSpan span = FindSection(content, lines, section);

    QByteArray out = content;
    if (span.header < 0) {
        QByteArray added;
        if (!lines.isEmpty() && lines.back().end == lines.back().next)
            added += eol;
        added += '[' + section + ']' + eol + keyLine + eol;
        return out + added;
    }
    const qsizetype at = FindKey(content, lines, span, key);
    if (at >= 0) {
        const Line& line = lines[at];
        return out.replace(line.begin, line.end - line.begin, keyLine);
    }
    qsizetype last = span.header;
    for (qsizetype i = span.header + 1; i < span.stop; ++i) {
        if (Parse(content, lines[i]).kind != Kind::Blank)
            last = i;
    }
    const Line& after = lines[last];
    // A lone CR put before a line that starts with LF would join the two into one CR LF and
    // swallow that line: end the added line with CR LF there.
    const bool joins = eol == "\r" && after.next < content.size() && content[after.next] == '\n';
    const QByteArray added =
        (after.end == after.next ? eol : QByteArray()) + keyLine + (joins ? "\r\n" : eol);
    return out.insert(after.next, added);
}

QByteArray GetPrivateProfileString(const QString& fileName, const QByteArray& section,
                                   const QByteArray& key, const QByteArray& def) {
    const std::optional<QByteArray> content = ReadBytes(fileName);
    if (!content)
        return def;
    return ProfileValue(*content, section, key).value_or(def);
}

bool WritePrivateProfileString(const QString& fileName, const QByteArray& section,
                               const QByteArray& key, const QByteArray& value, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (fileName.isEmpty())
        return fail("no file name");
    const std::optional<QString> target = WriteTarget(fileName);
    if (!target)
        return fail(ErrorText(ELOOP));
    QByteArray content;
    const Existing existing = Inspect(*target);
    if (!existing.known)
        return fail(ErrorText(existing.error));
    const std::optional<mode_t>& mode = existing.mode;
    if (mode) {
        // A file we cannot read must not be replaced by one that lost its other lines.
        QString reason;
        const std::optional<QByteArray> old = ReadBytes(*target, &reason);
        if (!old)
            return fail("cannot read it: " + reason);
        content = *old;
    }
    const std::optional<QByteArray> updated = ProfileWithValue(content, section, key, value);
    if (!updated)
        return fail("the key or its value cannot be stored in a settings file");

    QSaveFile file(*target);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fail(Reason(file, errno));
    // The mode from stat itself: QFileInfo reports what we may do, which for root is everything.
    if (mode && ::fchmod(file.handle(), *mode) != 0)
        return fail(ErrorText(errno));
    // Flushed here and checked: commit() alone takes a short write at close for success and
    // renames a cut file over the old one (a full disk, a file-size limit).
    errno = 0;
    if (file.write(*updated) != updated->size() || !file.flush())
        return fail(Reason(file, errno));
    errno = 0;
    if (!file.commit())
        return fail(Reason(file, errno));
    return true;
}

}  // namespace vcl
