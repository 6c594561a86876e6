// The program's logging categories, one per concern. Warnings are on by default; the rest are
// switched on with QT_LOGGING_RULES, for example QT_LOGGING_RULES="zephorin.*.debug=true".
// A failure that the window keeps quiet about is still written here, with what failed and why.
#pragma once

#include <QLoggingCategory>

namespace sys {

Q_DECLARE_LOGGING_CATEGORY(LogSound)     // "zephorin.sound": the device, the mixer, the files
Q_DECLARE_LOGGING_CATEGORY(LogSettings)  // "zephorin.settings": the settings file
Q_DECLARE_LOGGING_CATEGORY(LogFonts)     // "zephorin.fonts": the fonts fontconfig offers
Q_DECLARE_LOGGING_CATEGORY(LogUi)        // "zephorin.ui": forms, dialogs, handlers' errors
Q_DECLARE_LOGGING_CATEGORY(LogPictures)  // "zephorin.pictures": bitmaps and the portrait
Q_DECLARE_LOGGING_CATEGORY(LogClock)     // "zephorin.clock": the clock and the time zone
Q_DECLARE_LOGGING_CATEGORY(LogDesktop)   // "zephorin.desktop": the window system, notifications

}  // namespace sys
