/*
 * Settles on X11 or Wayland and hands the result to Qt through the environment.
 * PrepareWindowPlatform collects the variables and probes the servers, and ChoosePlatform turns
 * these facts into a choice without touching anything outside its argument. PrepareWindowPlatform
 * then leaves QT_QPA_PLATFORM alone, overwrites it or refuses to go on. Qt reads that variable
 * when the QApplication is created, so a later call would change nothing.
 */
#include "platform/system/WindowSystem.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/Log.h"
#include "platform/system/X11.h"

namespace sys {

namespace {

// The platform names of a QT_QPA_PLATFORM value, in Qt's order of trying, without the options
// after a ':' ("xcb:display=..." is xcb).
QList<QByteArray> PlatformNames(const QByteArray& value) {
    // An empty value splits into one empty entry, which is dropped below; the empty list then
    // means that nothing was chosen.
    QList<QByteArray> names;
    for (const QByteArray& entry : value.split(';')) {
        const qsizetype options = entry.indexOf(':');
        const QByteArray name = (options < 0 ? entry : entry.first(options)).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool IsWayland(const QByteArray& name) {
    return name == "wayland" || name == "wayland-egl";
}

// Connects to the Wayland display's socket as its clients do: WAYLAND_DISPLAY (default
// "wayland-0") under XDG_RUNTIME_DIR, or as an absolute path.
bool WaylandAnswers() {
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    // The path needs room for a closing zero, which the zeroed address already holds, hence >= and
    // not >.
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file can outlast the compositor that made it, so only an accepted connection
    // counts, not the file's presence.
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Qt's Wayland plug-ins are named libqwayland-*.so, in the folders Qt looks in for platforms.
bool WaylandPluginInstalled() {
    QStringList folders;
    // This variable names the platform folder itself, while the plug-in paths below get
    // "/platforms" added.
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& p : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
        folders << p + "/platforms";
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    for (const QString& folder : folders) {
        if (!QDir(folder).entryList({"libqwayland*.so"}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// Only what brings a window someone sees: an alarm clock without one rings for nobody.
QString NoWindowLine(const DisplaySurroundings& around) {
    const QString x = around.display.isEmpty() ? QString("DISPLAY is not set")
                                               : QString("no X server answers on DISPLAY=%1")
                                                     .arg(QString::fromLocal8Bit(around.display));
    QString wayland = "there is no Wayland display";
    // The plug-in is looked for only after the display answered, so waylandPlugin alone being
    // false does not show that it is missing.
    if (around.waylandAnswers && !around.waylandPlugin)
        wayland = "Qt has no Wayland plug-in for the Wayland display";
    return QString(
               "zephorin: cannot open a window: %1 and %2; start it in a desktop session or "
               "set DISPLAY to a running X server (on a Wayland desktop install xwayland, or "
               "qt6-wayland)")
        .arg(x, wayland);
}

}  // namespace

PlatformChoice ChoosePlatform(const DisplaySurroundings& around) {
    QList<QByteArray> names = PlatformNames(around.qpaPlatform);
    const bool chosen = !names.isEmpty();
    if (!chosen) {
        // What Qt tries when nothing is set.
        names =
            around.waylandSession ? QList<QByteArray>{"wayland", "xcb"} : QList<QByteArray>{"xcb"};
    }
    // Only the first name counts here. With an X server answering, "wayland;xcb" is overridden,
    // while "xcb;wayland" goes on to the loop below and is kept.
    if (around.xAnswers && IsWayland(names.front())) {
        const QString display = QString::fromLocal8Bit(around.display);
        if (chosen)
            return {PlatformChoice::UseX11,
                    QString("the X11 platform is used, not the QT_QPA_PLATFORM=%1 chosen: on "
                            "Wayland the alarm could not come in front; X display %2")
                        .arg(QString::fromLocal8Bit(around.qpaPlatform), display)};
        return {PlatformChoice::UseX11,
                QString("the X11 platform is used on this Wayland session, so the alarm can come "
                        "in front; X display %1")
                    .arg(display)};
    }
    // One usable name is enough, as Qt goes through the list itself. With "xcb;wayland" and no X
    // server, the first name fails and the second passes if the display answers and the plug-in is
    // there. A name of neither kind, such as "offscreen", passes untested.
    for (const QByteArray& name : names) {
        if (name == "xcb" ? around.xAnswers
                          : !IsWayland(name) || (around.waylandAnswers && around.waylandPlugin))
            return {};
    }
    return {PlatformChoice::Fail, NoWindowLine(around)};
}

bool PrepareWindowPlatform() {
    DisplaySurroundings around;
    around.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    around.display = qgetenv("DISPLAY");
    around.waylandSession = x11::WaylandSession();
    const QList<QByteArray> names = PlatformNames(around.qpaPlatform);
    // Only what the decision can turn on is asked: a connection costs a round trip.
    const bool ownChoiceNeedsNothing =
        !names.isEmpty() && !IsWayland(names.front()) && names.front() != "xcb";
    // A first name such as "offscreen" skips the X11 override and passes at once in
    // ChoosePlatform's loop, so no probe could change the result.
    if (!ownChoiceNeedsNothing) {
        around.xAnswers = x11::ServerAnswers(around.display);
        // Once X answers, the Wayland facts decide nothing: a Wayland name in front is overridden
        // and xcb in front is kept.
        if (!around.xAnswers) {
            around.waylandAnswers = WaylandAnswers();
            around.waylandPlugin = around.waylandAnswers && WaylandPluginInstalled();
        }
    }
    const PlatformChoice choice = ChoosePlatform(around);
    switch (choice.kind) {
        case PlatformChoice::Keep:
            // When the probes were skipped these flags are still false, so a platform such as
            // "offscreen" brings no warning.
            if (!around.xAnswers && around.waylandAnswers && around.waylandPlugin)
                qCWarning(
                    LogDesktop,
                    "no X display: the window runs on Wayland, where the alarm may ring behind "
                    "other windows (a desktop notification is posted then)");
            return true;
        case PlatformChoice::UseX11:
            // Replaces the whole list, options included, so that Qt finds xcb alone.
            qputenv("QT_QPA_PLATFORM", "xcb");
            qCWarning(LogDesktop).noquote() << choice.why;
            return true;
        case PlatformChoice::Fail:
            std::fprintf(stderr, "%s\n", choice.why.toLocal8Bit().constData());
            return false;
    }
    return true;
}

}  // namespace sys
