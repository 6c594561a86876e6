// The program entry: builds the two windows and runs the message loop.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "Info.h"
#include "Main.h"
#include "platform/system/SysUtils.h"
#include "platform/system/WindowSystem.h"
#include "platform/widgets/FontSet.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Look.h"
#include "settings.h"

using vcl::Application;

namespace {
// --help and --version answer on the terminal, with no window; any other first argument is the
// portrait. True when one of them was answered.
bool AnsweredOnTerminal(int argc, char** argv) {
    if (argc < 2)
        return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("zephorin %s\n", ZEPHORIN_VERSION);
        return true;
    }
    if (std::strcmp(argv[1], "--help") != 0)
        return false;
    std::printf(
        "Usage: zephorin [PORTRAIT]\n"
        "An alarm clock used with the mouse alone: pick the hour, the minute and what the alarm\n"
        "is for, then press スタート.\n\n"
        "  PORTRAIT   a bitmap file in the program's folder, shown when the alarm rings\n"
        "             (zephorin friend.bmp)\n"
        "  --help     print this text and exit\n"
        "  --version  print the version and exit\n\n"
        "Settings: %s\n"
        "          beside the program; written when you press 設定を保存\n"
        "Log:      standard error. QT_LOGGING_RULES=\"zephorin.*=false\" silences it,\n"
        "          QT_LOGGING_RULES=\"zephorin.*.debug=true\" tells everything\n",
        IniFileNameFor(sys::ExeName()).toLocal8Bit().constData());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (AnsweredOnTerminal(argc, argv))
        return 0;
    if (!sys::PrepareWindowPlatform())
        return 1;
    // Read while Qt starts. Not before the platform is chosen: that may set a variable, and
    // fontconfig reads the environment while it parses.
    vcl::LayoutFonts fonts;
    QApplication app(argc, argv);
    fonts.Use();
    const sys::DisplayLossEnd displayLoss;
    const vcl::FormsOwner forms;  // the windows go before the QApplication
    vcl::InitializeLook(app);
    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    sys::SetParams(params);
    Application->CreateForm(MainForm);
    Application->CreateForm(InfoDlg);
    Application->Run();
    return 0;
}
