#include "platform/system/SoundSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/system/Files.h"
#include "platform/system/Log.h"
#include "platform/system/PlayerLink.h"
#include "platform/system/SoundPlayer.h"

extern char** environ;

namespace sys::audio {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The player's first answer, its device open (a sound server may take a while to answer).
constexpr int kHelloMs = 3000;
// A healthy player starts a loaded music at once: one that does not answer in this time is
// taken for hung, so that the beeps in its place still come within a second of the minute.
constexpr int kPlayAnswerMs = 400;
// A player whose mixer shows no progress for this long is taken for hung.
constexpr int kStallMs = 800;
// How often the player is looked at.
constexpr int kWatchMs = 100;
// After the last sound, with nothing loaded, nothing held: then the player ends.
constexpr int kIdleMs = 3000;
// What PrepareSound holds it for: the minute before the alarm, and a margin.
constexpr int kPrepareHoldMs = 90'000;
// A music not heard this long after it started is given up: a damaged file that plays nothing
// and never ends is no alarm.
constexpr int kHeardWithinMs = 1500;
// A player that ends on its own after Quit, before it is killed.
constexpr int kQuitMs = 500;
// A player that fails this many times in a row is not started again: one that fails at every
// start is not started for ever. A player that loaded a file, was heard, or ran this long ends
// the row.
constexpr int kFailuresMax = 5;
constexpr auto kProvenAfter = std::chrono::seconds(10);

QString& PlayerProgramPath() {
    static QString path;
    return path;
}

QString ExitText(int status) {
    if (WIFEXITED(status))
        return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    return QStringLiteral("status %1").arg(status);
}

// One running player process, owned while it runs and reaped when it goes.
class Process {
  public:
    // Starts the program as the player; null, with `error` set, when it does not start.
    static std::unique_ptr<Process> Spawn(QString& error) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            error = QStringLiteral("no socket for the sound player: ") + ErrorText(errno);
            return nullptr;
        }
        Descriptor ours(pair[0]);
        Descriptor theirs(pair[1]);
        ::fcntl(ours.get(), F_SETFL, ::fcntl(ours.get(), F_GETFL) | O_NONBLOCK);
        const QByteArray program = PlayerProgramPath().isEmpty()
                                       ? QByteArray("/proc/self/exe")
                                       : QFile::encodeName(PlayerProgramPath());
        constexpr int kChildSocket = 3;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // dup2 clears close-on-exec on the copy; everything else of this process is closed.
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), kChildSocket);
        posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocket + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The player's signals are its own: none blocked, none ignored but as the default.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const QByteArray socketArgument = QByteArray::number(kChildSocket);
        char* argv[] = {const_cast<char*>("zephorin"), const_cast<char*>(kPlayerOption),
                        const_cast<char*>(socketArgument.constData()), nullptr};
        // The synthesiser's OpenMP would start a thread a core, each stack a share of the
        // player's budget; one is enough for an alarm's melody. Read as the program starts.
        QList<QByteArray> variables;
        for (char** v = environ; *v; ++v) {
            if (std::strncmp(*v, "OMP_NUM_THREADS=", 16) != 0)
                variables.append(QByteArray(*v));
        }
        variables.append("OMP_NUM_THREADS=1");
        std::vector<char*> envp;
        for (QByteArray& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        const int failed =
            ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            error = QStringLiteral("the sound player did not start (%1): %2")
                        .arg(QString::fromLocal8Bit(program), ErrorText(failed));
            return nullptr;
        }
        auto process = std::unique_ptr<Process>(new Process(pid, std::move(ours)));
        return process;
    }

    ~Process() { End(false); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    int Socket() const { return socket_.get(); }
    int PidFd() const { return pidFd_.get(); }

    // Ends it: asked to quit first when `gently` (so that its device closes cleanly), killed
    // otherwise or when it does not quit in time. Reaped, and its peak memory logged.
    void End(bool gently) {
        if (pid_ <= 0)
            return;
        if (gently && link::Send(socket_.get(), link::Kind::Quit))
            WaitGone(kQuitMs);
        socket_.reset();
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            WaitGone(-1);
        }
        pid_ = 0;
    }

    // Reaps it if it has ended, without waiting; true once it has.
    bool Reap() {
        if (reaped_)
            return true;
        int status = 0;
        rusage usage{};
        const pid_t got = ::wait4(pid_, &status, WNOHANG, &usage);
        if (got != pid_)
            return false;
        reaped_ = true;
        status_ = status;
        peakKiB_ = usage.ru_maxrss;
        qCInfo(LogSound).noquote() << QStringLiteral("the sound player %1 ended: %2, peak %3 KiB")
                                          .arg(pid_)
                                          .arg(ExitText(status))
                                          .arg(peakKiB_);
        return true;
    }

    // Waits for the end up to `ms` (-1: for as long as it takes; it was killed).
    void WaitGone(int ms) {
        const auto until = Clock::now() + milliseconds(ms < 0 ? 0 : ms);
        while (!Reap()) {
            const auto left =
                std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
            if (ms >= 0 && left <= 0)
                return;
            if (pidFd_.ok()) {
                pollfd fd{pidFd_.get(), POLLIN, 0};
                ::poll(&fd, 1, ms < 0 ? 100 : int(left));
            } else {
                ::usleep(2000);
            }
        }
    }

    bool Reaped() const { return reaped_; }
    int Status() const { return status_; }
    long PeakKiB() const { return peakKiB_; }

  private:
    Process(pid_t pid, Descriptor socket) : pid_(pid), socket_(std::move(socket)) {
        pidFd_.reset(int(::syscall(SYS_pidfd_open, pid, 0)));
    }

    pid_t pid_;
    Descriptor socket_;
    Descriptor pidFd_;
    bool reaped_ = false;
    int status_ = 0;
    long peakKiB_ = 0;
};

// The one player of this process and what it holds: the side of the program that plays.
class Sound : public QObject {
  public:
    static Sound& Get() {
        static Sound* sound = nullptr;
        if (!sound) {
            sound = new Sound;
            // The player ends while the application, whose thread watches it, still exists.
            if (QCoreApplication::instance())
                qAddPostRoutine([] { Get().End(QStringLiteral("the program ends"), true); });
        }
        return *sound;
    }

    bool Ready() {
        if (running_)
            return true;
        if (final_)
            return false;
        if (failures_ >= kFailuresMax) {
            error_ = QStringLiteral("the sound player failed %1 times in a row").arg(failures_);
            return false;
        }
        QString error;
        std::unique_ptr<Process> process = Process::Spawn(error);
        if (!process) {
            error_ = error;
            qCWarning(LogSound).noquote() << "no sound:" << error;
            return false;
        }
        process_ = std::move(process);
        startedAt_ = Clock::now();
        ++generation_;
        lastProgress_ = Clock::now();
        mixed_ = 0;
        link::Message hello;
        if (!Await(link::Kind::Hello, std::nullopt, kHelloMs, hello))
            return false;  // Await said why
        if (hello.a == 0) {
            // No device, no library: final, as a device that does not open always was.
            final_ = true;
            error_ = hello.text;
            qCWarning(LogSound).noquote() << "no sound:" << hello.text;
            EndProcess(true);
            return false;
        }
        soundFont_ = hello.text;
        error_.clear();
        running_ = true;
        Watch();
        qCDebug(LogSound) << "the sound player" << process_->Pid() << "is ready";
        return true;
    }

    const QString& Error() const { return error_; }
    const QString& SoundFont() const { return soundFont_; }
    qint64 PlayerId() const { return running_ ? process_->Pid() : 0; }
    std::uint64_t Generation() const { return running_ ? generation_ : 0; }

    std::uint64_t Load(int fd, bool whole, QString& error, int waitMs) {
        if (!Ready()) {
            error = error_;
            return 0;
        }
        const std::uint64_t id = ++lastMusic_;
        if (!link::Send(process_->Socket(), link::Kind::Load, id, whole ? 1 : 0, {}, fd)) {
            error = QStringLiteral("the sound player took no file: ") + ErrorText(errno);
            Lose(error);
            return 0;
        }
        link::Message answer;
        if (!Await(link::Kind::Loaded, id, waitMs, answer)) {
            error = error_;
            return 0;
        }
        if (answer.b == 0) {
            error = answer.text;
            return 0;
        }
        musics_.insert(id);
        failures_ = 0;  // a player that loads a file is not failing at every start
        Used();
        return id;
    }

    void Free(std::uint64_t id, std::uint64_t generation) noexcept {
        if (!running_ || generation != generation_ || !musics_.erase(id))
            return;
        link::Send(process_->Socket(), link::Kind::Free, id);
        Used();
    }

    std::uint64_t Start(std::uint64_t id, std::uint64_t generation, std::function<void()> ended,
                        std::function<void(const QString&)> lost) {
        if (!running_ || generation != generation_ || !musics_.count(id))
            return 0;
        Stop(ticket_);
        const std::uint64_t ticket = ++lastTicket_;
        if (!link::Send(process_->Socket(), link::Kind::Play, id, ticket)) {
            Lose(QStringLiteral("the sound player took no request: ") + ErrorText(errno));
            return 0;
        }
        link::Message answer;
        if (!Await(link::Kind::Started, ticket, kPlayAnswerMs, answer))
            return 0;
        if (answer.b == 0) {
            qCWarning(LogSound).noquote() << "the mixer did not start the music:" << answer.text;
            return 0;
        }
        ticket_ = ticket;
        ended_ = std::move(ended);
        lost_ = std::move(lost);
        heard_ = false;
        playedAt_ = Clock::now();
        Sounded();
        return ticket;
    }

    void Stop(std::uint64_t ticket) noexcept {
        if (ticket == 0 || ticket != ticket_)
            return;
        ticket_ = 0;
        ended_ = nullptr;
        lost_ = nullptr;
        if (running_)
            link::Send(process_->Socket(), link::Kind::Stop, ticket);
        Used();
    }

    bool Playing(std::uint64_t ticket) const { return ticket != 0 && ticket == ticket_; }

    void Beep() {
        if (!Ready())
            return;
        if (!link::Send(process_->Socket(), link::Kind::Beep))
            Lose(QStringLiteral("the sound player took no beep: ") + ErrorText(errno));
        Sounded();
    }

    void Hold(int ms) { holdUntil_ = std::max(holdUntil_, Clock::now() + milliseconds(ms)); }

    // Ends the player; a playback it held is lost with `why`. Gently: asked to quit first.
    void End(const QString& why, bool gently) {
        if (!process_)
            return;
        qCDebug(LogSound).noquote() << "the sound player ends:" << why;
        Drop(why);
        EndProcess(gently);
    }

    void Lose(const QString& why) {
        if (!process_)
            return;
        if (Clock::now() - startedAt_ >= kProvenAfter)
            failures_ = 0;
        ++failures_;
        error_ = why;
        qCWarning(LogSound).noquote()
            << QStringLiteral("the sound player failed (%1 in a row): %2").arg(failures_).arg(why);
        Drop(why);
        EndProcess(false);
    }

  private:
    Sound() = default;

    // Stops the playback on the channel and reports it lost, the player kept.
    void GiveUp(const QString& why) {
        std::function<void(const QString&)> lost = std::exchange(lost_, nullptr);
        qCWarning(LogSound).noquote() << "the music is given up:" << why;
        Stop(ticket_);
        if (lost)
            QMetaObject::invokeMethod(
                this, [lost, why] { lost(why); }, Qt::QueuedConnection);
    }

    void Used() { lastUse_ = Clock::now(); }
    // A sound started: what the preparation held the player for has come.
    void Sounded() {
        holdUntil_ = Clock::time_point();
        Used();
    }

    // What the player held is gone with it.
    void Drop(const QString& why) {
        running_ = false;
        musics_.clear();
        // Often called from one of these: each goes once its signal has returned.
        if (watch_) {
            watch_->stop();
            watch_.release()->deleteLater();
        }
        for (std::unique_ptr<QSocketNotifier>* notifier : {&socketNotifier_, &endNotifier_}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                notifier->release()->deleteLater();
            }
        }
        if (ticket_ != 0) {
            ticket_ = 0;
            ended_ = nullptr;
            if (std::function<void(const QString&)> lost = std::exchange(lost_, nullptr))
                QMetaObject::invokeMethod(
                    this, [lost, why] { lost(why); }, Qt::QueuedConnection);
        }
    }

    void EndProcess(bool gently) {
        std::unique_ptr<Process> process = std::move(process_);
        if (process)
            process->End(gently);
        running_ = false;
    }

    void Watch() {
        // Children of this object: one let go while the program ends stays held by it.
        socketNotifier_ =
            std::make_unique<QSocketNotifier>(process_->Socket(), QSocketNotifier::Read, this);
        QObject::connect(socketNotifier_.get(), &QSocketNotifier::activated, this,
                         [this] { Drain(); });
        if (process_->PidFd() >= 0) {
            endNotifier_ =
                std::make_unique<QSocketNotifier>(process_->PidFd(), QSocketNotifier::Read, this);
            QObject::connect(endNotifier_.get(), &QSocketNotifier::activated, this,
                             [this] { Drain(); });
        }
        watch_ = std::make_unique<QTimer>(this);
        QObject::connect(watch_.get(), &QTimer::timeout, this, [this] { Look(); });
        watch_->start(kWatchMs);
    }

    // Takes what the player said; false once it has gone.
    bool Drain() {
        if (!process_)
            return false;
        for (;;) {
            link::Message message;
            switch (link::Receive(process_->Socket(), message, false)) {
                case link::Got::Nothing:
                    return true;
                case link::Got::Closed:
                    Lose(Gone());
                    return false;
                case link::Got::Message:
                    Take(message);
                    break;
            }
        }
    }

    // Why the player went: its end, once reaped, or that it closed its end.
    QString Gone() {
        if (process_)
            process_->WaitGone(50);
        if (process_ && process_->Reaped())
            return QStringLiteral("it ended with %1").arg(ExitText(process_->Status()));
        return QStringLiteral("it closed its end");
    }

    void Look() {
        if (!Drain())
            return;
        const auto now = Clock::now();
        if (now - lastProgress_ > milliseconds(kStallMs)) {
            Lose(QStringLiteral("no sign of its mixer for %1 ms")
                     .arg(std::chrono::duration_cast<milliseconds>(now - lastProgress_).count()));
            return;
        }
        if (ticket_ != 0 && !heard_ && now - playedAt_ > milliseconds(kHeardWithinMs)) {
            GiveUp(QStringLiteral("nothing heard of it in %1 ms").arg(kHeardWithinMs));
            return;
        }
        if (musics_.empty() && ticket_ == 0 && now - lastUse_ > milliseconds(kIdleMs) &&
            now > holdUntil_)
            End(QStringLiteral("nothing to play"), true);
    }

    void Take(const link::Message& message) {
        switch (message.kind) {
            case link::Kind::Alive:
                if (message.a != mixed_ || !running_) {
                    mixed_ = message.a;
                    lastProgress_ = Clock::now();
                }
                if (message.b != 0 && ticket_ != 0) {
                    heard_ = true;
                    failures_ = 0;
                }
                break;
            case link::Kind::Ended:
                if (message.a != 0 && message.a == ticket_) {
                    ticket_ = 0;
                    Used();
                    std::function<void()> ended = std::exchange(ended_, nullptr);
                    std::function<void(const QString&)> lost = std::exchange(lost_, nullptr);
                    // Played out without a sound: as good as lost, for whoever waits to hear it.
                    if (message.b == 0 && lost) {
                        QMetaObject::invokeMethod(
                            this, [lost] { lost(QStringLiteral("it played out without a sound")); },
                            Qt::QueuedConnection);
                    } else if (ended) {
                        QMetaObject::invokeMethod(this, ended, Qt::QueuedConnection);
                    }
                }
                break;
            default:
                break;  // an answer no one waits for any more
        }
    }

    // Waits for the answer `kind` (to `a`, when given), taking whatever else comes meanwhile.
    // False when the player fails or takes longer than `ms`: it is then ended, and error_ says
    // why.
    bool Await(link::Kind kind, std::optional<std::uint64_t> a, int ms, link::Message& answer) {
        const auto until = Clock::now() + milliseconds(ms);
        while (process_) {
            link::Message message;
            switch (link::Receive(process_->Socket(), message, false)) {
                case link::Got::Closed:
                    Lose(Gone());
                    return false;
                case link::Got::Message:
                    if (message.kind == kind && (!a || message.a == *a)) {
                        answer = std::move(message);
                        lastProgress_ = Clock::now();  // it answered: it is not hung
                        return true;
                    }
                    Take(message);
                    continue;
                case link::Got::Nothing:
                    break;
            }
            const auto left =
                std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
            if (left <= 0) {
                Lose(QStringLiteral("no answer in %1 ms").arg(ms));
                return false;
            }
            pollfd fd{process_->Socket(), POLLIN, 0};
            ::poll(&fd, 1, int(left));
        }
        return false;
    }

    std::unique_ptr<Process> process_;
    bool running_ = false;  // started, its device open, not failed
    bool final_ = false;    // no device: nothing is started again
    std::uint64_t generation_ = 0;
    QString error_;
    QString soundFont_;
    int failures_ = 0;  // players lost in a row
    Clock::time_point startedAt_;
    std::unique_ptr<QSocketNotifier> socketNotifier_;
    std::unique_ptr<QSocketNotifier> endNotifier_;
    std::unique_ptr<QTimer> watch_;
    std::uint64_t mixed_ = 0;
    Clock::time_point lastProgress_;
    Clock::time_point lastUse_;
    Clock::time_point holdUntil_;
    std::uint64_t lastMusic_ = 0;
    std::unordered_set<std::uint64_t> musics_;  // loaded by the running player, not freed
    std::uint64_t lastTicket_ = 0;
    std::uint64_t ticket_ = 0;  // the playback holding the channel
    bool heard_ = false;        // the player has heard it since it started
    Clock::time_point playedAt_;
    std::function<void()> ended_;
    std::function<void(const QString&)> lost_;
};

}  // namespace

bool Ready() {
    return Sound::Get().Ready();
}

QString Error() {
    return Sound::Get().Error();
}

QString SoundFont() {
    return Sound::Get().SoundFont();
}

void SetPlayerProgram(const QString& path) {
    PlayerProgramPath() = path;
}

qint64 PlayerId() {
    return Sound::Get().PlayerId();
}

Music& Music::operator=(Music&& other) noexcept {
    if (this != &other) {
        reset();
        id_ = std::exchange(other.id_, 0);
        player_ = std::exchange(other.player_, 0);
    }
    return *this;
}

Music::operator bool() const noexcept {
    return id_ != 0 && player_ == Sound::Get().Generation();
}

void Music::reset() noexcept {
    if (id_ == 0)
        return;
    Sound::Get().Free(id_, player_);
    id_ = 0;
    player_ = 0;
}

Music LoadMusic(Descriptor file, bool whole, QString& error, int waitMs) {
    Sound& sound = Sound::Get();
    const std::uint64_t id = sound.Load(file.get(), whole, error, waitMs);
    if (id == 0)
        return {};
    return Music(id, sound.Generation());
}

std::uint64_t StartMusic(const Music& music, std::function<void()> ended,
                         std::function<void(const QString&)> lost) {
    if (!music)
        return 0;
    return Sound::Get().Start(music.id_, music.player_, std::move(ended), std::move(lost));
}

void StopMusic(std::uint64_t ticket) noexcept {
    Sound::Get().Stop(ticket);
}

bool MusicPlaying(std::uint64_t ticket) {
    return Sound::Get().Playing(ticket);
}

void Beep() {
    Sound::Get().Beep();
}

void EndPlayer(const QString& why) {
    Sound::Get().End(why, false);
}

}  // namespace sys::audio

namespace sys {

void PlayBeep() {
    audio::Beep();
}

void PrepareSound() noexcept {
    try {
        audio::Sound::Get().Hold(audio::kPrepareHoldMs);
        audio::Ready();  // a device that does not open says why on the log
    } catch (const std::exception& e) {
        qCWarning(LogSound) << "cannot prepare the sound device:" << e.what();
    }
}

}  // namespace sys
