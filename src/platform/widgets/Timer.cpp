/*
 * Runs a repeating timer while it is enabled and its interval is above zero; Update brings the
 * underlying QTimer in line with those two fields after a change.
 */
#include "platform/widgets/Timer.h"

#include <algorithm>

#include "platform/widgets/HandlerBoundary.h"

namespace vcl {

TTimer::TTimer(QObject* owner, const char* name, int interval, bool enabled) : QObject(owner) {
    setObjectName(name);
    interval_ = interval;
    enabled_ = enabled;
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Starting with a single period made it the QTimer's repeating one, so the interval is put
        // back, before the handler, which may then disable the timer or set another period.
        if (once_) {
            once_ = false;
            timer_.start(interval_);
        }
        RunHandler(OnTimer, this, "OnTimer");
    });
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    once_ = false;
    Update();
}

void TTimer::SetInterval(int interval) {
    if (interval == interval_)
        return;
    interval_ = interval;
    once_ = false;
    // Update leaves a running timer alone, so without this stop the old period would go on.
    if (enabled_)
        timer_.stop();
    Update();
}

void TTimer::SetNextInterval(int ms) {
    if (!enabled_ || interval_ <= 0)
        return;
    once_ = true;
    timer_.start(std::max(ms, 0));
}

int TTimer::Remaining() const {
    return timer_.isActive() ? timer_.remainingTime() : -1;
}

void TTimer::SetPrecise(bool precise) {
    timer_.setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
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
