/*
 * Defines the logging categories once for the whole program; the QtWarningMsg threshold leaves
 * debug and info messages off until a logging rule enables them.
 */
#include "platform/system/Log.h"

namespace sys {

Q_LOGGING_CATEGORY(LogSound, "zephorin.sound", QtWarningMsg)
Q_LOGGING_CATEGORY(LogSettings, "zephorin.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(LogFonts, "zephorin.fonts", QtWarningMsg)
Q_LOGGING_CATEGORY(LogUi, "zephorin.ui", QtWarningMsg)
Q_LOGGING_CATEGORY(LogPictures, "zephorin.pictures", QtWarningMsg)
Q_LOGGING_CATEGORY(LogClock, "zephorin.clock", QtWarningMsg)
Q_LOGGING_CATEGORY(LogDesktop, "zephorin.desktop", QtWarningMsg)

}  // namespace sys
