// What every test of the program shares: the application set-up, a fresh set of windows per
// case with the executable placed in a temporary folder, answered modal boxes, real clicks.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <QApplication>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <functional>
#include <memory>

#include "platform/widgets/Controls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FontSet.h"
#include "platform/widgets/Look.h"
#include "platform/widgets/StrayInput.h"

class QProcess;
class QWidget;
class TMainForm;

namespace testing {

// Every modal box the program asked for, in order, and the answers to give.
struct ModalLog {
    QList<vcl::ModalRequest> asked;
    QList<vcl::ModalAnswer> answers;  // taken in order; when none is left: OK / cancel
    // What a box asked for while no answer was queued, for tests that fail on unexpected boxes.
    int unanswered = 0;
};

// Builds the program's windows as the entry does, with the executable at `exeDir`/zephorin.
// Modal boxes go to the log. Destroying it destroys the windows and resets the program's state.
class Program {
  public:
    explicit Program(const QString& exeDir, const QStringList& params = {}, bool createInfo = true);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    TMainForm* form() const;
    ModalLog& modals() { return *log_; }
    // Shows the main window as the message loop's start does and waits until it is exposed.
    void show();

  private:
    std::shared_ptr<ModalLog> log_;
};

// Resets every module-level value to what it holds when the program is loaded.
void ResetProgramState();

// A settings file that only chooses silence: start-up takes the normal branch and shows no box.
inline constexpr char kQuietSettings[] = "[ZEPHORIN]\r\nALARM=0\r\n";
// The settings file's path beside the executable in `exeDir`.
QString SettingsBeside(const QString& exeDir);
// Writes the settings file beside the executable in `exeDir`; returns its path.
QString WriteSettingsBeside(const QString& exeDir, const QByteArray& bytes = kQuietSettings);

// The program's windows as start-up builds them beside a quiet settings file, not yet shown, on
// the real clock: the fixture of the tests that look at the windows as they are built.
struct UnshownWindow {
    QTemporaryDir dir;
    std::unique_ptr<Program> program;

    UnshownWindow();
    TMainForm* form() const { return program->form(); }
    void show() const { program->show(); }
};

// Sets the clock every part of the program reads; the returned object restores the real one.
// A time of day alone starts on a fixed day (2026-12-20, local time); set() with a time of day
// alone moves the clock on to the next moment that shows it, into the next day when it is
// earlier, as a running clock gets there. A moment given whole is taken as it is, backwards too.
class FixedClock {
  public:
    explicit FixedClock(QTime time);
    explicit FixedClock(const QDateTime& moment);
    ~FixedClock();
    void set(QTime time);
    void set(const QDateTime& moment) { *now_ = moment; }
    QDateTime now() const { return *now_; }

  private:
    std::shared_ptr<QDateTime> now_;
};

// The time zone in force (TZ) for a test; the one before comes back when it goes.
class ZoneInForce {
  public:
    ZoneInForce();
    ~ZoneInForce();
    ZoneInForce(const ZoneInForce&) = delete;
    ZoneInForce& operator=(const ZoneInForce&) = delete;
    static void Use(const QByteArray& zone);

  private:
    bool had_;
    QByteArray zone_;
};

// "Zone ISO-moment", for example "Europe/Berlin 2027-03-28T03:00:00+02:00": a zone and a moment
// written with its offset there, so a table row reads as the wall clock shows it.
struct ZonedMoment {
    QByteArray zone;
    QDateTime moment;
};
// A malformed text ends the test program.
ZonedMoment ReadZoned(const QString& text);

// A started program with its settings file, so it opens without the first-run box, on a clock
// the test sets: the fixture the tests of the plan and the clock share.
struct StartedWindow {
    QTemporaryDir dir;
    QString folder;  // the executable's: `dir`, or the one given
    std::unique_ptr<FixedClock> clock;
    std::unique_ptr<Program> program;

    explicit StartedWindow(const QDateTime& now, const QStringList& params = {});
    explicit StartedWindow(QTime now = QTime(6, 0), const QStringList& params = {});
    // With the executable in `folder`, beside the settings file there (a quiet one when there is
    // none), for a test that puts its files there first.
    StartedWindow(const QString& folder, QTime now, const QStringList& params = {});
    TMainForm* form() const { return program->form(); }
    void click(const QString& name) const;
    // Plans `planned` ("hh:mm", the minute on a five-minute mark) for purpose 1..8 through the
    // three rows, then clicks Start.
    void arm(const QString& planned, int purpose) const;
    // The alarm rings: the window back and captioned "Zephorin", the alarm panel shown, the plan
    // no longer armed.
    bool ringing() const;
    // One tick of the clock timer at the given time, run as the timer runs it: the next moment
    // showing that time of day, or the moment given.
    void tick(QTime now) const;
    void tick(const QDateTime& now) const;
};

// The test function now running with its data tag, "function:tag", as a test program takes it.
QString CurrentCase();

// The unprivileged user and group a case that drops root runs as (nobody, nogroup).
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;
bool IsRoot();
bool Chmod(const QString& path, mode_t mode);

// A case of this test program ("function" or "function:tag") run again in a child process, so
// a hang or a crash fails that case alone, with `env` added to this process's environment; as
// kNobody when `asNobody` and this runs as root (through setpriv).
struct ChildOptions {
    QProcessEnvironment env;
    bool asNobody = false;
    bool mergeErrors = true;  // standard error read with standard output
};
// The child started, for a test that watches it run; null when it could not start.
std::unique_ptr<QProcess> StartCaseInChild(const QString& testCase, const ChildOptions& options);
// The child run to its end; a watchdog kills one that runs longer than `timeoutMs`.
struct ChildRun {
    bool ended = false;   // by itself, before the watchdog
    bool passed = false;  // exit code 0, and the function reported as passed
    QByteArray output;    // standard output and error
};
ChildRun RunCaseInChild(const QString& testCase, const QProcessEnvironment& env, int timeoutMs,
                        bool asNobody = false);
// `work` in a forked child of this process, as kNobody when `asNobody` (root's rights would let
// it past every mode), writes beyond `fileLimit` bytes failing with EFBIG: its exit code, or -1
// when it did not exit by itself.
int RunForked(const std::function<int()>& work, bool asNobody = false,
              rlim_t fileLimit = RLIM_INFINITY);

// What can be read from `fd` until its end (a pipe's other ends all closed).
QByteArray ReadToEnd(int fd);

// A process's resident memory in KiB (this one's unless `pid` is given), from its status under
// /proc: its peak (since the start or the last ResetPeakMemory) and now; -1 when unknown.
struct Memory {
    qint64 peak = -1;
    qint64 now = -1;
};
Memory MemoryNow(qint64 pid = 0);
// Starts the peak over from the memory resident now; false where the kernel does not allow it.
bool ResetPeakMemory();

// The clock that says how long input has been going on (sys::Uptime) stands while a Program
// lives and moves only by this: the alarm's guard against stray input reads it.
void PassTime(int ms);
// The pause a person makes before a deliberate click or key: well past the alarm's guard.
inline constexpr int kUserPause = vcl::kStrayInputMs + 500;

// A left click at window coordinates, delivered through the window system as a user's is: the
// control under that point gets it, whatever lies there. It comes kUserPause after what came
// before.
void ClickAt(QWidget* window, QPoint windowPos);
// The centre of a control, in its window's coordinates.
QPoint CentreInWindow(const QWidget* control);
// Clicks the middle of the named control through the window.
void ClickControl(QWidget* window, const QString& name);

// Counts the ticks of a timer from now on, its own handler still running at each.
void CountTicks(vcl::TTimer* timer, int& ticks);

// What the program writes to the log while one lives; nothing reaches the test's output.
class LogCapture {
  public:
    struct Line {
        QtMsgType type;
        QString category;
        QString message;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const QList<Line>& lines() const { return lines_; }
    // The texts of one type logged in one category, in order.
    QStringList messages(QtMsgType type, const QString& category) const;

  private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QList<Line> lines_;
    QtMessageHandler previous_ = nullptr;
};

// Writes bytes to a file, replacing it.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace testing

// main() for a Qt Test class with the program's fonts and look installed.
#define ZEPHORIN_TEST_MAIN(TestClass)            \
    int main(int argc, char** argv) {            \
        vcl::UseLayoutFonts();                   \
        QApplication app(argc, argv);            \
        vcl::InitializeLook(app);                \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestClass test;                          \
        return QTest::qExec(&test, argc, argv);  \
    }
