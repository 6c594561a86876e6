#include "platform/widgets/WindowFrame.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <QtMath>
#include <algorithm>

#include "platform/system/Log.h"
#include "platform/system/X11.h"

using namespace sys;

namespace vcl {

namespace {

// Long enough for a busy window manager, short enough not to be noticed when one never answers.
constexpr int kAnswerMs = 500;

// Tells a window of ours that the window manager wrote its frame's widths.
class FrameWatcher : public QAbstractNativeEventFilter {
  public:
    explicit FrameWatcher(xcb_connection_t* c) : c_(c) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const xcb_window_t w =
            x11::FrameExtentsWritten(c_, static_cast<const xcb_generic_event_t*>(message));
        if (!w)
            return false;
        if (QWidget* window = QWidget::find(w); window && window->isWindow())
            QCoreApplication::postEvent(window, new QEvent(FrameExtentsChangedEvent()));
        return false;
    }

  private:
    xcb_connection_t* c_;
};

xcb_connection_t* Connection(QWidget* window) {
    return window && window->isWindow() ? X11Connection() : nullptr;
}

xcb_window_t Id(QWidget* window) {
    return static_cast<xcb_window_t>(window->winId());
}

}  // namespace

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

QEvent::Type FrameExtentsChangedEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::optional<QMargins> KnownFrameExtents(QWidget* window) {
    xcb_connection_t* c = Connection(window);
    if (!c)
        return std::nullopt;
    return x11::FrameExtents(c, Id(window), window->devicePixelRatio());
}

namespace {

// Set on a window whose frame was asked for and not yet told.
const char* const kFrameAsked = "vclFrameAsked";

// Sends the request unless the frame is known already; true when an answer is to come.
bool SendFrameRequest(QWidget* window, xcb_connection_t* c) {
    static FrameWatcher watcher(c);
    static const bool watching = (qApp->installNativeEventFilter(&watcher), true);
    Q_UNUSED(watching);
    return x11::AskFrameExtents(c, Id(window));
}

}  // namespace

void AskFrameExtents(QWidget* window) {
    if (xcb_connection_t* c = Connection(window); c && SendFrameRequest(window, c))
        window->setProperty(kFrameAsked, true);
}

std::optional<QMargins> RequestFrameExtents(QWidget* window) {
    xcb_connection_t* c = Connection(window);
    if (!c)
        return std::nullopt;
    const xcb_window_t w = Id(window);
    const bool asked = window->property(kFrameAsked).toBool();
    window->setProperty(kFrameAsked, QVariant());
    if (!asked && !SendFrameRequest(window, c))
        return x11::FrameExtents(c, w, window->devicePixelRatio());
    // Qt's own thread takes the events off the connection, so the answer is read, not awaited.
    // A window manager answers within a millisecond or two: looked for soon, then ever less
    // often, so that neither the start-up waits on a long pause nor the server on a spin.
    const QDeadlineTimer deadline(kAnswerMs);
    unsigned long pauseUs = 100;
    do {
        if (auto answered = x11::FrameExtents(c, w, window->devicePixelRatio()))
            return answered;
        QThread::usleep(pauseUs);
        pauseUs = std::min<unsigned long>(pauseUs * 2, 2000);
    } while (!deadline.hasExpired());
    // A busy window manager answers late; the frame is followed when it tells.
    qCDebug(LogUi) << "the window manager did not tell the frame of" << window->objectName()
                   << "within" << kAnswerMs << "ms";
    return std::nullopt;
}

bool ViewableInFront(QWidget* window, const QWidget* part) {
    if (!window->isVisible() || window->isMinimized())
        return false;
    xcb_connection_t* c = X11Connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return c ? false : QApplication::activeWindow() != nullptr;
    QSet<xcb_window_t> ours;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible() && top->testAttribute(Qt::WA_WState_Created))
            ours.insert(static_cast<xcb_window_t>(top->internalWinId()));
    }
    const qreal scale = window->devicePixelRatio();
    const QRect area(part->mapTo(window, QPoint(0, 0)), part->size());
    const QRect pixels(qFloor(area.x() * scale), qFloor(area.y() * scale),
                       qCeil(area.width() * scale), qCeil(area.height() * scale));
    return x11::ViewableInFront(c, Id(window), pixels, ours);
}

}  // namespace vcl
