// The clock tick, the firing of the alarm and the snooze.
#include "Main.h"
#include "platform/Graphics.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/SysUtils.h"
#include "settings.h"

using namespace vcl;

namespace {

// The ticks fall on whole multiples of the period on the wall clock: the even seconds for 2 s.
// From `now` to the multiple one period after the one nearest to it: a tick that comes a
// little early or late, or after the clock was changed, is put back in step.
int MsToNextTick(const QTime& now, int period) {
    const int ms = now.msecsSinceStartOfDay();
    return (ms + period / 2) / period * period + period - ms;
}

// From `now` to the first multiple at least one period on.
int MsToFirstTick(const QTime& now, int period) {
    const int ms = now.msecsSinceStartOfDay();
    return (ms + 2 * period - 1) / period * period - ms;
}

// The portrait named on the command line, beside the executable. A file that is no bitmap
// keeps the portrait as it was: the alarm must still come forward and ring.
void LoadPortrait(TImage* face) {
    const QString name = ParamStr(1);
    if (name.isEmpty())
        return;
    const QString path = ExtractFilePath(Application->ExeName()) + name;
    if (!FileExists(path))
        return;
    try {
        face->LoadFromFile(path);
    } catch (const EInvalidGraphic& e) {
        qCWarning(LogPictures, "portrait kept: %s", e.what());
    }
}

}  // namespace

void TMainForm::StartClockTicks() {
    AlarmTimer->SetPrecise(true);
    AlarmTimer->SetNextInterval(MsToFirstTick(Now().time(), AlarmTimer->Interval()));
}

void TMainForm::Fire(const QDateTime& wall) {
    Armed = false;
    RangMinute = MinuteStart(wall);
    AlarmTimer->SetEnabled(false);
    SetFocus();
    SetCaption("Zephorin");
    TimePanel->SetCaption("予定 " + PlanTimePanel1->Caption());
    AlarmPanel->setVisible(true);
    DoImage->SetPicture(Find<TImage>(kPurposePictures.Name(PlanDoing))->Picture());
    LoadPortrait(FaceImage);
    Application->ProcessMessages();
    SetFormStyle(fsStayOnTop);
    SetWindowState(wsNormal);
    // Last: the window is back and on top before anything is heard.
    StartAlarmSound();
}

void TMainForm::AlarmTimerTimer() {
    // One reading per tick: the panels, the match and the next tick all agree on the time.
    const QDateTime now = Now();
    AlarmTimer->SetNextInterval(MsToNextTick(now.time(), AlarmTimer->Interval()));
    NowTimePanel1->SetCaption(FormatDateTime("AM/PM hh:mm", now.time()));
    NowTimePanel2->SetCaption(FormatDateTime("hh:mm", now.time()));
    if (!PlanComplete() || !Armed)
        return;
    // Reached, not matched: a plan whose minute no tick saw (a suspend, a stopped process, a
    // clock put forward) rings late at the first tick after, instead of a day later.
    const QDateTime wall = WallClock(now);
    if (!PlanDue.isValid() || wall < PlanDue) {
        // In the minute before, the sound is made ready, so the alarm is heard at once.
        if (PlanDue.isValid() && wall >= PlanDue.addSecs(-60))
            PrepareAlarmSound();
        return;
    }
    Fire(wall);
}

void TMainForm::MoreButtonClick() {
    BeepTimer->SetEnabled(false);
    if (ChosenSoundFile())
        MediaPlayer1->Close();
    SetCaption(MinimisedCaption());
    SetFormStyle(fsNormal);
    SetWindowState(wsMinimized);
    // Counted from the minute that rang. Pressed after that had passed (the alarm rang
    // unattended for longer), it counts from the minute of the press, so the snooze is never
    // due in the past and so never skipped to the next day.
    const QDateTime wall = WallClock(Now());
    PlanDue = RangMinute.addSecs(60 * WaitMinutes);
    if (PlanDue < wall)
        PlanDue = MinuteStart(wall).addSecs(60 * WaitMinutes);
    PlanHour = Format("%2.2d", PlanDue.time().hour());
    PlanMinute = Format("%2.2d", PlanDue.time().minute());
    AlarmLabel->SetCaption("もう待たない！");
    TimePanel->SetFontColor(clYellow);
    MoreButton->setEnabled(false);
    AlarmTimer->SetEnabled(true);
    Armed = true;
}
