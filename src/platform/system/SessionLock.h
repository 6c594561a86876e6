// Whether the session is locked: what lies over a locked screen is the locker, whatever the
// windows' order says.
#pragma once

#include <QObject>
#include <functional>

namespace sys {

// Asks logind (the session's LockedHint, on the system bus) and the session's screen saver
// (org.freedesktop.ScreenSaver.GetActive) without waiting; `locked` is called, on the caller's
// thread and while `context` lives, once one of them says the session is locked. One that does
// not answer says nothing.
void AskSessionLocked(QObject* context, std::function<void()> locked);

}  // namespace sys
