#include "platform/MPlayer.h"

#include <sys/stat.h>

#include <QFile>
#include <QPointer>
#include <utility>

#include "platform/Forms.h"
#include "platform/SoundSystem.h"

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

namespace {
// SDL divides by a wave file's channel count (and block size) before it checks them, so a
// header that claims none crashes the program. Such a file is refused here; anything that is no
// wave file, or whose format chunk is not near the start, is left to the mixer.
bool WaveHeaderIsSane(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(64 * 1024);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return true;
    auto u16 = [&](qsizetype at) {
        return quint16(quint8(head[at])) | quint16(quint8(head[at + 1])) << 8;
    };
    auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    for (qsizetype at = 12; at + 8 <= head.size();) {
        const quint32 size = u32(at + 4);
        if (head.mid(at, 4) == "fmt ") {
            if (at + 8 + 16 > head.size() || size < 16)
                return false;
            const qsizetype f = at + 8;
            return u16(f + 2) != 0 && u32(f + 4) != 0 && u16(f + 12) != 0 && u16(f + 14) != 0;
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return true;
}
}  // namespace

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
    if (!WaveHeaderIsSane(fileName))
        throw EMCIDeviceError("the wave file's format chunk claims no channels or no samples");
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
