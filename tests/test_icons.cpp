// The program's icon at the sizes of the desktop's icon theme: each drawn at its own size, sharp
// there, never the 32-pixel drawing blown up or squeezed down; and the windows offer them all.
#include <QIcon>
#include <QImage>
#include <cmath>

#include "Info.h"
#include "Main.h"
#include "TestSupport.h"
#include "app.h"

namespace {

QImage Icon(int size) {
    const QString name = size == 32 ? "icon.png" : QString("icon-%1.png").arg(size);
    return QImage(QString(ZEPHORIN_RESOURCES "/") + name).convertToFormat(QImage::Format_ARGB32);
}

int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// The share of pixels that differ clearly between two pictures of one size.
double Differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += Distance(a.pixel(x, y), b.pixel(x, y)) > 48;
    return double(n) / (a.width() * a.height());
}

// A blow-up from 32 pixels changes colour only where one source pixel gives way to the next. Of
// the changes between neighbours, the share that fall anywhere else, against the share a
// picture that knows nothing of that grid has: 1 - 32 / size.
double ChangesOffTheSourceGrid(const QImage& image) {
    const double factor = image.width() / 32.0;
    const auto source = [factor](int x) { return int(std::floor(x / factor)); };
    int changes = 0, off = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 1; x < image.width(); ++x) {
            if (Distance(image.pixel(x - 1, y), image.pixel(x, y)) <= 8)
                continue;
            ++changes;
            off += source(x - 1) == source(x);
        }
    }
    return changes == 0 ? 0 : double(off) / changes / (1 - 1 / factor);
}

QList<QRgb> ColoursOf(const QImage& image) {
    QList<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && !colours.contains(image.pixel(x, y)))
                colours << image.pixel(x, y);
    return colours;
}

// The share of the picture's pixels that are neither clear nor of one of the 32-pixel drawing's
// colours: the blur of a smooth scaling, or the smoothing of an edge.
double Blended(const QImage& image) {
    const QList<QRgb> colours = ColoursOf(Icon(32));
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAlpha(p) != 0 &&
                 (qAlpha(p) != 255 || std::none_of(colours.begin(), colours.end(),
                                                   [p](QRgb c) { return Distance(p, c) <= 8; }));
        }
    }
    return double(n) / (image.width() * image.height());
}

// What makes a picture of `size` pixels no drawing of its own: a scaling of the 32 pixels, by
// its look.
QStringList Faults(const QImage& image) {
    const int size = image.width();
    QStringList faults;
    if (size > 32 && ChangesOffTheSourceGrid(image) < 0.5)
        faults
            << QString("its edges on the 32-pixel grid (%1)").arg(ChangesOffTheSourceGrid(image));
    // Sharp: at 16 pixels wholly in the drawing's colours; larger, smoothed at its edges alone,
    // well below the blur of the 32 pixels scaled smoothly.
    const QImage smooth =
        Icon(32).scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double blended = Blended(image);
    if (size < 32 ? blended > 0 : blended > 0.75 * Blended(smooth))
        faults << QString("blurred (%1 of its pixels blended)").arg(blended);
    return faults;
}

}  // namespace

class IconsTest : public QObject {
    Q_OBJECT

  private slots:
    void drawnAtItsSize_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }
    // Neither the 32 pixels scaled to the size (pixel for pixel or smoothly), nor a picture that
    // changes colour only on the 32-pixel drawing's grid; and sharp: at most its edges smoothed.
    void drawnAtItsSize() {
        QFETCH(int, size);
        const QImage icon = Icon(size);
        const QImage small = Icon(32);
        QCOMPARE(icon.size(), QSize(size, size));
        const QImage blocky =
            small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QImage smooth =
            small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(Differing(icon, blocky) > 0.1, "the 32 pixels scaled pixel for pixel");
        QVERIFY2(Differing(icon, smooth) > 0.1, "the 32 pixels scaled smoothly");
        QCOMPARE(Faults(icon), QStringList{});
    }

    // Faults() sees a scaling of the 32 pixels for one: pixel for pixel by its grid, smoothly
    // by its blur, halved by its mush.
    void scaledPicturesCaught_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("smooth");
        for (const int size : {48, 64, 128, 256}) {
            QTest::addRow("%d pixel for pixel", size) << size << false;
            QTest::addRow("%d smoothly", size) << size << true;
        }
        QTest::addRow("16 halved smoothly") << 16 << true;
    }
    void scaledPicturesCaught() {
        QFETCH(int, size);
        QFETCH(bool, smooth);
        const QImage scaled =
            Icon(32).scaled(size, size, Qt::IgnoreAspectRatio,
                            smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        const QStringList faults = Faults(scaled);
        QVERIFY2(!faults.filter(smooth ? "blurred" : "grid").isEmpty(),
                 qPrintable(faults.join("; ")));
    }

    // The windows offer every size to the desktop, each the drawing of that size.
    void windowsOfferEverySize() {
        testing::UnshownWindow w;
        for (QWidget* window : {static_cast<QWidget*>(w.form()), static_cast<QWidget*>(InfoDlg)}) {
            const QIcon icon = window->windowIcon();
            for (const int size : app::kWindowIconSizes) {
                QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                         qPrintable(QString("%1: no %2 px").arg(window->objectName()).arg(size)));
                QCOMPARE(icon.pixmap(QSize(size, size), 1.0)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32),
                         Icon(size));
            }
        }
    }
};

ZEPHORIN_TEST_MAIN(IconsTest)
#include "test_icons.moc"
