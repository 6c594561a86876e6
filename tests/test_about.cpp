// The about box: its layout, and how it opens from the clock picture, blocks the main window,
// closes, and lets the clock tick meanwhile.
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "Info.h"
#include "Main.h"
#include "TestSupport.h"
#include "platform/widgets/Graphics.h"

using namespace sys;
using namespace vcl;
using testing::ClickControl;

namespace {

// Runs `during` once the about box is the modal window; it should close the box. Whatever it
// leaves open is closed afterwards, so a failing case cannot hang the run.
void WhileOpen(std::function<void()> during) {
    // Queues the body instead of running it, so it must be called before the click that opens the
    // box. The zero timer then fires from whatever event loop is running while that click is being
    // handled.
    QTimer::singleShot(0, [during] {
        // The timer may fire before the box is up, so this keeps processing events for up to 5 s.
        // If the box never becomes modal the body is skipped, and the callers' flags keep their
        // initial values, which fail their checks afterwards.
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == InfoDlg; }, 5000))
            return;
        (void)QTest::qWaitForWindowActive(InfoDlg);
        during();
        // A failing QVERIFY inside the body returns from the body alone, so this line is still
        // reached and the box still gets closed. The close waits for a later turn of the event
        // loop, after the body has recorded its results.
        QTimer::singleShot(0, [] {
            if (InfoDlg && InfoDlg->isVisible())
                InfoDlg->Close();
        });
    });
}

// The two literals join into one string with no line break between them. The two lines that
// groupAndButton expects come from word wrapping at the label's width.
const QString kMessage =
    "ＭＯＲＤＩに引き続き小さなプログラムをつくってみました．"
    "あなたのデスクトップのお友達になれるかな？";

}  // namespace

// The first group of tests reads the box through the global InfoDlg without showing anything. The
// second shows the main window, queues a body with WhileOpen, clicks MarkImage and checks what the
// body recorded. Those checks rely on the click returning only after the box has closed.
class AboutTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every test function and every data row, so each of the four ways
    // of closing in opensAndCloses starts with its own fixture.
    void init() { window_ = std::make_unique<testing::UnshownWindow>(); }
    // Runs after a failed test too. Without it the assignment in init would build the next fixture
    // before destroying the old one, and two would exist at once.
    void cleanup() { window_.reset(); }

    // ---- as built

    void window() {
        QVERIFY(InfoDlg);
        QVERIFY(!InfoDlg->isVisible());
        QCOMPARE(InfoDlg->objectName(), QString("InfoDlg"));
        QCOMPARE(InfoDlg->Caption(), QString("Zephorinについて"));
        QCOMPARE(InfoDlg->size(), QSize(387, 198));
        // Equal limits mean the user cannot resize the box.
        QCOMPARE(InfoDlg->minimumSize(), InfoDlg->maximumSize());
        const Qt::WindowFlags flags = InfoDlg->windowFlags();
        // The mask strips the hint bits, leaving the window type alone to compare.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(InfoDlg->palette().color(QPalette::Window), vcl::clWindow);
        // Compared with what MakeFont yields for the face, not with the literal name, so the check
        // holds whichever family MakeFont settles on.
        QCOMPARE(InfoDlg->font().family(), vcl::MakeFont("System", 13).family());
        QCOMPARE(InfoDlg->font().pixelSize(), 13);
    }

    // Bounds are relative to the parent in the same row. MessageLabel at 18,18 inside GroupBox1 at
    // 8,106 therefore lies at 26,124 in the box.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        auto row = [](const char* name, const char* cls, const char* parent, QRect r) {
            QTest::newRow(name) << QString(name) << QString(cls) << QString(parent) << r;
        };
        row("Label10", "vcl::TLabel", "InfoDlg", {48, 10, 169, 21});
        row("Label4", "vcl::TLabel", "InfoDlg", {148, 34, 225, 17});
        row("Label5", "vcl::TLabel", "InfoDlg", {44, 54, 329, 17});
        row("Label6", "vcl::TLabel", "InfoDlg", {20, 70, 353, 17});
        row("Label7", "vcl::TLabel", "InfoDlg", {4, 86, 369, 17});
        row("Image1", "vcl::TImage", "InfoDlg", {16, 4, 33, 35});
        row("Label2", "vcl::TLabel", "InfoDlg", {224, 16, 125, 18});
        row("GroupBox1", "vcl::TGroupBox", "InfoDlg", {8, 106, 369, 55});
        row("MessageLabel", "vcl::TLabel", "GroupBox1", {18, 18, 345, 29});
        row("OkButton", "vcl::TButton", "InfoDlg", {140, 170, 105, 21});
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        auto* w = InfoDlg->Find<QWidget>(name);
        QVERIFY2(w, qPrintable(name));
        // The meta-object names the object's own class, so a subclass with its own Q_OBJECT would
        // fail here even though a cast to the expected type would succeed.
        QCOMPARE(QString(w->metaObject()->className()), className);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), bounds);
    }

    void texts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("align");
        QTest::newRow("Label10") << "Label10"
                                 << "Zephorin"
                                 << "Arial" << 21 << true << true << vcl::clRed
                                 << int(Qt::AlignHCenter);
        QTest::newRow("Label2") << "Label2"
                                << " by its authors"
                                << "Arial" << 13 << true << true << vcl::clNavy
                                << int(Qt::AlignLeft);
        // A null caption tells texts() to accept any text that is not empty; credits() checks the
        // wording of these four.
        for (const char* n : {"Label4", "Label5", "Label6", "Label7"}) {
            QTest::newRow(n) << n << QString() << "MS Sans Serif" << 13 << false << false
                             << vcl::clBlack << int(Qt::AlignRight);
        }
        QTest::newRow("MessageLabel") << "MessageLabel" << kMessage << "ＭＳ ゴシック" << 13
                                      << false << false << vcl::clBlack << int(Qt::AlignLeft);
    }
    void texts() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, face);
        QFETCH(int, height);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QColor, color);
        QFETCH(int, align);
        auto* label = InfoDlg->Find<vcl::TLabel>(name);
        QVERIFY(label);
        // Tests for null, not empty: a row giving an empty but non-null string would demand an
        // empty caption.
        if (!caption.isNull())
            QCOMPARE(label->Caption(), caption);
        else
            QVERIFY(!label->Caption().isEmpty());
        QCOMPARE(label->font().family(), vcl::MakeFont(face, height).family());
        QCOMPARE(label->font().pixelSize(), height);
        QCOMPARE(label->font().bold(), bold);
        QCOMPARE(label->font().italic(), italic);
        QCOMPARE(label->FontColor(), color);
        // Only the horizontal part is compared, so a vertical alignment flag does not matter.
        QCOMPARE(int(label->Alignment() & Qt::AlignHorizontal_Mask), align);
        // Opaque, in the colour of what it lies on.
        QCOMPARE(label->Color(), vcl::clWindow);
    }

    // The credits are ours: they name the program, its version and its authors, nobody else.
    void credits() {
        // Captions and tool tips of the four labels are pooled into eight strings, so a required
        // name may stand in any of them.
        QStringList all;
        for (const char* n : {"Label4", "Label5", "Label6", "Label7"}) {
            auto* label = InfoDlg->Find<vcl::TLabel>(n);
            QVERIFY(!label->toolTip().isEmpty());
            all << label->Caption() << label->toolTip();
        }
        const QString text = all.join('\n');
        QVERIFY(text.contains("Zephorin"));
        QVERIFY(text.contains("the Zephorin authors"));
        QVERIFY(InfoDlg->Label6->Caption().contains(ZEPHORIN_VERSION));
        QVERIFY(InfoDlg->Label6->toolTip().contains(ZEPHORIN_VERSION));
        // The tool tip must say more than the caption, which a mere copy of it would not.
        QVERIFY(InfoDlg->Label6->toolTip().size() > InfoDlg->Label6->Caption().size());
        QCOMPARE(InfoDlg->Label10->toolTip(), QString("「ゼフォリン」と呼んでください"));
        QVERIFY(InfoDlg->Label2->toolTip().isEmpty());
        // Every credit fits its label on one line.
        for (const char* n : {"Label4", "Label5", "Label6", "Label7"}) {
            auto* label = InfoDlg->Find<vcl::TLabel>(n);
            QVERIFY2(
                QFontMetrics(label->font()).horizontalAdvance(label->Caption()) <= label->width(),
                n);
        }
    }

    void groupAndButton() {
        QCOMPARE(InfoDlg->GroupBox1->Caption(), QString(" MESSAGE "));
        QCOMPARE(InfoDlg->GroupBox1->font().family(), vcl::MakeFont("MS Sans Serif", 11).family());
        QCOMPARE(InfoDlg->OkButton->Caption(), QString("OK"));
        QCOMPARE(InfoDlg->OkButton->font().family(), vcl::MakeFont("Arial", 13).family());
        QCOMPARE(InfoDlg->OkButton->font().pixelSize(), 13);
        QVERIFY(!InfoDlg->OkButton->isDefault());
        // Tab cannot reach the button, yet opensAndCloses expects it to have the focus as soon as
        // the box is up.
        QVERIFY(!(InfoDlg->OkButton->focusPolicy() & Qt::TabFocus));
        // The message needs both of its lines and fits in them.
        const vcl::TLabel* m = InfoDlg->MessageLabel;
        // Wrapping at the label's real width with 1000 pixels of height to spare gives the height
        // the text wants. More than one font height proves it wraps, and the label's 29 pixels are
        // the upper limit.
        const QFontMetrics fm(m->font());
        const QRect needed =
            fm.boundingRect(QRect(0, 0, m->width(), 1000), Qt::TextWordWrap, m->Caption());
        QVERIFY(needed.height() > fm.height());
        QVERIFY(needed.height() <= m->height());
    }

    void icon() {
        const QPixmap picture = InfoDlg->Image1->Picture();
        QCOMPARE(picture.size(), QSize(32, 32));
        QVERIFY(!InfoDlg->Image1->Stretch());
        // Drawn from the top-left corner: the strip beyond 32 pixels shows the window's colour.
        const QImage shot = InfoDlg->Image1->grab().toImage();
        // Image sizes count device pixels, so this holds at a device pixel ratio of 1.
        QCOMPARE(shot.size(), QSize(33, 35));
        const QImage icon = picture.toImage();
        QCOMPARE(shot.pixelColor(16, 16), icon.pixelColor(16, 16));
        // The picture covers 0 to 31 both ways, so 32,34, the last pixel of the 33 by 35 widget,
        // lies outside it.
        QCOMPARE(shot.pixelColor(32, 34), vcl::clWindow);
    }

    // ---- shown

    // A real click on the clock picture; OK, the close button, Enter or Space close the box.
    void opensAndCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK clicked") << "click";
        QTest::newRow("close button") << "close";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Space") << "space";
    }
    void opensAndCloses() {
        QFETCH(QString, how);
        window_->show();
        // Filled in by the body and checked after the click, because a QVERIFY in the body would
        // leave only the body and not the test.
        bool shown = false, modal = false, focused = false, closed = false;
        QPoint centre, screenCentre;
        WhileOpen([&] {
            shown = InfoDlg->isVisible();
            modal = InfoDlg->isModal();
            focused = InfoDlg->OkButton->hasFocus();
            centre = InfoDlg->frameGeometry().center();
            screenCentre = InfoDlg->screen()->availableGeometry().center();
            // Keys sent to the window handle are passed on to the widget with the focus, so Enter
            // and Space also depend on OkButton having it.
            QWindow* handle = InfoDlg->windowHandle();
            if (how == "click") {
                ClickControl(InfoDlg, "OkButton");
            } else if (how == "close") {
                handle->close();  // what the window manager's close button does
            } else if (how == "enter") {
                QTest::keyClick(handle, Qt::Key_Return);
            } else if (how == "space") {
                QTest::keyClick(handle, Qt::Key_Space);
            }
            // Read before WhileOpen's own fallback close can run. The later visibility check alone
            // could pass through that fallback.
            closed = !InfoDlg->isVisible();
        });
        ClickControl(window_->form(), "MarkImage");
        QVERIFY(shown);
        QVERIFY(modal);
        QVERIFY(focused);
        // Allows for rounding of the centres: one pixel off in both directions gives 2 and passes.
        QVERIFY((centre - screenCentre).manhattanLength() <= 2);
        QVERIFY2(closed, qPrintable(how + " did not close the box"));
        QVERIFY(!InfoDlg->isVisible());
        QVERIFY(window_->form()->isVisible());
    }

    void escapeDoesNothing() {
        window_->show();
        bool stillOpen = false;
        bool closedByOk = false;
        WhileOpen([&] {
            QTest::keyClick(InfoDlg->windowHandle(), Qt::Key_Escape);
            // Gives a close that Escape might have set off time to take effect before the box is
            // looked at.
            QTest::qWait(20);
            stillOpen = InfoDlg->isVisible() && QApplication::activeModalWidget() == InfoDlg;
            ClickControl(InfoDlg, "OkButton");
            closedByOk = !InfoDlg->isVisible();
        });
        ClickControl(window_->form(), "MarkImage");
        QVERIFY(stillOpen);
        QVERIFY(closedByOk);
    }

    // Until it is closed the main window takes no click: the settings area stays covered.
    void mainWindowBlocked() {
        window_->show();
        TMainForm* f = window_->form();
        bool covered = false;
        WhileOpen([&] {
            ClickControl(f, "SetUpSpeedButton");
            ClickControl(f, "SpeedButton8");
            // Either click getting through would show: the first by hiding InitPanel, the second
            // by pressing SpeedButton8.
            covered = f->InitPanel->isVisible() && !f->Find<TSpeedButton>("SpeedButton8")->Down();
            ClickControl(InfoDlg, "OkButton");
        });
        ClickControl(f, "MarkImage");
        QVERIFY(covered);
        // Afterwards it does.
        ClickControl(f, "SetUpSpeedButton");
        // The same click works now, which proves that the earlier one failed because of the box
        // and not for some other reason.
        QVERIFY(!f->InitPanel->isVisible());
    }

    // Shown again: the same box; the message was written once, at start-up, and not again.
    void secondShowing() {
        window_->show();
        TInfoDlg* first = InfoDlg;
        QString message1, message2;
        WhileOpen([&] {
            message1 = InfoDlg->MessageLabel->Caption();
            ClickControl(InfoDlg, "OkButton");
        });
        ClickControl(window_->form(), "MarkImage");
        // A mark that writing the message again would overwrite.
        InfoDlg->MessageLabel->SetCaption("kept");
        bool centred = false;
        WhileOpen([&] {
            message2 = InfoDlg->MessageLabel->Caption();
            centred = (InfoDlg->frameGeometry().center() -
                       InfoDlg->screen()->availableGeometry().center())
                          .manhattanLength() <= 2;
            ClickControl(InfoDlg, "OkButton");
        });
        // Moved away meanwhile: it is centred again when shown.
        InfoDlg->move(0, 0);
        // The second body is only queued until this click, so the move to 0,0 comes before it and
        // the centring is really put to the test.
        ClickControl(window_->form(), "MarkImage");
        QCOMPARE(InfoDlg, first);
        QCOMPARE(message1, kMessage);
        QCOMPARE(message2, QString("kept"));
        QCOMPARE(InfoDlg->MessageLabel->Caption(), QString("kept"));
        QVERIFY(centred);
    }

    // The clock keeps ticking while the box is open.
    void clockTicksWhileOpen() {
        window_->show();
        TMainForm* f = window_->form();
        int ticks = 0;
        testing::CountTicks(f->AlarmTimer, ticks);
        int ticksWhileOpen = 0;
        WhileOpen([&] {
            // Ticks counted before the box opened must not pass the test, so only the increase
            // from here on is used.
            const int before = ticks;
            f->AlarmTimer->SetNextInterval(0);  // its next tick now, not up to 2 s on
            // On a timeout this leaves the body with ticksWhileOpen still 0, and WhileOpen closes
            // the box.
            QTRY_VERIFY_WITH_TIMEOUT(ticks > before, 5000);
            ticksWhileOpen = ticks - before;
            QVERIFY(InfoDlg->isVisible());
            ClickControl(InfoDlg, "OkButton");
        });
        ClickControl(f, "MarkImage");
        QVERIFY(ticksWhileOpen >= 1);
    }

  private:
    // Owned from init to cleanup.
    std::unique_ptr<testing::UnshownWindow> window_;
};

ZEPHORIN_TEST_MAIN(AboutTest)
#include "test_about.moc"
