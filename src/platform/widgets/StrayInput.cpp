#include "platform/widgets/StrayInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/WindowFrame.h"

using namespace sys;

namespace vcl {

namespace {
// Often enough that the first second starts about when the window appears.
constexpr int kLookMs = 50;
}  // namespace

StrayInputFilter::StrayInputFilter(QWidget* window, const QWidget* part, int ms)
    : QObject(window), window_(window), part_(part), ms_(ms), look_(new QTimer(this)) {
    // On the application: the window system's events reach the window's QWindow before any
    // widget of it, whichever has the focus or lies under the pointer.
    qApp->installEventFilter(this);
    look_->setInterval(kLookMs);
    connect(look_, &QTimer::timeout, this, [this] { Seen(); });
    // X stamps its input with the server's clock in milliseconds.
    stamped_ = QGuiApplication::platformName() == QLatin1String("xcb");
}

StrayInputFilter::~StrayInputFilter() {
    qApp->removeEventFilter(this);
}

void StrayInputFilter::Arm() {
    armed_ = true;
    open_ = false;
    armedAt_ = Uptime();
    seenAt_ = lastInput_ = -1;
    keysDown_.clear();
    buttonsDown_ = 0;
    // A button pressed before the arming (the window restored while the alarm was put off) did
    // not count, so neither may its release: let up, a release no longer clicks it.
    for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
        if (button->isDown())
            button->setDown(false);
    }
    look_->start();
}

void StrayInputFilter::Disarm() {
    armed_ = false;
    look_->stop();
}

bool StrayInputFilter::Seen() {
    if (seenAt_ < 0 && armed_ && ViewableInFront(window_, part_)) {
        // A busy window manager may show the window long after the arming: its second starts
        // now.
        seenAt_ = Uptime();
        look_->stop();
    }
    return seenAt_ >= 0;
}

bool StrayInputFilter::Quiet(qint64 now, qint64 from) const {
    return now - from >= ms_ && (lastInput_ < 0 || now - lastInput_ >= ms_);
}

bool StrayInputFilter::MayAct() {
    if (!armed_ || open_)
        return true;
    return Quiet(Uptime(), Seen() ? seenAt_ : armedAt_);
}

bool StrayInputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!armed_)
        return false;
    if (watched == window_) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WindowStateChange && window_->isMinimized()) || type == QEvent::Hide) {
            // Gone again before anyone could use it: its first second starts over when it is
            // back.
            seenAt_ = -1;
            look_->start();
        } else if (type == QEvent::WindowStateChange || type == QEvent::Show) {
            Seen();  // put back from its icon or shown: it may be seen from now
        }
        return false;
    }
    if (watched != window_->windowHandle())
        return false;
    switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::Expose:
            Seen();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return !PassKey(event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return !PassMouse(event);
        default:
            return false;
    }
}

// When the input was made, on the uptime clock. A program slow to take an event (a busy machine)
// would otherwise count the quiet after it from too late, and keep back the click of a person who
// did wait. The server's stamps are read by the event that came soonest after its stamp: an
// event that would then lie in the future came sooner still, and becomes that anchor.
qint64 StrayInputFilter::InputTime(const QInputEvent* event) {
    const qint64 now = Uptime();
    if (!stamped_ || event->timestamp() == 0)
        return now;
    const quint32 stamp = quint32(event->timestamp());
    if (anchored_) {
        // Signed, so that the server's clock wrapping round (every 49 days) changes nothing.
        const qint64 at = anchorTime_ + qint32(stamp - anchorStamp_);
        if (at <= now)
            return at;
    }
    anchored_ = true;
    anchorStamp_ = stamp;
    anchorTime_ = now;
    return now;
}

// Every key event and button press that reaches the window, let through or not, starts the
// quiet anew.
bool StrayInputFilter::PassPress(qint64 now) {
    const bool pass = open_ || (Seen() && Quiet(now, seenAt_));
    lastInput_ = now;
    open_ = open_ || pass;
    return pass;
}

bool StrayInputFilter::PassKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    const qint64 now = InputTime(key);
    if (event->type() == QEvent::KeyRelease) {
        if (key->isAutoRepeat())
            return keysDown_.contains(code);
        lastInput_ = now;
        return keysDown_.remove(code);
    }
    if (key->isAutoRepeat()) {
        // A key held since before the window came forward repeats into it.
        if (!keysDown_.contains(code))
            lastInput_ = now;
        return keysDown_.contains(code);
    }
    if (!PassPress(now)) {
        qCDebug(LogUi) << window_->objectName() << "key kept back:" << code;
        return false;
    }
    keysDown_.insert(code);
    return true;
}

bool StrayInputFilter::PassMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int button = int(mouse->button());
    if (event->type() == QEvent::MouseButtonRelease) {
        // A click is counted from its press: the release of one kept back ends nothing.
        const bool pressedHere = buttonsDown_ & button;
        buttonsDown_ &= ~button;
        if (!pressedHere)
            qCDebug(LogUi) << window_->objectName() << "release kept back: its press did not count";
        return pressedHere;
    }
    if (!PassPress(InputTime(mouse))) {
        qCDebug(LogUi) << window_->objectName() << "click kept back";
        return false;
    }
    buttonsDown_ |= button;
    return true;
}

}  // namespace vcl
