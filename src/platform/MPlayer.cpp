#include "platform/MPlayer.h"

#include <sys/stat.h>

#include <QFile>
#include <QPointer>
#include <utility>

#include "platform/Forms.h"
#include "platform/SoundSystem.h"
#include "platform/WaveHeader.h"

namespace vcl {

void TMediaPlayer::MusicDeleter::operator()(_Mix_Music* music) const {
    // After the shutdown the library is unloaded; only the exit is left, so the music stays.
    if (const audio::Sdl* sdl = audio::Api())
        sdl->Mix_FreeMusic(music);
}

TMediaPlayer::TMediaPlayer(QWidget* parent, const char* name, const QRect& bounds)
    : QWidget(parent) {
    PlaceControl(this, name, bounds, true);
    hide();
}

TMediaPlayer::~TMediaPlayer() {
    owed_ = 0;  // no notice to a window that is going away
    Close();
}

void TMediaPlayer::SetNotify(bool notify) {
    notify_ = notify;
}

bool TMediaPlayer::TakeNotify(bool byDefault) {
    const bool notify = notify_.value_or(byDefault);
    notify_.reset();
    return notify;
}

void TMediaPlayer::Owe() {
    owed_ = ++asked_;
}

void TMediaPlayer::Settle() noexcept {
    if (owed_ == 0)
        return;
    const std::uint64_t request = owed_;
    owed_ = 0;
    QMetaObject::invokeMethod(
        this,
        [this, request] {
            if (request == asked_)
                Guarded(OnNotify);
        },
        Qt::QueuedConnection);
}

std::optional<TMediaPlayer::FileStamp> TMediaPlayer::StampOf(const QString& fileName) {
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileStamp{std::int64_t(st.st_dev), std::int64_t(st.st_ino), std::int64_t(st.st_size),
                     ns(st.st_mtim), ns(st.st_ctim)};
}

TMediaPlayer::Music TMediaPlayer::Load(const QString& fileName) {
    if (!audio::Ready())
        throw EMCIDeviceError(audio::Error());
    if (QFile file(fileName); file.open(QIODevice::ReadOnly)) {
        const audio::WaveHeaderFault fault =
            audio::CheckWaveHeader(file.read(audio::kWaveHeadBytes));
        if (fault != audio::WaveHeaderFault::None)
            throw EMCIDeviceError(audio::WaveHeaderFaultText(fault));
    }
    // Opened as a stream, the mixer looks at the content; by name it would trust the extension.
    const audio::Sdl& sdl = *audio::Api();
    SDL_RWops* stream = sdl.SDL_RWFromFile(QFile::encodeName(fileName).constData(), "rb");
    if (!stream)
        throw EMCIDeviceError(QString::fromUtf8(sdl.SDL_GetError()));
    Mix_Music* music = sdl.Mix_LoadMUS_RW(stream, 1);
    if (!music)  // Mix_GetError is SDL_GetError
        throw EMCIDeviceError(QString::fromUtf8(sdl.SDL_GetError()));
    return Music(music);
}

void TMediaPlayer::Prefetch(const QString& fileName) noexcept {
    try {
        const std::optional<FileStamp> stamp = StampOf(fileName);
        if (ahead_ && ahead_->fileName == fileName && stamp && ahead_->stamp == *stamp)
            return;  // loaded, or failed, for the file as it is
        ahead_.reset();
        if (!stamp)
            return;
        ahead_ = Ahead{fileName, *stamp, nullptr};
        ahead_->music = Load(fileName);
    } catch (...) {
        // Not held; the Open that follows meets the same failure and reports it.
    }
}

bool TMediaPlayer::Prefetched(const QString& fileName) const {
    return ahead_ && ahead_->music && ahead_->fileName == fileName &&
           StampOf(fileName) == ahead_->stamp;
}

void TMediaPlayer::Open() {
    const bool notify = TakeNotify(false);
    Close();
    try {
        // A prefetched copy serves one Open, and only while the file is unchanged.
        std::optional<Ahead> ahead = std::exchange(ahead_, std::nullopt);
        if (ahead && ahead->music && ahead->fileName == FileName &&
            StampOf(FileName) == ahead->stamp)
            music_ = std::move(ahead->music);
        else
            music_ = Load(FileName);
        atEnd_ = false;
    } catch (...) {
        if (notify) {
            Owe();
            Settle();
        }
        throw;
    }
    if (notify) {
        Owe();
        Settle();
    }
}

void TMediaPlayer::Play() {
    const bool notify = TakeNotify(true);
    if (!music_)
        throw EMCIDeviceError("No sound file is open.");
    Settle();  // superseded
    if (notify)
        Owe();
    if (Playing())
        return;  // goes on from where it is
    if (atEnd_) {
        Settle();  // nothing left to play
        return;
    }
    // The channel runs this only for the playback it is still holding, so it is ours.
    QPointer<TMediaPlayer> self(this);
    ticket_ = audio::StartMusic(music_.get(), [self] {
        if (self)
            self->PlaybackEnded();
    });
    if (ticket_ == 0)
        Settle();  // refused: the file stays open, the request fails
}

void TMediaPlayer::PlaybackEnded() {
    if (ticket_ == 0)
        return;
    ticket_ = 0;
    atEnd_ = true;
    Settle();
}

void TMediaPlayer::Close() noexcept {
    if (!music_)
        return;
    audio::StopMusic(ticket_);
    ticket_ = 0;
    music_.reset();
    atEnd_ = false;
    Settle();  // aborted
}

bool TMediaPlayer::IsOpen() const {
    return music_ != nullptr;
}

bool TMediaPlayer::Playing() const {
    return audio::MusicPlaying(ticket_);
}

void PlayBeep() {
    audio::Beep();
}

void PrepareSound() noexcept {
    try {
        audio::Ready();
    } catch (...) {
        // The first sound tries again and stays silent.
    }
}

}  // namespace vcl
