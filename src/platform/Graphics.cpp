#include "platform/Graphics.h"

namespace vcl {

QFont MakeFont(const QString& face, int pixelHeight, unsigned style) {
    QFont font(face);
    font.setPixelSize(pixelHeight);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setKerning(false);
    return font;
}

void InstallFontSubstitutions() {
    struct Substitution {
        const char* face;
        QStringList replacements;
    };
    // Fixed-width Gothic for the Gothic faces, proportional Gothic for the P face, metric twins for
    // the Latin faces the layouts were drawn with.
    const Substitution table[] = {
        {"ＭＳ ゴシック", {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "monospace"}},
        {"標準ゴシック", {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "monospace"}},
        {"ＭＳ Ｐゴシック", {"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "sans-serif"}},
        {"Times New Roman", {"Liberation Serif", "serif"}},
        {"Arial", {"Liberation Sans", "sans-serif"}},
        {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans", "sans-serif"}},
        {"System", {"Liberation Sans", "DejaVu Sans", "sans-serif"}},
    };
    for (const auto& s : table) {
        QFont::insertSubstitutions(QString::fromUtf8(s.face), s.replacements);
    }
}

}  // namespace vcl
