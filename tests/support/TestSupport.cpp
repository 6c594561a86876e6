#include "TestSupport.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QWindow>
#include <csignal>
#include <ctime>

#include "Info.h"
#include "Main.h"
#include "platform/system/SoundSystem.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/HandlerBoundary.h"
#include "platform/widgets/Look.h"
#include "settings.h"

using vcl::Application;

namespace testing {

namespace {
// Carries on from one Program to the next: resetting the program's state leaves it alone.
qint64 uptime = 0;
}  // namespace

void PassTime(int ms) {
    uptime += ms;
}

Program::Program(const QString& exeDir, const QStringList& params, bool createInfo)
    : log_(std::make_shared<ModalLog>()) {
    ResetProgramState();
    sys::SetUptimeSource([] { return uptime; });
    Application->SetExeName(exeDir + "/zephorin");
    sys::SetParams(params);
    // The hook holds the log weakly, so it does not keep it alive; once the log is gone, a request
    // gets a default-constructed answer.
    std::weak_ptr<ModalLog> weak = log_;
    vcl::SetModalHook([weak](const vcl::ModalRequest& request) {
        vcl::ModalAnswer answer;
        auto log = weak.lock();
        if (!log)
            return answer;
        log->asked.append(request);
        // Queued answers go first, whatever the box is. With none left, a box offering OK and
        // Cancel gets mrCancel, one with OK alone gets mrOk, and an open-file box gets mrCancel
        // whatever its buttons.
        if (!log->answers.isEmpty())
            return log->answers.takeFirst();
        ++log->unanswered;
        answer.result = request.buttons.contains(vcl::mbCancel) ? vcl::mrCancel : vcl::mrOk;
        if (request.kind == vcl::ModalRequest::OpenFile)
            answer.result = vcl::mrCancel;
        return answer;
    });
    // The forms come after the hooks, path and parameters, so their construction already sees
    // them.
    Application->CreateForm(MainForm);
    if (createInfo)
        Application->CreateForm(InfoDlg);
}

Program::~Program() {
    // The forms go first, while the hooks and path they were built with still stand.
    Application->FreeForms();
    vcl::SetModalHook({});
    Application->SetExeName({});
    sys::SetParams({});
    sys::SetUptimeSource({});
    ResetProgramState();
}

TMainForm* Program::form() const {
    return MainForm;
}

void Program::show() {
    MainForm->show();
    // On failure QVERIFY records it and returns from this function only; the caller runs on.
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
}

void ResetProgramState() {
    ResetSettings();
    IniFileName.clear();
    ResetPlan();
    BeepCounter = 0;
}

FixedClock::FixedClock(QTime time) : FixedClock(QDateTime(QDate(2026, 12, 20), time)) {}

FixedClock::FixedClock(const QDateTime& moment) : now_(std::make_shared<QDateTime>(moment)) {
    // The clock source shares the moment with this object, so a later set() shows in the next
    // reading without installing the source again.
    std::shared_ptr<QDateTime> t = now_;
    sys::SetClockSource([t] { return *t; });
}

// An unset TZ and an empty one mean different things to tzset(), so whether it was set is kept
// beside its value.
ZoneInForce::ZoneInForce() : had_(qEnvironmentVariableIsSet("TZ")), zone_(qgetenv("TZ")) {}

ZoneInForce::~ZoneInForce() {
    if (had_) {
        qputenv("TZ", zone_);
    } else {
        qunsetenv("TZ");
    }
    tzset();
}

void ZoneInForce::Use(const QByteArray& zone) {
    qputenv("TZ", zone);
    tzset();
}

ZonedMoment ReadZoned(const QString& text) {
    const QStringList parts = text.split(' ');
    // value() gives an empty string for a missing part, so a text without a space parses to an
    // invalid moment and is caught by the check below.
    ZonedMoment r{parts.value(0).toLatin1(), QDateTime::fromString(parts.value(1), Qt::ISODate)};
    if (parts.size() != 2 || !r.moment.isValid())
        qFatal("bad reading in a test row: %s", qPrintable(text));
    return r;
}

QString SettingsBeside(const QString& exeDir) {
    return exeDir + "/Zephorin.Ini";
}

QString WriteSettingsBeside(const QString& exeDir, const QByteArray& bytes) {
    const QString path = SettingsBeside(exeDir);
    WriteFile(path, bytes);
    return path;
}

UnshownWindow::UnshownWindow() {
    WriteSettingsBeside(dir.path());
    program = std::make_unique<Program>(dir.path());
}

namespace {
void Start(StartedWindow& w, const QDateTime& now, const QStringList& params) {
    if (!QFileInfo::exists(SettingsBeside(w.folder)))
        WriteSettingsBeside(w.folder);
    // The clock is fixed before the program is built, so start-up already reads it. The members'
    // order also destroys the program before the clock.
    w.clock = std::make_unique<FixedClock>(now);
    w.program = std::make_unique<Program>(w.folder, params);
    w.program->show();
}
}  // namespace

StartedWindow::StartedWindow(const QDateTime& now, const QStringList& params) : folder(dir.path()) {
    Start(*this, now, params);
}

StartedWindow::StartedWindow(QTime now, const QStringList& params)
    : StartedWindow(QDateTime(QDate(2026, 12, 20), now), params) {}

StartedWindow::StartedWindow(const QString& folder, QTime now, const QStringList& params)
    : folder(folder) {
    Start(*this, QDateTime(QDate(2026, 12, 20), now), params);
}

void StartedWindow::click(const QString& name) const {
    ClickControl(form(), name);
}

void StartedWindow::arm(const QString& planned, int purpose) const {
    const QTime t = QTime::fromString(planned, "hh:mm");
    QVERIFY2(t.isValid() && t.minute() % 5 == 0, qPrintable("no button plans " + planned));
    // Button names count from 1: "07:20" clicks hour button 8 and minute button 20 / 5 + 1 = 5.
    click(kHourButtons.Name(t.hour() + 1));
    click(kMinuteButtons.Name(t.minute() / 5 + 1));
    click(kPurposeButtons.Name(purpose));
    click("StartSpeedButton");
}

bool StartedWindow::ringing() const {
    return form()->Caption() == "Zephorin" && form()->WindowState() == vcl::wsNormal &&
           form()->AlarmPanel->isVisible() && !Armed;
}

void StartedWindow::tick(QTime now) const {
    clock->set(now);
    vcl::RunHandler(form()->AlarmTimer->OnTimer);
}

void StartedWindow::tick(const QDateTime& now) const {
    clock->set(now);
    vcl::RunHandler(form()->AlarmTimer->OnTimer);
}

void FixedClock::set(QTime time) {
    // The moment may carry another zone's offset, so it is turned to local time before its date is
    // taken. From 23:50, set(00:10) lands on the next day; setting the time already shown keeps
    // the day.
    const QDateTime local = now_->toLocalTime();
    QDateTime next(local.date(), time);
    if (next < local)
        next = QDateTime(local.date().addDays(1), time);
    *now_ = next;
}

FixedClock::~FixedClock() {
    sys::SetClockSource({});
}

QString CurrentCase() {
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const char* tag = QTest::currentDataTag();
    return tag ? function + ":" + QString::fromUtf8(tag) : function;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

bool Chmod(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

std::unique_ptr<QProcess> StartCaseInChild(const QString& testCase, const ChildOptions& options) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    // A variable in the options replaces one of the same name from this process.
    all.insert(options.env);
    child->setProcessEnvironment(all);
    if (options.mergeErrors)
        child->setProcessChannelMode(QProcess::MergedChannels);
    const QString self = QCoreApplication::applicationFilePath();
    if (options.asNobody && IsRoot()) {
        child->start("setpriv",
                     {QString("--reuid=%1").arg(kNobody), QString("--regid=%1").arg(kNoGroup),
                      "--clear-groups", self, testCase});
    } else {
        child->start(self, {testCase});
    }
    // Under setpriv this only tells that setpriv itself started, not yet the test program.
    if (!child->waitForStarted())
        return nullptr;
    return child;
}

ChildRun RunCaseInChild(const QString& testCase, const QProcessEnvironment& env, int timeoutMs,
                        bool asNobody) {
    ChildRun run;
    const std::unique_ptr<QProcess> child = StartCaseInChild(testCase, {env, asNobody});
    if (!child)
        return run;
    run.ended = child->waitForFinished(timeoutMs);
    if (!run.ended) {
        child->kill();
        // Waits for the killed child to end, so that its last output is there to read.
        child->waitForFinished();
    }
    run.output = child->readAll();
    // A crash may end in a signal, or in exit code 1 where a sanitizer took the signal.
    const QRegularExpression pass(
        "^PASS   : \\w+::" + QRegularExpression::escape(testCase.section(':', 0, 0)) + "\\(",
        QRegularExpression::MultilineOption);
    // Exit code 0 is not enough, since a skipped case has it too; the PASS line must be there. For
    // "rings:07:20" the pattern looks for "rings(", cut at the first colon, and the bracket keeps
    // out longer names.
    run.passed = run.ended && child->exitStatus() == QProcess::NormalExit &&
                 child->exitCode() == 0 && pass.match(QString::fromUtf8(run.output)).hasMatch();
    return run;
}

int RunForked(const std::function<int()>& work, bool asNobody, rlim_t fileLimit) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Groups go before the user, because after giving up root the process may no longer change
        // them. Without root this step fails and the child exits with 100.
        if (asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(100);
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
        // child. The child leaves by _exit, so the parent's exit handlers and buffered output are
        // not run twice.
        const rlimit limit{fileLimit, fileLimit};
        if (fileLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(101);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    // Only the low 8 bits of the result survive: work returning 256 reads as 0.
    return WEXITSTATUS(status);
}

QByteArray ReadToEnd(int fd) {
    QByteArray bytes;
    char buffer[4096];
    // A read error stops the loop as the end does, and what came before it is returned.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

Memory MemoryNow(qint64 pid) {
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : "/proc/self/status");
    Memory m;
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:    1234 kB" becomes "VmRSS:", "1234", "kB", giving 1234.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmHWM:")
            m.peak = fields[1].toLongLong();
        else if (fields.size() >= 2 && fields[0] == "VmRSS:")
            m.now = fields[1].toLongLong();
    }
    return m;
}

bool ResetPeakMemory() {
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

void ClickAt(QWidget* window, QPoint windowPos) {
    QWindow* handle = window->windowHandle();
    QVERIFY2(handle, "the window has no native window: show it first");
    // Moves the uptime first, so the click does not fall within the stray-input guard.
    PassTime(kUserPause);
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
    // Copies the present handler, so counters can be stacked on one timer. `ticks` is held by
    // reference and must outlive the new handler.
    const auto handler = timer->OnTimer;
    timer->OnTimer = [&ticks, handler] {
        ++ticks;
        if (handler)
            handler();
    };
}

namespace {
// Qt takes a plain function as message handler, so the capture in force is found through this
// pointer; only one may live at a time.
LogCapture* activeCapture = nullptr;
}  // namespace

LogCapture::LogCapture() {
    Q_ASSERT(!activeCapture);
    activeCapture = this;
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
}

LogCapture::~LogCapture() {
    // The previous handler is back before the pointer is cleared, the reverse of the constructor.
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
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace testing

namespace {
// A test program is no player: the sound it asks for is played by the real program's.
void UseTheProgramsPlayer() {
    sys::audio::SetPlayerProgram(QStringLiteral(ZEPHORIN_BINARY));
}
}  // namespace
// Runs when the application object is constructed, so no test has to call it.
Q_COREAPP_STARTUP_FUNCTION(UseTheProgramsPlayer)
