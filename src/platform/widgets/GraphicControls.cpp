/*
 * Paints and drives a window's light controls: captions, flat buttons that can latch, pictures and
 * bevels, all on one base class. Setters store a value and ask for a repaint, and each paintEvent
 * draws from the stored state alone. A left release inside the control, or Space, Return or Enter,
 * goes through RunHandler to Click and so to OnClick. The speed button puts its own press tracking
 * before that path, and its Click settles the group's latching before the handler runs.
 */
#include "platform/widgets/GraphicControls.h"

#include <QAccessible>
#include <QBitmap>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/system/SysUtils.h"
#include "platform/widgets/Focus.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/HandlerBoundary.h"
#include "platform/widgets/Painters.h"

using namespace sys;

namespace vcl {

namespace {
// Read at each call, so a control without a colour of its own follows its parent's palette.
QColor ParentColor(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    return p ? p->palette().color(QPalette::Window) : clBtnFace;
}
}  // namespace

// ---- TGraphicControl

TGraphicControl::TGraphicControl(QWidget* parent, const char* name, const QRect& bounds)
    : QWidget(parent) {
    PlaceControl(this, name, bounds);
    if (!parent)
        return;
    // Children lie in stacking order, bottom first: going under the lowest child window puts it
    // above the windowless controls made before it.
    for (QObject* sibling : parent->children()) {
        // Children that are no widgets cast to null and are skipped. With no child window among
        // the siblings the control keeps the place a new child gets, on top.
        auto* w = qobject_cast<QWidget*>(sibling);
        if (w && w != this && !qobject_cast<TGraphicControl*>(w)) {
            stackUnder(w);
            break;
        }
    }
}

void TGraphicControl::SetCaption(const QString& caption) {
    if (caption == caption_)
        return;
    // Stored before the accessibility event goes out, so a screen reader that asks for the name in
    // answer can get the new one.
    caption_ = caption;
    update();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

void TGraphicControl::SetFontColor(const QColor& color) {
    if (color == fontColor_)
        return;
    fontColor_ = color;
    update();
}

void TGraphicControl::Click() {
    if (OnClick)
        OnClick();
}

void TGraphicControl::mouseReleaseEvent(QMouseEvent* event) {
    // The position is relative to the control, so a button pressed here and let go outside it
    // clicks nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        RunHandler([this] { Click(); }, this, "OnClick");
}

void TGraphicControl::keyPressEvent(QKeyEvent* event) {
    // Shortcuts such as Ctrl+Right are left to QWidget. The keypad flag is let through because the
    // keypad's Enter and arrows carry it.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            NoteKeyUsed(this);
            // A key held down clicks once, as a mouse button held does.
            if (!event->isAutoRepeat() && isEnabled())
                RunHandler([this] { Click(); }, this, "OnClick");
            // The key counts as handled even when it clicked nothing, so a repeat does not travel
            // on to the parent.
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    NoteKeyUsed(this);
    // When the step leads back to this control, the focus is left alone.
    if (QWidget* to = StepInGroup(this, step); to != this)
        to->setFocus(Qt::TabFocusReason);
}

void TGraphicControl::DrawFocus(QPainter& painter, const QRect& rect) const {
    if (!ShowsFocus(this))
        return;
    painter.setPen(QPen(clBlack, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than its rectangle each way: for a width of 20, 19
    // is passed and 20 pixels are drawn.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// ---- TLabel

TLabel::TLabel(QWidget* parent, const char* name, const QRect& bounds)
    : TGraphicControl(parent, name, bounds) {}

void TLabel::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TLabel::SetColor(const QColor& color) {
    color_ = color;
    update();
}

QColor TLabel::Color() const {
    // An invalid colour means none was set; passing one to SetColor returns the label to its
    // parent's colour.
    return color_.isValid() ? color_ : ParentColor(this);
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color());
    p.setFont(font());
    DrawText3D(p, rect(), int(alignment_) | Qt::AlignTop | Qt::TextWordWrap, Caption(), isEnabled(),
               FontColor());
}

// ---- TSpeedButton

TSpeedButton::TSpeedButton(QWidget* parent, const char* name, const QRect& bounds)
    : TGraphicControl(parent, name, bounds) {
    // Tab only: a click leaves the focus where it is, as the mouse user never sees it.
    setFocusPolicy(Qt::TabFocus);
}

// Changes this button alone and always announces it; keeping one button down per group is the work
// of SetDown.
void TSpeedButton::Latch(bool down) {
    down_ = down;
    update();
    QAccessible::State changed;
    // These flags name which states changed, not their new values, so they are set on release too.
    changed.checked = changed.pressed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TSpeedButton::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    if (!glyph_.isNull()) {
        const QImage image = glyph_.toImage();
        // The bottom-left pixel gives the transparent colour, (0, 15) in a 16 by 16 glyph, and
        // every pixel of that colour is masked out. A null glyph has no such pixel, hence the
        // check.
        const QRgb transparent = image.pixel(0, image.height() - 1);
        glyph_.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskInColor)));
    }
    update();
}

void TSpeedButton::SetDown(bool down) {
    // A button in group 0 cannot be latched down.
    if (down == down_ || (down && groupIndex_ == 0))
        return;
    if (down && parentWidget()) {
        // Only direct children of the same parent form a group. The others are released first:
        // with A down, setting B down releases A, then latches B, so two are never down together.
        for (auto* other :
             parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->groupIndex_ == groupIndex_ && other->down_)
                other->Latch(false);
        }
    }
    Latch(down);
}

void TSpeedButton::Click() {
    if (groupIndex_ > 0) {
        if (!down_) {
            SetDown(true);
        } else if (allowAllUp_) {
            Latch(false);
        }
    }
    // Called last, so OnClick sees the new latch state. It also runs when a button that must stay
    // down is clicked again.
    TGraphicControl::Click();
}

void TSpeedButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // tracking_ remembers that the press began here; pressed_ tells whether the pointer is still
    // inside, and changes as it is dragged out and back.
    tracking_ = true;
    pressed_ = true;
    update();
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != pressed_) {
        pressed_ = inside;
        update();
    }
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tracking_)
        return;
    // Cleared before the handler runs, so the button is no longer drawn as held while OnClick
    // works. The base class then checks that the release was inside.
    tracking_ = false;
    pressed_ = false;
    update();
    if (isEnabled())
        TGraphicControl::mouseReleaseEvent(event);
}

void TSpeedButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // A button disabled in mid-press forgets the press, so the later release does not click.
        tracking_ = pressed_ = false;
    }
    TGraphicControl::changeEvent(event);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool sunken = down_ || pressed_;
    // Held down by the mouse it is pressed in; latched and let go, it shows a checked face.
    DrawButtonFace(p, rect(), !sunken ? bfRaised : pressed_ ? bfPressed : bfLatched);
    const QPoint shift = sunken ? QPoint(1, 1) : QPoint(0, 0);
    QRect content = rect().translated(shift);
    int textLeft = content.left();
    if (!glyph_.isNull()) {
        const bool alone = Caption().isEmpty();
        // Alone, a 16-pixel glyph in a 26-pixel button starts at 5; with a caption it starts at 4
        // and the text's area at 22.
        const int gx =
            alone ? content.left() + (content.width() - glyph_.width()) / 2 : content.left() + 4;
        const int gy = content.top() + (content.height() - glyph_.height()) / 2;
        if (isEnabled()) {
            p.drawPixmap(gx, gy, glyph_);
        } else {
            // Disabled: the glyph's shape, engraved.
            QBitmap mask = glyph_.mask();
            // A bitmap is drawn in the pen's colour: the highlight goes first, one pixel down and
            // right, and the shadow over it.
            p.setPen(clBtnHighlight);
            p.drawPixmap(gx + 1, gy + 1, mask);
            p.setPen(clBtnShadow);
            p.drawPixmap(gx, gy, mask);
        }
        textLeft = gx + glyph_.width() + 2;
    }
    if (!Caption().isEmpty()) {
        p.setFont(font());
        QRect textRect = content;
        if (!glyph_.isNull())
            textRect.setLeft(textLeft);
        DrawText3D(p, textRect, Qt::AlignCenter | Qt::TextSingleLine, Caption(), isEnabled(),
                   FontColor());
    }
    DrawFocus(p, rect().adjusted(3, 3, -3, -3));
}

// ---- TImage

TImage::TImage(QWidget* parent, const char* name, const QRect& bounds)
    : TGraphicControl(parent, name, bounds) {}

void TImage::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void TImage::LoadFromFile(const QString& path) {
    const QImage image = ReadImage(path, "BMP");
    if (image.isNull()) {
        // Thrown before SetPicture, so the picture shown until now stays.
        throw EInvalidGraphic(QString("'%1' is no valid bitmap").arg(path));
    }
    SetPicture(QPixmap::fromImage(image));
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    if (stretch_) {
        p.drawPixmap(rect(), picture_);
    } else {
        p.drawPixmap(0, 0, picture_);
    }
    DrawFocus(p, rect());
}

// ---- TBevel

TBevel::TBevel(QWidget* parent, const char* name, const QRect& bounds)
    : TGraphicControl(parent, name, bounds) {
    // The mouse reaches whatever lies beneath the bevel, as if it were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawEdge(p, rect(), true, 1);
}

}  // namespace vcl
