// The window's components. Each is a Qt widget named after its control, so FindComponent is a
// look-up of the window's children by name.
#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <functional>

class QRadioButton;

namespace vcl {

using TNotifyEvent = std::function<void()>;

// Names the control, sets its place and puts it in its parent's stacking order: controls without
// a window of their own lie below every child window of the parent, later ones above earlier ones.
void PlaceControl(QWidget* control, const char* name, const QRect& bounds, bool ownWindow);

// Static text: fixed size, opaque background, word wrap, clipped at its edges.
class TLabel : public QWidget {
    Q_OBJECT
  public:
    TLabel(QWidget* parent, const char* name, const QRect& bounds);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetAlignment(Qt::Alignment alignment);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetColor(const QColor& color);  // invalid: the parent's colour
    QColor Color() const;
    void SetFontColor(const QColor& color);
    QColor FontColor() const { return fontColor_; }
    TNotifyEvent OnClick;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QColor color_;
    QColor fontColor_{0, 0, 0};
};

// A button drawn on its parent, without keyboard focus. With GroupIndex > 0 it latches, and the
// buttons of one parent with the same GroupIndex form a radio set.
class TSpeedButton : public QWidget {
    Q_OBJECT
  public:
    TSpeedButton(QWidget* parent, const char* name, const QRect& bounds);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // The colour of the glyph's bottom-left pixel is drawn transparent.
    void SetGlyph(const QPixmap& glyph);
    QPixmap Glyph() const { return glyph_; }
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool allow) { allowAllUp_ = allow; }
    bool Down() const { return down_; }
    // Sets the latched state; going down releases the others of its set. Runs no handler.
    void SetDown(bool down);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color);
    // What a mouse click does: latch as the group says, then OnClick.
    void Click();
    TNotifyEvent OnClick;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QString caption_;
    QPixmap glyph_;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool pressed_ = false;   // mouse button held over it
    bool tracking_ = false;  // mouse button went down on it
    QColor fontColor_{0, 0, 0};
};

// A push button; like the system's, it answers Enter and Space while it has the focus.
class TButton : public QPushButton {
    Q_OBJECT
  public:
    TButton(QWidget* parent, const char* name, const QRect& bounds, const QString& caption);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    void SetFontColor(const QColor& color);
    TNotifyEvent OnClick;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A rectangle with bevels, a border and one line of text.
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

// A frame with a caption at its top left.
class TGroupBox : public QGroupBox {
    Q_OBJECT
  public:
    TGroupBox(QWidget* parent, const char* name, const QRect& bounds, const QString& caption);
    QString Caption() const { return title(); }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A group box of radio buttons laid out in columns.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(QWidget* parent, const char* name, const QRect& bounds, const QString& caption,
                const QStringList& items, int columns);
    int ItemIndex() const { return index_; }
    // Clamps into -1..count-1; runs OnClick only when the index changes.
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Button(int index) const { return buttons_.value(index); }
    TNotifyEvent OnClick;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    void Arrange();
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
    // The system's keys: arrows by the small step, Page Up/Down by the large one, Home/End to
    // the ends; Right, Page Down and End toward the maximum.
    void keyPressEvent(QKeyEvent* event) override;
};

// A picture drawn at its natural size from the top-left corner, or stretched.
class TImage : public QWidget {
    Q_OBJECT
  public:
    TImage(QWidget* parent, const char* name, const QRect& bounds);
    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap& picture);
    // Loads a Windows bitmap file; throws EInvalidGraphic when it is none.
    void LoadFromFile(const QString& path);
    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }
    TNotifyEvent OnClick;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPixmap picture_;
    bool stretch_ = false;
};

// A raised frame line; it takes no mouse input.
class TBevel : public QWidget {
    Q_OBJECT
  public:
    TBevel(QWidget* parent, const char* name, const QRect& bounds);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A timer. Enabling a running timer does not restart its period.
class TTimer : public QObject {
    Q_OBJECT
  public:
    TTimer(QObject* owner, const char* name, int interval, bool enabled);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int interval);
    TNotifyEvent OnTimer;

  private:
    void Update();
    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

}  // namespace vcl
