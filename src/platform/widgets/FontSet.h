// The fonts fontconfig offers the program: the files of the faces its layouts draw with, under
// the desktop's own rendering rules.
#pragma once

#include <QString>
#include <thread>

typedef struct _FcConfig FcConfig;

namespace vcl {

// Made before the QApplication, Use()d after it: the configuration below is read on a thread
// of its own while Qt starts, since parsing the system's rules takes as long as a few
// milliseconds of start-up. Qt asks fontconfig nothing until its first font is used, so Use()
// must come before any font or text is measured or drawn. What is put in force is what
// UseLayoutFonts below describes.
class LayoutFonts {
  public:
    LayoutFonts();
    ~LayoutFonts();
    LayoutFonts(const LayoutFonts&) = delete;
    LayoutFonts& operator=(const LayoutFonts&) = delete;
    // Waits for the reading and puts the configuration in force, or logs why not. True when the
    // program's own configuration is in force.
    bool Use();

  private:
    std::thread reader_;
    FcConfig* built_ = nullptr;  // read, not yet in force
    QString refusal_;            // a missing file, for the log
    bool started_ = false;
    bool used_ = false;
};

// Call once, before the QApplication is made. Gives fontconfig a configuration of the program's
// own: the system's whole configuration and the user's (hinting, antialiasing, sub-pixel order,
// aliases), but of the installed fonts only the files of the faces the layouts name. Start-up
// then does not grow with the fonts a desktop has, and no other installed font can change what
// the windows draw. Leaves fontconfig alone when the user chose a configuration
// (FONTCONFIG_FILE, FONTCONFIG_PATH), and, with a warning, when one of the files is missing:
// the system's whole configuration serves then, as it does for any other program.
// Returns true when the program's own configuration is in force.
bool UseLayoutFonts();

// While one lives, text may be drawn from every font the system has: a file dialog shows names
// in any script. The layouts' fonts alone again once it goes. Does nothing unless
// UseLayoutFonts took over; the first one made reads the system's fonts (as long as a start-up
// with all of them takes).
class SystemFonts {
  public:
    SystemFonts();
    ~SystemFonts();
    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;

  private:
    bool counted_ = false;
    bool switched_ = false;
};

}  // namespace vcl
