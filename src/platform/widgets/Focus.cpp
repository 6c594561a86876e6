/*
 * Works out where the keyboard focus goes next and when it is drawn. NextTabStop walks Qt's focus
 * chain, TakesTab filters what it meets, and StopOf turns the control found into its group's stop;
 * StepInGroup moves among siblings without the chain. The state kept is one property on the
 * window, set by NoteKeyUsed and read by ShowsFocus.
 */
#include "platform/widgets/Focus.h"

#include <QRadioButton>
#include <QVariant>
#include <QWidget>

#include "platform/widgets/Cover.h"
#include "platform/widgets/GraphicControls.h"
#include "platform/widgets/WinControls.h"

namespace vcl {

namespace {
const char* const kKeysUsed = "vclKeysUsed";

// The key of the group a control shares its stop with, among its parent's children; 0: none.
int GroupKey(const QWidget* control) {
    if (const auto* button = qobject_cast<const TSpeedButton*>(control))
        return button->GroupIndex();
    if (qobject_cast<const QRadioButton*>(control) &&
        qobject_cast<const TRadioGroup*>(control->parentWidget()))
        return -1;
    return 0;
}

// Key 0 is ruled out, or ungrouped siblings would form a group. Items of two radio groups share
// the key -1 and differ only by parent.
bool SameGroup(const QWidget* a, const QWidget* b) {
    const int key = GroupKey(a);
    return key != 0 && key == GroupKey(b) && a->parentWidget() == b->parentWidget();
}

bool Chosen(const QWidget* control) {
    if (const auto* button = qobject_cast<const TSpeedButton*>(control))
        return button->Down();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked();
    return false;
}

// The members of `control`'s group in their order on the screen (the order they were made in).
QList<QWidget*> Members(const QWidget* control) {
    QList<QWidget*> members;
    for (QObject* child : control->parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && SameGroup(w, control))
            members.append(w);
    }
    return members;
}

// Where Tab lands in `control`'s group: the chosen member, else the first that takes Tab.
QWidget* StopOf(QWidget* control) {
    if (GroupKey(control) == 0)
        return control;
    QWidget* first = nullptr;
    for (QWidget* w : Members(control)) {
        if (!TakesTab(w))
            continue;
        if (Chosen(w))
            return w;
        if (!first)
            first = w;
    }
    return first ? first : control;
}
}  // namespace

bool TakesTab(const QWidget* control) {
    const QWidget* window = control->window();
    // Visibility is taken relative to the window, so the answer also holds before the window is
    // shown.
    return (control->focusPolicy() & Qt::TabFocus) && control->isEnabled() &&
           control->isVisibleTo(window) && !control->focusProxy() && !IsCovered(control);
}

QWidget* NextTabStop(QWidget* window, QWidget* from, bool next) {
    QWidget* start = from ? from : window;
    const auto step = [next](QWidget* w) {
        return next ? w->nextInFocusChain() : w->previousInFocusChain();
    };
    // The chain is a ring: the walk ends back at its start.
    for (QWidget* w = step(start); w && w != start; w = step(w)) {
        if (w == window || w->window() != window || !TakesTab(w))
            continue;
        // Otherwise Tab would stay inside the group it should leave.
        if (from && SameGroup(w, from))
            continue;
        return StopOf(w);
    }
    return nullptr;
}

QWidget* StepInGroup(QWidget* control, int step) {
    if (GroupKey(control) == 0)
        return control;
    const QList<QWidget*> members = Members(control);
    const auto count = members.size();
    const auto at = members.indexOf(control);
    for (qsizetype i = 1; i < count; ++i) {
        // % keeps the sign, hence the added count: from member 0 of 3 with step -1, -1 becomes 2,
        // the last member.
        QWidget* w = members[((at + step * i) % count + count) % count];
        if (TakesTab(w))
            return w;
    }
    return control;
}

void NoteKeyUsed(QWidget* control) {
    QWidget* window = control->window();
    if (window->property(kKeysUsed).toBool())
        return;
    window->setProperty(kKeysUsed, true);
    // It was drawn without its focus mark until now.
    if (QWidget* focus = window->focusWidget())
        focus->update();
}

bool ShowsFocus(const QWidget* control) {
    if (!control->hasFocus())
        return false;
    const QWidget* window = control->window();
    // Qt sets the attribute when the keyboard moves the focus; the property also covers other
    // keys.
    return window->testAttribute(Qt::WA_KeyboardFocusChange) ||
           window->property(kKeysUsed).toBool();
}

}  // namespace vcl
