#include "AlarmTime.h"

namespace alarmtime {

QDateTime WallReading(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    // UTC has no zone rules: no transition ever moves the reading.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime MinuteStart(const QDateTime& wall) {
    return QDateTime(wall.date(), QTime(wall.time().hour(), wall.time().minute()), Qt::UTC);
}

Reading Read(const QDateTime& moment) {
    // Held in UTC: a local time keeps its date and time of day, so after a change of zone it
    // would be another instant, and a snooze counted from it would move.
    return {moment.toUTC(), WallReading(moment)};
}

namespace {
// The moment at which the minute of a reading started on its wall clock.
QDateTime MinuteStartMoment(const Reading& r) {
    const QTime t = r.wall.time();
    return r.moment.addMSecs(-(1000 * t.second() + t.msec()));
}
}  // namespace

bool BeforePlan(const QTime& now, int hour, int minute) {
    return now < QTime(hour, minute);
}

int TwelveHour(int hour) {
    return hour <= 12 ? hour : hour - 12;
}

Due DueFrom(const Reading& now, int hour, int minute) {
    const QDateTime from = MinuteStart(now.wall);
    const QDateTime due(from.date(), QTime(hour, minute), Qt::UTC);
    return {due < from ? due.addDays(1) : due};
}

bool DueReached(const Reading& now, const Due& due) {
    if (due.moment.isValid())
        return now.moment >= due.moment;
    return due.wall.isValid() && now.wall >= due.wall;
}

bool InPreparation(const Reading& now, const Due& due) {
    if (due.moment.isValid())
        return now.moment < due.moment && now.moment >= due.moment.addSecs(-60);
    return due.wall.isValid() && now.wall < due.wall && now.wall >= due.wall.addSecs(-60);
}

Due SnoozeDue(const Reading& rang, const Reading& pressed, int waitMinutes) {
    // Pressed after that (the alarm rang unattended for longer), it counts from the press, so the
    // snooze is never due in the past and so never skipped to the next day.
    const qint64 wait = 60 * qint64(waitMinutes);
    QDateTime due = MinuteStartMoment(rang).addSecs(wait);
    if (due < pressed.moment)
        due = MinuteStartMoment(pressed).addSecs(wait);
    return {WallReading(due), due};
}

int MsToFirstTick(const QTime& now, int periodMs) {
    const int ms = now.msecsSinceStartOfDay();
    return (ms + 2 * periodMs - 1) / periodMs * periodMs - ms;
}

int MsToComingTick(const QTime& now, int periodMs) {
    return periodMs - now.msecsSinceStartOfDay() % periodMs;
}

int MsToNextTick(const QTime& now, int periodMs) {
    const int ms = now.msecsSinceStartOfDay();
    return (ms + periodMs / 2) / periodMs * periodMs + periodMs - ms;
}

}  // namespace alarmtime
