#include "platform/widgets/StrayInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"

namespace vcl {

StrayInputFilter::StrayInputFilter(QWidget* window, int ms)
    : QObject(window), window_(window), ms_(ms) {
    // On the application: the window system's events reach the window's QWindow before any
    // widget of it, whichever has the focus or lies under the pointer.
    qApp->installEventFilter(this);
}

StrayInputFilter::~StrayInputFilter() {
    qApp->removeEventFilter(this);
}

void StrayInputFilter::Arm() {
    armed_ = true;
    keysOpen_ = false;
    activated_ = false;
    since_ = lastKey_ = Uptime();
    keysDown_.clear();
    buttonsDown_ = 0;
}

void StrayInputFilter::Disarm() {
    armed_ = false;
}

bool StrayInputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!armed_ || watched != window_->windowHandle())
        return false;
    switch (event->type()) {
        case QEvent::WindowActivate:
            // The window system puts the window in front a moment after it is asked to, later
            // still on a busy machine: the first activation since then counts as its coming.
            if (!activated_) {
                activated_ = true;
                since_ = std::max(since_, Uptime());
                lastKey_ = std::max(lastKey_, since_);
            }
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

bool StrayInputFilter::PassKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    const qint64 now = Uptime();
    if (event->type() == QEvent::KeyRelease) {
        if (!key->isAutoRepeat())
            lastKey_ = std::max(lastKey_, now);
        return key->isAutoRepeat() ? keysDown_.contains(code) : keysDown_.remove(code);
    }
    if (key->isAutoRepeat()) {
        // A key held since before the window came forward repeats into it.
        if (!keysDown_.contains(code))
            lastKey_ = std::max(lastKey_, now);
        return keysDown_.contains(code);
    }
    if (!keysOpen_ && now - lastKey_ < ms_) {
        lastKey_ = now;
        qCDebug(LogUi) << window_->objectName() << "key kept back:" << code;
        return false;
    }
    keysOpen_ = true;
    keysDown_.insert(code);
    return true;
}

bool StrayInputFilter::PassMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int button = int(mouse->button());
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool pressedHere = buttonsDown_ & button;
        buttonsDown_ &= ~button;
        return pressedHere;
    }
    if (Uptime() - since_ < ms_) {
        qCDebug(LogUi) << window_->objectName() << "click kept back";
        return false;
    }
    buttonsDown_ |= button;
    return true;
}

}  // namespace vcl
