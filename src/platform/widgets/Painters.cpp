#include "platform/widgets/Painters.h"

#include <QGroupBox>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "platform/widgets/Graphics.h"

namespace vcl {

namespace {
// A line one pixel wide, both ends included: the pixels the pen would set, filled directly,
// which costs a fraction of the raster engine's line drawing. Filled, a pixel of the layout also
// covers whole device pixels at a fractional scale (one or two at 1.5), meeting its neighbours
// without a gap; a pen's line there is one device pixel wide and leaves the face showing between.
void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color) {
    p.fillRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1,
               color);
}

// The outline of the pixels from (x1, y1) to (x2, y2), both corners included.
void Outline(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color) {
    Line(p, x1, y1, x2, y1, color);
    Line(p, x1, y2, x2, y2, color);
    Line(p, x1, y1, x1, y2, color);
    Line(p, x2, y1, x2, y2, color);
}
}  // namespace

void FillLine(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color) {
    Line(p, x1, y1, x2, y2, color);
}

void DrawEdge(QPainter& p, QRect r, bool raised, int width) {
    const QColor light = raised ? clBtnHighlight : clBtnShadow;
    const QColor dark = raised ? clBtnShadow : clBtnHighlight;
    for (int i = 0; i < width; ++i) {
        Line(p, r.left(), r.top(), r.right() - 1, r.top(), light);
        Line(p, r.left(), r.top(), r.left(), r.bottom() - 1, light);
        Line(p, r.left(), r.bottom(), r.right(), r.bottom(), dark);
        Line(p, r.right(), r.top(), r.right(), r.bottom(), dark);
        r.adjust(1, 1, -1, -1);
    }
}

void DrawButtonFace(QPainter& p, QRect r, TButtonFace face, int frame) {
    p.fillRect(r, clBtnFace);
    for (int i = 0; i < frame; ++i) {
        Outline(p, r.left(), r.top(), r.right(), r.bottom(), clBlack);
        r.adjust(1, 1, -1, -1);
    }
    if (face == bfRaised) {
        DrawEdge(p, r, true, 1);
        Line(p, r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1, clBtnShadow);
        Line(p, r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1, clBtnShadow);
        return;
    }
    Line(p, r.left(), r.top(), r.right(), r.top(), clBtnShadow);
    Line(p, r.left(), r.top(), r.left(), r.bottom(), clBtnShadow);
    if (face == bfLatched)
        p.fillRect(r.adjusted(1, 1, 0, 0), QBrush(clBtnHighlight, Qt::Dense4Pattern));
}

void DrawText3D(QPainter& p, const QRect& r, int flags, const QString& text, bool enabled,
                const QColor& color) {
    if (enabled) {
        p.setPen(color);
        p.drawText(r, flags, text);
        return;
    }
    p.setPen(clBtnHighlight);
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(clBtnShadow);
    p.drawText(r, flags, text);
}

void DrawGroupFrame(QWidget* box, const QString& caption) {
    QPainter p(box);
    p.setFont(box->font());
    const QFontMetrics fm(box->font());
    const int top = fm.height() / 2;
    const QRect frame = box->rect().adjusted(0, top, -1, -1);
    Outline(p, frame.left(), frame.top(), frame.right(), frame.bottom(), clBtnShadow);
    Outline(p, frame.left() + 1, frame.top() + 1, frame.right() + 1, frame.bottom() + 1,
            clBtnHighlight);
    if (caption.isEmpty())
        return;
    const QRect text(8, 0, fm.horizontalAdvance(caption), fm.height());
    p.fillRect(text, box->palette().color(QPalette::Window));
    p.setPen(box->isEnabled() ? clBlack : clBtnShadow);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}

}  // namespace vcl
