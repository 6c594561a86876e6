#include "platform/system/SoundSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "platform/system/Log.h"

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
    X(SDL_RWFromFile)             \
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

// The ticket of the music now on the channel, read by the mixer's finished callback. Written
// only while no music plays, so the callback always sees the ticket of the music that ended.
std::atomic<std::uint64_t> playingTicket{0};
// Where that callback hands the ticket over; set while the mixer may run the callback.
std::atomic<QObject*> relay{nullptr};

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

class Device {
  public:
    Device() {
        if (!library_.Get()) {
            error_ = library_.Error();
            qCWarning(LogSound).noquote() << "no sound: the sound library did not load:" << error_;
            return;
        }
        const Sdl& sdl = *library_.Get();
        // SDL must not take over SIGINT and SIGTERM from the application.
        sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            error_ = QString::fromUtf8(sdl.SDL_GetError());
            qCWarning(LogSound).noquote() << "no sound: SDL's audio did not start:" << error_;
            return;
        }
        sdlUp_ = true;
        if (sdl.Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) <
            0) {
            error_ = LastError();  // Mix_GetError is SDL_GetError
            qCWarning(LogSound).noquote() << "no sound: the sound device did not open:" << error_;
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
        relay_ = std::make_unique<QObject>();
        relay = relay_.get();
        sdl.Mix_HookMusicFinished(&Device::MusicFinished);
        MakeBeep();
    }

    ~Device() {
        const Sdl* sdl = library_.Get();
        if (!sdl)
            return;
        if (mixerUp_) {
            // Taken under the audio lock: once it returns, no callback runs or will run.
            sdl->Mix_HookMusicFinished(nullptr);
            relay = nullptr;
            sdl->Mix_HaltChannel(-1);
            sdl->Mix_HaltMusic();
            // What is still loaded goes with the device; its handles then let go of nothing.
            // In the reverse order of their making: the musics, the beep, the mixer.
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
        // Nothing of SDL may be left running once library_ unloads it.
        sdl->SDL_Quit();
    }

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool Ok() const { return mixerUp_; }
    const QString& Error() const { return error_; }
    const QString& SoundFont() const { return soundFont_; }

    // Only while the mixer is up. Returns the new music's number, or 0 with `error` set.
    std::uint64_t Load(const QString& fileName, QString& error) {
        // Opened as a stream, the mixer looks at the content; by name it would trust the
        // extension.
        SDL_RWops* stream = Lib().SDL_RWFromFile(QFile::encodeName(fileName).constData(), "rb");
        if (!stream) {
            error = LastError();
            return 0;
        }
        return Take(Lib().Mix_LoadMUS_RW(stream, 1), {}, error);
    }

    // The same for a file read whole already: the mixer reads these bytes, not the file.
    std::uint64_t Load(QByteArray bytes, QString& error) {
        SDL_RWops* stream = Lib().SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
        if (!stream) {
            error = LastError();
            return 0;
        }
        Mix_Music* music = Lib().Mix_LoadMUS_RW(stream, 1);
        // The synthesiser and the module player make copies of their own as they load; a
        // decoder that streams keeps reading these bytes while it plays.
        if (music) {
            const Mix_MusicType type = Lib().Mix_GetMusicType(music);
            if (type == MUS_MID || type == MUS_MOD)
                bytes.clear();
        }
        return Take(music, std::move(bytes), error);
    }

    void Free(std::uint64_t id) noexcept {
        const auto it = musics_.find(id);
        if (it == musics_.end())
            return;
        Lib().Mix_FreeMusic(it->second.music);
        musics_.erase(it);
    }

    std::uint64_t Start(std::uint64_t musicId, std::function<void()> ended) {
        const auto music = musics_.find(musicId);
        if (music == musics_.end())
            return 0;
        Stop(current_);
        Lib().Mix_HaltMusic();  // whatever else held the channel; no callback is ours any more
        const std::uint64_t ticket = ++lastTicket_;
        playingTicket = ticket;
        if (Lib().Mix_PlayMusic(music->second.music, 0) != 0) {
            playingTicket = 0;
            qCWarning(LogSound).noquote() << "the mixer did not start the music:" << LastError();
            return 0;
        }
        current_ = ticket;
        ended_ = std::move(ended);
        return ticket;
    }

    void Stop(std::uint64_t ticket) noexcept {
        if (ticket == 0 || ticket != current_)
            return;
        current_ = 0;
        ended_ = nullptr;
        // Halting runs the finished callback here and now; its ticket is no longer current.
        Lib().Mix_HaltMusic();
        playingTicket = 0;
    }

    bool Playing(std::uint64_t ticket) const { return ticket != 0 && ticket == current_; }

    void Beep() {
        if (beep_ && Lib().Mix_PlayChannelTimed(kBeepChannel, beep_, 0, -1) < 0)
            qCWarning(LogSound).noquote() << "the mixer did not play the beep:" << LastError();
    }

  private:
    // Only while the mixer is up: everything but the constructor and destructor.
    const Sdl& Lib() const { return *library_.Get(); }
    QString LastError() const { return QString::fromUtf8(Lib().SDL_GetError()); }

    std::uint64_t Take(Mix_Music* music, QByteArray bytes, QString& error) {
        if (!music) {
            error = LastError();  // Mix_GetError is SDL_GetError
            return 0;
        }
        const std::uint64_t id = ++lastMusic_;
        musics_.emplace(id, Loaded{music, std::move(bytes)});
        return id;
    }

    // The mixer's audio thread: nothing but hand the ticket over to the user-interface thread.
    static void MusicFinished();
    void Ended(std::uint64_t ticket) {
        if (ticket == 0 || ticket != current_)
            return;  // stopped or replaced meanwhile
        current_ = 0;
        std::function<void()> ended = std::move(ended_);
        ended_ = nullptr;
        if (ended)
            ended();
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
    std::unique_ptr<QObject> relay_;  // lives on the user-interface thread; receives the ends
    std::uint64_t lastTicket_ = 0;
    std::uint64_t current_ = 0;  // the ticket holding the channel, as the UI thread sees it
    std::function<void()> ended_;
    std::uint64_t lastMusic_ = 0;
    struct Loaded {
        Mix_Music* music;
        QByteArray bytes;  // what the mixer reads it from, when not the file
    };
    std::unordered_map<std::uint64_t, Loaded> musics_;  // everything loaded and not freed
    QVector<Sint16> beepSamples_;
    Mix_Chunk* beep_ = nullptr;
};

std::unique_ptr<Device>& Holder() {
    static std::unique_ptr<Device> device;
    return device;
}

Device* Instance() {
    return Holder().get();
}

bool shutDown = false;

void Shutdown() {
    shutDown = true;
    Holder().reset();
}

Device* Get() {
    auto& device = Holder();
    if (!device && !shutDown) {
        device = std::make_unique<Device>();
        // Close the device while the application, whose thread receives the ends, still exists.
        if (QCoreApplication::instance())
            qAddPostRoutine(&Shutdown);
    }
    return device.get();
}

void Device::MusicFinished() {
    const std::uint64_t ticket = playingTicket.load();
    QObject* target = relay.load();
    if (!target)
        return;
    QMetaObject::invokeMethod(
        target,
        [ticket] {
            if (Device* d = Instance())
                d->Ended(ticket);
        },
        Qt::QueuedConnection);
}

}  // namespace

bool Ready() {
    Device* device = Get();
    return device && device->Ok();
}

QString Error() {
    Device* device = Instance();
    if (!device)
        return shutDown ? QStringLiteral("the sound system is shut down") : QString();
    return device->Error();
}

QString SoundFont() {
    Device* device = Instance();
    return device ? device->SoundFont() : QString();
}

Music& Music::operator=(Music&& other) noexcept {
    if (this != &other) {
        reset();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Music::reset() noexcept {
    if (id_ == 0)
        return;
    if (Device* device = Instance(); device && device->Ok())
        device->Free(id_);
    id_ = 0;
}

Music LoadMusic(const QString& fileName, QString& error) {
    if (!Ready()) {
        error = Error();
        return {};
    }
    return Music(Get()->Load(fileName, error));
}

Music LoadMusic(QByteArray bytes, QString& error) {
    if (!Ready()) {
        error = Error();
        return {};
    }
    return Music(Get()->Load(std::move(bytes), error));
}

std::uint64_t StartMusic(const Music& music, std::function<void()> ended) {
    if (!music || !Ready())
        return 0;
    return Get()->Start(music.id_, std::move(ended));
}

void StopMusic(std::uint64_t ticket) noexcept {
    if (Device* device = Instance(); device && device->Ok())
        device->Stop(ticket);
}

bool MusicPlaying(std::uint64_t ticket) {
    Device* device = Instance();
    return device && device->Playing(ticket);
}

void Beep() {
    if (Ready())
        Get()->Beep();
}

}  // namespace sys::audio

namespace sys {

void PlayBeep() {
    audio::Beep();
}

void PrepareSound() noexcept {
    try {
        audio::Ready();  // a device that does not open says why on the log
    } catch (const std::exception& e) {
        // Out of memory, say: the first sound tries again and stays silent.
        qCWarning(LogSound) << "cannot prepare the sound device:" << e.what();
    }
}

}  // namespace sys
