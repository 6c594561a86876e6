// The clock tick, the firing of the alarm and the snooze.
#include "Main.h"

#include "AlarmTime.h"
#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"
#include "platform/system/ZoneWatch.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/RingingNotice.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

namespace {

// The portrait named on the command line, beside the executable. A file that is no bitmap
// keeps the portrait as it was: the alarm must still come forward and ring.
void LoadPortrait(TImage* face) {
    const QString name = ParamStr(1);
    if (name.isEmpty())
        return;
    const QString path = ExtractFilePath(Application->ExeName()) + name;
    if (!FileExists(path)) {
        qCWarning(LogPictures).noquote() << "portrait kept: no file at" << path;
        return;
    }
    try {
        face->LoadFromFile(path);
    } catch (const EInvalidGraphic& e) {
        qCWarning(LogPictures, "portrait kept: %s", e.what());
    }
}

}  // namespace

void TMainForm::StartClockTicks() {
    // The zone file as it is at the start: a change from here on is followed at the next tick.
    FollowZoneChange();
    AlarmTimer->SetPrecise(true);
    AlarmTimer->SetNextInterval(alarmtime::MsToFirstTick(Now().time(), AlarmTimer->Interval()));
}

void TMainForm::Fire(const alarmtime::Reading& now) {
    Armed = false;
    RangAt = now;
    AlarmTimer->SetEnabled(false);
    AlarmGuard->Arm();
    RaiseAndFocus();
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
    NoticeRinging(
        this, Find<TLabel>(kPurposeLabels.Name(PlanDoing))->Caption() + " " + TimePanel->Caption(),
        AlarmLabel->Caption());
}

void TMainForm::AlarmTimerTimer() {
    // A new zone file (the user travelled) is read before the clock, as at a start in that zone.
    FollowZoneChange();
    // One reading per tick: the panels, the match and the next tick all agree on the time.
    const alarmtime::Reading now = alarmtime::Read(Now());
    const QTime shown = now.wall.time();
    AlarmTimer->SetNextInterval(alarmtime::MsToNextTick(shown, AlarmTimer->Interval()));
    NowTimePanel1->SetCaption(FormatDateTime("AM/PM hh:mm", shown));
    NowTimePanel2->SetCaption(FormatDateTime("hh:mm", shown));
    if (!PlanComplete() || !Armed)
        return;
    if (alarmtime::DueReached(now, PlanDue)) {
        Fire(now);
    } else if (alarmtime::InPreparation(now, PlanDue)) {
        // The sound is made ready ahead, so the alarm is heard at once.
        PrepareAlarmSound();
    }
}

void TMainForm::MoreButtonClick() {
    AlarmGuard->Disarm();
    WithdrawRingingNotice();
    BeepTimer->SetEnabled(false);
    if (ChosenSoundFile())
        MediaPlayer1->Close();
    SetCaption(MinimisedCaption());
    SetFormStyle(fsNormal);
    SetWindowState(wsMinimized);
    PlanDue = alarmtime::SnoozeDue(RangAt, alarmtime::Read(Now()), WaitMinutes);
    PlanHour = Format("%2.2d", PlanDue.wall.time().hour());
    PlanMinute = Format("%2.2d", PlanDue.wall.time().minute());
    AlarmLabel->SetCaption("もう待たない！");
    TimePanel->SetFontColor(clYellow);
    MoreButton->setEnabled(false);
    AlarmTimer->SetEnabled(true);
    // On the wall clock's next even second, not one period on: a snooze due in the next two
    // seconds rings at the start of its minute.
    AlarmTimer->SetNextInterval(alarmtime::MsToComingTick(Now().time(), AlarmTimer->Interval()));
    Armed = true;
}
