// What the kit's controls tell assistive technology (AT-SPI on Linux) through Qt's bridge. The
// controls drawn on their parent have no window, so Qt alone shows them as nameless fillers:
// here each says what it is, what it is called (its caption, or the name the program gives it
// with setAccessibleName) and its state. What a covering panel hides is neither showing nor
// focusable, as it takes no keys.
#pragma once

#include <QString>

class QWidget;

namespace vcl {

// Installs the kit's accessibility factory; once, however often it is called.
void InstallAccessibility();

// `panel` is an alert: shown, it is announced with its name. Announce gives it `text` and
// announces it now, also when it was already shown.
void SetAlert(QWidget* panel);
void Announce(QWidget* panel, const QString& text);

}  // namespace vcl
