// The main window: its state, its creation and its close.
#include "Main.h"

#include <QRadioButton>
#include <utility>

#include "settings.h"

using namespace vcl;

TMainForm* MainForm = nullptr;

const QString Unset = "??";
QString PlanHour = Unset;
QString PlanHourAmPm = Unset;
QString PlanMinute = Unset;
QString PlanDoing = Unset;
bool Armed = false;
alarmtime::Due PlanDue;
alarmtime::Reading RangAt;

void ResetPlan() {
    PlanHour = PlanHourAmPm = PlanMinute = PlanDoing = Unset;
    Armed = false;
    PlanDue = {};
    RangAt = {};
}

std::int16_t BeepCounter = 0;

TMainForm::TMainForm() : TForm("MainForm") {
    BuildLayout();
    BindControls();
    WireEvents();
    StartClockTicks();
}

void TMainForm::BindControls() {
    Bevel1 = Find<TBevel>("Bevel1");
    Label27 = Find<TLabel>("Label27");
    Label28 = Find<TLabel>("Label28");
    Label41 = Find<TLabel>("Label41");
    RegSpeedButton = Find<TSpeedButton>("RegSpeedButton");
    MarkImage = Find<TImage>("MarkImage");
    ClearSpeedButton = Find<TSpeedButton>("ClearSpeedButton");
    SetUpSpeedButton = Find<TSpeedButton>("SetUpSpeedButton");
    CloseSpeedButton = Find<TSpeedButton>("CloseSpeedButton");
    WaveSpeedButton = Find<TSpeedButton>("WaveSpeedButton");
    MidiSpeedButton = Find<TSpeedButton>("MidiSpeedButton");
    ClrWaveSpeedButton = Find<TSpeedButton>("ClrWaveSpeedButton");
    ClrMidiSpeedButton = Find<TSpeedButton>("ClrMidiSpeedButton");
    CansSpeedButton = Find<TSpeedButton>("CansSpeedButton");
    StartSpeedButton = Find<TSpeedButton>("StartSpeedButton");
    BeepScrollBar = Find<TScrollBar>("BeepScrollBar");
    BeepPanel = Find<TPanel>("BeepPanel");
    GroupBox1 = Find<TGroupBox>("GroupBox1");
    GroupBox2 = Find<TGroupBox>("GroupBox2");
    GroupBox3 = Find<TGroupBox>("GroupBox3");
    NowTimePanel1 = Find<TPanel>("NowTimePanel1");
    PlanTimePanel1 = Find<TPanel>("PlanTimePanel1");
    NowTimePanel2 = Find<TPanel>("NowTimePanel2");
    PlanTimePanel2 = Find<TPanel>("PlanTimePanel2");
    MediaPlayer1 = Find<TMediaPlayer>("MediaPlayer1");
    WavePanel = Find<TPanel>("WavePanel");
    MidiPanel = Find<TPanel>("MidiPanel");
    SoundRadioGroup = Find<TRadioGroup>("SoundRadioGroup");
    InitPanel = Find<TPanel>("InitPanel");
    Label29 = Find<TLabel>("Label29");
    Label38 = Find<TLabel>("Label38");
    Label42 = Find<TLabel>("Label42");
    AlarmPanel = Find<TPanel>("AlarmPanel");
    AlarmLabel = Find<TLabel>("AlarmLabel");
    Panel1 = Find<TPanel>("Panel1");
    FaceImage = Find<TImage>("FaceImage");
    TimePanel = Find<TPanel>("TimePanel");
    Panel2 = Find<TPanel>("Panel2");
    DoImage = Find<TImage>("DoImage");
    OkButton = Find<TButton>("OkButton");
    MoreButton = Find<TButton>("MoreButton");
    AlarmTimer = Find<TTimer>("AlarmTimer");
    OpenDialog1 = Find<TOpenDialog>("OpenDialog1");
    BeepTimer = Find<TTimer>("BeepTimer");
}

void TMainForm::WireEvents() {
    OnCreate = [this] { FormCreate(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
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

    BeepScrollBar->SetParams(1, 60, 1, 10);
    // Only the radio items, the scroll bar and the two push buttons take the focus.
    QList<QWidget*> order;
    for (int i = 0; i < SoundRadioGroup->Count(); ++i)
        order.append(SoundRadioGroup->Button(i));
    SetTabOrder(order << OkButton << MoreButton << BeepScrollBar);
}

void TMainForm::FormCreate() {
    IniFileName = IniFileNameFor(Application->ExeName());
    if (SettingsFileExists()) {
        LoadSettings();
        SoundRadioGroup->SetItemIndex(SoundKind);
        WavePanel->SetCaption(WavePath);
        MidiPanel->SetCaption(MidiPath);
        BeepScrollBar->SetPosition(BeepCount);
        BeepPanel->SetCaption(QString::number(BeepCount));
    } else {
        ShowMessage(
            "最初にアラーム用サウンドの選択をしてください．"
            "ＭＩＤＩやＷＡＶＥを使用する場合はＭＩＤＩ／ＷＡＶＥファイルのパスも設定します．");
        SoundRadioGroup->SetItemIndex(SoundKind);
        BeepScrollBar->SetPosition(BeepCount);
        BeepPanel->SetCaption(QString::number(BeepCount));
        SetUpSpeedButton->Click();
    }
}

void TMainForm::FormClose(TCloseAction&) {
    MediaPlayer1->Close();
}

void TMainForm::CloseSpeedButtonClick() {
    Close();
}
