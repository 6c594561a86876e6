#include "platform/widgets/Look.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "platform/widgets/Graphics.h"

namespace vcl {

void InitializeLook(QApplication& app) {
    InstallFontSubstitutions();
    // Fusion paints from the palette; a desktop's native style may ignore the colours set below.
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    p.setColor(QPalette::Window, clBtnFace);
    p.setColor(QPalette::Button, clBtnFace);
    p.setColor(QPalette::Base, clWindow);
    p.setColor(QPalette::WindowText, clWindowText);
    p.setColor(QPalette::Text, clWindowText);
    p.setColor(QPalette::ButtonText, clBlack);
    p.setColor(QPalette::Light, clBtnHighlight);
    // Halfway between the face and the highlight: (192 + 255) / 2, rounded down; Mid likewise lies
    // between shadow and face: (128 + 192) / 2 = 160.
    p.setColor(QPalette::Midlight, QColor(223, 223, 223));
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, clBtnShadow);
    p.setColor(QPalette::Shadow, clBlack);
    p.setColor(QPalette::Highlight, clNavy);
    p.setColor(QPalette::HighlightedText, clWhite);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, clBlack);
    // The calls without a group set every group, so these must follow them or the grey would be
    // overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, clBtnShadow);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, clBtnShadow);
    p.setColor(QPalette::Disabled, QPalette::Text, clBtnShadow);
    app.setPalette(p);
    // At 13 pixels, one above kLargestCrispPixels, this font is smoothed.
    app.setFont(MakeFont("MS Sans Serif", 13));
}

}  // namespace vcl
