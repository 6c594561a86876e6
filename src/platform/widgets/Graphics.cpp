#include "platform/widgets/Graphics.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <algorithm>

#include "platform/system/Descriptor.h"
#include "platform/system/Files.h"
#include "platform/system/Log.h"
#include "platform/widgets/LayoutFaces.h"

using namespace sys;

namespace vcl {

namespace {

struct Substitution {
    const char* face;
    QStringList replacements;
};

// Fixed-width Gothic for the Gothic faces, proportional Gothic for the P face, metric twins for
// the Latin faces the layouts were drawn with; the first choices are the fonts the program is
// offered (LayoutFaces.h).
const std::vector<Substitution>& Substitutions() {
    const QString gothic = faces::kIpaGothic.name, pGothic = faces::kIpaPGothic.name;
    const QString sans = faces::kLiberationSans.name, serif = faces::kLiberationSerif.name;
    static const std::vector<Substitution> table = {
        {"ＭＳ ゴシック", {gothic, "IPAゴシック", "Noto Sans Mono CJK JP", "monospace"}},
        {"標準ゴシック", {gothic, "IPAゴシック", "Noto Sans Mono CJK JP", "monospace"}},
        {"ＭＳ Ｐゴシック", {pGothic, "IPA Pゴシック", "Noto Sans CJK JP", "sans-serif"}},
        {"Times New Roman", {serif, "serif"}},
        {"Arial", {sans, "sans-serif"}},
        {"MS Sans Serif", {sans, "DejaVu Sans", "sans-serif"}},
        {"System", {sans, "DejaVu Sans", "sans-serif"}},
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
    CappedBytes read;
    if (path.startsWith(':')) {
        // The program's own pictures, built in.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        read.bytes = file.readAll();
    } else {
        const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        if (!fd.ok())
            return {};
        struct stat st {};
        read = ReadCapped(fd.get(), kPictureFileMax, ::fstat(fd.get(), &st) == 0 ? st.st_size : 0);
    }
    QByteArray bytes = std::move(read.bytes);
    if (read.overCap) {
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
