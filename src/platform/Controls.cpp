/*
 * Puts classic 3D controls on top of Qt widgets: setters store a value and ask for a repaint, and
 * the custom paint events draw from the stored state, sharing helpers for edges, text and group
 * frames. Constructors name and place a control through PlaceControl, which also keeps controls
 * without a window of their own beneath those that have one. User input and timer ticks reach the
 * handlers through Guarded, whereas a change made in code calls the handler directly or, as with
 * SetDown, not at all. Handlers may be reassigned later, because the connections look them up when
 * they fire.
 */
#include "platform/Controls.h"

#include <QBitmap>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/Graphics.h"
#include "platform/Guard.h"
#include "platform/SysUtils.h"

namespace vcl {

namespace {
// Dynamic property that PlaceControl writes on a control and reads back from its siblings; a
// widget without it counts as having no window of its own.
const char* const kOwnWindow = "vclOwnWindow";

// A control without a parent falls back to the plain button face.
QColor ParentColor(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    return p ? p->palette().color(QPalette::Window) : clBtnFace;
}

// The classic two-pixel 3D edge: outer and inner lines, light above and left.
void DrawEdge(QPainter& p, QRect r, bool raised, int width = 1) {
    const QColor light = raised ? clBtnHighlight : clBtnShadow;
    const QColor dark = raised ? clBtnShadow : clBtnHighlight;
    // Rings go from the outside in. The rectangle is the helper's own copy, so a caller that draws
    // inside the edge must shrink its own, as TPanel::paintEvent does.
    for (int i = 0; i < width; ++i) {
        p.setPen(light);
        // The light lines stop one pixel short, which leaves the top right and bottom left corners
        // to the dark lines.
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        p.setPen(dark);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

// Disabled text: engraved, white below right, grey on top.
void DrawText3D(QPainter& p, const QRect& r, int flags, const QString& text, bool enabled,
                const QColor& color) {
    if (enabled) {
        p.setPen(color);
        p.drawText(r, flags, text);
        return;
    }
    // The white copy goes first, so the grey text covers it where the two overlap.
    p.setPen(clBtnHighlight);
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(clBtnShadow);
    p.drawText(r, flags, text);
}
// An etched frame whose top line runs through the middle of the caption, as the system draws it.
void DrawGroupFrame(QGroupBox* box) {
    QPainter p(box);
    p.setFont(box->font());
    const QFontMetrics fm(box->font());
    const int top = fm.height() / 2;
    const QRect frame = box->rect().adjusted(0, top, -1, -1);
    // Two outlines one pixel apart make the etched line. drawRect reaches one pixel beyond the
    // rectangle's size, hence the extra trimming: in a box 100 wide the grey outline covers
    // columns 0 to 98 and the white one 1 to 99.
    p.setPen(clBtnShadow);
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(clBtnHighlight);
    p.drawRect(frame.adjusted(1, 1, 0, 0));
    if (box->title().isEmpty())
        return;
    const QRect text(8, 0, fm.horizontalAdvance(box->title()), fm.height());
    // Blanks the frame line behind the caption, so this must come after the outlines and before
    // the text.
    p.fillRect(text, box->palette().color(QPalette::Window));
    p.setPen(box->isEnabled() ? clBlack : clBtnShadow);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, box->title());
}
}  // namespace

// Qt keeps a parent's children in stacking order, lowest first. A control without its own window
// goes under the first sibling that has one, and so under the later ones too, however late it was
// created. A control with its own window needs no move, since Qt puts a new child on top.
void PlaceControl(QWidget* control, const char* name, const QRect& bounds, bool ownWindow) {
    control->setObjectName(name);
    control->setGeometry(bounds);
    control->setProperty(kOwnWindow, ownWindow);
    if (!ownWindow && control->parentWidget()) {
        for (QObject* sibling : control->parentWidget()->children()) {
            auto* w = qobject_cast<QWidget*>(sibling);
            if (w && w != control && w->property(kOwnWindow).toBool()) {
                control->stackUnder(w);
                break;
            }
        }
    }
}

// ---- TLabel

TLabel::TLabel(QWidget* parent, const char* name, const QRect& bounds) : QWidget(parent) {
    PlaceControl(this, name, bounds, false);
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void TLabel::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TLabel::SetColor(const QColor& color) {
    color_ = color;
    update();
}

QColor TLabel::Color() const {
    // An invalid colour means none was set; the parent's is then looked up at each call, so a
    // later change of the panel's colour is picked up.
    return color_.isValid() ? color_ : ParentColor(this);
}

void TLabel::SetFontColor(const QColor& color) {
    fontColor_ = color;
    update();
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color());
    p.setFont(font());
    DrawText3D(p, rect(), int(alignment_) | Qt::AlignTop | Qt::TextWordWrap, caption_, isEnabled(),
               fontColor_);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The click counts on release and inside the label, so sliding off before letting go cancels
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Guarded(OnClick, this, "OnClick");
    }
}

// ---- TSpeedButton

TSpeedButton::TSpeedButton(QWidget* parent, const char* name, const QRect& bounds)
    : QWidget(parent) {
    PlaceControl(this, name, bounds, false);
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TSpeedButton::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    if (!glyph_.isNull()) {
        const QImage image = glyph_.toImage();
        // The bottom left pixel names the background colour, and pixels of that colour become
        // transparent. A glyph must therefore keep that corner free of its drawing.
        const QRgb transparent = image.pixel(0, image.height() - 1);
        glyph_.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskInColor)));
    }
    update();
}

void TSpeedButton::SetDown(bool down) {
    // A button in group 0 cannot latch, so a request to hold it down is dropped.
    if (down == down_ || (down && groupIndex_ == 0))
        return;
    down_ = down;
    // At most one button of a group stays down among the direct children of one parent. The others
    // are released by writing their field, which runs no handler.
    if (down_ && parentWidget()) {
        for (auto* other :
             parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->groupIndex_ == groupIndex_ && other->down_) {
                other->down_ = false;
                other->update();
            }
        }
    }
    update();
}

void TSpeedButton::SetFontColor(const QColor& color) {
    if (color == fontColor_)
        return;
    fontColor_ = color;
    update();
}

// The latch changes before OnClick runs, because handlers such as SpeedButton1Click read Down() to
// find the choice. Clicking a button that is already down releases it if allowAllUp_ is set and
// otherwise leaves it down; OnClick runs in both cases.
void TSpeedButton::Click() {
    if (groupIndex_ > 0) {
        if (!down_) {
            SetDown(true);
        } else if (allowAllUp_) {
            down_ = false;
            update();
        }
    }
    if (OnClick)
        OnClick();
}

void TSpeedButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // tracking_ lasts from press to release, while pressed_ follows whether the pointer is over
    // the button, so the face rises when the pointer slides off and sinks when it returns.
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
    // The press is over before the handler runs, so a handler that disables this button, as Clear
    // does, finds it at rest.
    tracking_ = false;
    pressed_ = false;
    update();
    if (isEnabled() && rect().contains(event->position().toPoint()))
        Guarded([this] { Click(); }, this, "OnClick");
}

void TSpeedButton::changeEvent(QEvent* event) {
    // Disabling the button in mid-press forgets the press, so the release that follows makes no
    // click.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        tracking_ = pressed_ = false;
    }
    QWidget::changeEvent(event);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    const bool sunken = down_ || pressed_;
    p.fillRect(r, clBtnFace);
    // Outer frame black like the system's buttons, then the 3D edge inside it.
    p.setPen(clBlack);
    // drawRect reaches one pixel beyond the given size, so the rectangle is trimmed to keep the
    // right and bottom lines inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    if (sunken) {
        p.setPen(clBtnShadow);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        if (down_ && !pressed_) {
            // A latched button shows a checked face.
            p.fillRect(r.adjusted(1, 1, 0, 0), QBrush(clBtnHighlight, Qt::Dense4Pattern));
        }
    } else {
        DrawEdge(p, r, true, 1);
        p.setPen(clBtnShadow);
        p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
    // A sunken button moves its glyph and caption one pixel right and down with the face.
    const QPoint shift = sunken ? QPoint(1, 1) : QPoint(0, 0);
    QRect content = rect().translated(shift);
    int textLeft = content.left();
    if (!glyph_.isNull()) {
        const bool alone = caption_.isEmpty();
        // A glyph alone is centred; beside a caption it starts 4 pixels in. With a button 40 wide
        // and a glyph 16 wide that is 12 or 4 from the left, and in the second case the caption's
        // area starts at 4 + 16 + 2 = 22.
        const int gx =
            alone ? content.left() + (content.width() - glyph_.width()) / 2 : content.left() + 4;
        const int gy = content.top() + (content.height() - glyph_.height()) / 2;
        if (isEnabled()) {
            p.drawPixmap(gx, gy, glyph_);
        } else {
            // Disabled: the glyph's shape, engraved.
            QBitmap mask = glyph_.mask();
            // A QBitmap is painted in the pen's colour where its bits are set, so the mask alone
            // gives the engraved shape.
            p.setPen(clBtnHighlight);
            p.drawPixmap(gx + 1, gy + 1, mask);
            p.setPen(clBtnShadow);
            p.drawPixmap(gx, gy, mask);
        }
        textLeft = gx + glyph_.width() + 2;
    }
    if (!caption_.isEmpty()) {
        p.setFont(font());
        QRect textRect = content;
        if (!glyph_.isNull())
            textRect.setLeft(textLeft);
        DrawText3D(p, textRect, Qt::AlignCenter | Qt::TextSingleLine, caption_, isEnabled(),
                   fontColor_);
    }
}

// ---- TButton

TButton::TButton(QWidget* parent, const char* name, const QRect& bounds, const QString& caption)
    : QPushButton(caption, parent) {
    PlaceControl(this, name, bounds, true);
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, [this] { Guarded(OnClick, this, "OnClick"); });
}

void TButton::SetFontColor(const QColor& color) {
    // QPushButton paints its own text, so the colour has to go through the palette rather than a
    // field.
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
}

// ---- TPanel

TPanel::TPanel(QWidget* parent, const char* name, const QRect& bounds)
    : QWidget(parent), color_(clBtnFace) {
    PlaceControl(this, name, bounds, true);
    // The field already holds this colour; the call is needed to put it into the palette as well.
    SetColor(color_);
    // It fills every pixel, so what it covers (the settings area under the title, the plan area
    // under the alarm) is not painted at all.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetCaption(const QString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
    bevelOuter_ = cut;
    update();
}

void TPanel::SetBevelWidth(int width) {
    bevelWidth_ = width;
    update();
}

void TPanel::SetBorderWidth(int width) {
    borderWidth_ = width;
    update();
}

void TPanel::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TPanel::SetColor(const QColor& color) {
    color_ = color;
    // Children without a colour of their own take the panel's.
    QPalette p = palette();
    // ParentColor and DrawGroupFrame read this palette entry, so it must change together with
    // color_.
    p.setColor(QPalette::Window, color);
    setPalette(p);
    update();
}

void TPanel::SetFontColor(const QColor& color) {
    if (color == fontColor_)
        return;
    fontColor_ = color;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    QRect r = rect();
    if (bevelOuter_ != bvNone) {
        DrawEdge(p, r, bevelOuter_ == bvRaised, bevelWidth_);
        // The caption's area loses the bevel and then the border: a bevel of 2 and a border of 3
        // leave it 5 pixels in from each side, and without a bevel 3.
        r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    }
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    if (!caption_.isEmpty()) {
        // Keeps a caption that is too long from painting over the bevel and border.
        p.setClipRect(r);
        p.setFont(font());
        DrawText3D(p, r, int(alignment_) | Qt::AlignVCenter | Qt::TextSingleLine, caption_,
                   isEnabled(), fontColor_);
    }
}

// ---- TGroupBox

TGroupBox::TGroupBox(QWidget* parent, const char* name, const QRect& bounds, const QString& caption)
    : QGroupBox(caption, parent) {
    PlaceControl(this, name, bounds, true);
    setFocusPolicy(Qt::NoFocus);
}

void TGroupBox::paintEvent(QPaintEvent*) {
    DrawGroupFrame(this);
}

// ---- TRadioGroup

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, const QRect& bounds,
                         const QString& caption, const QStringList& items, int columns)
    : QGroupBox(caption, parent), columns_(std::max(1, columns)) {
    PlaceControl(this, name, bounds, true);
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QString("%1Item%2").arg(name).arg(i));
        // Check does the excluding instead. Qt's own exclusion would refuse to uncheck the last
        // checked button, and index -1 needs none checked.
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, i] {
            // The user's click: the clicked item is selected, the others are not.
            if (i == index_) {
                // Without Qt's exclusion a click on the selected item has just unchecked it; this
                // checks it again, and OnClick is not run because the choice is the same.
                Check(i);
                return;
            }
            // The marks and index_ are settled before OnClick, so the handler meets the new
            // choice. Check cannot come back here, since setChecked does not emit clicked.
            Check(i);
            index_ = i;
            Guarded(OnClick, this, "OnClick");
        });
        buttons_.append(button);
    }
    Arrange();
}

void TRadioGroup::Check(int index) {
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == index);
}

void TRadioGroup::SetItemIndex(int index) {
    // Out-of-range values are pulled in rather than refused: with three items, 7 becomes 2 and -5
    // becomes -1, which selects nothing.
    index = std::clamp(index, -1, Count() - 1);
    if (index == index_)
        return;
    index_ = index;
    Check(index);
    if (OnClick)
        OnClick();
}

void TRadioGroup::Arrange() {
    // With no items the row count would be 0, and the height below divides by it.
    if (buttons_.isEmpty())
        return;
    const int top = fontMetrics().height();
    // Rounds up, and items fill one column before the next: 5 items in 2 columns make 3 rows, with
    // items 0 to 2 on the left and 3 and 4 on the right. The constructor keeps columns_ at 1 or
    // more, so the division holds.
    const int rows = (Count() + columns_ - 1) / columns_;
    const int width = (this->width() - 10) / columns_;
    const int height = std::max(1, (this->height() - top - 4) / rows);
    for (int i = 0; i < Count(); ++i) {
        const int column = i / rows;
        const int row = i % rows;
        buttons_[i]->setGeometry(8 + column * width, top + row * height, width, height);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    Arrange();
}

void TRadioGroup::paintEvent(QPaintEvent*) {
    DrawGroupFrame(this);
}

void TRadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Arrange();  // the items sit below the caption
}

// ---- TScrollBar

TScrollBar::TScrollBar(QWidget* parent, const char* name, const QRect& bounds)
    : QScrollBar(Qt::Horizontal, parent) {
    PlaceControl(this, name, bounds, true);
    setFocusPolicy(Qt::StrongFocus);
    setTracking(true);  // the thumb reports while it is dragged
    connect(this, &QScrollBar::valueChanged, this, [this] { Guarded(OnChange, this, "OnChange"); });
}

// Drawn the classic way: a checked trough, raised arrow buttons and a raised thumb, so the thumb
// stands out from the trough (the style's flat grey hides it).
void TScrollBar::paintEvent(QPaintEvent*) {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QPainter p(this);
    const QStyle* s = style();
    // The style still decides where the arrows and thumb lie, so the drawing matches the areas
    // where Qt takes the mouse.
    const QRect sub =
        s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, this);
    const QRect add =
        s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, this);
    const QRect thumb =
        s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    p.fillRect(rect(), clBtnFace);
    p.fillRect(rect(), QBrush(clBtnHighlight, Qt::Dense4Pattern));
    const bool on = isEnabled();
    auto button = [&](const QRect& r, bool sunken) {
        p.fillRect(r, clBtnFace);
        DrawEdge(p, r, !sunken, 1);
    };
    const auto pressed = opt.activeSubControls;
    const bool held = isSliderDown() || (opt.state & QStyle::State_Sunken);
    button(sub, held && (pressed & QStyle::SC_ScrollBarSubLine));
    button(add, held && (pressed & QStyle::SC_ScrollBarAddLine));
    // A disabled bar shows its trough without a thumb.
    if (on && thumb.isValid())
        button(thumb, false);
    // The arrows: small solid triangles, one pixel column at a time.
    p.setPen(on ? clBlack : clBtnShadow);
    const int h = 3;
    const QPoint l = sub.center(), r = add.center();
    // The columns grow from 1 pixel high at the tip to 7 at the base. The left arrow's tip is on
    // its left, and the right arrow runs the other way.
    for (int i = 0; i <= h; ++i) {
        p.drawLine(l.x() - 1 + i, l.y() - i, l.x() - 1 + i, l.y() + i);
        p.drawLine(r.x() + 1 - i, r.y() - i, r.x() + 1 - i, r.y() + i);
    }
    if (hasFocus() && thumb.isValid()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(clBlack, 1, Qt::DotLine));
        // The dotted focus frame stays 2 pixels inside the thumb; the right and bottom take 3
        // because drawRect reaches one further.
        p.drawRect(thumb.adjusted(2, 2, -3, -3));
    }
}

void TScrollBar::SetParams(int min, int max, int smallChange, int largeChange) {
    // A new range can move the value; the blocker keeps that from reaching OnChange.
    const QSignalBlocker quiet(this);
    setRange(min, max);
    setSingleStep(smallChange);
    setPageStep(largeChange);
}

void TScrollBar::SetPosition(int position) {
    position = std::clamp(position, minimum(), maximum());
    if (position == value())
        return;
    {
        // With the signal let through, the connection made in the constructor would run OnChange
        // too, and the handler would run twice for one change.
        const QSignalBlocker quiet(this);
        setValue(position);
    }
    if (OnChange)
        OnChange();
}

// QScrollBar inverts the arrow keys of a horizontal bar (Right lowers the value).
void TScrollBar::keyPressEvent(QKeyEvent* event) {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = SliderSingleStepSub;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = SliderSingleStepAdd;
            break;
        case Qt::Key_PageUp:
            action = SliderPageStepSub;
            break;
        case Qt::Key_PageDown:
            action = SliderPageStepAdd;
            break;
        case Qt::Key_Home:
            action = SliderToMinimum;
            break;
        case Qt::Key_End:
            action = SliderToMaximum;
            break;
        default:
            QScrollBar::keyPressEvent(event);
            return;
    }
    // The action moves the value through Qt's own path, so valueChanged and with it OnChange
    // follow when the value really changes.
    triggerAction(action);
    event->accept();
}

// ---- TImage

TImage::TImage(QWidget* parent, const char* name, const QRect& bounds) : QWidget(parent) {
    PlaceControl(this, name, bounds, false);
}

void TImage::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void TImage::LoadFromFile(const QString& path) {
    const QImage image = ReadImage(path, "BMP");
    if (image.isNull()) {
        // Thrown before SetPicture, so a failed load leaves the former picture in place.
        throw EInvalidGraphic(QString("'%1' is no valid bitmap").arg(path));
    }
    SetPicture(QPixmap::fromImage(image));
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    // Without a picture nothing is drawn and the parent shows through.
    if (picture_.isNull())
        return;
    QPainter p(this);
    // Stretching fills the whole control without keeping the proportions; otherwise the picture
    // keeps its size from the top left corner and is cut at the control's edges.
    if (stretch_) {
        p.drawPixmap(rect(), picture_);
    } else {
        p.drawPixmap(0, 0, picture_);
    }
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Guarded(OnClick, this, "OnClick");
    }
}

// ---- TBevel

TBevel::TBevel(QWidget* parent, const char* name, const QRect& bounds) : QWidget(parent) {
    PlaceControl(this, name, bounds, false);
    // Clicks inside the bevel go to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawEdge(p, rect(), true, 1);
}

// ---- TTimer

TTimer::TTimer(QObject* owner, const char* name, int interval, bool enabled) : QObject(owner) {
    setObjectName(name);
    interval_ = interval;
    enabled_ = enabled;
    // OnTimer is looked up at the tick, so it can be set after the timer was created.
    connect(&timer_, &QTimer::timeout, this, [this] { Guarded(OnTimer, this, "OnTimer"); });
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(int interval) {
    if (interval == interval_)
        return;
    interval_ = interval;
    // Update leaves a running timer alone, so it must be stopped here for the new interval to take
    // effect; the wait then starts afresh.
    if (enabled_)
        timer_.stop();
    Update();
}

void TTimer::Update() {
    // An interval of 0 or less counts as off, where a QTimer at 0 would fire on each pass of the
    // event loop.
    if (enabled_ && interval_ > 0) {
        // Starting an active QTimer again would restart its current wait.
        if (!timer_.isActive())
            timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

}  // namespace vcl
