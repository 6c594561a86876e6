// What the window's components share: the handler type and how a control takes its place.
#pragma once

#include <functional>

class QRect;
class QWidget;

namespace vcl {

using TNotifyEvent = std::function<void()>;

// Names the control and sets its place in its parent. Where it lies in the parent's stacking
// order follows from its kind: see TGraphicControl.
void PlaceControl(QWidget* control, const char* name, const QRect& bounds);

}  // namespace vcl
