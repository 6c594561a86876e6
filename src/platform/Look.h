// The application-wide look: style, system colours, font substitutes, command line.
#pragma once

#include <QStringList>

class QApplication;

namespace vcl {

// Call once, right after the QApplication is made and before any widget.
void InitializeLook(QApplication& app);

// The command-line arguments after the program name, as the program received them.
void SetParams(const QStringList& params);
// Argument n, counted from 1; empty when there is none.
QString ParamStr(int n);

}  // namespace vcl
