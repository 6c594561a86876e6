// The sound player: the process that holds the sound device and every decoder. The window's
// process starts it (the program run again with --sound-player) and speaks to it over a socket
// pair; see SoundSystem.cpp for that side. Whatever a file makes a decoder do here, within the
// limits this process sets itself, the window keeps its memory and its clock.
#include "platform/system/SoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "platform/system/Descriptor.h"
#include "platform/system/Files.h"
#include "platform/system/Log.h"
#include "platform/system/PlayerLink.h"
#include "platform/system/SoundFiles.h"

namespace sys::audio {

namespace {

// The functions of SDL and SDL_mixer this program calls, looked up when the library is loaded.
// The headers give types and constants only; every call goes through this table.
#define ZEPHORIN_SDL_FUNCTIONS(X) \
    X(SDL_SetHint)                \
    X(SDL_InitSubSystem)          \
    X(SDL_QuitSubSystem)          \
    X(SDL_Quit)                   \
    X(SDL_GetError)               \
    X(SDL_AllocRW)                \
    X(SDL_FreeRW)                 \
    X(Mix_SetPostMix)             \
    X(SDL_RWFromConstMem)         \
    X(Mix_OpenAudioDevice)        \
    X(Mix_QuerySpec)              \
    X(Mix_SetSoundFonts)          \
    X(Mix_HookMusicFinished)      \
    X(Mix_QuickLoad_RAW)          \
    X(Mix_FreeChunk)              \
    X(Mix_PlayChannelTimed)       \
    X(Mix_HaltChannel)            \
    X(Mix_LoadMUS_RW)             \
    X(Mix_GetMusicType)           \
    X(Mix_FreeMusic)              \
    X(Mix_PlayMusic)              \
    X(Mix_HaltMusic)              \
    X(Mix_CloseAudio)             \
    X(Mix_Quit)

struct Sdl {
#define ZEPHORIN_SDL_POINTER(name) decltype(&::name) name = nullptr;
    ZEPHORIN_SDL_FUNCTIONS(ZEPHORIN_SDL_POINTER)
#undef ZEPHORIN_SDL_POINTER
};

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 512;  // about 12 ms: the alarm is heard at once
constexpr int kBeepChannel = 0;
constexpr double kBeepHz = 880.0;
constexpr int kBeepMs = 150;
constexpr int kBeepFadeMs = 10;

// Installed General MIDI soundfonts, best first: Debian's timgm6mb-soundfont, then the names
// other soundfont packages install.
const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/soundfonts/default.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// SDL_mixer, and SDL as its dependency, loaded for this process; its symbols stay its own.
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

class Library {
  public:
    Library() {
        handle_ = dlopen(kMixerLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            error_ = QString::fromLocal8Bit(dlerror());
            return;
        }
        // A handle's lookup covers its dependencies, so SDL's own functions come from here too.
#define ZEPHORIN_SDL_BIND(name) Bind(sdl_.name, #name);
        ZEPHORIN_SDL_FUNCTIONS(ZEPHORIN_SDL_BIND)
#undef ZEPHORIN_SDL_BIND
        if (!error_.isEmpty()) {
            dlclose(handle_);
            handle_ = nullptr;
        }
    }

    ~Library() {
        if (handle_)
            dlclose(handle_);
    }

    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const Sdl* Get() const {
        return handle_ ? &sdl_ : nullptr;
    }
    const QString& Error() const {
        return error_;
    }

  private:
    template <class F>
    void Bind(F& function, const char* name) {
        void* address = dlsym(handle_, name);
        if (address)
            function = reinterpret_cast<F>(address);
        else if (error_.isEmpty())
            error_ = QStringLiteral("%1 has no %2").arg(kMixerLibrary, name);
    }

    void* handle_ = nullptr;
    Sdl sdl_;
    QString error_;
};

// libasound writes its errors (a missing card, an unknown device) straight to standard error
// unless the program gives it a handler. SDL loads that same library, one copy per process, so
// the handler set here takes its lines into the sound log, where the log rules reach them. They
// are detail: the log's warning says already that the device did not open, and why.
class AlsaErrors {
  public:
    AlsaErrors() {
        handle_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            return;  // no ALSA here, and nothing of it to hear
        set_ = reinterpret_cast<SetHandler>(dlsym(handle_, "snd_lib_error_set_handler"));
        if (set_)
            set_(&AlsaErrors::Log);
    }
    ~AlsaErrors() {
        if (set_)
            set_(nullptr);
        if (handle_)
            dlclose(handle_);
    }
    AlsaErrors(const AlsaErrors&) = delete;
    AlsaErrors& operator=(const AlsaErrors&) = delete;

  private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);

    // Also on the mixer's audio thread; the log is safe there.
    static void Log(const char* file, int line, const char* function, int error, const char* format,
                    ...) {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        QString message = QStringLiteral("ALSA: %1 (%2:%3, %4)")
                              .arg(QString::fromLocal8Bit(text), QString::fromLocal8Bit(file))
                              .arg(line)
                              .arg(QString::fromLocal8Bit(function));
        if (error != 0)
            message +=
                QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(std::abs(error)));
        qCDebug(LogSound).noquote() << message;
    }

    void* handle_ = nullptr;
    SetHandler set_ = nullptr;
};

// The ticket of the music now on the channel, read by the mixer's finished callback. Written
// only while no music plays, so the callback always sees the ticket of the music that ended.
std::atomic<std::uint64_t> playingTicket{0};
// Where the callback tells the main loop a music ended; -1 while none is open.
std::atomic<int> endedSignal{-1};
// What the callback found ended, for the main loop.
std::atomic<std::uint64_t> endedTicket{0};
// Rounds the mixer has mixed: the main loop reports them, so that a mixer that stops (a
// decoder that hangs on the audio thread) is seen from outside.
std::atomic<std::uint64_t> mixedRounds{0};
// The loudest sample mixed since the music on the channel started: a music that plays out
// without a sound (no samples, silence, a song of nothing) is told from one that was heard.
std::atomic<int> heardPeak{0};
// Below this a music counts as not heard, of 32767.
constexpr int kHeardMin = 64;

void AfterMix(void*, Uint8* stream, int bytes) {
    ++mixedRounds;
    if (playingTicket.load() == 0)
        return;
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    int peak = heardPeak.load(std::memory_order_relaxed);
    for (int i = 0, n = bytes / int(sizeof(Sint16)); i < n; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    heardPeak.store(peak, std::memory_order_relaxed);
}

// A file the window's process checked, read through its descriptor with an offset of this
// stream's own: the name is never opened again, so what plays is what was checked.
struct FileStream {
    Descriptor fd;
    Sint64 at = 0;
    Sint64 size = 0;
    const Sdl* sdl = nullptr;  // frees the stream's record when it closes
};

SDL_RWops* StreamOf(const Sdl& sdl, Descriptor fd) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return nullptr;
    SDL_RWops* rw = sdl.SDL_AllocRW();
    if (!rw)
        return nullptr;
    auto* stream = new FileStream{std::move(fd), 0, Sint64(st.st_size), &sdl};
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = stream;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<FileStream*>(self->hidden.unknown.data1)->size;
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        auto* s = static_cast<FileStream*>(self->hidden.unknown.data1);
        Sint64 to = offset;
        if (whence == RW_SEEK_CUR)
            to += s->at;
        else if (whence == RW_SEEK_END)
            to += s->size;
        if (to < 0)
            return -1;
        s->at = to;
        return to;
    };
    rw->read = [](SDL_RWops* self, void* out, size_t size, size_t count) -> size_t {
        auto* s = static_cast<FileStream*>(self->hidden.unknown.data1);
        if (size == 0 || count == 0)
            return 0;
        const qint64 wanted = qint64(size) * qint64(count);
        const qint64 got = PreadAll(s->fd.get(), s->at, static_cast<char*>(out), wanted);
        if (got <= 0)
            return 0;
        s->at += got;
        return size_t(got) / size;
    };
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
    rw->close = [](SDL_RWops* self) -> int {
        auto* stream = static_cast<FileStream*>(self->hidden.unknown.data1);
        const Sdl* sdl = stream->sdl;
        delete stream;
        sdl->SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

class Device {
  public:
    Device() {
        if (!library_.Get()) {
            error_ = QStringLiteral("the sound library did not load: ") + library_.Error();
            return;
        }
        const Sdl& sdl = *library_.Get();
        // SDL must not take over SIGINT and SIGTERM from the player.
        sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            error_ = QStringLiteral("SDL's audio did not start: ") +
                     QString::fromUtf8(sdl.SDL_GetError());
            return;
        }
        sdlUp_ = true;
        if (sdl.Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) <
            0) {
            error_ = QStringLiteral("the sound device did not open: ") + LastError();
            return;
        }
        mixerUp_ = true;
        if (qEnvironmentVariableIsEmpty("SDL_SOUNDFONTS")) {
            for (const char* path : kSoundFonts) {
                if (QFileInfo(path).isFile()) {
                    soundFont_ = path;
                    break;
                }
            }
            if (soundFont_.isEmpty())
                qCInfo(LogSound) << "no General MIDI soundfont is installed";
            else if (!sdl.Mix_SetSoundFonts(soundFont_.toLocal8Bit().constData()))
                qCWarning(LogSound).noquote()
                    << QStringLiteral("the synthesiser did not take %1: %2")
                           .arg(soundFont_, LastError());
        } else {
            soundFont_ = qEnvironmentVariable("SDL_SOUNDFONTS");
        }
        sdl.Mix_HookMusicFinished(&Device::MusicFinished);
        sdl.Mix_SetPostMix(&AfterMix, nullptr);
        MakeBeep();
    }

    ~Device() {
        const Sdl* sdl = library_.Get();
        if (!sdl)
            return;
        if (mixerUp_) {
            // Taken under the audio lock: once they return, no callback runs or will run.
            sdl->Mix_HookMusicFinished(nullptr);
            sdl->Mix_SetPostMix(nullptr, nullptr);
            sdl->Mix_HaltChannel(-1);
            sdl->Mix_HaltMusic();
            for (const auto& [id, loaded] : musics_)
                sdl->Mix_FreeMusic(loaded.music);
            musics_.clear();
            if (beep_)
                sdl->Mix_FreeChunk(beep_);
            beep_ = nullptr;
            sdl->Mix_CloseAudio();
            sdl->Mix_Quit();
        }
        if (sdlUp_)
            sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl->SDL_Quit();
    }

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool Ok() const { return mixerUp_; }
    const QString& Error() const { return error_; }
    const QString& SoundFont() const { return soundFont_; }

    // Loads the checked file open at `fd` as music `id`; why not, or empty.
    QString Load(std::uint64_t id, Descriptor fd, bool whole) {
        if (musics_.count(id))
            return QStringLiteral("music %1 is loaded already").arg(id);
        SDL_RWops* stream = nullptr;
        QByteArray bytes;
        if (whole) {
            // A kind the mixer reads whole is read here, with a cap on the bytes actually read:
            // files under /proc claim no size and never end.
            ::lseek(fd.get(), 0, SEEK_SET);
            CappedBytes read = ReadCapped(fd.get(), kWholeSoundMax);
            if (read.overCap)
                return QStringLiteral("more than %1 bytes, too large to be loaded whole")
                    .arg(kWholeSoundMax);
            if (read.error != 0)
                return ErrorText(read.error);
            bytes = std::move(read.bytes);
            stream = Lib().SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
        } else {
            stream = StreamOf(Lib(), std::move(fd));
        }
        if (!stream)
            return LastError();
        Mix_Music* music = Lib().Mix_LoadMUS_RW(stream, 1);
        if (!music) {
            const QString error = LastError();
            return error.isEmpty() ? QStringLiteral("the mixer did not take it") : error;
        }
        // The synthesiser and the module player make copies of their own as they load; a
        // decoder that streams keeps reading these bytes while it plays.
        const Mix_MusicType type = Lib().Mix_GetMusicType(music);
        if (type == MUS_MID || type == MUS_MOD)
            bytes.clear();
        musics_.emplace(id, Loaded{music, std::move(bytes)});
        return {};
    }

    void Free(std::uint64_t id) {
        const auto it = musics_.find(id);
        if (it == musics_.end())
            return;
        if (it->second.music == playing_)
            Stop(current_);
        Lib().Mix_FreeMusic(it->second.music);
        musics_.erase(it);
    }

    QString Start(std::uint64_t id, std::uint64_t ticket) {
        const auto music = musics_.find(id);
        if (music == musics_.end())
            return QStringLiteral("music %1 is not loaded").arg(id);
        Stop(current_);
        Lib().Mix_HaltMusic();
        heardPeak = 0;
        playingTicket = ticket;
        if (Lib().Mix_PlayMusic(music->second.music, 0) != 0) {
            playingTicket = 0;
            return LastError();
        }
        current_ = ticket;
        playing_ = music->second.music;
        return {};
    }

    void Stop(std::uint64_t ticket) {
        if (ticket == 0 || ticket != current_)
            return;
        current_ = 0;
        playing_ = nullptr;
        // Halting runs the finished callback here and now; its ticket is no longer current.
        playingTicket = 0;
        Lib().Mix_HaltMusic();
    }

    // The ticket that played out, once, and whether it was heard; 0 when none did.
    std::pair<std::uint64_t, bool> TakeEnded() {
        const std::uint64_t ticket = endedTicket.exchange(0);
        if (ticket == 0 || ticket != current_)
            return {0, false};
        // Its last samples are mixed in the round that ended it: let that round finish.
        const std::uint64_t round = mixedRounds.load();
        for (int i = 0; i < 50 && mixedRounds.load() == round; ++i)
            ::usleep(1000);
        const bool heard = heardPeak.load() >= kHeardMin;
        playingTicket = 0;
        current_ = 0;
        playing_ = nullptr;
        return {ticket, heard};
    }

    void Beep() {
        if (beep_ && Lib().Mix_PlayChannelTimed(kBeepChannel, beep_, 0, -1) < 0)
            qCWarning(LogSound).noquote() << "the mixer did not play the beep:" << LastError();
    }

  private:
    const Sdl& Lib() const { return *library_.Get(); }
    QString LastError() const { return QString::fromUtf8(Lib().SDL_GetError()); }

    // The mixer's audio thread: nothing but hand the ticket to the main loop.
    static void MusicFinished() {
        const std::uint64_t ticket = playingTicket.load();
        if (ticket == 0)
            return;
        endedTicket = ticket;
        const int signal = endedSignal.load();
        if (signal >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(signal, &one, sizeof one);
        }
    }

    // A sine tone with short ramps so it starts and stops without clicks.
    void MakeBeep() {
        int rate = 0;
        Uint16 format = 0;
        int channels = 0;
        if (!Lib().Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS ||
            channels < 1) {
            qCWarning(LogSound) << "no beep: the device is not 16-bit, or has no channels";
            return;
        }
        const int frames = rate * kBeepMs / 1000;
        const int fade = rate * kBeepFadeMs / 1000;
        beepSamples_.resize(frames * channels);
        for (int i = 0; i < frames; ++i) {
            double gain = 0.5;
            if (i < fade)
                gain *= double(i) / fade;
            else if (i >= frames - fade)
                gain *= double(frames - 1 - i) / fade;
            const double v = gain * std::sin(2 * std::numbers::pi * kBeepHz * i / rate);
            for (int c = 0; c < channels; ++c)
                beepSamples_[i * channels + c] = static_cast<Sint16>(std::lround(v * 32767));
        }
        beep_ = Lib().Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(beepSamples_.data()),
                                        static_cast<Uint32>(beepSamples_.size() * sizeof(Sint16)));
        if (!beep_)
            qCWarning(LogSound).noquote() << "no beep: the mixer did not take it:" << LastError();
    }

    Library library_;        // first: unloaded only after everything below is gone
    AlsaErrors alsaErrors_;  // before SDL starts, after it has stopped
    QString error_;
    QString soundFont_;
    bool sdlUp_ = false;
    bool mixerUp_ = false;
    std::uint64_t current_ = 0;  // the ticket holding the music channel, 0 when none
    Mix_Music* playing_ = nullptr;
    struct Loaded {
        Mix_Music* music;
        QByteArray bytes;  // what the mixer reads it from, for a file read whole
    };
    std::unordered_map<std::uint64_t, Loaded> musics_;
    QVector<Sint16> beepSamples_;
    Mix_Chunk* beep_ = nullptr;
};

// The kernel's bounds on this process, set before anything is loaded. Hard limits too: a
// decoder cannot raise them again.
void LimitSelf() {
    auto limit = [](int resource, rlim_t soft, rlim_t hard) {
        const rlimit value{soft, hard};
        if (::setrlimit(resource, &value) != 0)
            qCWarning(LogSound).noquote()
                << "the sound player could not limit itself:" << ErrorText(errno);
    };
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow is private memory of terabytes: no data limit under it.
#else
    limit(RLIMIT_DATA, rlim_t(kPlayerDataMax), rlim_t(kPlayerDataMax));
#endif
    limit(RLIMIT_CPU, rlim_t(kPlayerCpuSeconds), rlim_t(kPlayerCpuSeconds) + 5);
    limit(RLIMIT_CORE, 0, 0);  // a decoder's crash leaves no core of someone's sound file
    // One arena: each thread's own would take a share of the budget before it holds anything.
    ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace

int RunPlayer(int socket) {
    // Ends with the window's process, whatever ends that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 0;
    LimitSelf();
    const Descriptor signal(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    endedSignal = signal.get();
    Device device;
    link::Send(socket, link::Kind::Hello, device.Ok() ? 1 : 0, 0,
               device.Ok() ? device.SoundFont() : device.Error());
    if (!device.Ok())
        return 0;
    using Clock = std::chrono::steady_clock;
    auto nextAlive = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextAlive) {
            link::Send(socket, link::Kind::Alive, mixedRounds.load(),
                       playingTicket.load() != 0 && heardPeak.load() >= kHeardMin ? 1 : 0);
            nextAlive = now + std::chrono::milliseconds(link::kAliveMs);
        }
        pollfd fds[2] = {{socket, POLLIN, 0}, {signal.get(), POLLIN, 0}};
        const int wait =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(nextAlive - Clock::now())
                    .count());
        if (::poll(fds, 2, std::max(wait, 0)) < 0 && errno != EINTR)
            return 1;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(signal.get(), &count, sizeof count);
            if (const auto [ticket, heard] = device.TakeEnded(); ticket != 0)
                link::Send(socket, link::Kind::Ended, ticket, heard ? 1 : 0);
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        link::Message message;
        switch (link::Receive(socket, message, false)) {
            case link::Got::Nothing:
                continue;
            case link::Got::Closed:
                endedSignal = -1;
                return 0;  // the window's process has gone, or speaks no more
            case link::Got::Message:
                break;
        }
        switch (message.kind) {
            case link::Kind::Load: {
                const bool hasFile = message.fd.ok();
                const QString error =
                    hasFile ? device.Load(message.a, std::move(message.fd), message.b != 0)
                            : QStringLiteral("no file came with the load");
                link::Send(socket, link::Kind::Loaded, message.a, error.isEmpty() ? 1 : 0, error);
                break;
            }
            case link::Kind::Free:
                device.Free(message.a);
                break;
            case link::Kind::Play: {
                const QString error = device.Start(message.a, message.b);
                link::Send(socket, link::Kind::Started, message.b, error.isEmpty() ? 1 : 0, error);
                break;
            }
            case link::Kind::Stop:
                device.Stop(message.a);
                break;
            case link::Kind::Beep:
                device.Beep();
                break;
            case link::Kind::Quit:
                endedSignal = -1;
                return 0;
            default:
                break;  // not for the player
        }
    }
}

int PlayerMain(const char* socketArgument) {
    char* end = nullptr;
    const long fd = std::strtol(socketArgument, &end, 10);
    struct stat st {};
    if (!end || *end != '\0' || fd < 0 || fd > 1024 || ::fstat(int(fd), &st) != 0 ||
        !S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "zephorin: --sound-player is for the program's own use\n");
        return 2;
    }
    return RunPlayer(int(fd));
}

}  // namespace sys::audio
