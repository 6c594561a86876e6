// The media player: opens a sound file by name, plays it once, reports the end.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Controls.h"
#include "platform/SysUtils.h"

struct _Mix_Music;

namespace vcl {

class EMCIDeviceError : public Exception {
  public:
    using Exception::Exception;
};

// A hidden control. The decoder is chosen from the file's content, not its name. Open and Close
// wait; Play returns at once.
//
// OnNotify runs on the user-interface thread, once for a request that asked for it: when its
// playback ends, or when Close, Open or a later Play stops or supersedes it. A notice still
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

    // Closes a held device, then opens FileName; throws EMCIDeviceError, holding nothing, on
    // failure.
    void Open();
    // Plays from the current position; throws EMCIDeviceError when nothing is open. A refusal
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

  private:
    struct MusicDeleter {
        void operator()(_Mix_Music* music) const;
    };
    using Music = std::unique_ptr<_Mix_Music, MusicDeleter>;
    // Tells a file apart from a changed or replaced one.
    struct FileStamp {
        std::int64_t device, inode, size, modified, changed;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> StampOf(const QString& fileName);
    // Throws EMCIDeviceError when the file cannot be played.
    static Music Load(const QString& fileName);
    bool TakeNotify(bool byDefault);
    void Owe();
    // Queues the notice still owed, if any.
    void Settle() noexcept;
    void PlaybackEnded();

    Music music_;
    // The last prefetch: its file as it was then, and what it loaded (null when that failed).
    struct Ahead {
        QString fileName;
        FileStamp stamp;
        Music music;
    };
    std::optional<Ahead> ahead_;
    std::optional<bool> notify_;
    std::uint64_t ticket_ = 0;  // the playback on the music channel, 0 when none
    bool atEnd_ = false;        // played out and not yet closed
    std::uint64_t asked_ = 0;   // numbers the requests that asked for a notice
    std::uint64_t owed_ = 0;    // the request whose notice has not been queued yet, 0 when none
};

// One short beep, mixed on its own channel; silent when there is no sound device.
void PlayBeep();
// Opens the sound device ahead of the first sound; nothing happens when there is none.
void PrepareSound() noexcept;

}  // namespace vcl
