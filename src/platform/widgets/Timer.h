// The timer: a component without a control, owned by its form.
#pragma once

#include <QObject>
#include <QTimer>

#include "platform/widgets/Component.h"

namespace vcl {

// A timer. Enabling a running timer does not restart its period. Its handler runs guarded.
class TTimer : public QObject {
    Q_OBJECT
  public:
    TTimer(QObject* owner, const char* name, int interval, bool enabled);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int interval);
    // The next tick of an enabled timer comes `ms` from now; the ticks after it keep the
    // interval. Disabling or a new interval forgets it. Lets a clock keep its ticks in step
    // with the wall clock.
    void SetNextInterval(int ms);
    // Milliseconds to the next tick; -1 while disabled.
    int Remaining() const;
    // To the millisecond instead of the default leeway of a few per cent of the interval.
    void SetPrecise(bool precise);
    TNotifyEvent OnTimer;

  private:
    void Update();
    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
    bool once_ = false;  // the running period is a single one from SetNextInterval
};

}  // namespace vcl
