#include "platform/widgets/RingingNotice.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include "platform/system/X11.h"
#include "platform/widgets/WindowFrame.h"

using namespace sys;

namespace vcl {

namespace {

constexpr int kLookAfterMs = 1000;  // how long the window has to come forward

// The look a second after the ringing began, while it is to come.
QPointer<QTimer> look;

// Viewable, in front and active (it or a box of the program's over it has the keyboard): the
// user sees the ringing window.
bool CameForward(QWidget* window) {
    if (!window->isVisible() || window->isMinimized() || !QApplication::activeWindow())
        return false;
    xcb_connection_t* c = X11Connection();
    if (!c)
        return true;  // Qt's own word is all there is
    QSet<xcb_window_t> ours;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->testAttribute(Qt::WA_WState_Created))
            ours.insert(static_cast<xcb_window_t>(top->internalWinId()));
    }
    return x11::ViewableInFront(c, static_cast<xcb_window_t>(window->winId()), ours);
}

void Post(QWidget* window, const NotificationSender& sender, const QString& summary,
          const QString& body) {
    NotificationImage image;
    const QImage icon =
        window->windowIcon().pixmap(64).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (!icon.isNull()) {
        image.width = icon.width();
        image.height = icon.height();
        image.bytesPerLine = static_cast<int>(icon.bytesPerLine());
        image.rgba = QByteArray(reinterpret_cast<const char*>(icon.constBits()),
                                static_cast<qsizetype>(icon.sizeInBytes()));
    }
    PostNotification(sender, summary, body, image);
}

}  // namespace

void NoticeRinging(QWidget* window, const NotificationSender& sender, const QString& summary,
                   const QString& body) {
    WithdrawRingingNotice();
    if (x11::WaylandSession()) {
        Post(window, sender, summary, body);
        return;
    }
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    look = timer;
    QObject::connect(timer, &QTimer::timeout, window, [window, sender, summary, body, timer] {
        timer->deleteLater();
        if (!CameForward(window))
            Post(window, sender, summary, body);
    });
    timer->start(kLookAfterMs);
}

void WithdrawRingingNotice() {
    delete look;
    WithdrawNotification();
}

}  // namespace vcl
