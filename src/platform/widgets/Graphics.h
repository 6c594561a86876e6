// Colours and fonts as the window tables name them.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace vcl {

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clBlue{0, 0, 255};
inline const QColor clRed{255, 0, 0};
inline const QColor clNavy{0, 0, 128};
inline const QColor clGreen{0, 128, 0};
inline const QColor clYellow{255, 255, 0};
inline const QColor clRose{255, 0, 128};  // the hour labels' afternoon colour
inline const QColor clSilver{192, 192, 192};
inline const QColor clGray{128, 128, 128};

// The system colours: one fixed, classic scheme, so the window looks the same on every desktop.
inline const QColor clBtnFace{192, 192, 192};
inline const QColor clBtnShadow{128, 128, 128};
inline const QColor clBtnHighlight{255, 255, 255};
inline const QColor clWindow{255, 255, 255};
inline const QColor clWindowText{0, 0, 0};

enum FontStyle : unsigned { fsRegular = 0, fsBold = 1, fsItalic = 2 };

// Up to this character height, fonts are drawn without smoothing, their outlines fitted to the
// pixel grid; larger ones are smoothed.
inline constexpr int kLargestCrispPixels = 12;

// A font of the given face whose characters are `pixelHeight` pixels high, whatever the
// desktop's font settings say.
QFont MakeFont(const QString& face, int pixelHeight, unsigned style = fsRegular);

// The largest picture file that is read.
inline constexpr qint64 kPictureFileMax = qint64(16) << 20;

// Reads a picture in the named format only (a null image when it is none). The format is never
// guessed: guessing asks every image plug-in first, which loads them all. BMP and PNG are built in.
QImage ReadImage(const QString& path, const char* format);

// Maps the faces the layouts name onto fonts this system has. Must run before the first widget.
void InstallFontSubstitutions();

}  // namespace vcl
