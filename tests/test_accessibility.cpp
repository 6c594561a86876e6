// What assistive technology is told of each control of the main window, asked of the real
// widgets through QAccessible as the screen reader's bridge asks: role, name and states with the
// settings area closed and open, the value of the scroll bar, the texts of the panels. What the
// title panel covers is neither shown nor focusable, and no control a user can reach is nameless.
#include <QAccessible>
#include <QRadioButton>
#include <QTemporaryDir>

#include "Main.h"
#include "TestSupport.h"
#include "platform/widgets/Cover.h"

using testing::StartedWindow;

namespace {

const QByteArray kSettings = "[ZEPHORIN]\r\nALARM=1\r\nBEEPS=42\r\nTWAIT=3\r\nWPATH=\r\nMPATH=\r\n";

enum Situation { kAreaClosed, kAreaOpen };

// A control and what it is told as: F shown and focusable, V shown and not focusable, H neither;
// a trailing + checked (and pressed, for a button of a row), * focused, - disabled.
struct Row {
    const char* control;
    QAccessible::Role role;
    const char* name;
    const char* closed;
    const char* open;
};

// 07:30 約束 planned with the mouse at 07:20, which leaves the focus where it was, on 0時.
const Row kTable[] = {
    {"SpeedButton1", QAccessible::Button, "0時", "F*", "F*"},
    {"SpeedButton8", QAccessible::Button, "7時", "F+", "F+"},
    {"SpeedButton24", QAccessible::Button, "23時", "F", "F"},
    {"SpeedButtonM1", QAccessible::Button, "00分", "F", "F"},
    {"SpeedButtonM7", QAccessible::Button, "30分", "F+", "F+"},
    {"SpeedButtonD1", QAccessible::Button, "番組", "F", "F"},
    {"SpeedButtonD2", QAccessible::Button, "約束", "F+", "F+"},
    {"StartSpeedButton", QAccessible::Button, "スタート", "F", "F"},
    {"ClearSpeedButton", QAccessible::Button, "解除する", "F", "F"},
    {"SetUpSpeedButton", QAccessible::Button, "音の選択", "F", "F"},
    {"CloseSpeedButton", QAccessible::Button, "終了する", "F", "F"},
    {"MarkImage", QAccessible::Button, "バージョン情報", "F", "F"},
    {"Label27", QAccessible::StaticText, "現在", "V", "V"},
    {"NowTimePanel1", QAccessible::StaticText, "AM 07:20", "V", "V"},
    {"PlanTimePanel1", QAccessible::StaticText, "AM 07:30", "V", "V"},
    {"PlanTimePanel2", QAccessible::StaticText, "07:30", "V", "V"},
    {"GroupBox1", QAccessible::Grouping, "「時」の指定", "V", "V"},
    {"SoundRadioGroup", QAccessible::Grouping, "サウンドの選択", "H", "V"},
    {"SoundRadioGroup/0", QAccessible::RadioButton, "無音", "H", "F"},
    {"SoundRadioGroup/1", QAccessible::RadioButton, "BEEP", "H+", "F+"},
    {"SoundRadioGroup/3", QAccessible::RadioButton, "MIDI", "H", "F"},
    {"BeepScrollBar", QAccessible::Slider, "ＢＥＥＰ音回数", "H", "F"},
    {"BeepPanel", QAccessible::StaticText, "42", "H", "V"},
    {"WaveSpeedButton", QAccessible::Button, "ＷＡＶＥファイルのパス", "H", "F"},
    {"ClrWaveSpeedButton", QAccessible::Button, "ＷＡＶＥファイルのパスをクリア", "H", "F"},
    {"ClrMidiSpeedButton", QAccessible::Button, "ＭＩＤＩファイルのパスをクリア", "H", "F"},
    {"CansSpeedButton", QAccessible::Button, "ｷｬﾝｾﾙ", "H", "F"},
    {"RegSpeedButton", QAccessible::Button, "設定を保存", "H", "F"},
    {"Label29", QAccessible::StaticText, "Zephorin", "V", "H"},
    {"AlarmPanel", QAccessible::AlertMessage, "", "H", "H"},
    {"OkButton", QAccessible::Button, "わかったよ", "H", "H"},
    {"MoreButton", QAccessible::Button, "もう少し待って", "H", "H"},
};

// What a screen reader counts as shown.
bool Shown(const QAccessible::State& s) {
    return !s.invisible && !s.offscreen;
}

// Every interface under `node`, as a screen reader walks the tree.
void Walk(QAccessibleInterface* node, QList<QAccessibleInterface*>& all) {
    all.append(node);
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i))
            Walk(child, all);
    }
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        testing::WriteSettingsBeside(dir_->path(), kSettings);
        window_ = std::make_unique<StartedWindow>(dir_->path(), QTime(7, 20));
        Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form()));
        window_->tick(QTime(7, 20));
        for (const char* name : {"SpeedButton8", "SpeedButtonM7", "SpeedButtonD2"})
            window_->click(name);
    }
    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void table_data() {
        QTest::addColumn<int>("situation");
        QTest::newRow("settings area closed") << int(kAreaClosed);
        QTest::newRow("settings area open") << int(kAreaOpen);
    }
    // Each control of the table, found in the tree from the window down, as the table says.
    void table() {
        QFETCH(int, situation);
        if (situation == kAreaOpen)
            window_->click("SetUpSpeedButton");
        QCOMPARE(Form()->InitPanel->isVisible(), situation == kAreaClosed);
        QList<QAccessibleInterface*> tree;
        Walk(QAccessible::queryAccessibleInterface(Form()), tree);
        for (const Row& row : kTable) {
            const QString what = row.control;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Control(what));
            QVERIFY2(a, qPrintable(what));
            QVERIFY2(tree.contains(a), qPrintable(what + " is not in the window's tree"));
            QCOMPARE(a->role(), row.role);
            QCOMPARE(a->text(QAccessible::Name), QString(row.name));
            const QString token = situation == kAreaClosed ? row.closed : row.open;
            const QAccessible::State s = a->state();
            const auto state = [&](const char* which, bool have, bool want) {
                QVERIFY2(
                    have == want,
                    qPrintable(
                        QString("%1 %2: %3 is %4").arg(what, token, which, have ? "on" : "off")));
            };
            state("shown", Shown(s), token[0] != 'H');
            state("focusable", s.focusable, token[0] == 'F');
            state("checked", s.checked, token.contains('+'));
            state("focused", s.focused, token.contains('*'));
            state("disabled", s.disabled, token.contains('-'));
            if (qobject_cast<vcl::TSpeedButton*>(Control(what)))
                state("pressed", s.pressed, token.contains('+'));
        }
    }

    // The scroll bar is a slider that tells its number and its range, and the panel beside it
    // the same number; both follow the keys.
    void sliderValue() {
        window_->click("SetUpSpeedButton");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Form()->BeepScrollBar);
        QAccessibleValueInterface* value = a->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 42);
        QCOMPARE(value->minimumValue().toInt(), 1);
        QCOMPARE(value->maximumValue().toInt(), 60);
        Form()->BeepScrollBar->setFocus(Qt::TabFocusReason);
        testing::PassTime(testing::kUserPause);
        QTest::keyClick(Form()->windowHandle(), Qt::Key_PageUp);
        QCOMPARE(value->currentValue().toInt(), 32);
        QCOMPARE(QAccessible::queryAccessibleInterface(Form()->BeepPanel)->text(QAccessible::Name),
                 QString("32"));
    }

    // Over the whole tree, in both situations: nothing hidden or covered is shown or focusable,
    // and nothing a user can press or set is shown without a name.
    void wholeTree_data() { table_data(); }
    void wholeTree() {
        QFETCH(int, situation);
        if (situation == kAreaOpen)
            window_->click("SetUpSpeedButton");
        QList<QAccessibleInterface*> tree;
        Walk(QAccessible::queryAccessibleInterface(Form()), tree);
        int covered = 0;
        for (QAccessibleInterface* a : tree) {
            auto* w = qobject_cast<QWidget*>(a->object());
            if (!w || w == Form())
                continue;
            const QAccessible::State s = a->state();
            const QString what = w->objectName() + " (" + a->text(QAccessible::Name) + ")";
            if (vcl::IsCovered(w) || !w->isVisible()) {
                covered += vcl::IsCovered(w);
                QVERIFY2(!Shown(s), qPrintable(what + " is shown"));
                QVERIFY2(!s.focusable, qPrintable(what + " is focusable"));
            }
            const QAccessible::Role role = a->role();
            const bool control = role == QAccessible::Button || role == QAccessible::RadioButton ||
                                 role == QAccessible::Slider;
            if (Shown(s) && (control || s.focusable))
                QVERIFY2(!a->text(QAccessible::Name).isEmpty(),
                         qPrintable(w->objectName() + " is nameless"));
        }
        // The closed area's controls, and the plan area's under nothing.
        QVERIFY(situation == kAreaOpen ? covered == 0 : covered > 10);
    }

  private:
    // A control by its name; "Group/n" is item n of a radio group.
    QWidget* Control(const QString& name) const {
        const QStringList parts = name.split('/');
        if (parts.size() == 2)
            return Form()->Find<vcl::TRadioGroup>(parts[0])->Button(parts[1].toInt());
        return Form()->Find<QWidget>(name);
    }
    TMainForm* Form() const { return window_->form(); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<StartedWindow> window_;
};

ZEPHORIN_TEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
