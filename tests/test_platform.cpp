// Which window system the program starts on, decided from what it finds around it: an X display
// that answers wins over a Wayland choice, any other choice is kept, and with nothing usable the
// start ends with a line for the user.
#include <QTest>

#include "platform/system/WindowSystem.h"

using sys::ChoosePlatform;
using sys::DisplaySurroundings;
using sys::PlatformChoice;

// Both types travel through test data columns, which hold their values as QVariant, so Qt has to
// know them as metatypes before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(PlatformChoice::Kind)
Q_DECLARE_METATYPE(DisplaySurroundings)

namespace {
// What an X session, a Wayland session with XWayland and a bare Wayland session look like.
DisplaySurroundings X11(const char* qpa = "") {
    // Members not named here keep their defaults, so the Wayland flags are left alone.
    return {.qpaPlatform = qpa, .display = ":0", .xAnswers = true};
}
// Built on X11(), so DISPLAY is still ":0" and the X server answers; only the three Wayland flags
// differ.
DisplaySurroundings XWayland(const char* qpa = "") {
    DisplaySurroundings s = X11(qpa);
    s.waylandSession = s.waylandAnswers = s.waylandPlugin = true;
    return s;
}
// With plugin false there is a Wayland display that Qt has no means to use.
DisplaySurroundings WaylandOnly(const char* qpa = "", bool plugin = true) {
    return {.qpaPlatform = qpa,
            .waylandSession = true,
            .waylandAnswers = true,
            .waylandPlugin = plugin};
}
// A display given here is set but not answered, which is a different case from one that is not
// set.
DisplaySurroundings Nothing(const char* qpa = "", const char* display = "") {
    return {.qpaPlatform = qpa, .display = display};
}
}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT
  private slots:
    void choice_data() {
        QTest::addColumn<DisplaySurroundings>("around");
        QTest::addColumn<PlatformChoice::Kind>("kind");
        QTest::addColumn<QString>("says");  // a part of the logged reason or the user's line
        const auto K = PlatformChoice::Keep, X = PlatformChoice::UseX11, F = PlatformChoice::Fail;
        QTest::newRow("X session, nothing chosen") << X11() << K << "";
        QTest::newRow("XWayland, nothing chosen") << XWayland() << X << "this Wayland session";
        QTest::newRow("XWayland, wayland chosen")
            << XWayland("wayland") << X << "not the QT_QPA_PLATFORM=wayland chosen";
        QTest::newRow("XWayland, wayland-egl chosen")
            << XWayland("wayland-egl") << X << "QT_QPA_PLATFORM=wayland-egl";
        QTest::newRow("XWayland, wayland first of a list")
            << XWayland("wayland;xcb") << X << "QT_QPA_PLATFORM=wayland;xcb";
        QTest::newRow("XWayland, wayland with options") << XWayland(" wayland:foo=1") << X << "";
        QTest::newRow("wayland chosen on an X session") << X11("wayland") << X << "";
        QTest::newRow("XWayland, xcb chosen") << XWayland("xcb") << K << "";
        QTest::newRow("XWayland, offscreen chosen") << XWayland("offscreen") << K << "";
        QTest::newRow("XWayland, xcb before wayland") << XWayland("xcb;wayland") << K << "";
        QTest::newRow("XWayland, a plug-in Qt will judge") << XWayland("vnc") << K << "";
        QTest::newRow("Wayland alone, nothing chosen") << WaylandOnly() << K << "";
        QTest::newRow("Wayland alone, wayland chosen") << WaylandOnly("wayland") << K << "";
        QTest::newRow("Wayland alone, no plug-in")
            << WaylandOnly("", false) << F << "Qt has no Wayland plug-in";
        QTest::newRow("Wayland alone, xcb chosen")
            << WaylandOnly("xcb") << F << "DISPLAY is not set";
        QTest::newRow("Wayland alone, xcb then wayland") << WaylandOnly("xcb;wayland") << K << "";
        QTest::newRow("nothing at all")
            << Nothing() << F << "DISPLAY is not set and there is no Wayland display";
        QTest::newRow("a display nobody serves")
            << Nothing("", ":7") << F << "no X server answers on DISPLAY=:7";
        QTest::newRow("nothing, wayland chosen") << Nothing("wayland") << F << "install xwayland";
        QTest::newRow("nothing, offscreen chosen") << Nothing("offscreen") << K << "";
        QTest::newRow("nothing, an empty list entry first") << Nothing(";offscreen") << K << "";
    }
    void choice() {
        QFETCH(DisplaySurroundings, around);
        QFETCH(PlatformChoice::Kind, kind);
        QFETCH(QString, says);
        const PlatformChoice c = ChoosePlatform(around);
        QCOMPARE(c.kind, kind);
        QVERIFY2(c.why.contains(says), qPrintable(c.why));
        if (kind != PlatformChoice::Keep)
            QVERIFY(!c.why.isEmpty());
        if (kind == PlatformChoice::Fail) {
            QVERIFY2(c.why.startsWith("zephorin: cannot open a window: ") && !c.why.contains('\n'),
                     qPrintable(c.why));
            // The way out shown leads to a window someone sees: never a platform without one.
            QVERIFY2(!c.why.contains("offscreen") && !c.why.contains("minimal"), qPrintable(c.why));
        }
    }
};

// The choice is computed from the given values alone, so the test needs no GUI application and
// runs without a display.
QTEST_GUILESS_MAIN(PlatformTest)
#include "test_platform.moc"
