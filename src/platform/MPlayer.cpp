#include "platform/MPlayer.h"

namespace vcl {

TMediaPlayer::TMediaPlayer(QWidget* parent, const char* name, const QRect& bounds)
    : QWidget(parent) {
    PlaceControl(this, name, bounds, true);
    hide();
}

TMediaPlayer::~TMediaPlayer() {
    Close();
}

void TMediaPlayer::SetNotify(bool) {}

void TMediaPlayer::Open() {
    throw EMCIDeviceError("no sound device");
}

void TMediaPlayer::Play() {
    throw EMCIDeviceError("no device is open");
}

void TMediaPlayer::Close() noexcept {}

bool TMediaPlayer::IsOpen() const {
    return false;
}

void PlayBeep() {}

}  // namespace vcl
