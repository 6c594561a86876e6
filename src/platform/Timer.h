// The timer: a component without a control, owned by its form.
#pragma once

#include <QObject>
#include <QTimer>

#include "platform/Component.h"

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
    TNotifyEvent OnTimer;

  private:
    void Update();
    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

}  // namespace vcl
