// Input meant for another window kept from a window that came forward on its own.
#pragma once

#include <QObject>
#include <QSet>

class QWidget;

namespace vcl {

// A window that comes forward by itself (an alarm) takes the keyboard from whatever the user was
// typing into, and may appear under a pointer about to click elsewhere. While armed: no mouse
// press counts for `ms` after the window came forward, and no key until the keyboard has been
// quiet for `ms` since then; a release counts only when its press did. Then input passes as
// usual until the next arming. The window's look does not change.
class StrayInputFilter : public QObject {
    Q_OBJECT
  public:
    explicit StrayInputFilter(QWidget* window, int ms = 1000);
    ~StrayInputFilter() override;
    // The window comes forward now.
    void Arm();
    void Disarm();
    bool IsArmed() const { return armed_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool PassKey(QEvent* event);
    bool PassMouse(QEvent* event);
    QWidget* window_;
    int ms_;
    bool armed_ = false;
    bool keysOpen_ = false;
    bool activated_ = false;  // since the arming
    qint64 since_ = 0;        // the window came forward
    qint64 lastKey_ = 0;      // the last key event since then
    QSet<int> keysDown_;      // presses let through, so their releases count
    int buttonsDown_ = 0;
};

}  // namespace vcl
