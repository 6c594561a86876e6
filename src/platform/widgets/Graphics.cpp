#include "platform/widgets/Graphics.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <algorithm>

#include "platform/system/Log.h"

#include "platform/system/Log.h"

namespace vcl {

namespace {

struct Substitution {
    const char* face;
    QStringList replacements;
};

// Fixed-width Gothic for the Gothic faces, proportional Gothic for the P face, metric twins for
// the Latin faces the layouts were drawn with.
const std::vector<Substitution>& Substitutions() {
    static const std::vector<Substitution> table = {
        {"ＭＳ ゴシック", {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "monospace"}},
        {"標準ゴシック", {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "monospace"}},
        {"ＭＳ Ｐゴシック", {"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP", "sans-serif"}},
        {"Times New Roman", {"Liberation Serif", "serif"}},
        {"Arial", {"Liberation Sans", "sans-serif"}},
        {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans", "sans-serif"}},
        {"System", {"Liberation Sans", "DejaVu Sans", "sans-serif"}},
    };
    return table;
}

// The installed family that stands in for `face`, or `face` itself when none of its
// replacements is installed (the substitutions then pick one). Naming an installed family
// keeps Qt from asking fontconfig for a fallback list for every size and style at start-up.
QString InstalledFamily(const QString& face) {
    static QHash<QString, QString> resolved;
    if (auto it = resolved.constFind(face); it != resolved.constEnd())
        return *it;
    QString family = face;
    for (const auto& s : Substitutions()) {
        if (face != QString::fromUtf8(s.face))
            continue;
        static const QStringList installed = QFontDatabase::families();
        for (const QString& r : s.replacements) {
            if (installed.contains(r, Qt::CaseInsensitive)) {
                family = r;
                break;
            }
        }
        break;
    }
    resolved.insert(face, family);
    return family;
}

}  // namespace

QFont MakeFont(const QString& face, int pixelHeight, unsigned style) {
    QFont font(InstalledFamily(face));
    font.setPixelSize(pixelHeight);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setKerning(false);
    // The small captions are drawn as a bitmap font draws them: each stroke whole, black on
    // grey. Smoothed at this size, a half-width kana's strokes blur into one grey smudge. Set
    // either way, so that a control's font never takes its parent's.
    const bool crisp = pixelHeight <= kLargestCrispPixels;
    font.setStyleStrategy(crisp ? QFont::NoAntialias : QFont::PreferDefault);
    font.setHintingPreference(crisp ? QFont::PreferFullHinting : QFont::PreferDefaultHinting);
    return font;
}

QImage ReadImage(const QString& path, const char* format) {
    // Read whole with a cap on the bytes read, whatever the file claims (files under /proc
    // claim no size and never end), and decoded into no more than a picture of that size takes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    QByteArray bytes;
    // Room for all that may be taken, so that no growing copies it; pages never read take none.
    const qint64 claimed = file.size() > 0 ? file.size() : kPictureFileMax;
    bytes.reserve(std::min(claimed, kPictureFileMax) + piece.size());
    while (bytes.size() <= kPictureFileMax) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n <= 0)
            break;
        bytes.append(piece.constData(), n);
    }
    if (bytes.size() > kPictureFileMax) {
        qCWarning(LogPictures).noquote()
            << QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kPictureFileMax);
        return {};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(int(kPictureFileMax >> 20) * 2);
    const QImage image = reader.read();
    if (image.isNull())
        qCWarning(LogPictures).noquote() << "cannot decode" << path << "-" << reader.errorString();
    return image;
}

void InstallFontSubstitutions() {
    for (const auto& s : Substitutions()) {
        QFont::insertSubstitutions(QString::fromUtf8(s.face), s.replacements);
    }
}

}  // namespace vcl
