// The clock tick, the firing of the alarm and the snooze.
#include "Main.h"

#include <QImageReader>
#include <exception>

#include "AlarmTime.h"
#include "app.h"
#include "platform/system/Log.h"
#include "platform/system/Notifications.h"
#include "platform/system/SuspendGuard.h"
#include "platform/system/SysUtils.h"
#include "platform/system/ZoneWatch.h"
#include "platform/widgets/Accessible.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/HandlerBoundary.h"
#include "platform/widgets/RingingNotice.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

namespace {

// A file that is no bitmap keeps the portrait as it was: the alarm must still come forward and
// ring.
void LoadPortrait(TImage* face) {
    const QString path = PortraitPath();
    if (path.isEmpty())
        return;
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

// The program as the sender of its notifications.
const NotificationSender& AlarmSender() {
    static const NotificationSender sender{.appName = app::kName,
                                           .iconName = app::kIconName,
                                           .desktopEntry = app::kId,
                                           .category = "x-zephorin.alarm",
                                           .about = "the alarm"};
    return sender;
}

}  // namespace

void TMainForm::WatchSleep() {
    Awake = new SuspendGuard("the alarm", this);
    connect(Awake, &SuspendGuard::Suspending, this,
            [this] { RunHandler([this] { NoticeSuspend(); }, Awake, "Suspending"); });
    // Back from a suspend the due moment is looked at once, not at the clock's next tick: the
    // timer counts no time asleep, so that tick may come two seconds late.
    connect(Awake, &SuspendGuard::Resumed, this,
            [this] { RunHandler([this] { AlarmTimerTimer(); }, AlarmTimer, "OnTimer"); });
}

void TMainForm::HoldAwake() {
    Awake->Hold(app::kName,
                Find<TLabel>(kPurposeLabels.Name(PlanDoing))->Caption() + " " + PlanTime());
}

void TMainForm::NoticeSuspend() {
    PostNotification(
        AlarmSender(), Find<TLabel>(kPurposeLabels.Name(PlanDoing))->Caption() + " " + PlanTime(),
        PlanTime() + "のアラームは、コンピューターがスリープから起きるまで鳴りません", {});
}

QString PortraitPath() {
    const QString name = ParamStr(1);
    if (name.isEmpty() || name.startsWith('/'))
        return name;
    return ExtractFilePath(Application->ExeName()) + name;
}

void NotePortraitAtStart() {
    const QString path = PortraitPath();
    if (path.isEmpty())
        return;
    // The header alone: the picture itself is read, with its caps, when the alarm rings.
    QImageReader reader(path, "BMP");
    reader.setAutoDetectImageFormat(false);
    if (!FileExists(path)) {
        qCWarning(LogPictures).noquote() << "no portrait: no file at" << path;
    } else if (!reader.canRead()) {
        qCWarning(LogPictures).noquote()
            << "no portrait:" << path << "is no readable bitmap -" << reader.errorString();
    }
}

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
    // Whatever a step of the showing raises (a picture, a missing control), the alarm is heard
    // and the notification posted; the error is reported after, as any handler's is.
    std::exception_ptr failed;
    QString what;
    try {
        what = ShowRinging();
    } catch (...) {
        failed = std::current_exception();
    }
    // Last: the window is back and on top before anything is heard.
    StartAlarmSound();
    // Ringing, the alarm needs the machine awake no longer.
    Awake->Release();
    QList<sys::NotificationAction> actions{{"default", "表示"}, {"ok", OkButton->text()}};
    if (MoreButton->isEnabled())
        actions.append({"more", MoreButton->text()});
    if (what.isEmpty())
        what = TimePanel->Caption();
    NoticeRinging(this, AlarmPanel, AlarmSender(), what, AlarmLabel->Caption(), actions,
                  [this](const QString& key) { NoticeAction(key); });
    if (failed)
        std::rethrow_exception(failed);
}

QString TMainForm::ShowRinging() {
    AlarmGuard->Arm();
    RaiseAndFocus();
    SetCaption(app::kName);
    TimePanel->SetCaption("予定 " + PlanTimePanel1->Caption());
    const QString what =
        Find<TLabel>(kPurposeLabels.Name(PlanDoing))->Caption() + " " + TimePanel->Caption();
    // Heard by a screen reader as the panel comes up, or comes up again at the second ringing.
    Announce(AlarmPanel, what + " " + AlarmLabel->Caption());
    AlarmPanel->setVisible(true);
    OkButton->setFocus(Qt::OtherFocusReason);
    DoImage->SetPicture(Find<TImage>(kPurposePictures.Name(PlanDoing))->Picture());
    LoadPortrait(FaceImage);
    Application->ProcessMessages();
    SetFormStyle(fsStayOnTop);
    SetWindowState(wsNormal);
    return what;
}

void TMainForm::NoticeAction(const QString& key) {
    if (key == "default") {
        RaiseAndFocus();
        return;
    }
    // As a click on the button: not while the user is busy with input, nor a snooze once it is
    // spent.
    if (!AlarmPanel->isVisible() || !AlarmGuard->MayAct()) {
        qCInfo(LogUi).noquote() << "the notification's" << key << "kept back";
        return;
    }
    if (key == "ok")
        CloseSpeedButtonClick();
    else if (key == "more" && MoreButton->isEnabled())
        MoreButtonClick();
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
    const alarmtime::Reading pressed = alarmtime::Read(Now());
    AlarmGuard->Disarm();
    WithdrawRingingNotice();
    BeepTimer->SetEnabled(false);
    if (ChosenSoundFile())
        MediaPlayer1->Close();
    SetCaption(MinimisedCaption());
    SetFormStyle(fsNormal);
    SetWindowState(wsMinimized);
    PlanDue = alarmtime::SnoozeDue(RangAt, pressed, WaitMinutes);
    PlanHour = Format("%2.2d", PlanDue.wall.time().hour());
    PlanMinute = Format("%2.2d", PlanDue.wall.time().minute());
    AlarmLabel->SetCaption("もう待たない！");
    TimePanel->SetFontColor(clYellow);
    MoreButton->setEnabled(false);
    AlarmTimer->SetEnabled(true);
    // On the wall clock's next even second, not one period on: a snooze due in the next two
    // seconds rings at the start of its minute.
    AlarmTimer->SetNextInterval(
        alarmtime::MsToComingTick(pressed.wall.time(), AlarmTimer->Interval()));
    Armed = true;
    HoldAwake();
}
