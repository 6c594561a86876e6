/*
 * Gives the clock, text formatting, strict parsing and path helpers of the vcl namespace. Time()
 * reads one process-wide source that SetClockSource replaces, and falls back to the system clock
 * while that source is empty. FormatDateTime walks its pattern once from left to right and pads
 * its two-digit fields through Format. The parsers throw EConvertError on bad text, so a caller
 * never gets a default value by mistake.
 */
#include "platform/SysUtils.h"

#include <QFileInfo>

namespace vcl {

namespace {
// Built at the first call, so code that runs during static initialisation finds it constructed.
ClockSource& Clock() {
    static ClockSource source;
    return source;
}
}  // namespace

QTime Time() {
    QTime now = Clock() ? Clock()() : QTime::currentTime();
    // Hundredths: the platform's clock resolution the plan comparisons were made for.
    return QTime(now.hour(), now.minute(), now.second(), now.msec() / 10 * 10);
}

void SetClockSource(ClockSource source) {
    Clock() = std::move(source);
}

QString Format(const char* format, int value) {
    return QString::asprintf(format, value);
}

QString FormatDateTime(const QString& format, const QTime& time) {
    const int n = format.size();
    auto startsAt = [&](int i, const char* token) {
        return format.mid(i).startsWith(QLatin1String(token), Qt::CaseInsensitive);
    };
    // Looks ahead from the hour, so only a marker standing later in the pattern selects the
    // 12-hour form.
    auto ampmFollows = [&](int from) {
        return format.indexOf(QLatin1String("AM/PM"), from, Qt::CaseInsensitive) >= 0;
    };
    QString out;
    bool afterHour = false;
    for (int i = 0; i < n;) {
        const QChar c = format[i].toLower();
        if (startsAt(i, "AM/PM")) {
            const QString marker = time.hour() < 12 ? "AM" : "PM";
            // The marker's first letter in the pattern decides the case of the whole output.
            out += format[i].isLower() ? marker.toLower() : marker;
            i += 5;
        } else if (c == 'h') {
            const bool two = i + 1 < n && format[i + 1].toLower() == 'h';
            int hour = time.hour();
            if (ampmFollows(i)) {
                // Hours 0 and 12 both become 12, and 13 becomes 1: 00:05 with "h:nn AM/PM" gives
                // "12:05 AM".
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += two ? Format("%02d", hour) : QString::number(hour);
            i += two ? 2 : 1;
            afterHour = true;
            // Skips the reset at the loop's end, so an "m" that follows can still mean minutes.
            continue;
        } else if (c == 'n' || (c == 'm' && afterHour)) {
            const bool two = i + 1 < n && format[i + 1].toLower() == c;
            out += two ? Format("%02d", time.minute()) : QString::number(time.minute());
            i += two ? 2 : 1;
        } else if (c == 's') {
            const bool two = i + 1 < n && format[i + 1].toLower() == 's';
            out += two ? Format("%02d", time.second()) : QString::number(time.second());
            i += two ? 2 : 1;
        } else {
            out += format[i];
            ++i;
            if (c == ':' || c == ' ')
                continue;  // separators keep "mm" meaning minutes
        }
        // Any other token ends the hour's reach: "hh:mm" at 09:05 gives "09:05", while "mm" with
        // no hour before it is copied as it stands.
        afterHour = false;
    }
    return out;
}

int StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // The conversion itself tolerates surrounding blanks; this comparison is what refuses " 7".
    if (!ok || text.trimmed() != text) {
        throw EConvertError(QString("'%1' is not a valid integer value").arg(text));
    }
    return value;
}

QTime StrToTime(const QString& text) {
    const QStringList parts = text.split(':');
    bool ok = parts.size() >= 2 && parts.size() <= 3;
    // Seconds left out stay 0, so "7:30" reads as 07:30:00.
    int fields[3] = {0, 0, 0};
    for (int i = 0; ok && i < parts.size(); ++i) {
        fields[i] = parts[i].toInt(&ok, 10);
    }
    const QTime time(fields[0], fields[1], fields[2]);
    // Numbers that parse but lie out of range, as in "24:00", are caught by isValid.
    if (!ok || !time.isValid()) {
        throw EConvertError(QString("'%1' is not a valid time").arg(text));
    }
    return time;
}

QString ExtractFilePath(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the path is empty and ExtractFileName returns the
    // whole text.
    return path.left(path.lastIndexOf('/') + 1);
}

QString ExtractFileName(const QString& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace vcl
