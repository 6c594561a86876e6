// The clock tick, the firing of the alarm and the snooze.
#include "Main.h"
#include "platform/Graphics.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/SysUtils.h"
#include "settings.h"

using namespace vcl;

namespace {

constexpr int kMinutesPerDay = 24 * 60;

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

void TMainForm::Fire() {
    Armed = false;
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
    // One reading per tick: the two panels and the match always agree on the minute.
    const QTime now = Time();
    const QString minute = FormatDateTime("hh:mm", now);
    NowTimePanel1->SetCaption(FormatDateTime("AM/PM hh:mm", now));
    NowTimePanel2->SetCaption(minute);
    if (!PlanComplete() || !Armed)
        return;
    const QString planned = PlanTime();
    if (minute != planned) {
        // In the minute before, the sound is made ready, so the alarm is heard at once.
        if (FormatDateTime("hh:mm", now.addSecs(60)) == planned)
            PrepareAlarmSound();
        return;
    }
    Fire();
}

void TMainForm::MoreButtonClick() {
    BeepTimer->SetEnabled(false);
    if (ChosenSoundFile())
        MediaPlayer1->Close();
    SetCaption(MinimisedCaption());
    SetFormStyle(fsNormal);
    SetWindowState(wsMinimized);
    // Counted from the time that rang; past midnight it wraps into the next (or previous) day,
    // so the clock can still match it.
    const int planned = StrToInt(PlanMinute) + 60 * StrToInt(PlanHour) + WaitMinutes;
    const int m = (planned % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    PlanHour = Format("%2.2d", m / 60);
    PlanMinute = Format("%2.2d", m % 60);
    AlarmLabel->SetCaption("もう待たない！");
    TimePanel->SetFontColor(clYellow);
    MoreButton->setEnabled(false);
    AlarmTimer->SetEnabled(true);
    Armed = true;
}
