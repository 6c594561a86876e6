// The plan: the hour, minute and purpose rows clicked through the shown window, the colour of
// the planned time, Start and Clear, and the number and time routines they rest on.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Main.h"
#include "SoundFixtures.h"
#include "TestSupport.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/Graphics.h"

using namespace sys;
using namespace vcl;

namespace {

// The order here fixes the order of the names that down() returns: hours, then minutes, then
// purposes, whatever the order of the clicks. Expected lists must be written the same way, so the
// purpose SpeedButtonD2 clicked before SpeedButton8 still comes after it.
const NumberedRow kRows[] = {kHourButtons, kMinuteButtons, kPurposeButtons};

// Adds only queries to the started window. Both lists are read from the buttons at each call, so a
// test can ask before and after a click and compare the answers.
struct Window : testing::StartedWindow {
    using StartedWindow::StartedWindow;
    // The row helpers use the result straight away, so the names a NumberedRow makes have to match
    // the names of buttons on the form.
    TSpeedButton* button(const QString& name) const { return form()->Find<TSpeedButton>(name); }
    // Every button of the three rows that is down.
    QStringList down() const {
        QStringList names;
        for (const NumberedRow& row : kRows) {
            // Button names count from 1, so the count itself is the last valid number.
            for (int n = 1; n <= row.count; ++n) {
                if (button(row.Name(n))->Down())
                    names << row.Name(n);
            }
        }
        return names;
    }
    // Every hour and minute button whose caption is blue.
    QStringList blue() const {
        QStringList names;
        // The purpose row is left out: its captions are not expected to turn blue, and a test that
        // compares with down() has to drop those names first.
        for (const NumberedRow& row : {kHourButtons, kMinuteButtons}) {
            for (int n = 1; n <= row.count; ++n) {
                const QString name = row.Name(n);
                // A caption is expected to be either blue or black. One of another colour is
                // listed with a question mark, as in "SpeedButton8?", so that the comparison fails
                // and names the button instead of passing it over.
                if (button(name)->FontColor() == clBlue)
                    names << name;
                else if (button(name)->FontColor() != clBlack)
                    names << name + "?";
            }
        }
        return names;
    }
};

}  // namespace

class PlanTest : public QObject {
    Q_OBJECT

  private slots:
    void hourButton_data() {
        QTest::addColumn<int>("before");  // an hour button clicked first, 0 for none
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("hourAmPm");
        // Button n stands for hour n - 1, so button 1 gives "00". The twelve-hour text keeps
        // midnight as "AM 00" and does not turn it into 12.
        QTest::newRow("button 1") << 0 << 1 << "00"
                                  << "AM 00";
        QTest::newRow("button 12 after 3") << 3 << 12 << "11"
                                           << "AM 11";
        // Noon is "PM 12", and only from the next hour on are twelve hours taken off: button 14 is
        // hour 13 and reads "PM 01".
        QTest::newRow("button 13") << 0 << 13 << "12"
                                   << "PM 12";
        QTest::newRow("button 14 after 13") << 13 << 14 << "13"
                                            << "PM 01";
        // The two ends of the row: button 1 must come up again when button 24 goes down, although
        // they lie farthest apart.
        QTest::newRow("button 24 after 1") << 1 << 24 << "23"
                                           << "PM 11";
    }
    void hourButton() {
        QFETCH(int, before);
        QFETCH(int, n);
        QFETCH(QString, hour);
        QFETCH(QString, hourAmPm);
        Window w;
        const QString name = kHourButtons.Name(n);
        // Zero means that no hour was chosen before. Otherwise this click leaves a button down,
        // which the next one has to release.
        if (before)
            w.click(kHourButtons.Name(before));
        w.click(name);
        QCOMPARE(PlanHour, hour);
        QCOMPARE(PlanHourAmPm, hourAmPm);
        // A list of exactly one name also shows that the earlier hour has come up, and the blue
        // list below that its caption is black again.
        QCOMPARE(w.down(), QStringList{name});
        QCOMPARE(w.blue(), QStringList{name});
        QCOMPARE(w.form()->PlanTimePanel1->Caption(), hourAmPm + ":??");
        QCOMPARE(w.form()->PlanTimePanel2->Caption(), hour + ":??");
        QVERIFY(w.form()->ClearSpeedButton->isEnabled());
        // An hour alone is enough to clear but not enough to start.
        QVERIFY(!w.form()->StartSpeedButton->isEnabled());
    }

    void minuteButton_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("minute");
        // Button n stands for minute (n - 1) * 5, so button 7 gives "30" and button 12 gives "55".
        QTest::newRow("button 1") << 1 << "00";
        QTest::newRow("button 2") << 2 << "05";
        QTest::newRow("button 7") << 7 << "30";
        QTest::newRow("button 12") << 12 << "55";
    }
    void minuteButton() {
        QFETCH(int, n);
        QFETCH(QString, minute);
        // One second before midnight lies past every time the rows can give, so a comparison made
        // by mistake would turn the panels red.
        Window w(QTime(23, 59, 59));
        const QString name = kMinuteButtons.Name(n);
        w.click(name);
        QCOMPARE(PlanMinute, minute);
        QCOMPARE(w.down(), QStringList{name});
        QCOMPARE(w.blue(), QStringList{name});
        QCOMPARE(w.form()->PlanTimePanel1->Caption(), "??:" + minute);
        QCOMPARE(w.form()->PlanTimePanel2->Caption(), "??:" + minute);
        // Without an hour nothing is compared: the panels stay blue even at the end of the day.
        QCOMPARE(w.form()->PlanTimePanel1->FontColor(), clBlue);
        QCOMPARE(w.form()->PlanTimePanel2->FontColor(), clBlue);
        QVERIFY(!w.form()->StartSpeedButton->isEnabled());
    }

    void planColour_data() {
        QTest::addColumn<QTime>("first");  // the clock at the hour click
        QTest::addColumn<QTime>("last");   // at the minute click, which decides
        QTest::addColumn<QColor>("colour");
        QTest::newRow("07:29:59") << QTime(6, 0) << QTime(7, 29, 59) << clBlue;
        // The last fraction of a second before the planned minute still counts as before it.
        QTest::newRow("07:29:59.99") << QTime(6, 0) << QTime(7, 29, 59, 990) << clBlue;
        // Equality counts as come: the colour is red from the first instant of 07:30.
        QTest::newRow("07:30:00") << QTime(6, 0) << QTime(7, 30, 0) << clRed;
        QTest::newRow("07:30:30") << QTime(6, 0) << QTime(7, 30, 30) << clRed;
        // Red is not final. The hour click at 08:00 finds 07:30 past, and the minute clicks at
        // 00:00 find it ahead, so the colour has to be set in both directions.
        QTest::newRow("red at the hour, blue again") << QTime(8, 0) << QTime(0, 0) << clBlue;
        QTest::newRow("evening") << QTime(6, 0) << QTime(23, 59, 59) << clRed;
    }
    void planColour() {
        QFETCH(QTime, first);
        QFETCH(QTime, last);
        QFETCH(QColor, colour);
        Window w(first);
        // With the minute chosen first, 30 from button 7, the hour click that follows completes
        // 07:30 and is the one that compares it with the clock.
        w.click("SpeedButtonM7");
        w.click("SpeedButton8");
        // The same strict comparison as the rows expect: before 07:30 is blue, 07:30 itself and
        // later is red.
        const QColor afterHour = first < QTime(7, 30) ? clBlue : clRed;
        QCOMPARE(w.form()->PlanTimePanel1->FontColor(), afterHour);
        w.clock->set(last);
        w.click("SpeedButtonM7");  // releases the minute: the colour is decided all the same
        // Down again, so that the row ends as a user would leave it; the minute reads "30"
        // throughout, as the captions below confirm.
        w.click("SpeedButtonM7");
        QCOMPARE(w.form()->PlanTimePanel1->FontColor(), colour);
        QCOMPARE(w.form()->PlanTimePanel2->FontColor(), colour);
        QCOMPARE(w.form()->PlanTimePanel1->Caption(), "AM 07:30");
        QCOMPARE(w.form()->PlanTimePanel2->Caption(), "07:30");
        // A purpose click does not decide it again.
        w.clock->set(last < QTime(7, 30) ? QTime(8, 0) : QTime(7, 0));
        // The clock now stands on the other side of 07:30. After a last click at 07:29:59 it shows
        // 08:00, so a colour decided anew would be red where blue is expected.
        w.click("SpeedButtonD1");
        QCOMPARE(w.form()->PlanTimePanel1->FontColor(), colour);
    }

    // Sequences of clicks and the state they leave. The rows are three radio sets of their own.
    void enabling_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("down");
        QTest::addColumn<QString>("plan");  // PlanHour PlanMinute PlanDoing
        QTest::addColumn<QString>("panel1");
        QTest::addColumn<QString>("panel2");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("start");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << "?? ?? ??"
                                 << ""
                                 << "" << false << false;
        QTest::newRow("minute first")
            << QStringList{"SpeedButtonM2"} << QStringList{"SpeedButtonM2"} << "?? 05 ??"
            << "??:05"
            << "??:05" << true << false;
        // A purpose has no place in the panels, so they stay empty, yet there is already something
        // to clear.
        QTest::newRow("purpose first")
            << QStringList{"SpeedButtonD3"} << QStringList{"SpeedButtonD3"} << "?? ?? 3"
            << ""
            << "" << true << false;
        // Releasing a button does not take back its value: the purpose stays 3 with no button
        // down, and Clear stays enabled.
        QTest::newRow("purpose released")
            << QStringList{"SpeedButtonD3", "SpeedButtonD3"} << QStringList{} << "?? ?? 3"
            << ""
            << "" << true << false;
        QTest::newRow("hour and minute")
            << QStringList{"SpeedButton8", "SpeedButtonM7"}
            << QStringList{"SpeedButton8", "SpeedButtonM7"} << "07 30 ??"
            << "AM 07:30"
            << "07:30" << true << false;
        QTest::newRow("purpose and hour")
            << QStringList{"SpeedButtonD2", "SpeedButton8"}
            << QStringList{"SpeedButton8", "SpeedButtonD2"} << "07 ?? 2"
            << "AM 07:??"
            << "07:??" << true << false;
        QTest::newRow("all three, all down")
            << QStringList{"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"}
            << QStringList{"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"} << "07 30 2"
            << "AM 07:30"
            << "07:30" << true << true;
        // The clicks run minute, hour, purpose, while the expected names stand in row order.
        QTest::newRow("purpose last of three")
            << QStringList{"SpeedButtonM12", "SpeedButton24", "SpeedButtonD8"}
            << QStringList{"SpeedButton24", "SpeedButtonM12", "SpeedButtonD8"} << "23 55 8"
            << "PM 11:55"
            << "23:55" << true << true;
        // Start follows the plan's values and not the buttons: hour 07 is kept after its button
        // comes up, so the plan is still complete.
        QTest::newRow("the down hour released")
            << QStringList{"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2", "SpeedButton8"}
            << QStringList{"SpeedButtonM7", "SpeedButtonD2"} << "07 30 2"
            << "AM 07:30"
            << "07:30" << true << true;
        // A complete plan can be changed without Clear. Button 16 gives hour 15, shown as "PM 03",
        // and each row releases its former button.
        QTest::newRow("another of each row")
            << QStringList{"SpeedButton8",  "SpeedButtonM7", "SpeedButtonD2",
                           "SpeedButton16", "SpeedButtonM1", "SpeedButtonD5"}
            << QStringList{"SpeedButton16", "SpeedButtonM1", "SpeedButtonD5"} << "15 00 5"
            << "PM 03:00"
            << "15:00" << true << true;
        // Clear must forget the hour itself and not just raise its button, or the later minute
        // click would bring back "15:30".
        QTest::newRow("hour 15, Clear, minute 7")
            << QStringList{"SpeedButton16", "ClearSpeedButton", "SpeedButtonM7"}
            << QStringList{"SpeedButtonM7"} << "?? 30 ??"
            << "??:30"
            << "??:30" << true << false;
    }
    void enabling() {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, down);
        QFETCH(QString, plan);
        QFETCH(QString, panel1);
        QFETCH(QString, panel2);
        QFETCH(bool, clear);
        QFETCH(bool, start);
        Window w;
        for (const QString& name : clicks)
            w.click(name);
        QCOMPARE(w.down(), down);
        // The expected blue captions follow from the expected down buttons, less the purposes. The
        // prefix with its D matches neither the hour names, where a digit follows, nor the minute
        // names with their M.
        QStringList blue;
        for (const QString& name : down) {
            if (!name.startsWith("SpeedButtonD"))
                blue << name;
        }
        QCOMPARE(w.blue(), blue);
        QCOMPARE(QStringList({PlanHour, PlanMinute, PlanDoing}).join(' '), plan);
        QCOMPARE(w.form()->PlanTimePanel1->Caption(), panel1);
        QCOMPARE(w.form()->PlanTimePanel2->Caption(), panel2);
        QCOMPARE(w.form()->ClearSpeedButton->isEnabled(), clear);
        QCOMPARE(w.form()->StartSpeedButton->isEnabled(), start);
        // No row clicks Start, so even a complete plan must neither arm nor change the window's
        // caption.
        QVERIFY(!Armed);
        QCOMPARE(w.form()->Caption(), "Zephorin");
    }

    void start_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("caption");
        // The caption is the purpose's word followed by the 24-hour time, with no space or AM/PM
        // between them.
        QTest::newRow("約束07:30")
            << QStringList{"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"} << "約束07:30";
        QTest::newRow("寝る23:55")
            << QStringList{"SpeedButtonD8", "SpeedButtonM12", "SpeedButton24"} << "寝る23:55";
        // Midnight comes from the first button of both rows, so zeros must count as chosen values
        // and not as an empty plan.
        QTest::newRow("番組00:00")
            << QStringList{"SpeedButton1", "SpeedButtonD1", "SpeedButtonM1"} << "番組00:00";
    }
    void start() {
        QFETCH(QStringList, clicks);
        QFETCH(QString, caption);
        Window w;
        for (const QString& name : clicks)
            w.click(name);
        // Taken before Start, as the buttons must be the same afterwards.
        const QStringList down = w.down();
        w.click("StartSpeedButton");
        QCOMPARE(w.form()->Caption(), caption);
        QCOMPARE(w.form()->WindowState(), wsMinimized);
        QVERIFY(w.form()->isMinimized());
        QVERIFY(Armed);
        // Start latches nothing and changes no button.
        QVERIFY(!w.form()->StartSpeedButton->Down());
        QVERIFY(w.form()->StartSpeedButton->isEnabled());
        QCOMPARE(w.down(), down);
        QCOMPARE(w.form()->FormStyle(), fsNormal);
    }

    // Clear after every kind of plan leaves the window's plan area as at start.
    void clear_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("onTop");
        QTest::newRow("a minute only") << QStringList{"SpeedButtonM3"} << false << false;
        QTest::newRow("complete") << QStringList{"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"}
                                  << false << false;
        QTest::newRow("armed, restored, on top")
            << QStringList{"SpeedButton24", "SpeedButtonM12", "SpeedButtonD8"} << true << true;
        // No button is down when Clear is clicked, but hour 04 and purpose 4 are still in the
        // plan, so Clear has to be enabled and has work to do.
        QTest::newRow("released buttons")
            << QStringList{"SpeedButton5", "SpeedButton5", "SpeedButtonD4", "SpeedButtonD4"}
            << false << false;
    }
    void clear() {
        QFETCH(QStringList, clicks);
        QFETCH(bool, armed);
        QFETCH(bool, onTop);
        Window w(QTime(23, 59));  // every plan has come: the panels turn red
        for (const QString& name : clicks)
            w.click(name);
        if (armed) {
            w.click("StartSpeedButton");
            QVERIFY(Armed);
            // Start has minimized the window, so it is brought back before Clear is clicked.
            w.form()->SetWindowState(wsNormal);  // the user restores it from its icon
        }
        if (onTop)
            w.form()->SetFormStyle(fsStayOnTop);
        // A sound still open, as a ringing leaves it, so that its closing shows.
        const QString sound = w.dir.path() + "/tone.wav";
        testing::WriteFile(sound, testing::sound::WaveFile({{440, 300}}));
        w.form()->MediaPlayer1->FileName = sound;
        // Opened but not played, so the player cannot close by reaching the end of the sound: only
        // Clear can account for its being closed below.
        w.form()->MediaPlayer1->Open();
        QVERIFY(w.form()->MediaPlayer1->IsOpen());
        // Kept for the comparison after Clear, as they differ by row: the armed plan of 23:55 has
        // its own caption and, at 23:59, red panels.
        const QColor colour = w.form()->PlanTimePanel1->FontColor();
        const QString caption = w.form()->Caption();
        w.click("ClearSpeedButton");
        QCOMPARE(w.form()->FormStyle(), fsNormal);
        // The form's own style is not enough: the window flag is what Qt acts on.
        QVERIFY(!(w.form()->windowFlags() & Qt::WindowStaysOnTopHint));
        // Qt hides a widget when its window flags are changed, so leaving the on-top style needs
        // the window shown again.
        QVERIFY(w.form()->isVisible());
        // The twelve-hour text is a value of its own and must be reset along with the plain hour.
        QCOMPARE(QStringList({PlanHour, PlanHourAmPm, PlanMinute, PlanDoing}),
                 QStringList({"??", "??", "??", "??"}));
        QVERIFY(!Armed);
        QVERIFY(!w.form()->StartSpeedButton->isEnabled());
        QCOMPARE(w.form()->PlanTimePanel1->Caption(), "");
        QCOMPARE(w.form()->PlanTimePanel2->Caption(), "");
        QVERIFY(!w.form()->MediaPlayer1->IsOpen());
        QCOMPARE(w.down(), QStringList{});
        QCOMPARE(w.blue(), QStringList{});
        QVERIFY(!w.form()->ClearSpeedButton->isEnabled());
        // Left alone: the caption, the panels' colour, the clock.
        QCOMPARE(w.form()->Caption(), caption);
        QCOMPARE(w.form()->PlanTimePanel1->FontColor(), colour);
        QCOMPARE(w.form()->PlanTimePanel2->FontColor(), colour);
        QVERIFY(w.form()->AlarmTimer->Enabled());
        // A disabled Clear takes no click; the rows work as at start.
        w.click("ClearSpeedButton");
        w.click("SpeedButtonM2");
        QCOMPARE(w.form()->PlanTimePanel2->Caption(), "??:05");
        QVERIFY(w.form()->ClearSpeedButton->isEnabled());
    }

    // The routines the plan is written and compared with.
    void format_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // The precision in "%2.2d" asks for at least two digits and fills up with zeros, where a
        // width alone would fill up with spaces.
        QTest::newRow("0") << "%2.2d" << 0 << "00";
        QTest::newRow("5") << "%2.2d" << 5 << "05";
        QTest::newRow("23") << "%2.2d" << 23 << "23";
        // Two digits are a minimum, so a longer number is not cut.
        QTest::newRow("123") << "%2.2d" << 123 << "123";
        // The sign is not counted as a digit: -5 becomes "-05", three characters.
        QTest::newRow("-5") << "%2.2d" << -5 << "-05";
        QTest::newRow("AM 07") << "AM %2.2d" << 7 << "AM 07";
        QTest::newRow("PM 12") << "PM %2.2d" << 12 << "PM 12";
    }
    void format() {
        QFETCH(QString, format);
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(Format(format.toUtf8().constData(), value), text);
    }

    void strToTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");  // invalid: EConvertError
        QTest::newRow("07:30:0") << "07:30:0" << QTime(7, 30);
        // Midnight is a valid QTime, unlike the default-made one, so it is not mistaken for an
        // expected failure.
        QTest::newRow("00:00:0") << "00:00:0" << QTime(0, 0);
        QTest::newRow("23:55:0") << "23:55:0" << QTime(23, 55);
        QTest::newRow("7:5") << "7:5" << QTime(7, 5);
        // The hours end at 23; 24:00 is refused and not taken as the next midnight.
        QTest::newRow("24:00:0") << "24:00:0" << QTime();
        // The text that a plan without an hour would give must raise the error and not pass for
        // some time of day.
        QTest::newRow("??:30:0") << "??:30:0" << QTime();
        QTest::newRow("07:60:0") << "07:60:0" << QTime();
        QTest::newRow("0730") << "0730" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void strToTime() {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        if (time.isValid()) {
            QCOMPARE(StrToTime(text), time);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, StrToTime(text));
        }
    }

    void strToInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // A column of its own, since 0 is a proper result, as for "00", and cannot also stand for
        // a failure.
        QTest::addColumn<bool>("valid");
        QTest::newRow("07") << "07" << 7 << true;
        QTest::newRow("55") << "55" << 55 << true;
        QTest::newRow("00") << "00" << 0 << true;
        QTest::newRow("-3") << "-3" << -3 << true;
        QTest::newRow("??") << "??" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
        // The whole text has to be a number: digits at its start do not yield 7.
        QTest::newRow("7a") << "7a" << 0 << false;
    }
    void strToInt() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, valid);
        if (valid) {
            QCOMPARE(StrToInt(text), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
        }
    }
};

ZEPHORIN_TEST_MAIN(PlanTest)
#include "test_plan.moc"
