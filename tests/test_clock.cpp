// The clock tick, the firing of an armed plan, the portrait, the snooze and the acknowledgement,
// on the shown window with the clock set by the test.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/Graphics.h"
#include "settings.h"

using namespace sys;
using namespace vcl;

namespace {

using Window = testing::StartedWindow;

// Puts the default locale back however the case ends, so a failure cannot change the next one.
class DefaultLocale {
  public:
    DefaultLocale() = default;
    ~DefaultLocale() { QLocale::setDefault(previous_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

  private:
    const QLocale previous_;
};

QTime T(const char* text) {
    return QTime::fromString(text, text[5] == ':' ? "hh:mm:ss" : "hh:mm");
}

QImage Solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What a ringing window must show, whichever ringing it is.
void VerifyBroughtForward(TMainForm* form) {
    QCOMPARE(form->Caption(), "Zephorin");
    QVERIFY(form->AlarmPanel->isVisible());
    QVERIFY(!Armed);
    QVERIFY(!form->AlarmTimer->Enabled());
    QCOMPARE(form->FormStyle(), fsStayOnTop);
    QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form->WindowState(), wsNormal);
    QVERIFY(!form->isMinimized());
    QVERIFY(form->isVisible());
    QVERIFY(form->windowHandle() && form->windowHandle()->isVisible());
    // Offscreen keeps the same focus window across the re-creation, so QApplication's active
    // window is not set again there; the window system's focus window is what moved.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), form->windowHandle(), 1000);
}

// The window as it is at the moment the program opens a sound file. A write lease on the file
// holds the program's open until the lease's signal has run on this same thread: the handler
// notes the window, then lifts the lease, and the open goes on.
struct SeenAtOpen {
    bool opened = false;
    bool onTop = false;
    TWindowState state = wsMinimized;
    bool alarmPanel = false;
};

class SoundFileOpen {
  public:
    using Seen = SeenAtOpen;

    SoundFileOpen(const QString& path, TMainForm* form) {
        form_ = form;
        seen_ = {};
        struct sigaction action {};
        action.sa_handler = &SoundFileOpen::Opened;
        action.sa_flags = SA_RESTART;  // the interrupted open is made again, now unblocked
        ::sigaction(SIGIO, &action, &previous_);
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const f_owner_ex owner{F_OWNER_TID, ::gettid()};
        if (fd_ < 0 || ::fcntl(fd_, F_SETOWN_EX, &owner) != 0 ||
            ::fcntl(fd_, F_SETLEASE, F_WRLCK) != 0)
            error_ = std::strerror(errno);
    }
    ~SoundFileOpen() {
        if (fd_ >= 0) {
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
            ::close(fd_);
        }
        fd_ = -1;
        ::sigaction(SIGIO, &previous_, nullptr);
        form_ = nullptr;
    }
    SoundFileOpen(const SoundFileOpen&) = delete;
    SoundFileOpen& operator=(const SoundFileOpen&) = delete;

    // Empty when the lease is held.
    QString error() const { return error_; }
    Seen seen() const { return seen_; }

  private:
    // Runs while this thread is inside the program's open of the file.
    static void Opened(int) {
        if (form_ && !seen_.opened) {
            seen_.opened = true;
            seen_.onTop = form_->FormStyle() == fsStayOnTop &&
                          (form_->windowFlags() & Qt::WindowStaysOnTopHint);
            seen_.state = form_->WindowState();
            seen_.alarmPanel = form_->AlarmPanel->isVisible();
        }
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    }

    static inline int fd_ = -1;
    static inline TMainForm* form_ = nullptr;
    static inline Seen seen_;
    struct sigaction previous_ {};
    QString error_;
};

}  // namespace

class ClockTest : public QObject {
    Q_OBJECT

  private slots:
    void clockTexts_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("withMarker");
        QTest::addColumn<QString>("plain");
        QTest::newRow("00:10") << QTime(0, 10) << "AM 00:10"
                               << "00:10";
        QTest::newRow("09:05") << QTime(9, 5, 59, 990) << "AM 09:05"
                               << "09:05";
        QTest::newRow("11:59:59") << QTime(11, 59, 59) << "AM 11:59"
                                  << "11:59";
        QTest::newRow("12:00") << QTime(12, 0) << "PM 12:00"
                               << "12:00";
        QTest::newRow("15:30") << QTime(15, 30, 30) << "PM 15:30"
                               << "15:30";
        QTest::newRow("23:59") << QTime(23, 59, 59) << "PM 23:59"
                               << "23:59";
    }
    void clockTexts() {
        QFETCH(QTime, now);
        QFETCH(QString, withMarker);
        QFETCH(QString, plain);
        QCOMPARE(FormatDateTime("AM/PM hh:mm", now), withMarker);
        QCOMPARE(FormatDateTime("hh:mm", now), plain);
        Window w;
        w.tick(now);
        QCOMPARE(w.form()->NowTimePanel1->Caption(), withMarker);
        QCOMPARE(w.form()->NowTimePanel2->Caption(), plain);
    }

    // The formatter's own grammar beyond the two texts the clock shows: single digits, seconds,
    // a marker after the hour (which makes it a 12-hour hour) and lower-case markers.
    void formatTokens_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single digits") << "h:n" << QTime(9, 5) << "9:5";
        QTest::newRow("seconds") << "hh:nn:ss" << QTime(9, 5, 7) << "09:05:07";
        QTest::newRow("minutes after hour") << "h:m" << QTime(23, 59) << "23:59";
        QTest::newRow("marker after, midnight") << "h:mm am/pm" << QTime(0, 30) << "12:30 am";
        QTest::newRow("marker after, noon") << "hh:mm AM/PM" << QTime(12, 0) << "12:00 PM";
        QTest::newRow("marker after, evening") << "hh:mm am/pm" << QTime(13, 5) << "01:05 pm";
        QTest::newRow("marker before, evening") << "am/pm hh:mm" << QTime(13, 5) << "pm 13:05";
    }
    void formatTokens() {
        QFETCH(QString, format);
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(FormatDateTime(format, time), expected);
    }

    // The texts are written and read with ":" whatever the user's locale writes times with.
    void separatorIgnoresLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("fi_FI") << "fi_FI";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("ja_JP") << "ja_JP";
    }
    void separatorIgnoresLocale() {
        QFETCH(QString, locale);
        const DefaultLocale restore;
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(FormatDateTime("AM/PM hh:mm", QTime(15, 30)), "PM 15:30");
        QCOMPARE(StrToTime("07:30:0"), QTime(7, 30));
        Window w(QTime(7, 0));
        w.arm("07:30", 2);
        QCOMPARE(w.form()->Caption(), "約束07:30");
        w.tick(QTime(7, 30));
        QVERIFY(w.ringing());
    }

    // The real timer: nothing before its first tick, which falls on the first even second of
    // the wall clock at least 2 s after the window was built (07:30:08 for 07:30:05), then the
    // time, and an armed plan for the current minute fires at that first tick.
    void realTimerFiresWithinOneTick() {
        Window w(QTime(7, 30, 5));
        QCOMPARE(w.form()->NowTimePanel1->Caption(), "");
        QCOMPARE(w.form()->NowTimePanel2->Caption(), "");
        QCOMPARE(w.form()->AlarmTimer->Interval(), 2000);
        const int first = w.form()->AlarmTimer->Remaining();
        QVERIFY2(first > 2500 && first <= 3000, qPrintable(QString::number(first)));
        w.arm("07:30", 2);
        QVERIFY(!w.ringing());
        QTRY_VERIFY_WITH_TIMEOUT(w.ringing(), 4000);
        QCOMPARE(w.form()->NowTimePanel1->Caption(), "AM 07:30");
        QCOMPARE(w.form()->NowTimePanel2->Caption(), "07:30");
        VerifyBroughtForward(w.form());
    }

    // The snooze starts the stopped clock timer again on the wall clock's next even second: at
    // 07:30:05.300 its first tick comes at 07:30:06; pressed at 07:32:59.300 after a ringing left
    // unattended, the snooze due at 07:33 rings at 07:33:00, not two seconds into its minute.
    void snoozeTicksOnEvenSeconds_data() {
        QTest::addColumn<QTime>("pressed");
        QTest::addColumn<int>("first");
        QTest::newRow("in the minute that rang") << QTime(7, 30, 5, 300) << 700;
        QTest::newRow("just before its minute") << QTime(7, 32, 59, 300) << 700;
        QTest::newRow("on an even second") << QTime(7, 30, 4) << 2000;
    }
    void snoozeTicksOnEvenSeconds() {
        QFETCH(QTime, pressed);
        QFETCH(int, first);
        Window w(QTime(7, 0));
        WaitMinutes = 3;
        w.arm("07:30", 2);
        w.tick(QTime(7, 30));
        QVERIFY(w.ringing());
        QCOMPARE(w.form()->AlarmTimer->Remaining(), -1);
        w.clock->set(pressed);
        w.click("MoreButton");
        QCOMPARE(PlanHour + ":" + PlanMinute, "07:33");
        const int remaining = w.form()->AlarmTimer->Remaining();
        QVERIFY2(remaining > first - 100 && remaining <= first,
                 qPrintable(QString::number(remaining)));
    }

    // Ticks at the given times; the one that must fire, -1 for none.
    void firing_data() {
        QTest::addColumn<QTime>("armedAt");      // invalid: Start is never clicked
        QTest::addColumn<QStringList>("later");  // clicks on the restored window after Start
        QTest::addColumn<QList<QTime>>("ticks");
        QTest::addColumn<int>("fires");
        QTest::newRow("armed in the minute")
            << T("07:30:10") << QStringList{} << QList<QTime>{T("07:30:12")} << 0;
        QTest::newRow("not armed")
            << QTime() << QStringList{}
            << QList<QTime>{T("07:29:58"), T("07:30"), T("07:30:02"), T("07:31")} << -1;
        QTest::newRow("first tick of the minute")
            << T("07:00") << QStringList{} << QList<QTime>{T("07:29:58"), T("07:30"), T("07:30:02")}
            << 1;
        QTest::newRow("last tick of the minute")
            << T("07:00") << QStringList{} << QList<QTime>{T("07:29:59"), T("07:30:59")} << 1;
        QTest::newRow("passed: the next day")
            << T("08:00") << QStringList{}
            << QList<QTime>{T("08:00:02"), T("12:00"),    T("23:59:58"),
                            T("00:00"),    T("07:29:58"), T("07:30")}
            << 5;
        QTest::newRow("missed minute rings late")
            << T("07:00") << QStringList{} << QList<QTime>{T("07:29:58"), T("07:31"), T("07:31:02")}
            << 1;
        QTest::newRow("minute changed while armed")
            << T("07:00") << QStringList{"SpeedButtonM8"}
            << QList<QTime>{T("07:30"), T("07:34:58"), T("07:35")} << 2;
        QTest::newRow("cleared after Start")
            << T("07:00") << QStringList{"ClearSpeedButton"} << QList<QTime>{T("07:30")} << -1;
    }
    void firing() {
        QFETCH(QTime, armedAt);
        QFETCH(QStringList, later);
        QFETCH(QList<QTime>, ticks);
        QFETCH(int, fires);
        Window w(armedAt.isValid() ? armedAt : QTime(7, 0));
        if (armedAt.isValid()) {
            w.arm("07:30", 2);
            QCOMPARE(w.form()->Caption(), "約束07:30");
        } else {
            w.click("SpeedButton8");
            w.click("SpeedButtonM7");
            w.click("SpeedButtonD2");
        }
        if (!later.isEmpty())
            w.form()->SetWindowState(wsNormal);  // the user restores it from its icon
        for (const QString& name : later)
            w.click(name);
        for (int i = 0; i < ticks.size(); ++i) {
            w.tick(ticks[i]);
            QCOMPARE(w.form()->NowTimePanel2->Caption(), ticks[i].toString("hh:mm"));
            QCOMPARE(w.ringing(), i >= fires && fires >= 0);
            if (i == fires) {
                VerifyBroughtForward(w.form());
                // Once per arming: a further tick in the same minute changes nothing.
                w.form()->SetCaption("x");
                w.tick(ticks[i].addSecs(2));
                QCOMPARE(w.form()->Caption(), "x");
                break;
            }
            QVERIFY(w.form()->AlarmTimer->Enabled());
        }
    }

    void firingSequence_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QString>("timePanel");
        QTest::newRow("約束 07:30") << 8 << 7 << 2 << "予定 AM 07:30";
        QTest::newRow("電話 15:30") << 16 << 7 << 3 << "予定 PM 03:30";
        QTest::newRow("番組 12:00") << 13 << 1 << 1 << "予定 PM 12:00";
        QTest::newRow("寝る 00:10") << 1 << 3 << 8 << "予定 AM 00:10";
    }
    void firingSequence() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, purpose);
        QFETCH(QString, timePanel);
        Window w(QTime(hour - 1, 5 * minute - 5, 1));
        w.arm(QTime(hour - 1, 5 * minute - 5).toString("hh:mm"), purpose);
        QCOMPARE(w.form()->WindowState(), wsMinimized);
        // Another window has the focus while the alarm waits.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), other.windowHandle(), 1000);
        w.tick(QTime(hour - 1, 5 * minute - 5, 3));
        VerifyBroughtForward(w.form());
        QCOMPARE(w.form()->TimePanel->Caption(), timePanel);
        QCOMPARE(w.form()->TimePanel->FontColor(), clBlue);
        QCOMPARE(w.form()->AlarmLabel->Caption(), "時間ですよ～");
        QVERIFY(w.form()->MoreButton->isEnabled());
        const QImage shown = w.form()->DoImage->Picture().toImage();
        for (int n = 1; n <= 8; ++n) {
            const QImage stored =
                w.form()->Find<TImage>(kPurposePictures.Name(n))->Picture().toImage();
            QCOMPARE(shown == stored, n == purpose);
        }
        // SoundKind 0: no sound of any kind.
        QVERIFY(!w.form()->BeepTimer->Enabled());
        QVERIFY(!w.form()->MediaPlayer1->IsOpen());
        QCOMPARE(w.program->modals().asked.size(), 0);
    }

    // The sound starts last: when the player opens the file, the minimised window is already
    // on top, restored and showing the alarm panel.
    void soundStartsLast_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("wave") << 2 << testing::sound::WaveFile({{440, 300}});
        QTest::newRow("midi") << 3 << testing::sound::MidiFile({{72, 300}});
    }
    void soundStartsLast() {
        QFETCH(int, kind);
        QFETCH(QByteArray, file);
        QTemporaryDir sounds;
        const QString path = sounds.filePath("alarm");
        testing::WriteFile(path, file);
        Window w(QTime(7, 0));
        SoundKind = std::int16_t(kind);
        (kind == 2 ? WavePath : MidiPath) = path;
        w.arm("07:30", 2);
        QCOMPARE(w.form()->WindowState(), wsMinimized);
        QCOMPARE(w.form()->FormStyle(), fsNormal);
        const SoundFileOpen open(path, w.form());
        if (!open.error().isEmpty())
            QSKIP(qPrintable("no lease on a file here: " + open.error()));
        w.tick(QTime(7, 30));
        const SoundFileOpen::Seen seen = open.seen();
        QVERIFY2(seen.opened, "the sound file was never opened");
        QVERIFY2(seen.onTop, "the sound started before the window was put on top");
        QVERIFY2(seen.state == wsNormal, "the sound started while the window was minimised");
        QVERIFY2(seen.alarmPanel, "the sound started before the alarm panel was shown");
        VerifyBroughtForward(w.form());
    }

    // The portrait named by the first argument: a name from the executable's folder, a full path
    // as it is.
    void portrait_data() {
        QTest::addColumn<QString>("file");      // written beside the executable, "" none
        QTest::addColumn<bool>("bitmap");       // a bitmap, or bytes that are none
        QTest::addColumn<QString>("argument");  // %other: a folder outside, "-": no argument
        QTest::addColumn<bool>("loaded");
        QTest::newRow("no argument") << "face.bmp" << true << "-" << false;
        QTest::newRow("empty argument") << "face.bmp" << true << "" << false;
        QTest::newRow("bitmap beside") << "face.bmp" << true << "face.bmp" << true;
        QTest::newRow("in a sub-folder") << "pics/face.bmp" << true << "pics/face.bmp" << true;
        QTest::newRow("blank in the name") << "my face.bmp" << true << "my face.bmp" << true;
        QTest::newRow("full path") << "" << true << "%other/face.bmp" << true;
        QTest::newRow("full path to nothing") << "" << true << "%other/none.bmp" << false;
        QTest::newRow("no such file") << "face.bmp" << true << "other.bmp" << false;
        QTest::newRow("a folder") << "pics/face.bmp" << true << "pics" << false;
        QTest::newRow("broken bitmap") << "face.bmp" << false << "face.bmp" << false;
    }
    void portrait() {
        QFETCH(QString, file);
        QFETCH(bool, bitmap);
        QFETCH(QString, argument);
        QFETCH(bool, loaded);
        const QImage face = Solid(30, 40, QColor(10, 200, 30));
        QTemporaryDir other;
        QVERIFY(face.save(other.path() + "/face.bmp", "BMP"));
        argument.replace("%other", other.path());
        const QStringList params = argument == "-" ? QStringList{} : QStringList{argument};
        Window w(QTime(7, 0), params);
        if (!file.isEmpty()) {
            const QString path = w.dir.path() + "/" + file;
            QDir().mkpath(QFileInfo(path).path());
            if (bitmap) {
                QVERIFY(face.save(path, "BMP"));
            } else {
                testing::WriteFile(path, QByteArray("BM") + QByteArray(60, '\x7f'));
            }
        }
        const QImage before = w.form()->FaceImage->Picture().toImage();
        w.arm("07:30", 2);
        const testing::LogCapture log;
        w.tick(QTime(7, 30));
        const QImage after = w.form()->FaceImage->Picture().toImage();
        // A portrait that was named and not shown is on the log, missing or broken alike.
        const bool named = !params.isEmpty() && !argument.isEmpty();
        const QStringList kept =
            log.messages(QtWarningMsg, "zephorin.pictures").filter("portrait kept");
        QCOMPARE(kept.size(), named && !loaded ? 1 : 0);
        if (!kept.isEmpty())
            QVERIFY(kept[0].contains(argument));
        if (loaded) {
            QCOMPARE(after.size(), face.size());
            QCOMPARE(after.pixelColor(15, 20), QColor(10, 200, 30));
        } else {
            QCOMPARE(after, before);
        }
        // Whatever the file, the firing goes on to the end, without a box.
        VerifyBroughtForward(w.form());
        QCOMPARE(w.program->modals().asked.size(), 0);
    }

    // A portrait that names no bitmap is said at start-up, long before the ringing goes without
    // it; one that will show says nothing.
    void portraitNotedAtStart_data() {
        QTest::addColumn<QString>("file");      // written beside the executable, "" none
        QTest::addColumn<QByteArray>("bytes");  // "bmp": a real bitmap
        QTest::addColumn<QString>("argument");  // %other: a folder outside
        QTest::addColumn<QString>("said");      // what the line says, "" no line
        const QByteArray bmp("bmp");
        QTest::newRow("bitmap beside") << "face.bmp" << bmp << "face.bmp"
                                       << "";
        QTest::newRow("full path") << "" << bmp << "%other/face.bmp"
                                   << "";
        QTest::newRow("no such file") << "face.bmp" << bmp << "none.bmp"
                                      << "no file at";
        QTest::newRow("full path to nothing") << "" << bmp << "%other/none.bmp"
                                              << "no file at";
        QTest::newRow("a folder") << "pics/face.bmp" << bmp << "pics"
                                  << "no file at";
        QTest::newRow("a PNG") << "face.bmp" << QByteArray("\x89PNG\r\n\x1a\n") << "face.bmp"
                               << "no readable bitmap";
        QTest::newRow("empty") << "face.bmp" << QByteArray() << "face.bmp"
                               << "no readable bitmap";
    }
    void portraitNotedAtStart() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, argument);
        QFETCH(QString, said);
        const QImage face = Solid(30, 40, QColor(10, 200, 30));
        QTemporaryDir exe;
        QTemporaryDir other;
        QVERIFY(face.save(other.path() + "/face.bmp", "BMP"));
        if (!file.isEmpty()) {
            const QString path = exe.path() + "/" + file;
            QDir().mkpath(QFileInfo(path).path());
            if (bytes == "bmp")
                QVERIFY(face.save(path, "BMP"));
            else
                testing::WriteFile(path, bytes);
        }
        argument.replace("%other", other.path());
        const testing::LogCapture log;
        Window w(exe.path(), QTime(7, 0), {argument});
        const QStringList lines =
            log.messages(QtWarningMsg, "zephorin.pictures").filter("no portrait");
        if (said.isEmpty()) {
            QCOMPARE(lines, QStringList{});
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].contains(said) && lines[0].contains(argument), qPrintable(lines[0]));
        }
    }

    // A portrait the user may not read is said as well.
    void unreadablePortraitNotedAtStart() {
        if (testing::IsRoot())
            QSKIP("root reads every file");
        QTemporaryDir exe;
        QVERIFY(Solid(30, 40, Qt::red).save(exe.path() + "/face.bmp", "BMP"));
        QVERIFY(testing::Chmod(exe.path() + "/face.bmp", 0));
        const testing::LogCapture log;
        Window w(exe.path(), QTime(7, 0), {"face.bmp"});
        QCOMPARE(
            log.messages(QtWarningMsg, "zephorin.pictures").filter("is no readable bitmap").size(),
            1);
    }

    // The portrait is read again at every ringing: a file changed during the snooze shows at the
    // second; one that is gone or no bitmap leaves the first ringing's picture.
    void portraitAtSecondRinging_data() {
        QTest::addColumn<QString>("change");  // "bitmap", "broken" or "removed"
        QTest::addColumn<bool>("shown");      // the second picture shows
        QTest::newRow("another bitmap") << "bitmap" << true;
        QTest::newRow("no bitmap any more") << "broken" << false;
        QTest::newRow("removed") << "removed" << false;
    }
    void portraitAtSecondRinging() {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        const QImage first = Solid(30, 40, QColor(10, 200, 30));
        const QImage second = Solid(36, 28, QColor(220, 20, 60));
        Window w(QTime(7, 0), {"face.bmp"});
        const QString path = w.dir.path() + "/face.bmp";
        QVERIFY(first.save(path, "BMP"));
        w.arm("07:30", 2);
        w.tick(QTime(7, 30));
        QCOMPARE(w.form()->FaceImage->Picture().toImage().pixelColor(15, 20),
                 first.pixelColor(0, 0));
        w.click("MoreButton");
        if (change == "bitmap")
            QVERIFY(second.save(path, "BMP"));
        else if (change == "broken")
            testing::WriteFile(path, QByteArray("BM") + QByteArray(60, '\x7f'));
        else
            QVERIFY(QFile::remove(path));
        w.tick(QTime(7, 33));
        VerifyBroughtForward(w.form());
        const QImage after = w.form()->FaceImage->Picture().toImage();
        const QImage& expected = shown ? second : first;
        QCOMPARE(after.size(), expected.size());
        QCOMPARE(after.pixelColor(10, 10), expected.pixelColor(0, 0));
        QCOMPARE(w.program->modals().asked.size(), 0);
    }

    // The snooze after the first ringing, then the second ringing at the new time: `days`
    // after the day that rang, or (-1) at the next tick, for a snooze of no time or less.
    void snooze_data() {
        QTest::addColumn<int>("hour");         // hour button
        QTest::addColumn<int>("minute");       // minute button
        QTest::addColumn<QString>("exactly");  // a minute no button gives, "" none
        QTest::addColumn<int>("wait");
        QTest::addColumn<QTime>("rang");
        QTest::addColumn<QTime>("next");
        QTest::addColumn<int>("days");
        QTest::newRow("07:30 +3") << 8 << 7 << "" << 3 << T("07:30") << T("07:33") << 0;
        QTest::newRow("07:58 +3") << 8 << 12 << "58" << 3 << T("07:58") << T("08:01") << 0;
        QTest::newRow("23:58 +3 wraps") << 24 << 12 << "58" << 3 << T("23:58") << T("00:01") << 1;
        QTest::newRow("07:30 +0") << 8 << 7 << "" << 0 << T("07:30") << T("07:30") << -1;
        QTest::newRow("00:00 -5 wraps back")
            << 1 << 1 << "" << -5 << T("00:00") << T("23:55") << -1;
        QTest::newRow("07:30 +1440") << 8 << 7 << "" << 1440 << T("07:30") << T("07:30") << 1;
        QTest::newRow("23:55 +32767") << 24 << 12 << "" << 32767 << T("23:55") << T("18:02") << 23;
        QTest::newRow("00:00 -32768") << 1 << 1 << "" << -32768 << T("00:00") << T("05:52") << -1;
    }
    void snooze() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, exactly);
        QFETCH(int, wait);
        QFETCH(QTime, rang);
        QFETCH(QTime, next);
        QFETCH(int, days);
        Window w(rang.addSecs(-120));
        WaitMinutes = static_cast<std::int16_t>(wait);
        w.click(QString("SpeedButton%1").arg(hour));
        w.click(QString("SpeedButtonM%1").arg(minute));
        w.click("SpeedButtonD6");
        if (!exactly.isEmpty())
            PlanMinute = exactly;  // as a plan moved by a snooze holds it
        w.click("StartSpeedButton");
        w.tick(rang);
        const QDate rangOn = w.clock->now().date();
        VerifyBroughtForward(w.form());
        const QString amPm = PlanHourAmPm;
        const QString panel1 = w.form()->PlanTimePanel1->Caption();
        const QString panel2 = w.form()->PlanTimePanel2->Caption();
        const QColor panelColour = w.form()->PlanTimePanel1->FontColor();
        const QString timePanel = w.form()->TimePanel->Caption();

        w.form()->BeepTimer->SetEnabled(true);  // as a beep alarm runs it
        w.click("MoreButton");
        QVERIFY(!w.form()->BeepTimer->Enabled());
        QCOMPARE(w.form()->Caption(), "会議" + rang.toString("hh:mm"));
        QCOMPARE(w.form()->FormStyle(), fsNormal);
        QVERIFY(!(w.form()->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(w.form()->WindowState(), wsMinimized);
        QCOMPARE(PlanHour + ":" + PlanMinute, next.toString("hh:mm"));
        QCOMPARE(w.form()->AlarmLabel->Caption(), "もう待たない！");
        QCOMPARE(w.form()->TimePanel->FontColor(), clYellow);
        QVERIFY(!w.form()->MoreButton->isEnabled());
        QVERIFY(w.form()->AlarmTimer->Enabled());
        QVERIFY(Armed);
        // Left as they were.
        QCOMPARE(PlanHourAmPm, amPm);
        QCOMPARE(w.form()->PlanTimePanel1->Caption(), panel1);
        QCOMPARE(w.form()->PlanTimePanel2->Caption(), panel2);
        QCOMPARE(w.form()->PlanTimePanel1->FontColor(), panelColour);
        QCOMPARE(w.form()->TimePanel->Caption(), timePanel);
        QVERIFY(!w.form()->AlarmPanel->isHidden());

        // The rest of the minute that rang: rings again only when the snooze is due at once.
        w.tick(rang.addSecs(2));
        QCOMPARE(w.form()->Caption() == "Zephorin", days < 0);
        if (days >= 0) {
            const QDateTime due(rangOn.addDays(days), next);
            w.tick(due.addSecs(-2));
            QVERIFY(Armed);
            w.tick(due);
        }
        VerifyBroughtForward(w.form());
        QCOMPARE(w.form()->TimePanel->Caption(), timePanel);
        QCOMPARE(w.form()->TimePanel->FontColor(), clYellow);
        QCOMPARE(w.form()->AlarmLabel->Caption(), "もう待たない！");
        QVERIFY(!w.form()->MoreButton->isEnabled());
        // The greyed snooze takes no click.
        w.click("MoreButton");
        QCOMPARE(w.form()->WindowState(), wsNormal);
        QCOMPARE(w.form()->Caption(), "Zephorin");
    }

    // "わかったよ" ends the program in every state it can be clicked in.
    void acknowledge_data() {
        QTest::addColumn<int>("snoozes");
        QTest::addColumn<bool>("secondRinging");
        QTest::newRow("first ringing") << 0 << false;
        QTest::newRow("restored while waiting") << 1 << false;
        QTest::newRow("second ringing") << 1 << true;
    }
    void acknowledge() {
        QFETCH(int, snoozes);
        QFETCH(bool, secondRinging);
        Window w(QTime(7, 0));
        w.arm("07:30", 2);
        w.tick(QTime(7, 30));
        QVERIFY(w.ringing());
        if (snoozes) {
            w.click("MoreButton");
            if (secondRinging) {
                w.tick(QTime(7, 33));
                VerifyBroughtForward(w.form());
            } else {
                w.form()->SetWindowState(wsNormal);  // the user restores it from its icon
            }
        }
        QVERIFY(!Application->Terminated());
        w.click("OkButton");
        QVERIFY(Application->Terminated());
        QVERIFY(!w.form()->isVisible());
    }

    // Input meant for another window does not end or snooze the ringing alarm. Steps after the
    // ringing, on the guard's clock: "+ms" lets time pass; "click:", "press:" and "release:" a
    // mouse button over OkButton or MoreButton; "key:" a key pressed and released; "type:ms"
    // letters, blanks and Returns typed at 10 a second for that long; "tick:hh:mm" a clock
    // tick; "action:key" an action chosen in the notification; "away" the window put to its
    // icon (a window manager that has not shown it yet), "back" shown and activated again.
    // What the alarm is in at the end: ringing, ended or snoozed.
    void strayInput_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("outcome");
        const auto row = [](const char* name, const QString& steps, const char* outcome) {
            QTest::newRow(name) << steps.split(' ') << QString(outcome);
        };
        row("a click in the first second", "+900 click:OkButton", "ringing");
        row("a click after it", "+1000 click:OkButton", "ended");
        row("the snooze clicked in the first second", "+500 click:MoreButton", "ringing");
        row("the snooze clicked after it", "+1200 click:MoreButton", "snoozed");
        row("pressed in the first second, released after it",
            "+500 press:OkButton +1000 release:OkButton", "ringing");
        row("then a whole click", "+500 press:OkButton +1000 release:OkButton click:OkButton",
            "ended");
        row("Space at once", "key:Space", "ringing");
        row("Space after a second of quiet", "+1000 key:Space", "ended");
        row("Return after a second of quiet", "+1000 key:Return", "ended");
        row("typing on", "type:3000", "ringing");
        // The last key typed comes 100 ms before the typing ends.
        row("typing, then less than a second of quiet", "type:3000 +800 key:Space", "ringing");
        row("typing, then a second of quiet", "type:3000 +900 key:Space", "ended");
        row("Space kept back, then Space after quiet", "+500 key:Space +1000 key:Space", "ended");
        row("once open, keys go on working", "+1000 key:Tab key:Space", "snoozed");
        row("typing keeps the mouse back too", "type:2000 click:OkButton", "ringing");
        row("typing, then a click after less than a second", "type:3000 +800 click:OkButton",
            "ringing");
        row("typing, then a click after a second of quiet", "type:3000 +900 click:OkButton",
            "ended");
        row("a click kept back keeps the next one back", "+500 click:OkButton +900 click:OkButton",
            "ringing");
        row("a window shown late: its own first second", "away +5000 back +900 click:OkButton",
            "ringing");
        row("a window shown late, after its first second", "away +5000 back +1000 click:OkButton",
            "ended");
        row("わかったよ from the notification in the first second", "+500 action:ok", "ringing");
        row("わかったよ from the notification after it", "+1000 action:ok", "ended");
        row("わかったよ from the notification while typing", "type:3000 +800 action:ok", "ringing");
        row("the snooze from the notification", "+1000 action:more", "snoozed");
        row("no snooze from the notification at the second ringing",
            "+1200 click:MoreButton tick:07:33 +1000 action:more", "ringing");
        row("the notification clicked itself brings nothing to an end", "+1000 action:default",
            "ringing");
        row("the second ringing is guarded anew",
            "+1200 click:MoreButton tick:07:33 +500 click:OkButton key:Space", "ringing");
        row("the second ringing, after its second",
            "+1200 click:MoreButton tick:07:33 +1000 click:OkButton", "ended");
    }
    void strayInput() {
        QFETCH(QStringList, steps);
        QFETCH(QString, outcome);
        Window w(QTime(7, 0));
        w.arm("07:30", 2);
        w.tick(QTime(7, 30));
        QVERIFY(w.ringing());
        QWindow* handle = w.form()->windowHandle();
        // Back from another window, as from its icon: activated anew, the focus on OkButton.
        QWidget other;
        const auto activate = [&] {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            w.form()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.form()));
        };
        activate();
        QCOMPARE(QApplication::focusWidget(), w.form()->OkButton);
        const auto at = [&](const QString& name) {
            return testing::CentreInWindow(w.form()->Find<QWidget>(name));
        };
        const QList<Qt::Key> typed = {Qt::Key_A, Qt::Key_Space, Qt::Key_S, Qt::Key_Return};
        for (const QString& step : steps) {
            const QString arg = step.section(':', 1);
            if (step.startsWith('+')) {
                testing::PassTime(step.mid(1).toInt());
            } else if (step.startsWith("click:")) {
                QTest::mouseClick(handle, Qt::LeftButton, {}, at(arg));
            } else if (step.startsWith("press:")) {
                QTest::mousePress(handle, Qt::LeftButton, {}, at(arg));
            } else if (step.startsWith("release:")) {
                QTest::mouseRelease(handle, Qt::LeftButton, {}, at(arg));
            } else if (step.startsWith("key:")) {
                QTest::keyClick(handle, arg == "Space"    ? Qt::Key_Space
                                        : arg == "Return" ? Qt::Key_Return
                                                          : Qt::Key_Tab);
            } else if (step.startsWith("type:")) {
                for (int ms = 0, n = 0; ms < arg.toInt(); ms += 100, ++n) {
                    QTest::keyClick(handle, typed[n % typed.size()]);
                    testing::PassTime(100);
                }
            } else if (step.startsWith("action:")) {
                w.form()->NoticeAction(arg);
            } else if (step == "away") {
                w.form()->showMinimized();
                QTRY_VERIFY(w.form()->isMinimized());
            } else if (step == "back") {
                w.form()->showNormal();
                activate();
            } else if (step.startsWith("tick:")) {
                w.tick(QTime::fromString(arg, "hh:mm"));
                activate();
            } else {
                QFAIL(qPrintable("no step " + step));
            }
        }
        const QString now = Application->Terminated()                         ? "ended"
                            : w.form()->WindowState() == wsMinimized && Armed ? "snoozed"
                            : w.ringing()                                     ? "ringing"
                                                                              : "neither";
        QCOMPARE(now, outcome);
    }

    // The window operations the alarm relies on; the style change re-creates the native window.
    void windowOperations_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("normal") << false;
        QTest::newRow("minimised") << true;
    }
    void windowOperations() {
        QFETCH(bool, minimised);
        Window w;
        TMainForm* form = w.form();
        if (minimised)
            form->SetWindowState(wsMinimized);
        QCOMPARE(form->WindowState(), minimised ? wsMinimized : wsNormal);
        form->SetFormStyle(fsStayOnTop);
        QCOMPARE(form->FormStyle(), fsStayOnTop);
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(form->isVisible());
        QVERIFY(form->windowHandle()->isVisible());
        QCOMPARE(form->WindowState(), minimised ? wsMinimized : wsNormal);
        form->SetWindowState(wsNormal);
        QCOMPARE(form->WindowState(), wsNormal);
        QVERIFY(form->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), form->windowHandle(), 1000);
        form->SetFormStyle(fsNormal);
        QVERIFY(!(form->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(form->isVisible());
        // A hidden window stays hidden whatever its state.
        form->hide();
        form->SetWindowState(wsMinimized);
        form->SetFormStyle(fsStayOnTop);
        form->SetWindowState(wsNormal);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->WindowState(), wsNormal);
    }
};

ZEPHORIN_TEST_MAIN(ClockTest)
#include "test_clock.moc"
