// Renders the main window (settings area covered and open) and the about box into PNGs: into
// $ZEPHORIN_SCREENSHOT_DIR when set, a temporary folder otherwise, and checks pixels that only a
// real rendering has.
#include <QDir>
#include <QImage>

#include "Info.h"
#include "Main.h"
#include "TestSupport.h"
#include "platform/widgets/Graphics.h"

using testing::Program;

namespace {

// True when some pixel inside `area` of the shot has the colour.
bool Shows(const QImage& shot, const QRect& area, const QColor& colour) {
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (shot.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// Where a control lies in its window.
QRect InWindow(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

}  // namespace

class ScreenshotsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        testing::WriteSettingsBeside(dir_->path(),
                                     "[ZEPHORIN]\r\nALARM=2\r\nBEEPS=12\r\nTWAIT=3\r\n"
                                     "WPATH=/home/me/sounds/wake.wav\r\nMPATH=\r\n");
        program_ = std::make_unique<Program>(dir_->path());
        const QString target = qEnvironmentVariable("ZEPHORIN_SCREENSHOT_DIR");
        out_ = target.isEmpty() ? dir_->path() + "/shots" : target;
        QVERIFY(QDir().mkpath(out_));
    }
    void cleanup() {
        program_.reset();
        dir_.reset();
    }

    void mainWindow() {
        program_->show();
        TMainForm* f = program_->form();
        const QImage shot = Save(f, "main-window.png");
        QCOMPARE(shot.size(), QSize(588, 321));
        // The title's red, a morning hour label's blue and an afternoon one's rose.
        QVERIFY(Shows(shot, InWindow(f->Label29), vcl::clRed));
        QVERIFY(Shows(shot, InWindow(f->Find<QWidget>("Label1")), vcl::clBlue));
        QVERIFY(Shows(shot, InWindow(f->Find<QWidget>("Label13")), vcl::clRose));
        // White text on the blue label: its digits are drawn, not just its background.
        QVERIFY(Shows(shot, InWindow(f->Find<QWidget>("Label1")), vcl::clWhite));
        // The settings area is covered: the red C of the wave path is not to be seen.
        QVERIFY(!Shows(shot, InWindow(f->ClrWaveSpeedButton), vcl::clRed));
    }

    void settingsArea() {
        program_->show();
        TMainForm* f = program_->form();
        testing::ClickControl(f, "SetUpSpeedButton");
        QVERIFY(!f->InitPanel->isVisible());
        const QImage shot = Save(f, "settings-area.png");
        // The title's red is gone from the strip; the path panel and the red C show.
        QVERIFY(!Shows(shot, InWindow(f->Label29), vcl::clRed));
        QVERIFY(Shows(shot, InWindow(f->WavePanel), vcl::clBlack));         // its text
        QVERIFY(Shows(shot, InWindow(f->ClrWaveSpeedButton), vcl::clRed));  // the red C
        QCOMPARE(f->BeepPanel->Caption(), QString("12"));
    }

    // The ringing alarm, reached by the user's clicks and the clock.
    void alarmPanel() {
        testing::FixedClock clock(QTime(7, 29, 50));
        program_->show();
        TMainForm* f = program_->form();
        for (const char* name : {"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"})
            testing::ClickControl(f, name);
        testing::ClickControl(f, "StartSpeedButton");
        clock.set(QTime(7, 30, 1));
        f->AlarmTimer->OnTimer();
        QVERIFY(f->AlarmPanel->isVisible());
        const QImage shot = Save(f, "alarm-panel.png");
        QVERIFY(Shows(shot, InWindow(f->AlarmLabel), vcl::clRed));
        QVERIFY(Shows(shot, InWindow(f->TimePanel), vcl::clBlue));
        // The purpose picture, enlarged: the handshake's sleeves are blue and red.
        QVERIFY(Shows(shot, InWindow(f->DoImage), vcl::clRed));
        // The hour buttons lie under the panel.
        QVERIFY(!Shows(shot, InWindow(f->Find<QWidget>("Label1")), vcl::clBlue));
    }

    void aboutBox() {
        const QImage shot = Save(InfoDlg, "about-box.png");
        QCOMPARE(shot.size(), QSize(387, 198));
        QVERIFY(Shows(shot, InWindow(InfoDlg->Label10), vcl::clRed));
        QVERIFY(Shows(shot, InWindow(InfoDlg->Label2), vcl::clNavy));
        QVERIFY(Shows(shot, InWindow(InfoDlg->MessageLabel), vcl::clBlack));
        // The window's white around the labels, and the icon's own colours in its corner.
        QCOMPARE(shot.pixelColor(2, 190), vcl::clWindow);
        const QImage icon = InfoDlg->Image1->Picture().toImage();
        QCOMPARE(shot.pixelColor(16 + 16, 4 + 16), icon.pixelColor(16, 16));
    }

  private:
    // Renders the window offscreen and writes it; returns the picture.
    QImage Save(QWidget* window, const QString& name) {
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString path = out_ + "/" + name;
        if (!shot.save(path, "PNG"))
            qWarning("could not write %s", qPrintable(path));
        return shot;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Program> program_;
    QString out_;
};

ZEPHORIN_TEST_MAIN(ScreenshotsTest)
#include "test_screenshots.moc"
