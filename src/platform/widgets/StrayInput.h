// Input meant for another window kept from a window that came forward on its own.
#pragma once

#include <QObject>
#include <QSet>

class QInputEvent;
class QTimer;
class QWidget;

namespace vcl {

// The quiet that makes a press count, and how long after the window is seen none does.
inline constexpr int kStrayInputMs = 1000;

// A window that comes forward by itself (an alarm) takes the keyboard from whatever the user was
// typing into, and may appear under a pointer about to click elsewhere. While armed, a key or
// mouse press counts only when no key and no click reached the window in the `ms` before it, and
// not before `ms` have passed since `part` of the window was seen (ViewableInFront: the window
// system's answer, not the arming). A release counts only when its press did. Once a press has
// counted, input passes as usual until the next arming. The window's look does not change.
class StrayInputFilter : public QObject {
    Q_OBJECT
  public:
    StrayInputFilter(QWidget* window, const QWidget* part, int ms = kStrayInputMs);
    ~StrayInputFilter() override;
    // The window is to come forward now.
    void Arm();
    void Disarm();
    bool IsArmed() const { return armed_; }
    // Whether a choice made for the window elsewhere (its notification's actions) counts now,
    // by the rule of a press; one made before the window was seen counts from the arming.
    bool MayAct();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Seen();
    bool Quiet(qint64 now, qint64 from) const;
    bool PassPress(qint64 now);
    bool PassKey(QEvent* event);
    bool PassMouse(QEvent* event);
    qint64 InputTime(const QInputEvent* event);
    QWidget* window_;
    const QWidget* part_;
    int ms_;
    QTimer* look_;  // asks whether the window is seen, until it is
    bool armed_ = false;
    bool open_ = false;  // a press counted since the arming
    qint64 armedAt_ = 0;
    qint64 seenAt_ = -1;     // -1: not seen since the arming
    qint64 lastInput_ = -1;  // the last key or button event that reached the window, -1: none
    QSet<int> keysDown_;     // presses let through, so their releases count
    int buttonsDown_ = 0;
    // The window system's stamps on input, and the event by which they are read on our clock:
    // the one taken soonest after it was made.
    bool stamped_ = false;
    bool anchored_ = false;
    quint32 anchorStamp_ = 0;
    qint64 anchorTime_ = 0;
};

}  // namespace vcl
