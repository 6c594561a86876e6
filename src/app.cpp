// The program entry: builds the two windows and runs the message loop.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "Info.h"
#include "Main.h"
#include "platform/system/SoundPlayer.h"
#include "platform/system/SysUtils.h"
#include "platform/system/WindowSystem.h"
#include "platform/system/X11.h"
#include "platform/system/ZoneWatch.h"
#include "platform/widgets/FontSet.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Look.h"
#include "platform/widgets/WindowFrame.h"
#include "settings.h"

using vcl::Application;

namespace {
enum class Asked { Clock, Help, Version, Wrong };

struct CommandLine {
    Asked asked = Asked::Clock;
    QStringList params;  // the portrait first
    QString wrong;       // the option not known
};

// -h, -V and their long names are answered on the terminal; any other argument that starts with
// '-' is refused, so that a mistyped option never opens the clock with a portrait of that name.
// After "--" every argument is a file name.
CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && arg[0] == '-') {
            if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
                line.asked = Asked::Help;
            } else if (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0) {
                line.asked = Asked::Version;
            } else {
                line.asked = Asked::Wrong;
                line.wrong = QString::fromLocal8Bit(arg);
            }
            if (line.asked != Asked::Clock)
                return line;
        } else {
            line.params << QString::fromLocal8Bit(arg);
        }
    }
    return line;
}

void PrintVersion() {
    std::printf(
        "zephorin %s\n"
        "Copyright (C) the Zephorin developers\n"
        "MIT licence: free to use, copy, change and pass on, without warranty.\n",
        ZEPHORIN_VERSION);
}

void PrintHelp() {
    std::printf(
        "Usage: zephorin [OPTION] [--] [PORTRAIT]\n"
        "An alarm clock used with the mouse alone: pick the hour, the minute and what the alarm\n"
        "is for, then press スタート.\n\n"
        "  PORTRAIT       a bitmap file shown when the alarm rings: a full path, or a name in\n"
        "                 the program's folder (zephorin friend.bmp)\n"
        "  -h, --help     print this text and exit\n"
        "  -V, --version  print the version and the licence, and exit\n"
        "  --             what follows is the portrait, even when it starts with '-'\n\n"
        "Settings: %s\n"
        "          beside the program; written when you press 設定を保存\n"
        "Log:      standard error. QT_LOGGING_RULES=\"zephorin.*=false\" silences it,\n"
        "          QT_LOGGING_RULES=\"zephorin.*.debug=true\" tells everything\n"
        "Exit:     0 when the clock is closed, 1 with no display to show it on,\n"
        "          2 for an option it does not know\n"
        "See zephorin(1).\n",
        IniFileNameFor(sys::ExeName()).toLocal8Bit().constData());
}
}  // namespace

int main(int argc, char** argv) {
    // The program's own sound player, started by the program itself: nothing of the window.
    if (argc == 3 && std::strcmp(argv[1], sys::audio::kPlayerOption) == 0)
        return sys::audio::PlayerMain(argv[2]);
    const CommandLine line = ReadCommandLine(argc, argv);
    switch (line.asked) {
        case Asked::Help:
            PrintHelp();
            return 0;
        case Asked::Version:
            PrintVersion();
            return 0;
        case Asked::Wrong:
            std::fprintf(stderr, "zephorin: unknown option '%s'; see zephorin --help\n",
                         line.wrong.toLocal8Bit().constData());
            return 2;
        case Asked::Clock:
            break;
    }
    // Before any thread starts: the zone's re-reads then never reshape the environment.
    sys::KeepZoneReplaceable();
    if (!sys::PrepareWindowPlatform())
        return 1;
    // Read while Qt starts. Not before the platform is chosen: that may set a variable, and
    // fontconfig reads the environment while it parses.
    vcl::LayoutFonts fonts;
    // Qt is given no argument: the command line is the program's own, read above.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    fonts.Use();
    const sys::x11::DisplayLossEnd displayLoss(vcl::X11Connection());
    const vcl::FormsOwner forms;  // the windows go before the QApplication
    vcl::InitializeLook(app);
    sys::SetParams(line.params);
    Application->CreateForm(MainForm);
    Application->CreateForm(InfoDlg);
    Application->Run();
    return 0;
}
