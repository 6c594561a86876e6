#include "platform/widgets/Painters.h"

#include <QGroupBox>
#include <QPaintDevice>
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

namespace {
// The device pixels that filling `r`, a rectangle of the layout, covers on p's device: its edges
// rounded to the nearest pixel boundary, as the raster engine fills a rectangle.
QRect DevicePixelsOf(const QPainter& p, const QRect& r) {
    const QRectF on = p.deviceTransform().mapRect(QRectF(r));
    return QRect(QPoint(qRound(on.left()), qRound(on.top())),
                 QPoint(qRound(on.right()) - 1, qRound(on.bottom()) - 1));
}

// The device pixels of the letters of `text` drawn in `caption` with `flags` on a button face on
// p's device: the text drawn once more, alone, on the same grid (the control may lie a fraction
// of a device pixel off it), and every pixel it changed. Only those within `area` are looked at.
QRect InkOf(const QPainter& p, const QRect& caption, int flags, const QString& text,
            const QColor& color, const QRect& area) {
    const QTransform toDevice = p.deviceTransform();
    const QRect pixels = toDevice.mapRect(QRectF(area)).toAlignedRect();
    QImage alone(pixels.size(), QImage::Format_RGB32);
    if (const QPaintDevice* device = p.device()) {
        alone.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        alone.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    }
    alone.fill(clBtnFace);
    {
        QPainter q(&alone);
        q.setRenderHints(p.renderHints());
        q.setFont(p.font());
        q.setTransform(toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        q.setPen(color);
        q.drawText(caption, flags, text);
    }
    const QRgb face = QColor(clBtnFace).rgb();
    QRect ink;
    for (int y = 0; y < alone.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(alone.constScanLine(y));
        for (int x = 0; x < alone.width(); ++x) {
            if (line[x] != face)
                ink |= QRect(pixels.x() + x, pixels.y() + y, 1, 1);
        }
    }
    return ink;
}

// The room a focus frame needs on each side of the letters: one pixel of the face, then its own.
constexpr int kFrameRoom = 2;

}  // namespace

void DrawFocusFrame(QPainter& p, const QRect& caption, int flags, const QString& text,
                    const QColor& color, const QRect& around, const QRect& within) {
    const QRect inside = DevicePixelsOf(p, within);
    if (inside.isEmpty())
        return;
    const QRect ink = InkOf(p, caption, flags, text, color, caption.united(within));
    QRect frame = DevicePixelsOf(p, around);
    if (ink.isValid())
        frame |= ink.adjusted(-kFrameRoom, -kFrameRoom, kFrameRoom, kFrameRoom);
    frame &= inside;
    if (frame.isEmpty())
        return;
    const bool clear = !ink.isValid();
    const bool left = clear || frame.left() <= ink.left() - kFrameRoom;
    const bool right = clear || frame.right() >= ink.right() + kFrameRoom;
    const bool top = clear || frame.top() <= ink.top() - kFrameRoom;
    const bool bottom = clear || frame.bottom() >= ink.bottom() + kFrameRoom;
    p.save();
    // Painted in device pixels from here on.
    p.setWorldTransform(p.deviceTransform().inverted() * p.worldTransform());
    const auto dot = [&p](int x, int y) {
        if ((x + y) % 2 == 0)
            p.fillRect(x, y, 1, 1, clBlack);
    };
    for (int x = frame.left(); x <= frame.right(); ++x) {
        if (top)
            dot(x, frame.top());
        if (bottom)
            dot(x, frame.bottom());
    }
    for (int y = frame.top() + 1; y < frame.bottom(); ++y) {
        if (left)
            dot(frame.left(), y);
        if (right)
            dot(frame.right(), y);
    }
    p.restore();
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
