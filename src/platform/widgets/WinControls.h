// The controls with a window of their own: they take the keyboard focus or hold other controls.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include "platform/widgets/Component.h"

class QRadioButton;

namespace vcl {

// A push button; like the system's, it answers Enter and Space while it has the focus.
class TButton : public QPushButton {
    Q_OBJECT
  public:
    TButton(QWidget* parent, const char* name, const QRect& bounds, const QString& caption);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    void SetFontColor(const QColor& color);
    TNotifyEvent OnClick;

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A rectangle with bevels, a border and one line of text. While visible it covers: the controls
// of its parent that lie under it take no keys (see Cover.h).
class TPanel : public QWidget {
    Q_OBJECT
  public:
    TPanel(QWidget* parent, const char* name, const QRect& bounds);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetBevelOuter(TBevelCut cut);
    void SetBevelWidth(int width);
    void SetBorderWidth(int width);
    void SetAlignment(Qt::Alignment alignment);
    void SetColor(const QColor& color);
    QColor Color() const { return color_; }
    void SetFontColor(const QColor& color);
    QColor FontColor() const { return fontColor_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QString caption_;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    QColor color_;
    QColor fontColor_{0, 0, 0};
};

// A frame with a caption at its top left. The caption is its own, not QGroupBox's title: Qt
// measures a title with the font whenever it or the font is set, and measuring a font loads it,
// while the window is still being built. Drawn, it is measured when it is first painted.
class TGroupBox : public QGroupBox {
    Q_OBJECT
  public:
    TGroupBox(QWidget* parent, const char* name, const QRect& bounds, const QString& caption);
    QString Caption() const { return caption_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString caption_;
};

// A group box of radio buttons laid out in columns. The arrow keys select the next or the
// previous item, round the group, as a click on it does.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(QWidget* parent, const char* name, const QRect& bounds, const QString& caption,
                const QStringList& items, int columns);
    QString Caption() const { return caption_; }  // as TGroupBox's
    int ItemIndex() const { return index_; }
    // Clamps into -1..count-1; runs OnClick only when the index changes.
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Button(int index) const { return buttons_.value(index); }
    TNotifyEvent OnClick;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    // The items sit below the caption, so placing them measures the font, which loads it. Asked
    // for while the window is built and shown, it is done when the event loop next turns: before
    // any painting or input, but after the window went to the screen.
    void ArrangeSoon();
    void Arrange();
    bool arrangePending_ = false;
    QString caption_;
    // What the user's click on the item does: selects it; OnClick when the selection moved.
    void ClickItem(int index);
    void Check(int index);
    QList<QRadioButton*> buttons_;
    int columns_ = 1;
    int index_ = -1;
};

// A horizontal scroll bar whose every move (arrows, page clicks, dragging, keys) is one OnChange.
class TScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    TScrollBar(QWidget* parent, const char* name, const QRect& bounds);
    void SetParams(int min, int max, int smallChange, int largeChange);
    int Position() const { return value(); }
    // Clamps into the range; runs OnChange only when the position changes.
    void SetPosition(int position);
    TNotifyEvent OnChange;

  protected:
    void paintEvent(QPaintEvent*) override;
    // The system's keys: arrows by the small step, Page Up/Down by the large one, Home/End to
    // the ends; Right, Page Down and End toward the maximum.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vcl
