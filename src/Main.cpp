// The main window: its state, its creation and its close.
#include "Main.h"

#include <QRadioButton>
#include <algorithm>
#include <utility>

#include "platform/system/Log.h"
#include "platform/system/SuspendGuard.h"
#include "platform/widgets/RingingNotice.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

// Keeps the plan and the state of the last ringing in program-wide variables, and takes the main
// window from its building to its close. The constructor makes the controls, ties them to their
// handlers, then starts the sleep watch and the clock. The create event puts the stored settings
// on the controls or, without a settings file, asks for a sound. Closing withdraws the
// notification, closes the player and releases the hold on the machine.
TMainForm* MainForm = nullptr;

const QString Unset = "??";
QString PlanHour = Unset;
QString PlanHourAmPm = Unset;
QString PlanMinute = Unset;
QString PlanDoing = Unset;
bool Armed = false;
alarmtime::Due PlanDue;
alarmtime::Reading RangAt;

// Changes the variables alone: panels, buttons, beep counters and the hold against sleep stay as
// they are, so a caller has to see to those itself. With Armed false the clock tick still shows
// the time but returns before it looks at PlanDue.
void ResetPlan() {
    PlanHour = PlanHourAmPm = PlanMinute = PlanDoing = Unset;
    Armed = false;
    PlanDue = {};
    RangAt = {};
}

std::int16_t BeepCounter = 0;
int RingBeeps = 0;

// The order matters. BuildLayout fills the members that the later steps dereference: the filter
// needs AlarmPanel, WireEvents needs the controls and both timers, and StartClockTicks needs
// AlarmTimer.
TMainForm::TMainForm() : TForm("MainForm") {
    BuildLayout();
    AlarmGuard = new StrayInputFilter(this, AlarmPanel);
    WireEvents();
    WatchSleep();
    StartClockTicks();
}

void TMainForm::WireEvents() {
    OnCreate = [this] { FormCreate(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    // One handler serves a whole row and is not told which button was pressed. The lambda copies
    // the member pointer, so it stays valid after this local table is gone.
    const std::pair<NumberedRow, void (TMainForm::*)()> rows[] = {
        {kHourButtons, &TMainForm::SpeedButton1Click},
        {kMinuteButtons, &TMainForm::SpeedButtonM1Click},
        {kPurposeButtons, &TMainForm::SpeedButtonD1Click}};
    for (const auto& [row, handler] : rows) {
        for (int n = 1; n <= row.count; ++n)
            Find<TSpeedButton>(row.Name(n))->OnClick = [this, handler] { (this->*handler)(); };
    }
    StartSpeedButton->OnClick = [this] { StartSpeedButtonClick(); };
    ClearSpeedButton->OnClick = [this] { ClearSpeedButtonClick(); };
    CloseSpeedButton->OnClick = [this] { CloseSpeedButtonClick(); };
    OkButton->OnClick = [this] { CloseSpeedButtonClick(); };
    MoreButton->OnClick = [this] { MoreButtonClick(); };
    AlarmTimer->OnTimer = [this] { AlarmTimerTimer(); };
    BeepTimer->OnTimer = [this] { BeepTimerTimer(); };
    MediaPlayer1->OnNotify = [this] { MediaPlayer1Notify(); };
    MediaPlayer1->OnError = [this] { MediaPlayer1Error(); };
    SetUpSpeedButton->OnClick = [this] { SetUpSpeedButtonClick(); };
    SoundRadioGroup->OnClick = [this] { SoundRadioGroupClick(); };
    BeepScrollBar->OnChange = [this] { BeepScrollBarChange(); };
    WaveSpeedButton->OnClick = [this] { WaveSpeedButtonClick(); };
    MidiSpeedButton->OnClick = [this] { MidiSpeedButtonClick(); };
    ClrWaveSpeedButton->OnClick = [this] { ClrWaveSpeedButtonClick(); };
    ClrMidiSpeedButton->OnClick = [this] { ClrMidiSpeedButtonClick(); };
    RegSpeedButton->OnClick = [this] { RegSpeedButtonClick(); };
    CansSpeedButton->OnClick = [this] { CansSpeedButtonClick(); };
    MarkImage->OnClick = [this] { MarkImageClick(); };

    // The keyboard's way: the alarm's buttons first, so that a ringing alarm has the focus on
    // わかったよ; while no alarm rings, the hour row. Each row is one stop (Focus.h).
    MarkImage->setFocusPolicy(Qt::TabFocus);
    QList<QWidget*> order = {OkButton, MoreButton};
    for (const NumberedRow& row : {kHourButtons, kMinuteButtons, kPurposeButtons}) {
        for (int n = 1; n <= row.count; ++n)
            order.append(RowButton(row, n));
    }
    order << StartSpeedButton << ClearSpeedButton << SetUpSpeedButton << CloseSpeedButton
          << MarkImage;
    for (int i = 0; i < SoundRadioGroup->Count(); ++i)
        order.append(SoundRadioGroup->Button(i));
    order << BeepScrollBar << WaveSpeedButton << ClrWaveSpeedButton << CansSpeedButton
          << MidiSpeedButton << ClrMidiSpeedButton << RegSpeedButton;
    SetTabOrder(order);
}

void TMainForm::FormCreate() {
    NotePortraitAtStart();
    // Set before the settings are looked for, as the calls below are given no path.
    IniFileName = IniFileNameFor(Application->ExeName());
    if (SettingsFileExists()) {
        LoadSettings();
        SoundRadioGroup->SetItemIndex(SoundKind);
        WavePanel->SetCaption(WavePath);
        MidiPanel->SetCaption(MidiPath);
        BeepScrollBar->SetPosition(BeepCount);
        BeepPanel->SetCaption(QString::number(BeepCount));
    } else {
        const QString why = NoSettingsFileReason();
        if (why.isEmpty())
            qCInfo(LogSettings).noquote() << "first run: no settings file at" << IniFileName;
        else
            qCWarning(LogSettings).noquote()
                << "first run: the settings file" << IniFileName << "is not read:" << why;
        ShowMessage(
            "最初にアラーム用サウンドの選択をしてください．"
            "ＭＩＤＩやＷＡＶＥを使用する場合はＭＩＤＩ／ＷＡＶＥファイルのパスも設定します．");
        // Without a file, SoundKind and BeepCount are shown as they stand, and the two path panels
        // are left as built.
        SoundRadioGroup->SetItemIndex(SoundKind);
        BeepScrollBar->SetPosition(BeepCount);
        BeepPanel->SetCaption(QString::number(BeepCount));
        // Runs the same handler as a user's click. Below, std::max turns a SoundKind of -1 into
        // button 0, since -1 is no button's index.
        SetUpSpeedButton->Click();
        // The message asks for a sound first: the keys start there.
        SoundRadioGroup->Button(std::max<int>(0, SoundKind))->setFocus(Qt::OtherFocusReason);
    }
}

void TMainForm::FormClose(TCloseAction&) {
    // Every way of closing ends the program, and so the ringing: no notification may outlive it.
    WithdrawRingingNotice(sys::WithdrawWhen::ProgramEnds);
    MediaPlayer1->Close();
    // Needed when the window closes while the alarm is armed. It also runs when nothing is held:
    // the plan was never armed, or Fire has already released it.
    Awake->Release();
}

// The end for OkButton and the notification's "ok" as well: acknowledging the alarm closes the
// program.
void TMainForm::CloseSpeedButtonClick() {
    Close();
}
