// The one boundary where an exception meets the event loop.
#pragma once

#include <functional>

class QObject;

namespace vcl {

// Runs an event handler. An exception that escapes it is written to the log, with the source and
// event when given ("StartSpeedButton.OnClick"), and shown in the error box; the program goes
// on: no exception ever crosses Qt's event loop.
void RunHandler(const std::function<void()>& handler, const QObject* source = nullptr,
                const char* event = nullptr) noexcept;

}  // namespace vcl
