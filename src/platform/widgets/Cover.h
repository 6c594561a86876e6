// Controls that a covering control hides take no keyboard input: what the user cannot see, the
// keys do not reach. A covering control (a panel) hides every control of its parent that lies
// below it in the stacking order and wholly inside its rectangle, with all their children.
#pragma once

class QWidget;

namespace vcl {

// Marks a control as one that hides what lies under it while it is visible.
void SetCovering(QWidget* control);

// True when a visible covering control hides `control` or one of its parents.
bool IsCovered(const QWidget* control);

// From now on `window` follows its covering controls (see CoveringChanged), and does so at once.
// Until then, while the window is being built, they change nothing: each panel made, placed or
// stacked would go over the whole window again.
void TrackCovers(QWidget* window);

// A covering control of `window` appeared, disappeared, moved or changed its place in the
// stacking order: UpdateCoveredControls, once the window is tracked.
void CoveringChanged(QWidget* window);

// While one lives, the covering changes of `window` are only noted; the last one to go follows
// them up with one UpdateCoveredControls, unless one ran since. A window being shown sends every
// panel its first placing: one pass over the window then, not one for each panel.
class CoverBatch {
  public:
    explicit CoverBatch(QWidget* window);
    ~CoverBatch();
    CoverBatch(const CoverBatch&) = delete;
    CoverBatch& operator=(const CoverBatch&) = delete;

  private:
    QWidget* window_;
};

// Takes the focus from the covered controls of `window` and gives it back to the uncovered
// ones. When the control with the focus becomes covered or hidden, the focus goes to the first
// control of the tab order that can take it, or to none. Runs whenever a covering control appears,
// disappears, moves or changes its place in the stacking order, and when the window is shown.
void UpdateCoveredControls(QWidget* window);

}  // namespace vcl
