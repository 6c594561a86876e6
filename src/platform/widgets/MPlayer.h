// The media player: opens a sound file by name, plays it once, reports the end.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/system/SoundSystem.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/Component.h"

namespace vcl {

// The player could not open or play a file: no device, a file it cannot decode, nothing open.
class EPlayerError : public sys::Exception {
  public:
    using sys::Exception::Exception;
};

// A hidden control. The decoder is chosen from the file's content, not its name. Open and Close
// wait; Play returns at once.
//
// OnNotify runs on the user-interface thread, once for a request that asked for it: when its
// playback ends, or when Close, Open or a later Play stops or supersedes it. An OnNotify still
// waiting to run when a later request asks for one of its own is dropped: it could only close
// the newer playback.
class TMediaPlayer : public QWidget {
    Q_OBJECT
  public:
    TMediaPlayer(QWidget* parent, const char* name, const QRect& bounds);
    ~TMediaPlayer() override;

    QString FileName;
    // Whether the next single request asks for a notification (Play does by default, Open not).
    void SetNotify(bool notify);

    // Closes a held device, then opens FileName; throws EPlayerError, holding nothing, on
    // failure.
    void Open();
    // Plays from the current position; throws EPlayerError when nothing is open. A refusal
    // of the sound system is not raised and the file stays open.
    void Play();
    // Stops and releases the device; harmless when nothing is open; never throws.
    void Close() noexcept;
    // Loads `fileName` ahead of time, so that the next Open of that file, while it is unchanged,
    // does not wait for its decoder (a MIDI synthesiser first loads its soundfont). Opens the
    // sound device. Never throws: a file that cannot be loaded is not held, and Open reports it.
    void Prefetch(const QString& fileName) noexcept;
    // Whether the next Open of `fileName`, as the file is now, takes a prefetched copy.
    bool Prefetched(const QString& fileName) const;
    bool IsOpen() const;
    // True from Play until the playback ends or is stopped.
    bool Playing() const;

    TNotifyEvent OnNotify;
    // Runs when a playback is lost: the sound player failed while it played (crashed, hung,
    // ended by its limits). LastError says why; the file is closed.
    TNotifyEvent OnError;
    QString LastError;

  private:
    // The OnNotify one request owes: queued once, when it is settled or goes out of scope, and
    // then run only if no later request has asked for one meanwhile. An empty one owes nothing.
    class OwedNotify {
      public:
        OwedNotify() = default;
        OwedNotify(TMediaPlayer* player, std::uint64_t request)
            : player_(player), request_(request) {}
        OwedNotify(OwedNotify&& other) noexcept;
        OwedNotify& operator=(OwedNotify&& other) noexcept;
        ~OwedNotify() { Settle(); }
        void Settle() noexcept;
        // Owes nothing any more: for a player that is going away.
        void Drop() noexcept { player_ = nullptr; }

      private:
        TMediaPlayer* player_ = nullptr;
        std::uint64_t request_ = 0;
    };
    // Tells a file apart from a changed or replaced one.
    struct FileStamp {
        std::int64_t device, inode, size, modified, changed;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> StampOf(const QString& fileName);
    // Throws EPlayerError when the file cannot be played.
    static sys::audio::Music Load(const QString& fileName, int waitMs);
    // Whether the request now made asks for an OnNotify: as SetNotify chose, else `byDefault`.
    bool TakeChoice(bool byDefault);
    // The OnNotify owed to a request that asked for one (`asked`); an empty one when it did not.
    OwedNotify Ask(bool asked);
    void PlaybackEnded();
    void PlaybackLost(const QString& why);

    sys::audio::Music music_;
    std::uint64_t ticket_ = 0;  // the playback on the music channel, 0 when none
    bool atEnd_ = false;        // played out and not yet closed
    // The last prefetch: its file as it was then, and what it loaded (empty when that failed,
    // and then why).
    struct Ahead {
        QString fileName;
        FileStamp stamp;
        sys::audio::Music music;
        QString error;
    };
    std::optional<Ahead> ahead_;

    std::optional<bool> choice_;   // SetNotify's choice for the next request
    std::uint64_t lastAsked_ = 0;  // numbers the requests that asked for an OnNotify
    OwedNotify owed_;  // the OnNotify owed to the playback on the channel, until it ends
};

}  // namespace vcl
