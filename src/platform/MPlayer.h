// The media player: opens a sound file by name, plays it once, reports the end.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/SysUtils.h"

namespace vcl {

class EMCIDeviceError : public Exception {
  public:
    using Exception::Exception;
};

// A hidden control. Open and Close wait; Play returns at once and OnNotify runs once, on the
// user-interface thread, when that playback ends, is superseded or is aborted.
class TMediaPlayer : public QWidget {
    Q_OBJECT
  public:
    TMediaPlayer(QWidget* parent, const char* name, const QRect& bounds);
    ~TMediaPlayer() override;

    QString FileName;
    // Whether the next single request asks for a notification (Play does by default).
    void SetNotify(bool notify);

    // Closes a held device, then opens FileName; throws EMCIDeviceError, holding nothing, on
    // failure.
    void Open();
    // Plays from the current position; throws EMCIDeviceError when nothing is open.
    void Play();
    // Stops and releases the device; harmless when nothing is open; never throws.
    void Close() noexcept;
    bool IsOpen() const;

    TNotifyEvent OnNotify;
};

// One short beep, mixed on its own channel; silent when there is no sound device.
void PlayBeep();

}  // namespace vcl
