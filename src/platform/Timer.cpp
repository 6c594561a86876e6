/*
 * Wraps a QTimer whose timeouts reach OnTimer through Guarded. The setters record the new state
 * and leave starting or stopping to Update, which keeps the timer running only while it is enabled
 * with an interval above zero.
 */
#include "platform/Timer.h"

#include "platform/Guard.h"

namespace vcl {

TTimer::TTimer(QObject* owner, const char* name, int interval, bool enabled) : QObject(owner) {
    setObjectName(name);
    interval_ = interval;
    enabled_ = enabled;
    connect(&timer_, &QTimer::timeout, this, [this] { Guarded(OnTimer, this, "OnTimer"); });
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(int interval) {
    if (interval == interval_)
        return;
    interval_ = interval;
    // Update leaves an active timer alone, so without this stop the old period would go on.
    if (enabled_)
        timer_.stop();
    Update();
}

void TTimer::Update() {
    if (enabled_ && interval_ > 0) {
        if (!timer_.isActive())
            timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

}  // namespace vcl
