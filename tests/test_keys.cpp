// Keys reach only what the user can see: the controls a panel covers (the settings area under
// the title, the plan area under the alarm) take neither the focus nor keys, and take them again
// once uncovered. Arrow keys move the sound choice. Keys go through the window, as a user's do.
#include <QFile>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include "Info.h"
#include "Main.h"
#include "TestSupport.h"
#include "platform/widgets/Cover.h"
#include "platform/widgets/WinControls.h"
#include "settings.h"

using testing::ClickControl;
using testing::Program;

namespace {

const QByteArray kSettings = "[ZEPHORIN]\r\nALARM=1\r\nBEEPS=12\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n";

// Every key a user might try on the settings area.
const QList<Qt::Key> kEveryKey = {Qt::Key_Right, Qt::Key_Right, Qt::Key_End,    Qt::Key_Tab,
                                  Qt::Key_Tab,   Qt::Key_Space, Qt::Key_Down,   Qt::Key_PageDown,
                                  Qt::Key_Left,  Qt::Key_Home,  Qt::Key_Backtab};

}  // namespace

class KeysTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        testing::WriteSettingsBeside(dir_->path(), kSettings);
    }
    void cleanup() {
        program_.reset();
        dir_.reset();
    }

    // The first focus is the first stop of the tab order that is neither covered nor hidden:
    // the hour row while no alarm rings, わかったよ while one does.
    void firstFocus_data() {
        QTest::addColumn<bool>("areaOpen");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<QString>("focused");
        QTest::newRow("normal start") << false << false << "SpeedButton1";
        QTest::newRow("area open") << true << false << "SpeedButton1";
        QTest::newRow("ringing, area closed") << false << true << "OkButton";
        QTest::newRow("ringing, area open") << true << true << "OkButton";
    }
    void firstFocus() {
        QFETCH(bool, areaOpen);
        QFETCH(bool, ringing);
        QFETCH(QString, focused);
        Start();
        Form()->InitPanel->setVisible(!areaOpen);
        Form()->AlarmPanel->setVisible(ringing);
        Show();
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(focus ? focus->objectName() : QString(), focused);
    }

    // A normal start: whatever keys are pressed, the covered area keeps its values.
    void coveredAreaTakesNoKeys() {
        Start();
        Show();
        Press(kEveryKey);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(!vcl::IsCovered(QApplication::focusWidget()));
        QCOMPARE(BeepCount, 12);
        QCOMPARE(SoundKind, 1);
        QCOMPARE(Form()->BeepScrollBar->Position(), 12);
        QCOMPARE(Form()->SoundRadioGroup->ItemIndex(), 1);
    }

    // Opened by 音の選択, the area takes keys; saved, it is covered again and takes none.
    void openAreaTakesKeysUntilSaved() {
        Start();
        Show();
        ClickControl(Form(), "SetUpSpeedButton");
        // A click leaves the focus on the hour row; Tab goes on to the area.
        TabTo(Form()->SoundRadioGroup->Button(1));  // BEEP, the one selected
        Press({Qt::Key_Right});
        QCOMPARE(SoundKind, 2);
        Press({Qt::Key_Tab});  // the group is one stop: on to the scroll bar
        QCOMPARE(QApplication::focusWidget(), Form()->BeepScrollBar);
        Press({Qt::Key_End, Qt::Key_Left});
        QCOMPARE(BeepCount, 59);
        QCOMPARE(Form()->BeepPanel->Caption(), QString("59"));

        ClickControl(Form(), "RegSpeedButton");
        QVERIFY(Form()->InitPanel->isVisible());
        QCOMPARE(QApplication::focusWidget(), Form()->Find<QWidget>("SpeedButton1"));
        Press(kEveryKey);
        QCOMPARE(BeepCount, 59);
        QCOMPARE(SoundKind, 2);

        // Opened again, the controls take the focus again.
        ClickControl(Form(), "SetUpSpeedButton");
        TabTo(Form()->SoundRadioGroup->Button(2));
        Press({Qt::Key_Right});
        QCOMPARE(SoundKind, 3);
    }

    // Closed from the keyboard, the area leaves the keys at 音の選択, where it was opened, not at
    // the window's first stop: Space there opens it again. A save or a cancel, a change or none,
    // and the question answered, all close it alike.
    void closedByKeysLeavesFocusOnSoundChoice_data() {
        QTest::addColumn<QString>("closer");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("key");
        QTest::newRow("設定を保存, Space") << "RegSpeedButton" << true << int(Qt::Key_Space);
        QTest::newRow("設定を保存, Enter") << "RegSpeedButton" << false << int(Qt::Key_Return);
        QTest::newRow("ｷｬﾝｾﾙ, nothing changed") << "CansSpeedButton" << false << int(Qt::Key_Space);
        QTest::newRow("ｷｬﾝｾﾙ, はい to saving") << "CansSpeedButton" << true << int(Qt::Key_Space);
    }
    void closedByKeysLeavesFocusOnSoundChoice() {
        QFETCH(QString, closer);
        QFETCH(bool, changed);
        QFETCH(int, key);
        Start();
        Show();
        TabTo(Form()->SetUpSpeedButton);
        Press({Qt::Key_Space});
        QVERIFY(!Form()->InitPanel->isVisible());
        QCOMPARE(QApplication::focusWidget(), Form()->SoundRadioGroup->Button(1));
        if (changed)
            Press({Qt::Key_Right});
        program_->modals().answers.append(vcl::ModalAnswer{vcl::mrYes, {}});
        TabTo(Form()->Find<QWidget>(closer));
        Press({Qt::Key(key)});
        QVERIFY(Form()->InitPanel->isVisible());
        QCOMPARE(QApplication::focusWidget(), Form()->SetUpSpeedButton);
        // Saved by the button or by はい to the question: the change is in the file.
        QCOMPARE(testing::ReadFile(testing::SettingsBeside(dir_->path())).contains("ALARM=2"),
                 changed);
        Press({Qt::Key_Space});
        QVERIFY(!Form()->InitPanel->isVisible());
    }

    // The focus is drawn only once a key has been used: right after the start and after a click
    // the focused hour button looks as it does without the focus; after Tab the minute button
    // that took it, and after Shift+Tab the latched hour button (the row's stop), look otherwise.
    void focusDrawnOnceAKeyIsUsed() {
        testing::FixedClock clock(QTime(6, 0));
        Start();
        Show();
        QWidget* hour = Form()->Find<QWidget>("SpeedButton1");
        QWidget* minute = Form()->Find<QWidget>("SpeedButtonM1");
        QWidget* seven = Form()->Find<QWidget>("SpeedButton8");
        QCOMPARE(QApplication::focusWidget(), hour);
        const QImage started = Form()->grab().toImage();
        ClickControl(Form(), "SpeedButton8");  // 7時: the focus stays on 0時
        QCOMPARE(QApplication::focusWidget(), hour);
        const QImage clicked = Form()->grab().toImage();
        Press({Qt::Key_Tab});
        QCOMPARE(QApplication::focusWidget(), minute);
        const QImage tabbed = Form()->grab().toImage();
        Press({Qt::Key_Backtab});
        QCOMPARE(QApplication::focusWidget(), seven);
        const QImage back = Form()->grab().toImage();

        const auto face = [this](const QImage& image, QWidget* control) {
            return image.copy(QRect(control->mapTo(Form(), QPoint(0, 0)), control->size()));
        };
        // Without the focus: the hour button once the Tab took it away, the minute one at start.
        const QImage hourPlain = face(tabbed, hour);
        QCOMPARE(face(started, hour), hourPlain);
        QCOMPARE(face(clicked, hour), hourPlain);
        QVERIFY2(face(tabbed, minute) != face(started, minute), "no focus drawn after Tab");
        QVERIFY2(face(back, seven) != face(clicked, seven), "no focus drawn after Shift+Tab");
    }

    // The push buttons and the scroll bar too: the ringing gives わかったよ the focus, a click
    // gives it to the scroll bar, and the about box opened by a click to its OK; none of them
    // draws it before a key has been used in its window. Once one has (Tab, an arrow, Space),
    // the control with the focus draws it.
    void focusOnButtonsAndScrollBarOnceAKeyIsUsed_data() {
        QTest::addColumn<QString>("where");
        for (const char* where : {"ringing", "scroll bar", "scroll bar, an arrow", "about box"})
            QTest::newRow(where) << QString(where);
    }
    void focusOnButtonsAndScrollBarOnceAKeyIsUsed() {
        QFETCH(QString, where);
        testing::FixedClock clock(QTime(7, 29, 50));
        Start();
        Show();
        if (where == "ringing") {
            for (const char* name : {"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"})
                ClickControl(Form(), name);
            ClickControl(Form(), "StartSpeedButton");
            clock.set(QTime(7, 30, 1));
            Form()->AlarmTimer->OnTimer();
            Form()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(Form()));
            vcl::TButton* ok = Form()->OkButton;
            vcl::TButton* more = Form()->MoreButton;
            QCOMPARE(QApplication::focusWidget(), ok);
            const QImage rung = ok->grab().toImage();
            const QImage moreBefore = more->grab().toImage();
            Press({Qt::Key_Tab});
            QCOMPARE(QApplication::focusWidget(), more);
            QCOMPARE(rung, ok->grab().toImage());  // わかったよ as without the focus
            QVERIFY2(more->grab().toImage() != moreBefore, "no focus drawn after Tab");
            Press({Qt::Key_Tab});
            QCOMPARE(QApplication::focusWidget(), ok);
            QVERIFY2(ok->grab().toImage() != rung, "no focus drawn on わかったよ after Tab");
            Form()->BeepTimer->SetEnabled(false);
        } else if (where == "scroll bar") {
            ClickControl(Form(), "SetUpSpeedButton");  // the settings area opens
            QWidget* bar = Form()->BeepScrollBar;
            ClickControl(Form(), "BeepScrollBar");
            QCOMPARE(QApplication::focusWidget(), bar);
            const QImage clicked = bar->grab().toImage();
            Press({Qt::Key_Tab});
            QVERIFY(QApplication::focusWidget() != bar);
            QCOMPARE(clicked, bar->grab().toImage());  // as without the focus
            Press({Qt::Key_Backtab});
            QCOMPARE(QApplication::focusWidget(), bar);
            QVERIFY2(bar->grab().toImage() != clicked, "no focus drawn after Shift+Tab");
        } else if (where == "scroll bar, an arrow") {
            ClickControl(Form(), "SetUpSpeedButton");
            QWidget* bar = Form()->BeepScrollBar;
            ClickControl(Form(), "BeepScrollBar");
            QCOMPARE(QApplication::focusWidget(), bar);
            const int at = Form()->BeepScrollBar->Position();
            const QImage before = bar->grab().toImage();
            Press({Qt::Key_Left, Qt::Key_Right});
            QCOMPARE(Form()->BeepScrollBar->Position(), at);
            QVERIFY2(bar->grab().toImage() != before, "no focus drawn after an arrow");
        } else {
            QImage shown, plain, downWithoutKeys, downByKey;
            bool opened = false;
            QTimer::singleShot(0, [&] {
                if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == InfoDlg; },
                                     5000))
                    return;
                opened = QTest::qWaitForWindowActive(InfoDlg);
                vcl::TButton* ok = InfoDlg->OkButton;
                shown = ok->grab().toImage();
                ok->clearFocus();
                plain = ok->grab().toImage();
                ok->setFocus(Qt::OtherFocusReason);
                ok->setDown(true);
                downWithoutKeys = ok->grab().toImage();
                ok->setDown(false);
                QTest::keyPress(InfoDlg->windowHandle(), Qt::Key_Space);
                downByKey = ok->grab().toImage();
                QTest::keyRelease(InfoDlg->windowHandle(), Qt::Key_Space);  // OK: it closes
                QTimer::singleShot(0, [] {
                    if (InfoDlg->isVisible())
                        InfoDlg->Close();
                });
            });
            ClickControl(Form(), "MarkImage");
            QVERIFY(opened);
            QVERIFY(!InfoDlg->isVisible());
            QVERIFY(InfoDlg->OkButton->isDown() == false);
            QCOMPARE(shown, plain);  // opened by a click: no focus drawn
            QVERIFY2(downByKey != downWithoutKeys, "no focus drawn once Space was used");
        }
    }

    // The focus leaves a control that a panel comes to cover, for the first one still seen.
    void focusLeavesWhatIsCovered() {
        Start();
        Form()->InitPanel->setVisible(false);
        Show();
        Form()->BeepScrollBar->setFocus(Qt::MouseFocusReason);
        QVERIFY(Form()->BeepScrollBar->hasFocus());
        // The alarm panel covers the plan area only: the settings area keeps its focus.
        Form()->AlarmPanel->setVisible(true);
        QVERIFY(Form()->BeepScrollBar->hasFocus());
        Form()->InitPanel->setVisible(true);
        QCOMPARE(QApplication::focusWidget(), Form()->OkButton);
        QVERIFY(vcl::IsCovered(Form()->BeepScrollBar));
        QVERIFY(!vcl::IsCovered(Form()->OkButton));
        Form()->AlarmPanel->setVisible(false);
        QCOMPARE(QApplication::focusWidget(), Form()->Find<QWidget>("SpeedButton1"));
    }

    // The cover is the panel's rectangle in the stacking order, not a list of controls: moved
    // off, it covers nothing; a control wholly inside it is covered, one partly outside is not.
    void coverFollowsThePanel() {
        Start();
        Show();
        QVERIFY(vcl::IsCovered(Form()->BeepScrollBar));
        QVERIFY(vcl::IsCovered(Form()->SoundRadioGroup->Button(3)));
        Form()->InitPanel->move(0, 250);  // the scroll bar's top row now shows
        QVERIFY(!vcl::IsCovered(Form()->BeepScrollBar));
        QVERIFY(vcl::IsCovered(Form()->Find<QWidget>("WaveSpeedButton")));
        Form()->BeepScrollBar->setFocus(Qt::MouseFocusReason);
        QVERIFY(Form()->BeepScrollBar->hasFocus());
        // Stacked under the scroll bar, the panel hides nothing of it.
        Form()->InitPanel->move(0, 230);
        QVERIFY(!Form()->BeepScrollBar->hasFocus());
        Form()->InitPanel->stackUnder(Form()->BeepScrollBar);
        QVERIFY(!vcl::IsCovered(Form()->BeepScrollBar));
        QCOMPARE(Form()->BeepScrollBar->focusPolicy(), Qt::StrongFocus);
    }

    // Moved before the window is first shown, the panel's move reaches it only while it is being
    // shown, when the covers are followed once for all the panels: that once counts too.
    void coverMovedBeforeTheShowing() {
        Start();
        QVERIFY(vcl::IsCovered(Form()->BeepScrollBar));
        QCOMPARE(Form()->BeepScrollBar->focusPolicy(), Qt::ClickFocus);
        Form()->InitPanel->move(0, 250);
        Show();
        QVERIFY(!vcl::IsCovered(Form()->BeepScrollBar));
        QCOMPARE(Form()->BeepScrollBar->focusPolicy(), Qt::StrongFocus);
        QVERIFY(vcl::IsCovered(Form()->Find<QWidget>("WaveSpeedButton")));
    }

    // Arrow keys move the selection to the next or the previous item, round the group, and
    // run the group's OnClick as a click would: SoundKind follows.
    void radioArrows_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("selected");
        QTest::newRow("Right") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("Down") << 1 << int(Qt::Key_Down) << 2;
        QTest::newRow("Left") << 2 << int(Qt::Key_Left) << 1;
        QTest::newRow("Up") << 3 << int(Qt::Key_Up) << 2;
        QTest::newRow("Right from MIDI to silent") << 3 << int(Qt::Key_Right) << 0;
        QTest::newRow("Left from silent to MIDI") << 0 << int(Qt::Key_Left) << 3;
    }
    void radioArrows() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, selected);
        Start();
        Form()->InitPanel->setVisible(false);
        Show();
        Form()->SoundRadioGroup->SetItemIndex(start);
        Form()->SoundRadioGroup->Button(start)->setFocus(Qt::TabFocusReason);
        int clicks = 0;
        const auto handler = Form()->SoundRadioGroup->OnClick;
        Form()->SoundRadioGroup->OnClick = [&] {
            ++clicks;
            handler();
        };
        Press({Qt::Key(key)});
        QCOMPARE(Form()->SoundRadioGroup->ItemIndex(), selected);
        QCOMPARE(SoundKind, selected);
        QCOMPARE(clicks, 1);
        QCOMPARE(QApplication::focusWidget(), Form()->SoundRadioGroup->Button(selected));
        for (int i = 0; i < Form()->SoundRadioGroup->Count(); ++i)
            QCOMPARE(Form()->SoundRadioGroup->Button(i)->isChecked(), i == selected);
    }

    // On a first run the area opens with 無音 selected and its item takes the first focus;
    // the arrows move on from there, and Tab leaves the group and comes back to the item
    // selected.
    void firstRunArrowsAndSpace() {
        QFile::remove(testing::SettingsBeside(dir_->path()));
        Start();
        QVERIFY(!Form()->InitPanel->isVisibleTo(Form()));
        Show();
        QCOMPARE(QApplication::focusWidget(), Form()->SoundRadioGroup->Button(0));
        Press({Qt::Key_Right});
        QCOMPARE(SoundKind, 1);
        Press({Qt::Key_Tab});
        QCOMPARE(QApplication::focusWidget(), Form()->BeepScrollBar);
        Press({Qt::Key_Backtab, Qt::Key_Right, Qt::Key_Space});
        QCOMPARE(Form()->SoundRadioGroup->ItemIndex(), 2);
        QCOMPARE(SoundKind, 2);
    }

    // A group with no item selected yet: the arrow selects the item it moves to.
    void radioArrowsFromNoSelection() {
        vcl::TForm form("Bare");
        auto* group =
            new vcl::TRadioGroup(&form, "Group", {8, 8, 200, 40}, " g ", {"a", "b", "c"}, 3);
        int clicks = 0;
        group->OnClick = [&] { ++clicks; };
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        group->Button(0)->setFocus(Qt::TabFocusReason);
        QCOMPARE(group->ItemIndex(), -1);
        QTest::keyClick(form.windowHandle(), Qt::Key_Right);
        QCOMPARE(group->ItemIndex(), 1);
        QCOMPARE(clicks, 1);
        QVERIFY(group->Button(1)->hasFocus());
    }

    // A ringing alarm: keys reach the alarm's two buttons and nothing under a panel. From the
    // first, Tab goes to the second and then round past the covered settings area to the first.
    void ringingTakesKeysOnlyOnItsButtons() {
        testing::FixedClock clock(QTime(7, 29, 50));
        Start();
        Show();
        for (const char* name : {"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"})
            ClickControl(Form(), name);
        ClickControl(Form(), "StartSpeedButton");
        clock.set(QTime(7, 30, 1));
        Form()->AlarmTimer->OnTimer();
        QVERIFY(Form()->AlarmPanel->isVisible());
        // Restored from its icon, the window is activated anew.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form()));
        QCOMPARE(QApplication::focusWidget(), Form()->OkButton);
        for (const char* name : {"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2",
                                 "StartSpeedButton", "SoundRadioGroup", "BeepScrollBar"})
            QVERIFY2(vcl::IsCovered(Form()->Find<QWidget>(name)), name);
        Press({Qt::Key_Tab});
        QCOMPARE(QApplication::focusWidget(), Form()->MoreButton);
        Press({Qt::Key_Tab});
        QCOMPARE(QApplication::focusWidget(), Form()->OkButton);
        Press({Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown});
        QCOMPARE(BeepCount, 12);
        QCOMPARE(SoundKind, 1);
        QCOMPARE(PlanHour, QString("07"));
        QCOMPARE(PlanMinute, QString("30"));
        QCOMPARE(PlanDoing, QString("2"));
        QVERIFY(Form()->AlarmPanel->isVisible());
        Form()->BeepTimer->SetEnabled(false);
    }

  private:
    void Start() { program_ = std::make_unique<Program>(dir_->path()); }
    // Shows the window and makes it the active one, as the window manager does at start.
    void Show() {
        program_->show();
        Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form()));
    }
    // Keys pressed and released through the window system, to whatever has the focus.
    void Press(const QList<Qt::Key>& keys) {
        testing::PassTime(testing::kUserPause);
        for (Qt::Key key : keys)
            QTest::keyClick(Form()->windowHandle(), key);
    }
    // Tab until `target` has the focus, within one round of the window's stops.
    void TabTo(QWidget* target) {
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
            Press({Qt::Key_Tab});
        QCOMPARE(QApplication::focusWidget(), target);
    }
    TMainForm* Form() const { return program_->form(); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Program> program_;
};

ZEPHORIN_TEST_MAIN(KeysTest)
#include "test_keys.moc"
