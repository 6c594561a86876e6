#include "platform/widgets/RingingNotice.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/system/Log.h"
#include "platform/system/SessionLock.h"
#include "platform/system/X11.h"
#include "platform/widgets/HandlerBoundary.h"
#include "platform/widgets/WindowFrame.h"

using namespace sys;

namespace vcl {

namespace {

constexpr int kLookAfterMs = 1000;  // how long the window has to come forward

// The look a second after the ringing began, and the session's lock answers, while they are to
// come; deleting it ends both.
QPointer<QTimer> look;

struct Notice {
    QWidget* window;
    NotificationSender sender;
    QString summary;
    QString body;
    QList<NotificationAction> actions;
    NotificationActionHandler onAction;
};

void Post(const Notice& n) {
    NotificationImage image;
    const QImage icon =
        n.window->windowIcon().pixmap(64).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (!icon.isNull()) {
        image.width = icon.width();
        image.height = icon.height();
        image.bytesPerLine = static_cast<int>(icon.bytesPerLine());
        image.rgba = QByteArray(reinterpret_cast<const char*>(icon.constBits()),
                                static_cast<qsizetype>(icon.sizeInBytes()));
    }
    PostNotification(n.sender, n.summary, n.body, image, n.actions, n.onAction);
}

}  // namespace

void PrepareRingingNotice() {
    AskNotificationCapabilities();
}

void NoticeRinging(QWidget* window, const QWidget* part, const NotificationSender& sender,
                   const QString& summary, const QString& body,
                   const QList<NotificationAction>& actions,
                   const NotificationActionHandler& onAction) {
    WithdrawRingingNotice();
    // The service's signal reaches the handler through the event loop: exceptions stop here.
    const auto handler = [window, onAction](const QString& key) {
        if (onAction)
            RunHandler([&] { onAction(key); }, window, "notification action");
    };
    const Notice notice{window, sender, summary, body, actions, handler};
    if (x11::WaylandSession()) {
        Post(notice);
        return;
    }
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    look = timer;
    // Posted once, at the look or when the lock is told, whichever says so first.
    auto posted = std::make_shared<bool>(false);
    auto once = [notice, posted] {
        if (!*posted)
            Post(notice);
        *posted = true;
    };
    auto locked = std::make_shared<bool>(false);
    AskSessionLocked(timer, [locked, timer, once] {
        *locked = true;
        if (!timer->isActive())
            once();
    });
    QObject::connect(
        timer, &QTimer::timeout, window, [window, part, locked, once] {
            if (*locked || !ViewableInFront(window, part))
                once();
            else
                qCDebug(LogDesktop)
                    << "the ringing window is seen in front: no notification unless the "
                       "session is locked";
        });
    timer->start(kLookAfterMs);
}

void WithdrawRingingNotice(WithdrawWhen when) {
    delete look;
    WithdrawNotification(when);
}

}  // namespace vcl
