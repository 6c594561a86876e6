/*
 * Keeps the machine awake during a hold by asynchronous D-Bus calls on the session and system
 * buses. The desktop portal is asked first and the power manager only when the portal answers with
 * an error; logind is asked for two locks, each kept as an open descriptor. Every call remembers
 * the serial it was sent under, and Release raises that serial, so a late answer is not stored as
 * part of a newer hold. Failures gather in one list that is logged when the count of open requests
 * falls to zero. Logind's sleep signal drops the delay lock before a suspend and asks for it again
 * afterwards.
 */
#include "platform/system/SuspendGuard.h"

#include <fcntl.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>
#include <utility>

#include "platform/system/Log.h"

namespace sys {

namespace {

const char* const kPortal = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kPortalInhibit = "org.freedesktop.portal.Inhibit";
const char* const kPortalRequest = "org.freedesktop.portal.Request";
constexpr uint kPortalSuspend = 4;  // suspend alone: logging out, switching users, idling stay free

const char* const kPower = "org.freedesktop.PowerManagement";
const char* const kPowerPath = "/org/freedesktop/PowerManagement/Inhibit";
const char* const kPowerInhibit = "org.freedesktop.PowerManagement.Inhibit";

const char* const kLogind = "org.freedesktop.login1";
const char* const kLogindPath = "/org/freedesktop/login1";
const char* const kLogindManager = "org.freedesktop.login1.Manager";

// A service that does not answer within this is taken as absent: the desktop's fallback is asked
// in time, and the window never waits for either.
constexpr int kAnswerMs = 10000;

bool IsError(const QDBusMessage& m) {
    return m.type() == QDBusMessage::ErrorMessage;
}

// The portal keeps an inhibition for as long as its request object exists, so closing that object
// ends it. No answer is awaited.
void ClosePortalRequest(const QDBusObjectPath& request) {
    QDBusConnection::sessionBus().send(
        QDBusMessage::createMethodCall(kPortal, request.path(), kPortalRequest, "Close"));
}

// The cookie is the number the service gave out for this one inhibition; it is the only key that
// ends it.
void UnInhibitPower(uint cookie) {
    QDBusMessage m = QDBusMessage::createMethodCall(kPower, kPowerPath, kPowerInhibit, "UnInhibit");
    m << cookie;
    QDBusConnection::sessionBus().send(m);
}

}  // namespace

SuspendGuard::SuspendGuard(const QString& about, QObject* parent)
    : QObject(parent), about_(about) {}

SuspendGuard::~SuspendGuard() {
    // The desktop's inhibitions belong to the shared session connection, which outlives this
    // object, so they have to be ended explicitly.
    Release();
}

void SuspendGuard::Hold(const QString& who, const QString& why) {
    // The same hold asked for again keeps its locks and sends nothing, not even for a lock that
    // failed the first time.
    if (held_ && who == who_ && why == why_)
        return;
    // Must come before the new state is set: it clears `held_` and raises the serial that the new
    // requests are to carry.
    Release();
    held_ = true;
    who_ = who;
    why_ = why;
    // Counted as one more request until both are asked, so that what failed at once is said in
    // the same line as what fails later.
    ++asking_;
    AskDesktop();
    AskLogind();
    // Takes back the extra count. With neither bus connected it goes 1, 2, 1, 2, 1 and only here
    // 0, so both failures share one line.
    Answered();
}

void SuspendGuard::Release() {
    // From here on, answers still under way are stale and never reach Answered, which is why the
    // count can simply be set to zero.
    ++serial_;
    held_ = false;
    asking_ = 0;
    missing_.clear();
    idleLock_.reset();
    sleepLock_.reset();
    // The exchange leaves an empty path behind, so a second Release does not close the same
    // request twice.
    if (!portalRequest_.path().isEmpty())
        ClosePortalRequest(std::exchange(portalRequest_, {}));
    if (std::exchange(powerHeld_, false))
        UnInhibitPower(powerCookie_);
}

void SuspendGuard::Ask(QDBusConnection& bus, const QDBusMessage& call,
                       std::function<void(const QDBusMessage&)> answered,
                       std::function<void(const QDBusMessage&)> stale) {
    const quint64 serial = serial_;
    // A timeout also finishes the call, as an error reply, so a silent service takes the same path
    // as one that refuses.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, serial, answered = std::move(answered),
             stale = std::move(stale)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                // An error to an old hold granted nothing and needs no undoing. Logind's calls
                // pass no `stale`: the descriptor in an unused answer closes with the message.
                if (serial == serial_)
                    answered(reply);
                else if (stale && !IsError(reply))
                    stale(reply);
            });
}

void SuspendGuard::Answered(const QString& missing) {
    if (!missing.isEmpty())
        missing_ << missing;
    // The count falls even when nothing is missing; the line is written by whichever request
    // happens to end last.
    if (--asking_ > 0 || missing_.isEmpty())
        return;
    qCWarning(LogDesktop).noquote()
        << QString("while %1 waits, the machine may suspend: not held: %2")
               .arg(about_, missing_.join("; "));
    // Emptied so that a delay lock that fails after a later resume is logged alone, without
    // repeating old failures.
    missing_.clear();
}

void SuspendGuard::AskDesktop() {
    // Counted before the bus is looked at, so that each way out below is matched by one Answered.
    ++asking_;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Answered(QString("the desktop's inhibition of suspend (no session bus: %1)")
                     .arg(bus.lastError().message()));
        return;
    }
    QDBusMessage m =
        QDBusMessage::createMethodCall(kPortal, kPortalPath, kPortalInhibit, "Inhibit");
    m << QString() << kPortalSuspend << QVariantMap{{"reason", why_}};
    Ask(
        bus, m,
        [this](const QDBusMessage& reply) {
            if (IsError(reply)) {
                // No Answered here: the request counted in AskDesktop stays open and is ended by
                // the power manager's answer.
                AskPowerManagement(reply.errorMessage());
                return;
            }
            portalRequest_ = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0));
            Answered();
        },
        [](const QDBusMessage& reply) {
            ClosePortalRequest(qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)));
        });
}

// Does not raise `asking_`, since it carries on the portal's request. The portal's error comes
// along so that a second failure can report both.
void SuspendGuard::AskPowerManagement(const QString& portalError) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage m = QDBusMessage::createMethodCall(kPower, kPowerPath, kPowerInhibit, "Inhibit");
    m << who_ << why_;
    Ask(
        bus, m,
        [this, portalError](const QDBusMessage& reply) {
            if (IsError(reply)) {
                Answered(QString("the desktop's inhibition of suspend (no portal: %1; no power "
                                 "manager: %2)")
                             .arg(portalError, reply.errorMessage()));
                return;
            }
            powerCookie_ = qdbus_cast<uint>(reply.arguments().value(0));
            // This flag, not the cookie's value, says whether there is something to give back, so
            // a cookie of 0 works like any other.
            powerHeld_ = true;
            Answered();
        },
        [](const QDBusMessage& reply) {
            UnInhibitPower(qdbus_cast<uint>(reply.arguments().value(0)));
        });
}

void SuspendGuard::AskLogind() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // One count and one message stand for both locks, as neither can be asked for without the
        // bus.
        ++asking_;
        Answered(QString("logind's idle and sleep locks (no system bus: %1)")
                     .arg(bus.lastError().message()));
        return;
    }
    // Subscribed before the locks are requested, so that a suspend announced while they are being
    // granted is noticed.
    ListenForSleep(bus);
    // The idle lock keeps logind's own idle action off; the sleep lock only delays a suspend,
    // long enough to say that the alarm will wait for the wake-up.
    TakeLogindLock("idle", "block", idleLock_);
    TakeLogindLock("sleep", "delay", sleepLock_);
}

void SuspendGuard::TakeLogindLock(const char* what, const char* mode, Descriptor& into) {
    ++asking_;
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusMessage m =
        QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, "Inhibit");
    m << QString(what) << who_ << why_ << QString(mode);
    // `into` is a member of this object and the callback is dropped with the object, so the
    // reference stays valid. The sleep serial is copied at sending, to be compared when the answer
    // comes.
    Ask(bus, m, [this, what, mode, &into, sleep = sleepSerial_](const QDBusMessage& reply) {
        const QString lock = QString("logind's %1 %2 lock").arg(what, mode);
        if (IsError(reply)) {
            Answered(QString("%1 (%2)").arg(lock, reply.errorMessage()));
            return;
        }
        // A delay lock asked for before a suspend or a wake-up that came meanwhile is not held:
        // the answer's descriptor closes with it.
        if (&into == &sleepLock_ && sleep != sleepSerial_) {
            Answered();
            return;
        }
        // The answer's descriptor closes along with `fd` and the reply. The copy is close-on-exec,
        // so a program started from here does not inherit the lock and keep it alive.
        const auto fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0));
        // Our own copy: the lock lasts exactly as long as `into` holds it.
        into.reset(fd.isValid() ? ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1);
        Answered(into.ok() ? QString() : QString("%1 (no descriptor in the answer)").arg(lock));
    });
}

// Connects once and stays connected after Release; a connection that failed is tried again at the
// next Hold.
void SuspendGuard::ListenForSleep(QDBusConnection& bus) {
    if (!listening_)
        listening_ = bus.connect(kLogind, kLogindPath, kLogindManager, "PrepareForSleep", this,
                                 SLOT(PrepareForSleep(bool)));
}

void SuspendGuard::PrepareForSleep(bool before) {
    if (!held_)
        return;
    // Raised on both edges, so a delay lock requested before this signal is refused when its
    // answer arrives after it.
    ++sleepSerial_;
    if (before) {
        emit Suspending();
        // Directly connected slots have finished by now; closing the descriptor tells logind that
        // the suspend may go on.
        sleepLock_.reset();
        return;
    }
    // A lock still held is kept, as when a resume is signalled with no suspend before it.
    if (!sleepLock_.ok())
        TakeLogindLock("sleep", "delay", sleepLock_);
    emit Resumed();
}

}  // namespace sys
