/*
 * Gives assistive technology an interface object for each widget kind that Factory recognises.
 * InstallAccessibility registers Factory with Qt, which calls it with a class name and an object;
 * Factory picks a Control subclass by casting. Control does the shared work for names, states and
 * actions, and asks the subclass through Shown, Pressable and Press. A press from outside thus
 * runs through doAction to Press and on to the widget's own click. Alerts rest on a dynamic
 * property of the panel, which SetAlert writes and Panel reads.
 */
#include "platform/widgets/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>
#include <QVariant>

#include "platform/widgets/Cover.h"
#include "platform/widgets/GraphicControls.h"
#include "platform/widgets/HandlerBoundary.h"
#include "platform/widgets/WinControls.h"

namespace vcl {

namespace {
const char* const kAlert = "vclAlert";

// A control of the kit: its role, its name (the program's, else what it shows) and its state,
// with the cover taken into account.
class Control : public QAccessibleWidget {
  public:
    Control(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Shown();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Qt still counts a covered control as visible and, by the click focus that
        // UpdateCoveredControls leaves it, as focusable, so both flags are corrected here.
        if (IsCovered(widget())) {
            s.offscreen = true;
            s.focusable = false;
        }
        if (!widget()->isVisible())
            s.focusable = false;
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Put first, so that a client which takes the first action as the default one presses the
        // control.
        if (Pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        // actionNames offers the press for a disabled or covered control too, so both conditions
        // are checked here, at the moment of the call. A refused press falls through to the base
        // class.
        if (action == pressAction() && Pressable() && widget()->isEnabled() &&
            !IsCovered(widget())) {
            Press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  protected:
    // The defaults describe a control with no text that cannot be pressed, which is how Factory
    // uses Control itself for separators and groupings. Pressable is asked again on each call, so
    // its answer may change while the interface lives.
    virtual QString Shown() const { return {}; }
    virtual bool Pressable() const { return false; }
    virtual void Press() {}
};

class SpeedButton : public Control {
  public:
    explicit SpeedButton(TSpeedButton* button) : Control(button, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = Control::state();
        // Only a button with a positive GroupIndex reports a latch; Down then gives both checked
        // and pressed.
        if (Button()->GroupIndex() > 0) {
            s.checkable = true;
            s.checked = s.pressed = Button()->Down();
        }
        return s;
    }

  protected:
    TSpeedButton* Button() const { return static_cast<TSpeedButton*>(widget()); }
    QString Shown() const override { return Button()->Caption(); }
    bool Pressable() const override { return true; }
    void Press() override {
        // The closure captures the widget, not this interface object, so it does not depend on the
        // interface's lifetime.
        RunHandler([b = Button()] { b->Click(); }, Button(), "OnClick");
    }
};

class Label : public Control {
  public:
    explicit Label(TLabel* label) : Control(label, QAccessible::StaticText) {}

  protected:
    QString Shown() const override { return static_cast<TLabel*>(widget())->Caption(); }
};

// A picture; one that opens something when clicked is a button.
class Image : public Control {
  public:
    explicit Image(TImage* image) : Control(image, QAccessible::Graphic) {}
    // Worked out on each call, because OnClick may be assigned after the interface was made; the
    // role given to the constructor is only a starting value.
    QAccessible::Role role() const override {
        return Pressable() ? QAccessible::Button : QAccessible::Graphic;
    }

  protected:
    // doAction tests this before it calls Press, so a picture without a handler does not get an
    // empty one called.
    bool Pressable() const override { return bool(static_cast<TImage*>(widget())->OnClick); }
    void Press() override {
        auto* image = static_cast<TImage*>(widget());
        RunHandler([image] { image->OnClick(); }, image, "OnClick");
    }
};

// A panel that holds controls is a pane (an alert, when the program says so); one that only
// shows a line of text is a label.
class Panel : public Control {
  public:
    explicit Panel(TPanel* panel) : Control(panel, RoleOf(panel)) {}
    QAccessible::Role role() const override { return RoleOf(widget()); }

  protected:
    QString Shown() const override { return static_cast<TPanel*>(widget())->Caption(); }

  private:
    // Static, because the constructor calls it before the base class exists. The mark is tested
    // first, so a marked panel is an alert with or without children. findChild looks at all
    // depths; as role() asks again each time, an empty panel turns from static text into a pane
    // once it gets a control.
    static QAccessible::Role RoleOf(const QWidget* panel) {
        if (panel->property(kAlert).toBool())
            return QAccessible::AlertMessage;
        return panel->findChild<QWidget*>() ? QAccessible::Pane : QAccessible::StaticText;
    }
};

// An item of a radio group: its buttons are not exclusive to Qt, so Qt would call them check
// boxes.
class RadioItem : public Control {
  public:
    explicit RadioItem(QRadioButton* item) : Control(item, QAccessible::RadioButton) {}
    QAccessible::State state() const override {
        QAccessible::State s = Control::state();
        s.checkable = true;
        s.checked = static_cast<QRadioButton*>(widget())->isChecked();
        return s;
    }

  protected:
    QString Shown() const override { return static_cast<QRadioButton*>(widget())->text(); }
    bool Pressable() const override { return true; }
    // click() sends the clicked signal as a mouse press would; setChecked would change the state
    // without it.
    void Press() override { static_cast<QRadioButton*>(widget())->click(); }
};

class PushButton : public Control {
  public:
    explicit PushButton(TButton* button) : Control(button, QAccessible::Button) {}

  protected:
    QString Shown() const override { return static_cast<TButton*>(widget())->text(); }
    bool Pressable() const override { return true; }
    void Press() override { static_cast<TButton*>(widget())->click(); }
};

// The scroll bar sets a number: a slider with its value.
class Slider : public Control, public QAccessibleValueInterface {
  public:
    explicit Slider(TScrollBar* bar) : Control(bar, QAccessible::Slider) {}
    // The caller gets a bare void*, so the conversion to the value interface must happen here:
    // with two base classes that part lies at another address than the first one, and an
    // unconverted pointer would be used wrongly.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return Control::interface_cast(t);
    }
    QVariant currentValue() const override { return Bar()->value(); }
    // Follows the same rule as doAction: a covered or disabled bar ignores the request. A value
    // that does not convert to a number reads as 0.
    void setCurrentValue(const QVariant& value) override {
        if (!IsCovered(Bar()) && Bar()->isEnabled())
            Bar()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    QVariant minimumStepSize() const override { return Bar()->singleStep(); }

  private:
    TScrollBar* Bar() const { return static_cast<TScrollBar*>(widget()); }
};

// Null means that this factory has no answer, and Qt goes on looking. A class derived from TButton
// is asked for under its own name first and still gets a PushButton, since the casts below accept
// derived classes.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    // Asked for each class from the object's own up: answer for the most derived one only.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* b = qobject_cast<TSpeedButton*>(w))
        return new SpeedButton(b);
    if (auto* l = qobject_cast<TLabel*>(w))
        return new Label(l);
    if (auto* i = qobject_cast<TImage*>(w))
        return new Image(i);
    if (qobject_cast<TBevel*>(w))
        return new Control(w, QAccessible::Separator);
    if (auto* p = qobject_cast<TPanel*>(w))
        return new Panel(p);
    if (qobject_cast<TGroupBox*>(w) || qobject_cast<TRadioGroup*>(w))
        return new Control(w, QAccessible::Grouping);
    if (auto* b = qobject_cast<TButton*>(w))
        return new PushButton(b);
    if (auto* s = qobject_cast<TScrollBar*>(w))
        return new Slider(s);
    // Only a radio button whose direct parent is a TRadioGroup is taken; any other is left to Qt.
    if (auto* r = qobject_cast<QRadioButton*>(w); r && qobject_cast<TRadioGroup*>(w->parent()))
        return new RadioItem(r);
    return nullptr;
}
}  // namespace

void InstallAccessibility() {
    // The initializer of a static local runs once, on the first call, even if several threads
    // arrive together.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void SetAlert(QWidget* panel) {
    panel->setProperty(kAlert, true);
}

void Announce(QWidget* panel, const QString& text) {
    // Set before the event goes out: the event carries no text, so its receiver asks the panel for
    // its name and must find the new one.
    panel->setAccessibleName(text);
    if (!panel->isVisible())
        return;  // showing it announces it
    // Sent by hand, because Qt reports a show only when a widget becomes visible, and this panel
    // already is.
    QAccessibleEvent shown(panel, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace vcl
