// Keeping the machine from suspending while something waits for its moment, on the desktop's
// buses: the desktop is asked not to suspend on idle (the portal's Inhibit, or the older
// PowerManagement service where no portal runs), logind is given an idle block lock against its
// own idle action and a sleep delay lock, so that a suspend that comes anyway is told first.
// The screen may still blank and lock. D-Bus alone, every call asynchronous: the words, and what
// to do before a suspend and after it, are the caller's.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/system/Descriptor.h"

class QDBusConnection;
class QDBusMessage;

namespace sys {

class SuspendGuard : public QObject {
    Q_OBJECT
  public:
    // `about` names what waits, for the log ("the alarm").
    explicit SuspendGuard(const QString& about, QObject* parent = nullptr);
    ~SuspendGuard() override;

    // Takes every lock for `who` (the program's name) and `why` (what waits and when, shown by
    // `systemd-inhibit --list` and the desktop), letting go of those held before. Returns at
    // once; what could not be held is written to the log in one line once all have answered.
    void Hold(const QString& who, const QString& why);
    // Lets go of every lock, also of those whose answer is still to come.
    void Release();
    bool Held() const { return held_; }

  signals:
    // The machine is about to suspend while held: the sleep delay lock goes once this returns.
    void Suspending();
    // Back from a suspend while held: the sleep delay lock is being taken again.
    void Resumed();

  private slots:
    void PrepareForSleep(bool before);

  private:
    void AskDesktop();
    void AskPowerManagement(const QString& portalError);
    void AskLogind();
    void TakeLogindLock(const char* what, const char* mode, Descriptor& into);
    // Sends `call` and runs `answered` with the answer while `serial` is still current;
    // `stale` with an answer to a hold let go meanwhile.
    void Ask(QDBusConnection& bus, const QDBusMessage& call,
             std::function<void(const QDBusMessage&)> answered,
             std::function<void(const QDBusMessage&)> stale = {});
    // One request of the current hold ended; `missing` says what it could not hold.
    void Answered(const QString& missing = {});
    void ListenForSleep(QDBusConnection& bus);

    QString about_;
    QString who_;
    QString why_;
    bool held_ = false;
    quint64 serial_ = 0;       // one per Hold and Release: tells a late answer from a current one
    quint64 sleepSerial_ = 0;  // one per suspend and resume, for the delay lock's answers
    int asking_ = 0;           // requests of the current hold still unanswered
    QStringList missing_;
    bool listening_ = false;
    Descriptor idleLock_{-1};
    Descriptor sleepLock_{-1};
    QDBusObjectPath portalRequest_;
    uint powerCookie_ = 0;
    bool powerHeld_ = false;
};

}  // namespace sys
