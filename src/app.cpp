// The program entry: builds the two windows and runs the message loop.
#include <QApplication>

#include "Info.h"
#include "Main.h"
#include "platform/FontSet.h"
#include "platform/Forms.h"
#include "platform/Look.h"
#include "platform/SysUtils.h"

using vcl::Application;

namespace {
// Raising, keeping on top and focusing a window are refused to clients on Wayland; XWayland
// grants them, so start there unless the user chose a platform.
void PreferX11OnWayland() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const bool wayland =
        qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}
}  // namespace

int main(int argc, char** argv) {
    PreferX11OnWayland();
    vcl::UseLayoutFonts();
    QApplication app(argc, argv);
    const vcl::FormsGuard forms;  // the windows go before the QApplication
    vcl::InitializeLook(app);
    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    vcl::SetParams(params);
    Application->CreateForm(MainForm);
    Application->CreateForm(InfoDlg);
    Application->Run();
    return 0;
}
