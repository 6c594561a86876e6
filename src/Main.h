// The main window and the program state its handlers share.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/MPlayer.h"

using namespace vcl;

class TMainForm : public TForm {
    Q_OBJECT
  public:
    TMainForm();

    // Frame, labels, images and speed buttons of the plan and settings areas.
    TBevel* Bevel1;
    TLabel* Label27;
    TLabel* Label28;
    TLabel* Label41;
    TSpeedButton* RegSpeedButton;
    TImage* MarkImage;
    TSpeedButton* ClearSpeedButton;
    TSpeedButton* SetUpSpeedButton;
    TSpeedButton* CloseSpeedButton;
    TSpeedButton* WaveSpeedButton;
    TSpeedButton* MidiSpeedButton;
    TSpeedButton* ClrWaveSpeedButton;
    TSpeedButton* ClrMidiSpeedButton;
    TSpeedButton* CansSpeedButton;
    TSpeedButton* StartSpeedButton;
    TScrollBar* BeepScrollBar;
    TPanel* BeepPanel;
    TGroupBox* GroupBox1;  // hours: SpeedButton1..24, Label1..26
    TGroupBox* GroupBox2;  // minutes: SpeedButtonM1..12
    TGroupBox* GroupBox3;  // purposes: SpeedButtonD1..8, LabelD1..8
    TPanel* NowTimePanel1;
    TPanel* PlanTimePanel1;
    TPanel* NowTimePanel2;
    TPanel* PlanTimePanel2;
    TMediaPlayer* MediaPlayer1;
    TPanel* WavePanel;
    TPanel* MidiPanel;
    TRadioGroup* SoundRadioGroup;
    // Title panel over the settings area.
    TPanel* InitPanel;
    TLabel* Label29;
    TLabel* Label38;
    TLabel* Label42;
    // Alarm panel over the plan area.
    TPanel* AlarmPanel;
    TLabel* AlarmLabel;  // DoImage1..8 are its hidden picture stores
    TPanel* Panel1;
    TImage* FaceImage;
    TPanel* TimePanel;
    TPanel* Panel2;
    TImage* DoImage;
    TButton* OkButton;
    TButton* MoreButton;
    // Components without a window.
    TTimer* AlarmTimer;
    TOpenDialog* OpenDialog1;
    TTimer* BeepTimer;

    // Start-up and shutdown.
    void FormCreate();
    void FormClose(TCloseAction& action);
    void CloseSpeedButtonClick();

    // The plan.
    void SpeedButton1Click();
    void SpeedButtonM1Click();
    void SpeedButtonD1Click();
    void StartSpeedButtonClick();
    void ClearSpeedButtonClick();

    // The clock, the firing, the snooze.
    void AlarmTimerTimer();
    void MoreButtonClick();

    // The sound.
    void StartAlarmSound();
    // Readies the device and the file of the chosen sound ahead of the alarm.
    void PrepareAlarmSound();
    void BeepTimerTimer();
    void MediaPlayer1Notify();

    // The settings area and the about box.
    void SetUpSpeedButtonClick();
    void SoundRadioGroupClick();
    void BeepScrollBarChange();
    void WaveSpeedButtonClick();
    void MidiSpeedButtonClick();
    void ClrWaveSpeedButtonClick();
    void ClrMidiSpeedButtonClick();
    void RegSpeedButtonClick();
    void CansSpeedButtonClick();
    void MarkImageClick();

  private:
    void BuildLayout();
    void BindControls();
    void WireEvents();
};

extern TMainForm* MainForm;

// The plan: texts as shown, "??" while unset.
extern const QString Unset;
extern QString PlanHour;      // "00".."23"
extern QString PlanHourAmPm;  // "AM 00".."PM 11"
extern QString PlanMinute;    // "00".."55"
extern QString PlanDoing;     // "1".."8"
extern bool Armed;

// Ticks of the beep timer since the sound last started.
extern std::int16_t BeepCounter;

// Colours the planned-time panels: blue while the plan lies ahead today, red once it has come.
void UpdatePlanColor();
