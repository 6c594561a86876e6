// Who the program is, in one place: its name, its desktop id and its icon, for the windows, the
// notifications and the log.
#pragma once

namespace app {

inline constexpr const char* kName = "Zephorin";                    // the main window's caption too
inline constexpr const char* kId = "org.zephorin.Zephorin";         // the desktop entry's id
inline constexpr const char* kIconName = "zephorin";                // in the icon theme
inline constexpr const char* kIconPicture = ":/pictures/icon.png";  // the 32-pixel drawing
// The sizes the window offers the desktop, each drawn at its size (":/pictures/icon-N.png").
inline constexpr int kWindowIconSizes[] = {16, 32, 48, 64, 128};

}  // namespace app
