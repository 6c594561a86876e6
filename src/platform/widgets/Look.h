// The application-wide look: style, system colours, font substitutes.
#pragma once

class QApplication;

namespace vcl {

// Call once, right after the QApplication is made and before any widget.
void InitializeLook(QApplication& app);

}  // namespace vcl
