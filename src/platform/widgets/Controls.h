// The window's components. Each is a Qt widget named after its control, so FindComponent is a
// look-up of the window's children by name. This header brings them all; each family has its own.
#pragma once

#include "platform/widgets/Component.h"
#include "platform/widgets/GraphicControls.h"  // without a window: TLabel, TSpeedButton, TImage, TBevel
#include "platform/widgets/Timer.h"            // TTimer, no control but a component of the window
#include "platform/widgets/WinControls.h"  // with a window: TButton, TPanel, TGroupBox, TRadioGroup, ...
