#include "TestSupport.h"

#include <QFile>
#include <QWindow>

#include "Info.h"
#include "Main.h"
#include "platform/Guard.h"
#include "platform/Look.h"
#include "platform/SysUtils.h"
#include "settings.h"

using vcl::Application;

namespace testing {

Program::Program(const QString& exeDir, const QStringList& params, bool createInfo)
    : log_(std::make_shared<ModalLog>()) {
    ResetProgramState();
    Application->SetExeName(exeDir + "/zephorin");
    vcl::SetParams(params);
    std::weak_ptr<ModalLog> weak = log_;
    vcl::SetModalHook([weak](const vcl::ModalRequest& request) {
        vcl::ModalAnswer answer;
        auto log = weak.lock();
        if (!log)
            return answer;
        log->asked.append(request);
        if (!log->answers.isEmpty())
            return log->answers.takeFirst();
        ++log->unanswered;
        answer.result = request.buttons.contains(vcl::mbCancel) ? vcl::mrCancel : vcl::mrOk;
        if (request.kind == vcl::ModalRequest::OpenFile)
            answer.result = vcl::mrCancel;
        return answer;
    });
    Application->CreateForm(MainForm);
    if (createInfo)
        Application->CreateForm(InfoDlg);
}

Program::~Program() {
    Application->FreeForms();
    vcl::SetModalHook({});
    Application->SetExeName({});
    vcl::SetParams({});
    ResetProgramState();
}

TMainForm* Program::form() const {
    return MainForm;
}

void Program::show() {
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
}

void ResetProgramState() {
    ResetSettings();
    IniFileName.clear();
    PlanHour = PlanHourAmPm = PlanMinute = PlanDoing = Unset;
    Armed = false;
    PlanDue = RangMinute = QDateTime();
    BeepCounter = 0;
}

FixedClock::FixedClock(QTime time) : FixedClock(QDateTime(QDate(2026, 12, 20), time)) {}

FixedClock::FixedClock(const QDateTime& moment) : now_(std::make_shared<QDateTime>(moment)) {
    std::shared_ptr<QDateTime> t = now_;
    vcl::SetClockSource([t] { return *t; });
}

StartedWindow::StartedWindow(const QDateTime& now, const QStringList& params) {
    WriteFile(dir.path() + "/Zephorin.Ini", "[ZEPHORIN]\r\nALARM=0\r\n");
    clock = std::make_unique<FixedClock>(now);
    program = std::make_unique<Program>(dir.path(), params);
    program->show();
}

StartedWindow::StartedWindow(QTime now, const QStringList& params)
    : StartedWindow(QDateTime(QDate(2026, 12, 20), now), params) {}

void StartedWindow::click(const QString& name) const {
    ClickControl(form(), name);
}

void StartedWindow::tick(QTime now) const {
    clock->set(now);
    vcl::Guarded(form()->AlarmTimer->OnTimer);
}

void StartedWindow::tick(const QDateTime& now) const {
    clock->set(now);
    vcl::Guarded(form()->AlarmTimer->OnTimer);
}

void FixedClock::set(QTime time) {
    const QDateTime local = now_->toLocalTime();
    QDateTime next(local.date(), time);
    if (next < local)
        next = QDateTime(local.date().addDays(1), time);
    *now_ = next;
}

FixedClock::~FixedClock() {
    vcl::SetClockSource({});
}

void ClickAt(QWidget* window, QPoint windowPos) {
    QWindow* handle = window->windowHandle();
    QVERIFY2(handle, "the window has no native window: show it first");
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, windowPos);
}

QPoint CentreInWindow(const QWidget* control) {
    return control->mapTo(control->window(), control->rect().center());
}

void ClickControl(QWidget* window, const QString& name) {
    auto* control = window->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable("no control named " + name));
    ClickAt(window, CentreInWindow(control));
}

void CountTicks(vcl::TTimer* timer, int& ticks) {
    const auto handler = timer->OnTimer;
    timer->OnTimer = [&ticks, handler] {
        ++ticks;
        if (handler)
            handler();
    };
}

namespace {
LogCapture* activeCapture = nullptr;
}  // namespace

LogCapture::LogCapture() {
    Q_ASSERT(!activeCapture);
    activeCapture = this;
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    activeCapture = nullptr;
}

void LogCapture::Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (activeCapture)
        activeCapture->lines_.append({type, QString::fromUtf8(context.category), message});
}

QStringList LogCapture::messages(QtMsgType type, const QString& category) const {
    QStringList texts;
    for (const Line& line : lines_) {
        if (line.type == type && line.category == category)
            texts.append(line.message);
    }
    return texts;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace testing
