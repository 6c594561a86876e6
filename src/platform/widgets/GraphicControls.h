// The controls without a window of their own: drawn on their parent's surface.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "platform/widgets/Component.h"

namespace vcl {

// The base of the controls without a window. Each lies below every child window of its parent,
// later ones above earlier ones. It holds what its kinds show (a caption in a font colour) and
// the click rule: the left button released over the control runs Click, guarded. The kinds make
// public what they have.
class TGraphicControl : public QWidget {
    Q_OBJECT
  protected:
    TGraphicControl(QWidget* parent, const char* name, const QRect& bounds);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& color);
    // What a click does: runs OnClick.
    virtual void Click();
    TNotifyEvent OnClick;

    void mouseReleaseEvent(QMouseEvent* event) override;
    // With the focus (see Focus.h): Space and Enter click, the arrow keys move within the group.
    void keyPressEvent(QKeyEvent* event) override;
    // The dotted focus rectangle, once the keyboard is in use.
    void DrawFocus(QPainter& painter, const QRect& rect) const;

  private:
    QString caption_;
    QColor fontColor_{0, 0, 0};
};

// Static text: fixed size, opaque background, word wrap, clipped at its edges.
class TLabel : public TGraphicControl {
    Q_OBJECT
  public:
    TLabel(QWidget* parent, const char* name, const QRect& bounds);
    using TGraphicControl::Caption;
    using TGraphicControl::SetCaption;
    void SetAlignment(Qt::Alignment alignment);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetColor(const QColor& color);  // invalid: the parent's colour
    QColor Color() const;
    using TGraphicControl::FontColor;
    using TGraphicControl::OnClick;
    using TGraphicControl::SetFontColor;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QColor color_;
};

// A button drawn on its parent. With GroupIndex > 0 it latches, and the buttons of one parent
// with the same GroupIndex form a radio set, one stop of the tab order.
class TSpeedButton : public TGraphicControl {
    Q_OBJECT
  public:
    TSpeedButton(QWidget* parent, const char* name, const QRect& bounds);
    using TGraphicControl::Caption;
    using TGraphicControl::SetCaption;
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
    using TGraphicControl::FontColor;
    using TGraphicControl::SetFontColor;
    // What a mouse click does: latch as the group says, then OnClick.
    void Click() override;
    using TGraphicControl::OnClick;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A click only when the press was on it, as the press is shown.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Sets the latched state and tells assistive technology.
    void Latch(bool down);
    QPixmap glyph_;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    bool pressed_ = false;   // mouse button held over it
    bool tracking_ = false;  // mouse button went down on it
};

// A picture drawn at its natural size from the top-left corner, or stretched. One with an OnClick
// is a button: it takes Tab when its policy says so.
class TImage : public TGraphicControl {
    Q_OBJECT
  public:
    TImage(QWidget* parent, const char* name, const QRect& bounds);
    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap& picture);
    // Loads a Windows bitmap file; throws EInvalidGraphic when it is none.
    void LoadFromFile(const QString& path);
    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }
    using TGraphicControl::OnClick;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QPixmap picture_;
    bool stretch_ = false;
};

// A raised frame line; it takes no mouse input.
class TBevel : public TGraphicControl {
    Q_OBJECT
  public:
    TBevel(QWidget* parent, const char* name, const QRect& bounds);

  protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace vcl
