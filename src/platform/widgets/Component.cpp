/*
 * Sets a control's object name, used for look-ups, and its parent-relative rectangle.
 */
#include "platform/widgets/Component.h"

#include <QWidget>

namespace vcl {

void PlaceControl(QWidget* control, const char* name, const QRect& bounds) {
    control->setObjectName(name);
    control->setGeometry(bounds);
}

}  // namespace vcl
