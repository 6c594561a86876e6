// The plan: the three button rows, Start and Clear.
#include "Main.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

namespace {

TSpeedButton* RowButton(const char* prefix, int n) {
    return MainForm->Find<TSpeedButton>(QString("%1%2").arg(prefix).arg(n));
}

bool PlanComplete() {
    return PlanHour != Unset && PlanMinute != Unset && PlanDoing != Unset;
}

void RefreshPlanDisplay() {
    UpdatePlanColor();
    MainForm->PlanTimePanel1->SetCaption(PlanHourAmPm + ":" + PlanMinute);
    MainForm->PlanTimePanel2->SetCaption(PlanHour + ":" + PlanMinute);
}

// Any click on a row may be undone by Clear; Start needs the whole plan. Neither is disabled here.
void EnablePlanButtons() {
    MainForm->ClearSpeedButton->setEnabled(true);
    if (PlanComplete())
        MainForm->StartSpeedButton->setEnabled(true);
}

}  // namespace

void TMainForm::SpeedButton1Click() {
    for (int n = 1; n <= 24; ++n) {
        TSpeedButton* button = RowButton("SpeedButton", n);
        button->SetFontColor(clBlack);
        if (button->Down()) {
            if (n <= 12) {
                PlanHourAmPm = Format("AM %2.2d", n - 1);
            } else if (n == 13) {
                PlanHourAmPm = Format("PM %2.2d", n - 1);
            } else {
                PlanHourAmPm = Format("PM %2.2d", n - 13);
            }
            PlanHour = Format("%2.2d", n - 1);
            button->SetFontColor(clBlue);
        }
    }
    RefreshPlanDisplay();
    EnablePlanButtons();
}

void TMainForm::SpeedButtonM1Click() {
    for (int n = 1; n <= 12; ++n) {
        TSpeedButton* button = RowButton("SpeedButtonM", n);
        button->SetFontColor(clBlack);
        if (button->Down()) {
            PlanMinute = Format("%2.2d", 5 * n - 5);
            button->SetFontColor(clBlue);
        }
    }
    RefreshPlanDisplay();
    EnablePlanButtons();
}

void TMainForm::SpeedButtonD1Click() {
    for (int n = 1; n <= 8; ++n) {
        if (RowButton("SpeedButtonD", n)->Down()) {
            PlanDoing = QString::number(n);
            break;
        }
    }
    EnablePlanButtons();
}

void TMainForm::StartSpeedButtonClick() {
    const QString purpose = Find<TLabel>("LabelD" + PlanDoing)->Caption();
    SetCaption(purpose + PlanHour + ":" + PlanMinute);
    SetWindowState(wsMinimized);
    Armed = true;
}

void TMainForm::ClearSpeedButtonClick() {
    SetFormStyle(fsNormal);
    PlanHour = PlanHourAmPm = PlanMinute = PlanDoing = Unset;
    Armed = false;
    StartSpeedButton->setEnabled(false);
    PlanTimePanel1->SetCaption("");
    PlanTimePanel2->SetCaption("");
    MediaPlayer1->Close();
    for (int n = 1; n <= 24; ++n) {
        RowButton("SpeedButton", n)->SetDown(false);
        RowButton("SpeedButton", n)->SetFontColor(clBlack);
    }
    for (int n = 1; n <= 12; ++n) {
        RowButton("SpeedButtonM", n)->SetDown(false);
        RowButton("SpeedButtonM", n)->SetFontColor(clBlack);
    }
    for (int n = 1; n <= 8; ++n)
        RowButton("SpeedButtonD", n)->SetDown(false);
    ClearSpeedButton->setEnabled(false);
}

void UpdatePlanColor() {
    if (PlanHour == Unset || PlanMinute == Unset)
        return;
    const QTime now = Time();
    const QTime plan = StrToTime(PlanHour + ":" + PlanMinute + ":0");
    const QColor color = now < plan ? clBlue : clRed;
    MainForm->PlanTimePanel1->SetFontColor(color);
    MainForm->PlanTimePanel2->SetFontColor(color);
}
