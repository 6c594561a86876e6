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
    return {moment, WallReading(moment)};
}

Due DueFrom(const Reading& now, int hour, int minute) {
    const QDateTime from = MinuteStart(now.wall);
    const QDateTime due(from.date(), QTime(hour, minute), Qt::UTC);
    return {due < from ? due.addDays(1) : due};
}

bool DueReached(const Reading& now, const Due& due) {
    return due.wall.isValid() && now.wall >= due.wall;
}

bool InPreparation(const Reading& now, const Due& due) {
    return due.wall.isValid() && now.wall < due.wall && now.wall >= due.wall.addSecs(-60);
}

Due SnoozeDue(const Reading& rang, const Reading& pressed, int waitMinutes) {
    // Pressed after that (the alarm rang unattended for longer), it counts from the press, so the
    // snooze is never due in the past and so never skipped to the next day.
    const qint64 wait = 60 * qint64(waitMinutes);
    const QDateTime due = MinuteStart(rang.wall).addSecs(wait);
    return {due < pressed.wall ? MinuteStart(pressed.wall).addSecs(wait) : due};
}

int MsToFirstTick(const QTime& now, int periodMs) {
    const int ms = now.msecsSinceStartOfDay();
    return (ms + 2 * periodMs - 1) / periodMs * periodMs - ms;
}

int MsToNextTick(const QTime& now, int periodMs) {
    const int ms = now.msecsSinceStartOfDay();
    return (ms + periodMs / 2) / periodMs * periodMs + periodMs - ms;
}

}  // namespace alarmtime
