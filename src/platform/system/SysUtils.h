// Run-time routines: errors, the time of day, number and time texts, file names, the command
// line and the executable.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <stdexcept>

namespace sys {

// Every failure the program raises; `what()` is the UTF-8 message shown in the error box.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

class EInvalidGraphic : public Exception {
  public:
    using Exception::Exception;
};

// The local wall-clock date and time, to the millisecond, in the time zone in force now.
// Everything that asks the time asks here, so tests can set the clock.
QDateTime Now();
// The time of day of Now(), to the hundredth of a second.
QTime Time();

// A moment; Now() shows it in the local time zone, whatever zone the source gives it in.
using ClockSource = std::function<QDateTime()>;
// Replaces the system clock; an empty source restores it.
void SetClockSource(ClockSource source);

// Milliseconds on a clock that only runs forward, whatever is done to the wall clock: for how
// long something has lasted. Tests may replace it; an empty source restores the system's.
qint64 Uptime();
using UptimeSource = std::function<qint64()>;
void SetUptimeSource(UptimeSource source);

// printf-style formatting of one integer, as in Format("%2.2d", 5) == "05".
QString Format(const char* format, int value);

// Formats a time of day. Understands h, hh, n, nn (minutes), m, mm (minutes after an hour),
// s, ss and AM/PM. An hour is written in 12-hour form only when AM/PM follows it in the format.
// ":" is the time separator, always ":" here whatever the locale.
QString FormatDateTime(QStringView format, const QTime& time);
inline QString FormatDateTime(const QString& format, const QTime& time) {
    return FormatDateTime(QStringView(format), time);
}
QString FormatDateTime(const char* format, const QTime& time);  // UTF-8

// Decimal text to integer; throws EConvertError when the text is no integer.
int StrToInt(const QString& text);

// "h:m" or "h:m:s" (hours 0-23) to a time of day; throws EConvertError otherwise.
QTime StrToTime(const QString& text);

// The directory part of a path, with its trailing "/" (empty when the path has none).
QString ExtractFilePath(const QString& path);
// The file name after the last "/".
QString ExtractFileName(const QString& path);
// True when a regular file (after following links) exists at the path.
bool FileExists(const QString& path);

// The command-line arguments after the program name, as the program received them.
void SetParams(const QStringList& params);
// Argument n, counted from 1; empty when there is none.
QString ParamStr(int n);

// The real path of the running executable, links resolved, or the one set below.
QString ExeName();
// The real path `link` leads to, links resolved; empty, with a warning on the log, when it leads
// to no file.
QString ResolvedExePath(const QString& link);
// Puts the executable elsewhere (tests place it in a temporary folder); empty: the real one.
void SetExeName(const QString& path);

}  // namespace sys
