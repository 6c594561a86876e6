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
    bool IsOpen() const;
    // True from Play until the playback ends or is stopped.
    bool Playing() const;

    TNotifyEvent OnNotify;

  private:
    struct MusicDeleter {
        void operator()(_Mix_Music* music) const;
    };
    bool TakeNotify(bool byDefault);
    void Owe();
    // Queues the notice still owed, if any.
    void Settle() noexcept;
    void PlaybackEnded();

    std::unique_ptr<_Mix_Music, MusicDeleter> music_;
    std::optional<bool> notify_;
    std::uint64_t ticket_ = 0;  // the playback on the music channel, 0 when none
    bool atEnd_ = false;        // played out and not yet closed
    std::uint64_t asked_ = 0;   // numbers the requests that asked for a notice
    std::uint64_t owed_ = 0;    // the request whose notice has not been queued yet, 0 when none
};

// One short beep, mixed on its own channel; silent when there is no sound device.
void PlayBeep();

}  // namespace vcl
