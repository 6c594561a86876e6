#include "platform/widgets/RingingNotice.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/system/Log.h"

namespace vcl {

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
constexpr int kLookAfterMs = 1000;  // how long the window has to come forward
constexpr int kCloseWaitMs = 1000;  // the program may end right after the withdrawal

// The freedesktop "image-data" hint: raw RGBA pixels, (iiibiiay).
struct NoticeImage {
    QImage rgba;
};

QDBusArgument& operator<<(QDBusArgument& out, const NoticeImage& image) {
    const QImage& i = image.rgba;
    out.beginStructure();
    out << i.width() << i.height() << static_cast<int>(i.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(i.constBits()),
                      static_cast<qsizetype>(i.sizeInBytes()));
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, NoticeImage&) {
    return in;  // never read back
}

}  // namespace
}  // namespace vcl

Q_DECLARE_METATYPE(vcl::NoticeImage)

namespace vcl {
namespace {

// One ringing at a time: the notification's id once the service answered, and whether the
// ringing ended before it did.
struct Ringing {
    int serial = 0;
    uint id = 0;
    QPointer<QTimer> look;
};
Ringing ringing;

bool WaylandSession() {
    return qgetenv("XDG_SESSION_TYPE") == "wayland" ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(qstrlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
    const Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// No viewable client the window manager stacks above the window, docks and the program's own
// windows (a box open over it) aside. A manager that keeps no stacking list cannot say; the
// window counts as in front then.
bool InFront(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
    QSet<xcb_window_t> ours;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->testAttribute(Qt::WA_WState_Created))
            ours.insert(static_cast<xcb_window_t>(top->internalWinId()));
    }
    const xcb_atom_t stacking = Atom(c, "_NET_CLIENT_LIST_STACKING");
    const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (!list || list->format != 32 || xcb_get_property_value_length(list.get()) == 0)
        return true;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    int at = count;
    for (int i = 0; i < count; ++i) {
        if (ids[i] == w)
            at = i;
    }
    if (at == count)
        return false;  // not managed: not shown
    for (int i = at + 1; i < count; ++i) {
        const Reply<xcb_get_property_reply_t> t(xcb_get_property_reply(
            c, xcb_get_property(c, 0, ids[i], type, XCB_ATOM_ATOM, 0, 1), nullptr));
        const bool isDock =
            t && t->format == 32 && xcb_get_property_value_length(t.get()) >= 4 &&
            *static_cast<const xcb_atom_t*>(xcb_get_property_value(t.get())) == dock;
        if (!isDock && !ours.contains(ids[i]) && Viewable(c, ids[i]))
            return false;
    }
    return true;
}

// Viewable, in front and active (it or a box of the program's over it has the keyboard): the
// user sees the ringing window.
bool CameForward(QWidget* window) {
    if (!window->isVisible() || window->isMinimized() || !QApplication::activeWindow())
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return true;  // Qt's own word is all there is
    xcb_connection_t* c = x11->connection();
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    return Viewable(c, w) && InFront(c, root, w);
}

QVariantMap Hints(QWidget* window) {
    QVariantMap hints;
    hints.insert("urgency", QVariant::fromValue(static_cast<uchar>(2)));  // critical
    hints.insert("desktop-entry", QString("org.zephorin.Zephorin"));
    hints.insert("category", QString("x-zephorin.alarm"));
    const QImage icon =
        window->windowIcon().pixmap(64).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (!icon.isNull()) {
        qDBusRegisterMetaType<NoticeImage>();
        hints.insert("image-data", QVariant::fromValue(NoticeImage{icon}));
    }
    return hints;
}

void Close(uint id) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, "CloseNotification");
    m << id;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(m, QDBus::Block, kCloseWaitMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qCWarning(LogDesktop).noquote()
            << "the alarm's notification was not withdrawn:" << answer.errorMessage();
}

void Post(QWidget* window, const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(LogDesktop).noquote() << "no desktop notification for the alarm: no session bus:"
                                        << bus.lastError().message();
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    m << QString("Zephorin") << uint(0) << QString("zephorin") << summary << body << QStringList()
      << Hints(window) << 0;  // 0: stays until withdrawn
    const int serial = ringing.serial;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m), qApp);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, [serial](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qCWarning(LogDesktop).noquote()
                    << "no desktop notification for the alarm: no notification service:"
                    << reply.error().message();
                return;
            }
            if (serial == ringing.serial)
                ringing.id = reply.value();
            else
                Close(reply.value());  // the ringing ended before the service answered
        });
}

}  // namespace

void NoticeRinging(QWidget* window, const QString& summary, const QString& body) {
    WithdrawRingingNotice();
    if (WaylandSession()) {
        Post(window, summary, body);
        return;
    }
    auto* look = new QTimer(window);
    look->setSingleShot(true);
    ringing.look = look;
    QObject::connect(look, &QTimer::timeout, window, [window, summary, body, look] {
        look->deleteLater();
        if (!CameForward(window))
            Post(window, summary, body);
    });
    look->start(kLookAfterMs);
}

void WithdrawRingingNotice() {
    ++ringing.serial;
    delete ringing.look;
    if (ringing.id != 0)
        Close(ringing.id);
    ringing.id = 0;
}

}  // namespace vcl
