// The clock tick, the firing of the alarm and the snooze.
#include "Main.h"
#include "platform/Graphics.h"
#include "platform/Look.h"
#include "platform/SysUtils.h"
#include "settings.h"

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
    } catch (const EInvalidGraphic&) {
    }
}

void Fire(TMainForm* form) {
    Armed = false;
    form->AlarmTimer->SetEnabled(false);
    form->SetFocus();
    form->SetCaption("Zephorin");
    form->TimePanel->SetCaption("予定 " + form->PlanTimePanel1->Caption());
    form->AlarmPanel->setVisible(true);
    form->DoImage->SetPicture(form->Find<TImage>("DoImage" + PlanDoing)->Picture());
    LoadPortrait(form->FaceImage);
    Application->ProcessMessages();
    form->SetFormStyle(fsStayOnTop);
    form->SetWindowState(wsNormal);
    // Last: the window is back and on top before anything is heard.
    form->StartAlarmSound();
}

}  // namespace

void TMainForm::AlarmTimerTimer() {
    // One reading per tick: the two panels and the match always agree on the minute.
    const QTime now = Time();
    const QString minute = FormatDateTime("hh:mm", now);
    NowTimePanel1->SetCaption(FormatDateTime("AM/PM hh:mm", now));
    NowTimePanel2->SetCaption(minute);
    if (PlanHour == Unset || PlanMinute == Unset || PlanDoing == Unset || !Armed)
        return;
    const QString planned = PlanHour + ":" + PlanMinute;
    if (minute != planned) {
        // In the minute before, the sound is made ready, so the alarm is heard at once.
        if (FormatDateTime("hh:mm", now.addSecs(60)) == planned)
            PrepareAlarmSound();
        return;
    }
    Fire(this);
}

void TMainForm::MoreButtonClick() {
    BeepTimer->SetEnabled(false);
    if (SoundKind == 2 || SoundKind == 3)
        MediaPlayer1->Close();
    SetCaption(Find<TLabel>("LabelD" + PlanDoing)->Caption() + PlanHour + ":" + PlanMinute);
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
