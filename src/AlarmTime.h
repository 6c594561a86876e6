// When the alarm rings and when the clock ticks: arithmetic over readings of the clock, with no
// window and no clock of its own. The handlers read the clock once and pass what they read.
//
// A moment is what Now() gives: an instant, shown in the zone in force. A wall reading is what the
// local wall clock showed at a moment, in the zone in force when it was read: a date and time of
// day held as UTC only so that no zone rule can move it; it is no UTC time. The functions take
// whole readings, the moment with its wall reading, so how a due moment is counted (on the wall
// clock, or in elapsed time) can change here without the handlers.
#pragma once

#include <QDateTime>
#include <QTime>

namespace alarmtime {

// When an armed plan rings. A plan rings at its time of day on the wall clock, in whichever zone
// is in force then; a snooze rings once its minutes have passed, whatever the wall clock does
// meanwhile (a daylight-saving change, a move to another zone).
struct Due {
    QDateTime wall;    // a wall reading; invalid: never due
    QDateTime moment;  // valid for a snooze: the moment it is due; `wall` is what it shows
    bool operator==(const Due&) const = default;
};

// What the local wall clock shows at `moment` in the zone in force now: its date and time of day
// there, tagged as UTC.
QDateTime WallReading(const QDateTime& moment);
// The start of the minute of a wall reading.
QDateTime MinuteStart(const QDateTime& wall);

// One reading of the clock: the moment, and the wall reading of it made then.
struct Reading {
    QDateTime moment;  // in UTC, so that a change of zone leaves the instant where it was
    QDateTime wall;
};
// Reads `moment` on the wall clock of the zone in force now.
Reading Read(const QDateTime& moment);

// A plan for hour:minute armed at `now` is due at the first wall reading at or after the start
// of the minute of `now` whose time of day is hour:minute:00: armed within the planned minute,
// at once; armed after it, the next day.
Due DueFrom(const Reading& now, int hour, int minute);
// Whether `due` has come at `now`. Reached, not matched: a minute that no tick saw (a suspend, a
// stopped process, a clock put forward) rings late instead of a day later.
bool DueReached(const Reading& now, const Due& due);
// Whether `now` lies in the minute before `due`, in which the sound is made ready.
bool InPreparation(const Reading& now, const Due& due);

// The snooze pressed at `pressed`, after an alarm that rang at `rang`, is due `waitMinutes` of
// elapsed time on from the start of the minute that rang; when that has passed already, from the
// start of the minute of the press. It shows the wall reading of that moment made at the press.
Due SnoozeDue(const Reading& rang, const Reading& pressed, int waitMinutes);

// Whether hour:minute:00 is still to come today at the time of day `now`.
bool BeforePlan(const QTime& now, int hour, int minute);

// The hour of day `hour` (0-23) as a 12-hour clock shows it, with noon as 12 and midnight as 0,
// and whether it is before noon.
int TwelveHour(int hour);
inline bool BeforeNoon(int hour) {
    return hour < 12;
}

// The clock ticks on whole multiples of `periodMs` of the wall clock's time of day.
// From a timer started at `now` to its first tick: the first multiple at least one period on.
int MsToFirstTick(const QTime& now, int periodMs);
// From a timer started again at `now`, with a due moment that may lie less than a period away,
// to its first tick: the first multiple after `now`.
int MsToComingTick(const QTime& now, int periodMs);
// From a tick at `now` to the next: the multiple one period after the one nearest to `now`, so a
// tick that comes a little early or late, or after the clock was changed, is put back in step.
int MsToNextTick(const QTime& now, int periodMs);

}  // namespace alarmtime
