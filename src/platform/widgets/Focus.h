// The keyboard's way through a window. Tab and Shift+Tab go from one stop to the next in the
// window's tab order; the members of one group (a row of latching speed buttons, the items of a
// radio group) share one stop, the member that is down or checked, else the first, and the
// arrow keys move within the group. The focus is drawn only once a key has been used in the
// window, so a window used with the mouse alone looks as it always did.
#pragma once

class QWidget;

namespace vcl {

// Tab and the first focus may stop on it now: it takes Tab, is enabled, shown and not covered.
bool TakesTab(const QWidget* control);

// The next (or previous) stop of the window's tab order after `from`, leaving `from`'s group;
// with `from` null, the first (or last). Null when nothing can take the focus.
QWidget* NextTabStop(QWidget* window, QWidget* from, bool next);

// The member of `control`'s group that `step` places on (±1, round the group), skipping those
// that cannot take the focus; `control` itself when it is in no group or alone.
QWidget* StepInGroup(QWidget* control, int step);

// A key has been used in the window: the focus is drawn from now on.
void NoteKeyUsed(QWidget* control);
// Whether `control` draws the focus it has.
bool ShowsFocus(const QWidget* control);

}  // namespace vcl
