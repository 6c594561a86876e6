// The families the layouts are drawn in first, with the files Debian installs them as: read by
// the font substitutions (Graphics) and by the fonts offered to the program (FontSet).
#pragma once

#include <initializer_list>

namespace vcl::faces {

struct Family {
    const char* name;  // as fontconfig and Qt name it
    const char* folder;
    std::initializer_list<const char*> files;  // every style, so nothing is emboldened by hand
};

// IPA Gothic and IPA P Gothic for the Japanese faces, Liberation Sans and Serif for the
// Windows Latin faces.
inline const Family kIpaGothic{
    "IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic", {"ipag.ttf"}};
inline const Family kIpaPGothic{
    "IPAPGothic", "/usr/share/fonts/opentype/ipafont-gothic", {"ipagp.ttf"}};
inline const Family kLiberationSans{"Liberation Sans",
                                    "/usr/share/fonts/truetype/liberation2",
                                    {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                     "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}};
inline const Family kLiberationSerif{
    "Liberation Serif",
    "/usr/share/fonts/truetype/liberation2",
    {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
     "LiberationSerif-BoldItalic.ttf"}};

inline const Family* const kAll[] = {&kIpaGothic, &kIpaPGothic, &kLiberationSans,
                                     &kLiberationSerif};

}  // namespace vcl::faces
