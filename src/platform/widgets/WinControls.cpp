/*
 * Gives Qt's buttons, panels, group boxes and scroll bars a classic look and plain callbacks.
 * Painting goes through the shared painters, while input, focus and checked state stay largely
 * with the Qt base classes. Clicks and keys reach OnClick and OnChange through RunHandler, but
 * SetItemIndex and SetPosition call them directly, so there an exception goes on to the caller. A
 * radio group keeps its selection in one index and sets its buttons from it, and it places them
 * later, from a posted event.
 */
#include "platform/widgets/WinControls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/widgets/Cover.h"
#include "platform/widgets/Focus.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/HandlerBoundary.h"
#include "platform/widgets/Painters.h"

namespace vcl {

// ---- TButton

TButton::TButton(QWidget* parent, const char* name, const QRect& bounds, const QString& caption)
    : QPushButton(caption, parent) {
    PlaceControl(this, name, bounds);
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, [this] { RunHandler(OnClick, this, "OnClick"); });
}

// Drawn like the speed buttons, not by the style: the button with the focus has a second black
// frame line and a dotted rectangle round its caption, once a key has been used in the window.
void TButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool sunken = isDown();
    const bool focused = ShowsFocus(this);
    DrawButtonFace(p, rect(), sunken ? bfPressed : bfRaised, focused ? 2 : 1);
    // The caption moves one pixel right and down with the pressed face.
    const QRect content = rect().translated(sunken ? QPoint(1, 1) : QPoint(0, 0));
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The Active group is read whatever state the window is in, so the caption keeps its colour
    // when the window loses activation; DrawText3D deals with the disabled look.
    const QColor color = palette().color(QPalette::Active, QPalette::ButtonText);
    p.setFont(font());
    DrawText3D(p, content, flags, text(), isEnabled(), color);
    // On a 75 by 25 button the face spans columns 3 to 70 when raised and 3 to 72 when pressed.
    // The frame is worked out from the same content, flags and text as the caption, so the two
    // must be changed together.
    if (focused) {
        // The face within the edges and the focus's second line, raised or pressed.
        const QRect face = sunken ? rect().adjusted(3, 3, -2, -2) : rect().adjusted(3, 3, -4, -4);
        const QRect around =
            p.fontMetrics().boundingRect(content, flags, text()).adjusted(-2, -1, 2, 1);
        DrawFocusFrame(p, content, flags, text(), color, around, face);
    }
}

// Space, Enter and the arrows, which the button acts on, are keys used: the focus shows from now.
void TButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            NoteKeyUsed(this);
            break;
        default:
            break;
    }
    // The key is only noted above; QPushButton still acts on it.
    QPushButton::keyPressEvent(event);
}

void TButton::SetFontColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
}

// ---- TPanel

TPanel::TPanel(QWidget* parent, const char* name, const QRect& bounds)
    : QWidget(parent), color_(clBtnFace) {
    PlaceControl(this, name, bounds);
    // The member already holds this colour; the call is there to put it into the palette, and
    // works because SetColor does not return early on an equal colour.
    SetColor(color_);
    // It fills every pixel, so what it covers (the settings area under the title, the plan area
    // under the alarm) is not painted at all, and takes no keys either.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetCovering(this);
}

// Showing, hiding, moving, resizing or restacking a panel changes what lies hidden beneath it, so
// the window is told. The event then takes its normal course.
bool TPanel::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            CoveringChanged(window());
            break;
        default:
            break;
    }
    return QWidget::event(event);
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
    // With WA_OpaquePaintEvent set, Qt clears nothing beforehand: a pixel left out here would show
    // stale content.
    p.fillRect(rect(), color_);
    QRect r = rect();
    if (bevelOuter_ != bvNone) {
        DrawEdge(p, r, bevelOuter_ == bvRaised, bevelWidth_);
        // The bevel takes room only when there is one, the border in either case. A 100 by 40
        // panel with a bevel of 2 and a border of 3 leaves 90 by 30 for the caption.
        r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    }
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    if (!caption_.isEmpty()) {
        // A caption too long for the room is cut off here instead of running over the bevel.
        p.setClipRect(r);
        p.setFont(font());
        DrawText3D(p, r, int(alignment_) | Qt::AlignVCenter | Qt::TextSingleLine, caption_,
                   isEnabled(), fontColor_);
    }
}

// ---- TGroupBox

TGroupBox::TGroupBox(QWidget* parent, const char* name, const QRect& bounds, const QString& caption)
    : QGroupBox(parent), caption_(caption) {
    // QGroupBox is not given the caption as its title, so the painting and the accessible name
    // both have to take it from here.
    PlaceControl(this, name, bounds);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(caption.trimmed());  // the blanks are for the frame's look
}

void TGroupBox::paintEvent(QPaintEvent*) {
    DrawGroupFrame(this, caption_);
}

// ---- TRadioGroup

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, const QRect& bounds,
                         const QString& caption, const QStringList& items, int columns)
    : QGroupBox(parent), caption_(caption), columns_(std::max(1, columns)) {
    PlaceControl(this, name, bounds);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(caption.trimmed());  // the blanks are for the frame's look
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QString("%1Item%2").arg(name).arg(i));
        // Qt refuses to uncheck the checked button of an exclusive set, which would leave Check
        // unable to clear the selection for index -1. The group therefore keeps the buttons
        // exclusive itself.
        button->setAutoExclusive(false);
        // The signal is clicked, not toggled, because setChecked does not emit it: Check can set
        // the buttons without coming back here.
        connect(button, &QRadioButton::clicked, this,
                [this, i] { RunHandler([this, i] { ClickItem(i); }, this, "OnClick"); });
        button->installEventFilter(this);
        // A size of its own until it is placed: a widget shown without one is sized to its text.
        button->setGeometry(0, 0, 0, 0);
        buttons_.append(button);
    }
    ArrangeSoon();
}

void TRadioGroup::ClickItem(int index) {
    // The clicked item is selected, the others are not.
    Check(index);
    if (index == index_)
        return;
    index_ = index;
    if (OnClick)
        OnClick();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Anything watched that is not one of the radio buttons gives -1 and is passed on below.
    const int from = buttons_.indexOf(qobject_cast<QRadioButton*>(watched));
    int step = 0;
    switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        default:
            break;
    }
    // Arrows on the numeric keypad carry KeypadModifier, so that one is let through; with Ctrl,
    // Shift or Alt the key is not taken here.
    if (from < 0 || step == 0 || (key->modifiers() & ~Qt::KeypadModifier))
        return QGroupBox::eventFilter(watched, event);
    // Adding the count keeps the remainder from going negative. With three items, a step back from
    // 0 gives 2 and a step on from 2 gives 0.
    const int to = (from + step + Count()) % Count();
    buttons_[to]->setFocus(Qt::TabFocusReason);
    RunHandler([this, to] { ClickItem(to); }, this, "OnClick");
    // Swallowing the key keeps the radio button from moving the focus a second time.
    return true;
}

void TRadioGroup::Check(int index) {
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == index);
}

void TRadioGroup::SetItemIndex(int index) {
    // -1 means no selection. With three items, 7 becomes 2 and -5 becomes -1; an empty group can
    // only hold -1.
    index = std::clamp(index, -1, Count() - 1);
    if (index == index_)
        return;
    index_ = index;
    Check(index);
    // A change made by the program is reported like a click, after the index and buttons are up to
    // date, so the handler can read the new state.
    if (OnClick)
        OnClick();
}

// Several changes in a row, such as a resize and a new font, lead to one arrangement: the flag
// holds back further events until Arrange clears it. Qt's queue owns the posted event.
void TRadioGroup::ArrangeSoon() {
    if (arrangePending_)
        return;
    arrangePending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool TRadioGroup::event(QEvent* event) {
    // Qt may send layout requests of its own; without the flag they move no buttons.
    if (event->type() == QEvent::LayoutRequest && arrangePending_)
        Arrange();
    return QGroupBox::event(event);
}

void TRadioGroup::Arrange() {
    arrangePending_ = false;
    // Without buttons the row count would be zero, and the height below is divided by it.
    if (buttons_.isEmpty())
        return;
    const int top = fontMetrics().height();
    // Rounded up, and filled column by column: five items in two columns make three rows, items 0
    // to 2 on the left, 3 and 4 on the right. In a group 210 wide each column is 100, starting at
    // 8 and 108.
    const int rows = (Count() + columns_ - 1) / columns_;
    const int width = (this->width() - 10) / columns_;
    // At least one pixel, since a group too low for its rows would give zero or less.
    const int height = std::max(1, (this->height() - top - 4) / rows);
    for (int i = 0; i < Count(); ++i) {
        const int column = i / rows;
        const int row = i % rows;
        buttons_[i]->setGeometry(8 + column * width, top + row * height, width, height);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    ArrangeSoon();
}

void TRadioGroup::paintEvent(QPaintEvent*) {
    DrawGroupFrame(this, caption_);
}

void TRadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // The top row starts one font height down, so a new font moves the buttons.
    if (event->type() == QEvent::FontChange)
        ArrangeSoon();
}

// ---- TScrollBar

TScrollBar::TScrollBar(QWidget* parent, const char* name, const QRect& bounds)
    : QScrollBar(Qt::Horizontal, parent) {
    PlaceControl(this, name, bounds);
    setFocusPolicy(Qt::StrongFocus);
    setTracking(true);  // the thumb reports while it is dragged
    connect(this, &QScrollBar::valueChanged, this,
            [this] { RunHandler(OnChange, this, "OnChange"); });
}

// Drawn the classic way: a checked trough, raised arrow buttons and a raised thumb, so the thumb
// stands out from the trough (the style's flat grey hides it).
void TScrollBar::paintEvent(QPaintEvent*) {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QPainter p(this);
    const QStyle* s = style();
    // The parts come from the style's own geometry, so what is drawn agrees with where QScrollBar
    // takes the mouse.
    const QRect sub =
        s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, this);
    const QRect add =
        s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, this);
    const QRect thumb =
        s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    p.fillRect(rect(), clBtnFace);
    // The pattern brush leaves its gaps unpainted, so the face colour has to be laid down first.
    p.fillRect(rect(), QBrush(clBtnHighlight, Qt::Dense4Pattern));
    const bool on = isEnabled();
    auto button = [&](const QRect& r, bool sunken) {
        p.fillRect(r, clBtnFace);
        DrawEdge(p, r, !sunken, 1);
    };
    const auto pressed = opt.activeSubControls;
    // The active part may be merely the one under the pointer, so an arrow button is drawn sunken
    // only if something is held as well.
    const bool held = isSliderDown() || (opt.state & QStyle::State_Sunken);
    button(sub, held && (pressed & QStyle::SC_ScrollBarSubLine));
    button(add, held && (pressed & QStyle::SC_ScrollBarAddLine));
    if (on && thumb.isValid())
        button(thumb, false);
    // The arrows: small solid triangles, one pixel column at a time.
    const QColor arrow = on ? clBlack : clBtnShadow;
    const int h = 3;
    const QPoint l = sub.center(), r = add.center();
    // Four columns, 1, 3, 5 and 7 pixels high, growing from the tip towards the bar's middle; the
    // right arrow mirrors the left.
    for (int i = 0; i <= h; ++i) {
        FillLine(p, l.x() - 1 + i, l.y() - i, l.x() - 1 + i, l.y() + i, arrow);
        FillLine(p, r.x() + 1 - i, r.y() - i, r.x() + 1 - i, r.y() + i, arrow);
    }
    if (ShowsFocus(this) && thumb.isValid()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(clBlack, 1, Qt::DotLine));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so taking off 3
        // there leaves the same two-pixel margin as at the top left.
        p.drawRect(thumb.adjusted(2, 2, -3, -3));
    }
}

void TScrollBar::SetParams(int min, int max, int smallChange, int largeChange) {
    // A narrower range can pull the value in with it; that adjustment is not reported to OnChange.
    const QSignalBlocker quiet(this);
    setRange(min, max);
    setSingleStep(smallChange);
    setPageStep(largeChange);
}

void TScrollBar::SetPosition(int position) {
    // Clamped to the current range, so SetParams has to come first. A bar already at its maximum
    // of 100 that is asked for 150 changes nothing and reports nothing.
    position = std::clamp(position, minimum(), maximum());
    if (position == value())
        return;
    {
        // Otherwise valueChanged would run OnChange too, and the handler would be called twice.
        // The block ends before the direct call, so changes the handler makes are signalled
        // normally.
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
    NoteKeyUsed(this);
    // The new value arrives through valueChanged, so OnChange runs guarded here, unlike in
    // SetPosition.
    triggerAction(action);
    event->accept();
}

}  // namespace vcl
