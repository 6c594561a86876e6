#include "platform/widgets/FontSet.h"

#include <fontconfig/fontconfig.h>

#include <unistd.h>
#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "platform/system/Log.h"
#include "platform/widgets/LayoutFaces.h"

using namespace sys;

namespace vcl {

namespace {

// Both configurations live as long as the process: fontconfig's current one may be either,
// and Qt's font engines were made under them. Never released, so always reachable.
FcConfig* ownConfig = nullptr;
FcConfig* systemConfig = nullptr;
int systemFontsDepth = 0;

QByteArray FilePath(const faces::Family& family, const char* file) {
    return QByteArray(family.folder) + '/' + file;
}

// The system's configuration as fontconfig finds it (fonts.conf, and through it conf.d and the
// user's files), then only our folders and files: the glob that rejects everything else
// rejects folders too, so the desktop's other folders are never even opened. No rescan: a
// rescan would build the system's configuration in place of this one.
QByteArray OwnConfiguration() {
    QByteArray accepted, folders;
    for (const faces::Family* family : faces::kAll) {
        const QByteArray dir = QByteArray("<dir>") + family->folder + "</dir>";
        if (!folders.contains(dir)) {
            folders += dir;
            accepted += QByteArray("<glob>") + family->folder + "</glob>";
        }
        for (const char* file : family->files)
            accepted += "<glob>" + FilePath(*family, file) + "</glob>";
    }
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig>\n"
           "<include>fonts.conf</include>\n" +
           folders + "\n<selectfont><acceptfont>" + accepted +
           "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont>\n"
           "<config><rescan><int>0</int></rescan></config>\n"
           "</fontconfig>\n";
}

// Makes Qt read its font list anew from fontconfig's current configuration. Removing an
// application font is the one public call that does; adding one only adds it. A font already
// in use keeps the glyph sources it found until it is made anew, so the application font is
// given again as a copy of its own: boxes and dialogs made from then on look theirs up afresh.
void ReloadQtFonts() {
    const faces::Family& family = faces::kLiberationSans;
    const int id = QFontDatabase::addApplicationFont(
        QString::fromUtf8(FilePath(family, *family.files.begin())));
    if (id < 0 || !QFontDatabase::removeApplicationFont(id))
        qCWarning(LogFonts) << "Qt did not reload its font list";
    QApplication::setFont(QApplication::font().resolve(QFont()));
}

// Why the program's own configuration is not used, for the log; empty when it is.
QString Refusal() {
    for (const faces::Family* family : faces::kAll) {
        for (const char* file : family->files) {
            const QByteArray path = FilePath(*family, file);
            if (::access(path.constData(), R_OK) != 0)
                return QString("%1: %2; drawing with all the system's fonts instead")
                    .arg(QString::fromUtf8(path), QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    return {};
}

bool UserChoseConfiguration() {
    return !qEnvironmentVariableIsEmpty("FONTCONFIG_FILE") ||
           !qEnvironmentVariableIsEmpty("FONTCONFIG_PATH");
}

// Parses and builds, touching nothing global: safe on a thread of its own while Qt starts.
FcConfig* BuildOwnConfiguration() {
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    const QByteArray xml = OwnConfiguration();
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()),
                                        FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

}  // namespace

LayoutFonts::LayoutFonts() {
    if (UserChoseConfiguration())
        return;
    refusal_ = Refusal();
    if (!refusal_.isEmpty())
        return;
    QThread::currentThread();  // Qt's main thread is this one, whatever the reader touches
    try {
        reader_ = std::thread([this] { built_ = BuildOwnConfiguration(); });
    } catch (const std::system_error&) {
        built_ = BuildOwnConfiguration();  // no thread to be had: read it here
    }
    started_ = true;
}

LayoutFonts::~LayoutFonts() {
    if (reader_.joinable())
        reader_.join();
    if (built_)
        FcConfigDestroy(built_);  // never put in force
}

bool LayoutFonts::Use() {
    if (reader_.joinable())
        reader_.join();
    if (used_)
        return ownConfig != nullptr;
    used_ = true;
    if (!started_) {
        if (UserChoseConfiguration())
            qCDebug(LogFonts) << "FONTCONFIG_FILE or FONTCONFIG_PATH is set: the fonts are the"
                                 " ones it configures";
        else
            qCWarning(LogFonts).noquote() << refusal_;
        return false;
    }
    if (!built_ || !FcConfigSetCurrent(built_)) {
        qCWarning(LogFonts) << "fontconfig refused the program's configuration; drawing with all"
                               " the system's fonts instead";
        return false;
    }
    ownConfig = std::exchange(built_, nullptr);
    return true;
}

bool UseLayoutFonts() {
    LayoutFonts fonts;
    return fonts.Use();
}

SystemFonts::SystemFonts() {
    if (!ownConfig || !qApp)
        return;
    counted_ = true;
    if (systemFontsDepth++ > 0)
        return;
    if (!systemConfig)
        systemConfig = FcInitLoadConfigAndFonts();
    if (!systemConfig || !FcConfigSetCurrent(systemConfig)) {
        qCWarning(LogFonts) << "the system's font configuration could not be loaded";
        return;
    }
    ReloadQtFonts();
    switched_ = true;
}

SystemFonts::~SystemFonts() {
    if (counted_)
        --systemFontsDepth;
    if (!switched_)
        return;
    FcConfigSetCurrent(ownConfig);
    ReloadQtFonts();
}

}  // namespace vcl
