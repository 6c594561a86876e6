// The classic painters the controls draw with: 3D edges, engraved text, etched frames.
#pragma once

class QColor;
class QPainter;
class QRect;
class QString;
class QWidget;

namespace vcl {

// A line of the layout's pixels from (x1, y1) to (x2, y2), both ends included, in whole device
// pixels at any scale. Lines are either level or upright.
void FillLine(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color);

// The classic 3D edge, `width` lines deep: light above and left when raised, dark there when
// lowered.
void DrawEdge(QPainter& p, QRect r, bool raised, int width = 1);

enum TButtonFace { bfRaised, bfPressed, bfLatched };

// A push button's face on `r`: a black frame `frame` lines deep, then the 3D edge inside it,
// raised with a two-pixel shadow, pressed in, or pressed in and checked (a latched button).
void DrawButtonFace(QPainter& p, QRect r, TButtonFace face, int frame = 1);

// Text in `color`; disabled text engraved instead: white below right, grey on top.
void DrawText3D(QPainter& p, const QRect& r, int flags, const QString& text, bool enabled,
                const QColor& color);

// The dotted frame round a caption drawn as DrawText3D(p, caption, flags, text, true, color)
// draws it on a button face, for the button with the focus: where `around` puts it, moved out
// where it would come within one device pixel of the letters, and kept inside `within`, the face;
// a side that finds no such room inside `within` is left out. One device pixel wide, every other
// pixel, at any scale.
void DrawFocusFrame(QPainter& p, const QRect& caption, int flags, const QString& text,
                    const QColor& color, const QRect& around, const QRect& within);

// An etched frame whose top line runs through the middle of the caption, as the system draws it.
void DrawGroupFrame(QWidget* box, const QString& caption);

}  // namespace vcl
