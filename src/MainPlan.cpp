// The plan: the three button rows, Start and Clear.
#include "Main.h"

#include "AlarmTime.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/RingingNotice.h"

using namespace sys;
using namespace vcl;

// Turns clicks on the hour, minute and purpose rows into plan strings, shows the time on two
// panels, and arms or clears the alarm. Each row's handler scans for the button that is down,
// stores its value, and enables Start once all three choices are set. The hour and minute handlers
// also refresh the panels and, while armed, recompute the due time. Clear returns the strings to
// Unset and disables both buttons.
bool PlanComplete() {
    return PlanHour != Unset && PlanMinute != Unset && PlanDoing != Unset;
}

QString PlanTime() {
    return PlanHour + ":" + PlanMinute;
}

TSpeedButton* TMainForm::RowButton(const NumberedRow& row, int n) const {
    return Find<TSpeedButton>(row.Name(n));
}

void TMainForm::UpdatePlanColor() {
    // StrToInt below needs both strings picked; until then the panels keep their colour.
    if (PlanHour == Unset || PlanMinute == Unset)
        return;
    const QColor color =
        alarmtime::BeforePlan(Time(), StrToInt(PlanHour), StrToInt(PlanMinute)) ? clBlue : clRed;
    PlanTimePanel1->SetFontColor(color);
    PlanTimePanel2->SetFontColor(color);
}

void TMainForm::RefreshPlanDisplay() {
    UpdatePlanColor();
    PlanTimePanel1->SetCaption(PlanHourAmPm + ":" + PlanMinute);
    PlanTimePanel2->SetCaption(PlanTime());
}

// Neither button is disabled here.
void TMainForm::EnablePlanButtons() {
    ClearSpeedButton->setEnabled(true);
    if (PlanComplete())
        StartSpeedButton->setEnabled(true);
}

QString TMainForm::MinimisedCaption() const {
    // PlanDoing holds the purpose button's number, counted from 1, which also picks the label.
    return Find<TLabel>(kPurposeLabels.Name(PlanDoing))->Caption() + PlanTime();
}

void TMainForm::RefixDue() {
    // Start converts both strings before it sets Armed, and Clear drops them together, so there
    // are numbers to read here. A new pick while armed moves the due time without another Start.
    if (Armed)
        PlanDue =
            alarmtime::DueFrom(alarmtime::Read(Now()), StrToInt(PlanHour), StrToInt(PlanMinute));
}

void TMainForm::SpeedButton1Click() {
    for (int n = 1; n <= kHourButtons.count; ++n) {
        TSpeedButton* button = RowButton(kHourButtons, n);
        button->SetFontColor(clBlack);
        if (button->Down()) {
            const int hour = n - 1;
            PlanHourAmPm = Format(alarmtime::BeforeNoon(hour) ? "AM %2.2d" : "PM %2.2d",
                                  alarmtime::TwelveHour(hour));
            // Hours count from zero: button 1 stores "00", button 14 stores "13".
            PlanHour = Format("%2.2d", n - 1);
            button->SetFontColor(clBlue);
        }
    }
    RefreshPlanDisplay();
    RefixDue();
    EnablePlanButtons();
}

void TMainForm::SpeedButtonM1Click() {
    for (int n = 1; n <= kMinuteButtons.count; ++n) {
        TSpeedButton* button = RowButton(kMinuteButtons, n);
        button->SetFontColor(clBlack);
        if (button->Down()) {
            // Steps of five minutes from zero: button 4 gives 5 * 4 - 5, stored as "15".
            PlanMinute = Format("%2.2d", 5 * n - 5);
            button->SetFontColor(clBlue);
        }
    }
    RefreshPlanDisplay();
    RefixDue();
    EnablePlanButtons();
}

void TMainForm::SpeedButtonD1Click() {
    for (int n = 1; n <= kPurposeButtons.count; ++n) {
        if (RowButton(kPurposeButtons, n)->Down()) {
            PlanDoing = QString::number(n);
            break;
        }
    }
    EnablePlanButtons();
}

void TMainForm::StartSpeedButtonClick() {
    SetCaption(MinimisedCaption());
    SetWindowState(wsMinimized);
    PlanDue = alarmtime::DueFrom(alarmtime::Read(Now()), StrToInt(PlanHour), StrToInt(PlanMinute));
    Armed = true;
    PrepareRingingNotice();
}

void TMainForm::ClearSpeedButtonClick() {
    SetFormStyle(fsNormal);
    PlanHour = PlanHourAmPm = PlanMinute = PlanDoing = Unset;
    Armed = false;
    PlanDue = {};
    StartSpeedButton->setEnabled(false);
    PlanTimePanel1->SetCaption("");
    PlanTimePanel2->SetCaption("");
    MediaPlayer1->Close();
    for (const NumberedRow& row : {kHourButtons, kMinuteButtons}) {
        for (int n = 1; n <= row.count; ++n) {
            // SetDown runs no handler, so releasing the buttons does not set the plan again.
            RowButton(row, n)->SetDown(false);
            RowButton(row, n)->SetFontColor(clBlack);
        }
    }
    for (int n = 1; n <= kPurposeButtons.count; ++n)
        RowButton(kPurposeButtons, n)->SetDown(false);
    ClearSpeedButton->setEnabled(false);
}
