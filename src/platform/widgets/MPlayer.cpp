#include "platform/widgets/MPlayer.h"

#include <sys/stat.h>

#include <QFile>
#include <QPointer>
#include <utility>

#include "platform/system/Log.h"
#include "platform/system/SoundFiles.h"
#include "platform/widgets/HandlerBoundary.h"

using namespace sys;

namespace vcl {

TMediaPlayer::TMediaPlayer(QWidget* parent, const char* name, const QRect& bounds)
    : QWidget(parent) {
    PlaceControl(this, name, bounds);
    hide();
}

TMediaPlayer::~TMediaPlayer() {
    owed_.Drop();  // no OnNotify to a window that is going away
    Close();
}

TMediaPlayer::OwedNotify::OwedNotify(OwedNotify&& other) noexcept
    : player_(std::exchange(other.player_, nullptr)), request_(other.request_) {}

TMediaPlayer::OwedNotify& TMediaPlayer::OwedNotify::operator=(OwedNotify&& other) noexcept {
    if (this != &other) {
        Settle();
        player_ = std::exchange(other.player_, nullptr);
        request_ = other.request_;
    }
    return *this;
}

void TMediaPlayer::OwedNotify::Settle() noexcept {
    TMediaPlayer* player = std::exchange(player_, nullptr);
    if (!player)
        return;
    // Queued on the player: a player destroyed meanwhile drops it.
    QMetaObject::invokeMethod(
        player,
        [player, request = request_] {
            if (request == player->lastAsked_)
                RunHandler(player->OnNotify);
        },
        Qt::QueuedConnection);
}

void TMediaPlayer::SetNotify(bool notify) {
    choice_ = notify;
}

bool TMediaPlayer::TakeChoice(bool byDefault) {
    return std::exchange(choice_, std::nullopt).value_or(byDefault);
}

TMediaPlayer::OwedNotify TMediaPlayer::Ask(bool asked) {
    if (!asked)
        return {};
    return OwedNotify(this, ++lastAsked_);
}

std::optional<TMediaPlayer::FileStamp> TMediaPlayer::StampOf(const QString& fileName) {
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileStamp{std::int64_t(st.st_dev), std::int64_t(st.st_ino), std::int64_t(st.st_size),
                     ns(st.st_mtim), ns(st.st_ctim)};
}

audio::Music TMediaPlayer::Load(const QString& fileName, int waitMs) {
    if (!audio::Ready())
        throw EPlayerError(audio::Error());  // the device has said why, once
    // The file is checked here and handed to the player open: the player plays what was
    // checked, and never opens the name again.
    audio::SoundFile file = audio::ExamineSoundFile(fileName);
    QString error = file.error;
    audio::Music music;
    if (error.isEmpty())
        music = audio::LoadMusic(std::move(file.fd), file.whole, error, waitMs);
    if (!music) {
        qCWarning(LogSound).noquote() << QStringLiteral("cannot play %1: %2").arg(fileName, error);
        throw EPlayerError(error);
    }
    return music;
}

void TMediaPlayer::Prefetch(const QString& fileName) noexcept {
    try {
        const std::optional<FileStamp> stamp = StampOf(fileName);
        if (ahead_ && ahead_->fileName == fileName && stamp && ahead_->stamp == *stamp)
            return;  // loaded, or failed, for the file as it is
        ahead_.reset();
        if (!stamp)
            return;
        ahead_ = Ahead{fileName, *stamp, {}, {}};
        ahead_->music = Load(fileName, audio::kLoadAheadMs);
    } catch (const EPlayerError& e) {
        // Logged by Load; the Open that follows meets the same failure without reading again.
        if (ahead_)
            ahead_->error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        qCWarning(LogSound).noquote() << QStringLiteral("cannot load %1 ahead: %2")
                                             .arg(fileName, QString::fromUtf8(e.what()));
    }
}

bool TMediaPlayer::Prefetched(const QString& fileName) const {
    return ahead_ && ahead_->music && ahead_->fileName == fileName &&
           StampOf(fileName) == ahead_->stamp;
}

void TMediaPlayer::Open() {
    const bool asked = TakeChoice(false);
    LastError.clear();
    Close();
    // Answered as Open returns or throws.
    OwedNotify owed = Ask(asked);
    // A prefetched copy serves one Open, and only while the file is unchanged.
    const bool prefetched = Prefetched(FileName);
    std::optional<Ahead> ahead = std::exchange(ahead_, std::nullopt);
    if (prefetched) {
        music_ = std::move(ahead->music);
    } else {
        const bool failed = ahead && !ahead->error.isEmpty() && ahead->fileName == FileName &&
                            StampOf(FileName) == ahead->stamp;
        const QString error = failed ? ahead->error : QString();
        ahead.reset();  // a copy of another file, or of this one as it was, goes first
        if (failed) {
            qCWarning(LogSound).noquote()
                << QStringLiteral("cannot play %1: %2").arg(FileName, error);
            throw EPlayerError(error);
        }
        music_ = Load(FileName, audio::kLoadNowMs);
    }
    atEnd_ = false;
}

void TMediaPlayer::Play() {
    const bool asked = TakeChoice(true);
    if (!music_)
        throw EPlayerError("No sound file is open.");
    owed_.Settle();  // superseded
    OwedNotify owed = Ask(asked);
    if (Playing()) {
        owed_ = std::move(owed);  // goes on from where it is
        return;
    }
    if (atEnd_)
        return;  // nothing left to play: answered now
    // The channel runs this only for the playback it is still holding, so it is ours.
    QPointer<TMediaPlayer> self(this);
    ticket_ = audio::StartMusic(
        music_,
        [self] {
            if (self)
                self->PlaybackEnded();
        },
        [self](const QString& why) {
            if (self)
                self->PlaybackLost(why);
        });
    if (ticket_ != 0)
        owed_ = std::move(owed);
    // else refused (the mixer says why on the log): the file stays open, the request is answered
}

void TMediaPlayer::PlaybackEnded() {
    if (ticket_ == 0)
        return;
    ticket_ = 0;
    atEnd_ = true;
    owed_.Settle();
}

void TMediaPlayer::PlaybackLost(const QString& why) {
    if (ticket_ == 0)
        return;
    ticket_ = 0;
    music_.reset();  // gone with the player
    atEnd_ = false;
    LastError = why;
    owed_.Settle();
    RunHandler(OnError);
}

void TMediaPlayer::Close() noexcept {
    if (!music_)
        return;
    audio::StopMusic(ticket_);
    ticket_ = 0;
    music_.reset();
    atEnd_ = false;
    owed_.Settle();  // aborted
}

bool TMediaPlayer::IsOpen() const {
    return bool(music_);
}

bool TMediaPlayer::Playing() const {
    return audio::MusicPlaying(ticket_);
}

}  // namespace vcl
