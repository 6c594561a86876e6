/*
 * Supplies the time of day, a forward-running clock, time and number texts, path splitting and the
 * command line. Both clocks, the arguments and the executable's path are kept in function-local
 * statics that setters replace, and the reading functions consult them at each call. Those statics
 * have no lock, so they should be set while no other thread reads them. The time formatter walks
 * its format once from left to right, after looking ahead for an AM/PM marker. The parsers throw
 * EConvertError on bad text instead of returning a default.
 */
#include "platform/system/SysUtils.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QVarLengthArray>

#include "platform/system/Log.h"

namespace sys {

namespace {
// Built on first use, so it is ready even when asked for during static initialisation. An empty
// source tests false, which is how Now() falls back to the system clock.
ClockSource& Clock() {
    static ClockSource source;
    return source;
}
}  // namespace

QDateTime Now() {
    return Clock() ? Clock()().toLocalTime() : QDateTime::currentDateTime();
}

QTime Time() {
    // One reading supplies all the fields, so they belong to the same moment. Milliseconds are
    // cut, not rounded: 789 / 10 * 10 is 780.
    const QTime now = Now().time();
    // Hundredths: the platform's clock resolution the plan comparisons were made for.
    return QTime(now.hour(), now.minute(), now.second(), now.msec() / 10 * 10);
}

void SetClockSource(ClockSource source) {
    Clock() = std::move(source);
}

namespace {
UptimeSource& UptimeClock() {
    static UptimeSource source;
    return source;
}
}  // namespace

qint64 Uptime() {
    if (UptimeClock())
        return UptimeClock()();
    // Starts at the first call that finds no replacement source, so that call gives about 0; only
    // the difference between two calls means anything.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void SetUptimeSource(UptimeSource source) {
    UptimeClock() = std::move(source);
}

// The format must take exactly one int, since nothing here checks it against the argument.
QString Format(const char* format, int value) {
    return QString::asprintf(format, value);
}

namespace {
// The formatted text grows in a buffer on the stack: every format character gives at most two.
using TimeText = QVarLengthArray<char16_t, 64>;

// Hours, minutes and seconds are below 100, so two characters always hold them.
void AppendNumber(TimeText& out, int value, bool twoDigits) {
    // 7 becomes "07" with `twoDigits` and "7" without. A value of 100 would give ':' as its first
    // character, hence the limit above.
    if (twoDigits || value >= 10)
        out.append(char16_t(u'0' + value / 10));
    out.append(char16_t(u'0' + value % 10));
}

char16_t Lower(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    return c.toLower().unicode();
}

// "AM/PM" in any letter case at i. Only an 'a' can start it, so the comparison runs there only.
bool AmPmAt(QStringView view, qsizetype i) {
    // The length is tested before the slice, which must lie within the view.
    return Lower(view[i]) == u'a' && i + 5 <= view.size() &&
           view.sliced(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0;
}
}  // namespace

// Runs on every clock tick: one allocation (the result), each character looked at once or twice.
QString FormatDateTime(QStringView view, const QTime& time) {
    const qsizetype n = view.size();
    // Ends as the start of the last marker, or negative when there is none or the format is
    // shorter than five characters; then no hour is put in 12-hour form.
    qsizetype lastAmPm = n - 5;
    while (lastAmPm >= 0 && !AmPmAt(view, lastAmPm))
        --lastAmPm;
    auto twice = [&](qsizetype i, char16_t c) { return i + 1 < n && Lower(view[i + 1]) == c; };
    TimeText out;
    // Formats of up to 32 characters stay within the 64 on the stack; longer ones move to the
    // heap.
    out.reserve(2 * n);
    bool afterHour = false;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = Lower(view[i]);
        if (c == u'a' && AmPmAt(view, i)) {
            const bool lower = view[i].isLower();
            const char16_t* marker =
                time.hour() < 12 ? (lower ? u"am" : u"AM") : (lower ? u"pm" : u"PM");
            out.append(marker, 2);
            i += 5;
        } else if (c == u'h') {
            const bool two = twice(i, c);
            int hour = time.hour();
            // In "h:nn AM/PM" the marker starts at 5 and the hour at 0, so 13:05 gives "1:05 PM".
            // An hour after the last marker stays in 24-hour form. Hours 0 and 12 both leave
            // remainder 0 and are written as 12.
            if (lastAmPm >= i) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            AppendNumber(out, hour, two);
            i += two ? 2 : 1;
            afterHour = true;
            // Skips the reset at the loop's end, so that a following "m" is read as minutes.
            continue;
        } else if (c == u'n' || (c == u'm' && afterHour)) {
            const bool two = twice(i, c);
            AppendNumber(out, time.minute(), two);
            i += two ? 2 : 1;
        } else if (c == u's') {
            const bool two = twice(i, c);
            AppendNumber(out, time.second(), two);
            i += two ? 2 : 1;
        } else {
            // Copied from the view, not from the lowered `c`, so its case is kept. An "m" with no
            // hour before it lands here too: "mm:ss" at 7 seconds gives "mm:07".
            out.append(view[i].unicode());
            ++i;
            if (c == u':' || c == u' ')
                continue;  // separators keep "mm" meaning minutes
        }
        afterHour = false;
    }
    // Copies the text out of the stack buffer, so the result does not depend on it.
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size());
}

QString FormatDateTime(const char* format, const QTime& time) {
    // The clock's own formats are short ASCII: widened on the stack, not made into a QString.
    TimeText wide;
    for (const char* c = format; *c; ++c) {
        // One byte outside ASCII sends the whole format through the UTF-8 decoder, and what was
        // widened so far is dropped.
        if (static_cast<unsigned char>(*c) >= 0x80)
            return FormatDateTime(QString::fromUtf8(format), time);
        wide.append(char16_t(static_cast<unsigned char>(*c)));
    }
    return FormatDateTime(QStringView(wide.constData(), wide.size()), time);
}

int StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // toInt itself skips surrounding spaces, so " 5" would pass; comparing with the trimmed text
    // refuses it. Overflow clears `ok`.
    if (!ok || text.trimmed() != text) {
        throw EConvertError(QString("'%1' is not a valid integer value").arg(text));
    }
    return value;
}

QTime StrToTime(const QString& text) {
    const QStringList parts = text.split(':');
    // Checked before the loop, which then cannot write past the three fields. "7:30" leaves the
    // seconds at 0.
    bool ok = parts.size() >= 2 && parts.size() <= 3;
    int fields[3] = {0, 0, 0};
    for (int i = 0; ok && i < parts.size(); ++i) {
        fields[i] = parts[i].toInt(&ok, 10);
    }
    const QTime time(fields[0], fields[1], fields[2]);
    // QTime checks the ranges, so "24:00" and "7:60" throw although their parts are numbers.
    if (!ok || !time.isValid()) {
        throw EConvertError(QString("'%1' is not a valid time").arg(text));
    }
    return time;
}

QString ExtractFilePath(const QString& path) {
    // Without a "/" the index is -1 and the length 0, giving an empty text. For "/a/b.txt" the
    // index is 2, giving "/a/"; ExtractFileName cuts at the same place and gives "b.txt".
    return path.left(path.lastIndexOf('/') + 1);
}

QString ExtractFileName(const QString& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

namespace {
QStringList& Params() {
    static QStringList params;
    return params;
}

QString& ExeNameOverride() {
    static QString path;
    return path;
}
}  // namespace

void SetParams(const QStringList& params) {
    Params() = params;
}

QString ParamStr(int n) {
    // An index outside the list gives an empty string, so ParamStr(0) is empty and not the
    // program's name.
    return Params().value(n - 1);
}

QString ExeName() {
    if (!ExeNameOverride().isEmpty())
        return ExeNameOverride();
    // Resolved once, at the first call without an override, and kept; a failure is therefore also
    // kept, and its warning is not repeated by later calls.
    static const QString real = ResolvedExePath("/proc/self/exe");
    return real;
}

QString ResolvedExePath(const QString& link) {
    // canonicalFilePath gives an empty string when the target does not exist, which is the failure
    // callers see.
    const QString real = QFileInfo(link).canonicalFilePath();
    if (real.isEmpty())
        qCWarning(LogSettings).noquote()
            << "the executable's path is unknown:" << link
            << "leads to no file; what lies beside the program is looked for in the working folder";
    return real;
}

void SetExeName(const QString& path) {
    ExeNameOverride() = path;
}

}  // namespace sys
