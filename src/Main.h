// The main window and the program state its handlers share.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "AlarmTime.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/MPlayer.h"
#include "platform/widgets/StrayInput.h"

namespace sys {
class SuspendGuard;
}

// Controls of the main window numbered 1..count under one name prefix.
struct NumberedRow {
    const char* prefix;
    int count;
    QString Name(int n) const { return prefix + QString::number(n); }
    // The name for a number held as text, such as PlanDoing.
    QString Name(const QString& number) const { return prefix + number; }
};

inline constexpr int kHours = 24;
inline constexpr int kMinuteSteps = 12;  // 00, 05 .. 55
inline constexpr int kPurposes = 8;

inline constexpr NumberedRow kHourButtons{"SpeedButton", kHours};  // captions 0..12, 1..11
inline constexpr NumberedRow kHourLabels{"Label", kHours};         // 0..23 above the buttons
inline constexpr NumberedRow kMinuteButtons{"SpeedButtonM", kMinuteSteps};
inline constexpr NumberedRow kPurposeButtons{"SpeedButtonD", kPurposes};
inline constexpr NumberedRow kPurposeLabels{"LabelD", kPurposes};
inline constexpr NumberedRow kPurposePictures{"DoImage", kPurposes};  // hidden stores

class TMainForm : public vcl::TForm {
    Q_OBJECT
  public:
    TMainForm();

    // Frame, labels, images and speed buttons of the plan and settings areas.
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TLabel* Label27 = nullptr;
    vcl::TLabel* Label28 = nullptr;
    vcl::TLabel* Label41 = nullptr;
    vcl::TSpeedButton* RegSpeedButton = nullptr;
    vcl::TImage* MarkImage = nullptr;
    vcl::TSpeedButton* ClearSpeedButton = nullptr;
    vcl::TSpeedButton* SetUpSpeedButton = nullptr;
    vcl::TSpeedButton* CloseSpeedButton = nullptr;
    vcl::TSpeedButton* WaveSpeedButton = nullptr;
    vcl::TSpeedButton* MidiSpeedButton = nullptr;
    vcl::TSpeedButton* ClrWaveSpeedButton = nullptr;
    vcl::TSpeedButton* ClrMidiSpeedButton = nullptr;
    vcl::TSpeedButton* CansSpeedButton = nullptr;
    vcl::TSpeedButton* StartSpeedButton = nullptr;
    vcl::TScrollBar* BeepScrollBar = nullptr;
    vcl::TPanel* BeepPanel = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;  // kHourButtons, kHourLabels, Label25, Label26
    vcl::TGroupBox* GroupBox2 = nullptr;  // kMinuteButtons
    vcl::TGroupBox* GroupBox3 = nullptr;  // kPurposeButtons, kPurposeLabels
    vcl::TPanel* NowTimePanel1 = nullptr;
    vcl::TPanel* PlanTimePanel1 = nullptr;
    vcl::TPanel* NowTimePanel2 = nullptr;
    vcl::TPanel* PlanTimePanel2 = nullptr;
    vcl::TMediaPlayer* MediaPlayer1 = nullptr;
    vcl::TPanel* WavePanel = nullptr;
    vcl::TPanel* MidiPanel = nullptr;
    vcl::TRadioGroup* SoundRadioGroup = nullptr;
    // Title panel over the settings area.
    vcl::TPanel* InitPanel = nullptr;
    vcl::TLabel* Label29 = nullptr;
    vcl::TLabel* Label38 = nullptr;
    vcl::TLabel* Label42 = nullptr;
    // Alarm panel over the plan area.
    vcl::TPanel* AlarmPanel = nullptr;  // kPurposePictures, hidden, are the pictures' stores
    vcl::TLabel* AlarmLabel = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TImage* FaceImage = nullptr;
    vcl::TPanel* TimePanel = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TImage* DoImage = nullptr;
    vcl::TButton* OkButton = nullptr;
    vcl::TButton* MoreButton = nullptr;
    // Components without a window.
    vcl::TTimer* AlarmTimer = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TTimer* BeepTimer = nullptr;
    // Keeps the user's input meant for another window from the alarm's buttons when it rings.
    vcl::StrayInputFilter* AlarmGuard = nullptr;
    // Keeps the machine from suspending on idle while the alarm is armed, and says so before a
    // suspend that comes anyway.
    sys::SuspendGuard* Awake = nullptr;

    // Start-up and shutdown.
    void FormCreate();
    void FormClose(vcl::TCloseAction& action);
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
    // An action chosen in the ringing's notification.
    void NoticeAction(const QString& key);
    // Brings the alarm panel up in front; returns what rings (the purpose and the time).
    QString ShowRinging();

    // The sound.
    void StartAlarmSound();
    // Readies the device and the file of the chosen sound ahead of the alarm.
    void PrepareAlarmSound();
    void BeepTimerTimer();
    void MediaPlayer1Notify();
    void MediaPlayer1Error();
    // Rings `count` beeps, the first now.
    void StartBeeps(int count);
    // The chosen file could not be played: beeps instead, BeepCount of them and at least five.
    void RingBeepsInstead(const QString& why);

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
    // Builds every control from the layout table and fills its member.
    void BuildLayout();
    // What assistive technology calls the controls whose face says too little or nothing.
    void NameControls();
    void WireEvents();

    vcl::TSpeedButton* RowButton(const NumberedRow& row, int n) const;
    // Colours the planned-time panels: blue while the plan lies ahead today, red once it has
    // come.
    void UpdatePlanColor();
    // The planned time on both panels, in its colour.
    void RefreshPlanDisplay();
    // Any click on a row may be undone by Clear; Start needs the whole plan.
    void EnablePlanButtons();
    // The caption while minimised: the purpose's label, then the planned time.
    QString MinimisedCaption() const;
    // A plan changed on the rows while armed is due when the clock next shows it, as if armed
    // anew.
    void RefixDue();
    // Puts the clock timer's first tick on the first even second of the wall clock at least
    // one tick from now; each tick then keeps the next one on an even second. Once, at the
    // start (the snooze starts the timer again on its own).
    void StartClockTicks();
    // The alarm comes forward and rings; `now` is the reading of the tick that fired it.
    void Fire(const alarmtime::Reading& now);
    // Connects the suspend and the wake-up of the machine to the alarm. Once, at the start.
    void WatchSleep();
    // Holds the machine awake for the armed plan, the purpose and the time it rings at given as
    // the reason; again when those change.
    void HoldAwake();
    // The machine suspends while armed: the user is told that the alarm waits for the wake-up.
    void NoticeSuspend();
};

extern TMainForm* MainForm;

// The plan: texts as shown, "??" while unset.
extern const QString Unset;
extern QString PlanHour;      // "00".."23"
extern QString PlanHourAmPm;  // "AM 00".."PM 11"
extern QString PlanMinute;    // "00".."55"
extern QString PlanDoing;     // "1".."8"
extern bool Armed;
// When the armed plan rings. Fixed by Start, moved by the snooze.
extern alarmtime::Due PlanDue;
// The reading of the tick at which the alarm last rang; the snooze counts from it.
extern alarmtime::Reading RangAt;
// Puts the plan, its due moment and the last ringing back to their values at start.
void ResetPlan();
// The portrait the first argument names: a full path as it is, any other name from the
// program's folder; empty when none is named.
QString PortraitPath();
// Says on the log at start-up when the portrait named is no bitmap that can be read, so that
// a mistake is seen before the alarm rings without it.
void NotePortraitAtStart();

// Hour, minute and purpose all set.
bool PlanComplete();
// The planned time as "hh:mm", 24-hour.
QString PlanTime();

// Ticks of the beep timer since the sound last started.
extern std::int16_t BeepCounter;
// The beeps the sound now ringing is to make: BeepCount, or more in place of a file.
extern int RingBeeps;
