// How the platform draws what the user sees: small captions crisp and larger ones smooth, push
// buttons like the rest of the window in every state, and the program's icon on every box.
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QSet>
#include <QTimer>

#include "Info.h"
#include "Main.h"
#include "TestSupport.h"
#include "platform/widgets/Focus.h"
#include "platform/widgets/Graphics.h"
#include "platform/widgets/WinControls.h"

namespace {

// The colours of the pixels inside `area` of a control's own rendering.
QSet<QRgb> Colours(QWidget* control, const QRect& area) {
    const QImage shot = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            colours.insert(shot.pixel(x, y));
    return colours;
}

int CountOf(const QImage& shot, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += shot.pixelColor(x, y) == colour;
    return n;
}

// The colours met along one row (or column) of the device pixels that show logical pixel `at`,
// each run of one colour once: the sequence of a control's edges, whatever their widths.
QList<QRgb> Runs(QWidget* control, qreal scale, bool row, int at) {
    QImage image((QSizeF(control->size()) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    control->render(&image, {}, {}, QWidget::DrawWindowBackground);
    const int line = int((at + 0.5) * scale);
    QList<QRgb> runs;
    for (int i = 0; i < (row ? image.width() : image.height()); ++i) {
        const QRgb c = row ? image.pixel(i, line) : image.pixel(line, i);
        if (runs.isEmpty() || runs.back() != c)
            runs.append(c);
    }
    return runs;
}

// A window as drawn at `scale`, in device pixels.
QImage Rendered(QWidget* window, qreal scale) {
    QImage image((QSizeF(window->size()) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::magenta);
    window->render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

// Where a push button's focus frame and its caption's letters lie, in device pixels of its
// window drawn at `scale` (the button may lie a fraction of a device pixel off the grid), and the
// frame's pixels that come within one device pixel of a letter's (a neighbour, diagonals too).
struct FocusAndInk {
    QRect frame, ink;
    qsizetype dots = 0;
    QList<QPoint> touching;
};
FocusAndInk MeasureFocus(vcl::TButton* b, qreal scale) {
    QWidget* window = b->window();
    b->setFocus(Qt::TabFocusReason);
    vcl::NoteKeyUsed(b);  // drawn once a key has been used
    const QImage focused = Rendered(window, scale);
    b->clearFocus();
    const QImage plain = Rendered(window, scale);
    // The face within the edges, which the focus's second black line moves in by one: the face of
    // both. A pixel of the layout fills the device pixels between its edges rounded to the
    // nearest device pixel's.
    const QPoint at = b->mapTo(window, QPoint(0, 0));
    const auto first = [scale](int logical) { return qRound(logical * scale); };
    const auto last = [scale](int logical) { return qRound((logical + 1) * scale) - 1; };
    const QRect inside(QPoint(first(at.x() + 3), first(at.y() + 3)),
                       QPoint(last(at.x() + b->width() - 5), last(at.y() + b->height() - 5)));
    FocusAndInk m;
    QList<bool> ink(qsizetype(plain.width()) * plain.height(), false);
    const auto inkAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < plain.width() && y < plain.height() &&
               ink[qsizetype(y) * plain.width() + x];
    };
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (plain.pixelColor(x, y) != vcl::clBtnFace) {
                m.ink |= QRect(x, y, 1, 1);
                ink[qsizetype(y) * plain.width() + x] = true;
            }
        }
    }
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (focused.pixel(x, y) == plain.pixel(x, y))
                continue;
            m.frame |= QRect(x, y, 1, 1);
            ++m.dots;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = inkAt(x + dx, y + dy);
            if (near)
                m.touching.append({x, y});
        }
    }
    return m;
}

QList<QRgb> Merged(const QList<QColor>& colours) {
    QList<QRgb> runs;
    for (const QColor& c : colours) {
        if (runs.isEmpty() || runs.back() != c.rgb())
            runs.append(c.rgb());
    }
    return runs;
}

QImage IconImage(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { window_ = std::make_unique<testing::UnshownWindow>(); }
    void cleanup() { window_.reset(); }

    // A picture that does not decode is an empty one, and the log says which and why.
    void undecodablePictureSaysSo() {
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.bmp");
        testing::WriteFile(path, QByteArray("BM") + QByteArray(60, '\x7f'));
        const testing::LogCapture log;
        QVERIFY(vcl::ReadImage(path, "BMP").isNull());
        const QStringList lines = log.messages(QtWarningMsg, "zephorin.pictures");
        QVERIFY2(lines.size() == 1 && lines[0].startsWith("cannot decode " + path + " - "),
                 qPrintable(lines.join('\n')));
    }

    // Of the installed fonts, the program sees the faces its layouts name and no other, however
    // many the machine has.
    void onlyTheLayoutsFaces() {
        const QStringList families = QFontDatabase::families();
        // Beside Qt's three generic names, which it always lists.
        QCOMPARE(families, QStringList({"IPAGothic", "IPAPGothic", "Liberation Sans",
                                        "Liberation Serif", "Monospace", "Sans Serif", "Serif"}));
        for (const char* face :
             {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "MS Sans Serif", "Arial", "Times New Roman"}) {
            const QFontInfo info(vcl::MakeFont(QString::fromUtf8(face), 13));
            QVERIFY2(families.contains(info.family()), face);
        }
    }

    // Up to 12 pixels a caption is drawn in two colours only, its own and its background's;
    // above, its edges are smoothed with the colours between.
    void captionsCrispOrSmooth_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("crisp");
        QTest::newRow("ｷｬﾝｾﾙ, 11") << "CansSpeedButton" << true;
        QTest::newRow("設定を保存, 11") << "RegSpeedButton" << true;
        QTest::newRow("ＷＡＶＥファイルのパス, 11") << "WaveSpeedButton" << true;
        QTest::newRow("ＭＩＤＩファイルのパス, 11") << "MidiSpeedButton" << true;
        QTest::newRow("A M, 11 bold") << "Label25" << true;
        QTest::newRow("P M, 11 bold") << "Label26" << true;
        QTest::newRow("音の選択, 13") << "SetUpSpeedButton" << false;
        QTest::newRow("終了する, 13") << "CloseSpeedButton" << false;
        QTest::newRow("番組, 13") << "LabelD1" << false;
        QTest::newRow("現在, 13 bold") << "Label27" << false;
        QTest::newRow("時間ですよ～, 48") << "AlarmLabel" << false;
        QTest::newRow("Zephorin, 48") << "Label29" << false;
    }
    void captionsCrispOrSmooth() {
        QFETCH(QString, name);
        QFETCH(bool, crisp);
        QWidget* w = window_->form()->Find<QWidget>(name);
        QColor text, back;
        QRect inside = w->rect();
        if (auto* b = qobject_cast<vcl::TSpeedButton*>(w)) {
            text = b->FontColor();
            back = vcl::clBtnFace;
            inside.adjust(3, 3, -3, -3);  // the frame, the edge and its shadow
        } else if (auto* l = qobject_cast<vcl::TLabel*>(w)) {
            text = l->FontColor();
            back = l->Color();
        } else {
            QFAIL("unexpected class");
        }
        const QSet<QRgb> colours = Colours(w, inside);
        QVERIFY(colours.contains(back.rgb()));
        if (crisp) {
            QVERIFY(colours.contains(text.rgb()));
            QCOMPARE(colours.size(), 2);
        } else {
            QVERIFY2(colours.size() > 4, "smoothed edges have the colours between");
        }
    }

    // The alarm panel's buttons are drawn like the speed buttons: square black frame, white
    // edge above and left, two-pixel grey shadow below and right; pressed, the shadow above and
    // left; disabled, an engraved caption; with the focus, a second black line and a dotted
    // frame round the caption.
    void pushButtonFaces_data() {
        QTest::addColumn<QString>("state");
        for (const char* s : {"normal", "pressed", "disabled", "focused"})
            QTest::newRow(s) << QString(s);
    }
    void pushButtonFaces() {
        QFETCH(QString, state);
        TMainForm* f = window_->form();
        f->AlarmPanel->setVisible(true);
        window_->show();
        vcl::TButton* b = f->MoreButton;
        if (state == "pressed")
            b->setDown(true);
        if (state == "disabled")
            b->setEnabled(false);
        if (state == "focused") {
            f->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f));
            b->setFocus(Qt::TabFocusReason);
            vcl::NoteKeyUsed(b);  // drawn once a key has been used
            QVERIFY(b->hasFocus());
        } else {
            f->setFocus();  // nothing of the panel holds the focus
            QVERIFY(!b->hasFocus());
        }
        const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int w = shot.width(), h = shot.height();
        for (const QPoint& corner :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            QCOMPARE(shot.pixelColor(corner), vcl::clBlack);
        const QRect inner(4, 4, w - 8, h - 8);
        if (state == "pressed") {
            QCOMPARE(shot.pixelColor(1, 1), vcl::clBtnShadow);
            QCOMPARE(shot.pixelColor(1, h / 2), vcl::clBtnShadow);
            QCOMPARE(shot.pixelColor(w - 2, h - 2), vcl::clBtnFace);
        } else if (state == "focused") {
            QCOMPARE(shot.pixelColor(1, 1), vcl::clBlack);
            QCOMPARE(shot.pixelColor(w - 2, h - 2), vcl::clBlack);
            QCOMPARE(shot.pixelColor(2, 2), vcl::clBtnHighlight);
            QCOMPARE(shot.pixelColor(w - 3, h - 3), vcl::clBtnShadow);
        } else {
            QCOMPARE(shot.pixelColor(1, 1), vcl::clBtnHighlight);
            QCOMPARE(shot.pixelColor(1, h / 2), vcl::clBtnHighlight);
            QCOMPARE(shot.pixelColor(w - 2, h - 2), vcl::clBtnShadow);
            QCOMPARE(shot.pixelColor(w - 3, h - 3), vcl::clBtnShadow);
            QCOMPARE(shot.pixelColor(w / 2, 2), vcl::clBtnFace);  // flat face, no gradient
            QCOMPARE(shot.pixelColor(w / 2, h - 4), vcl::clBtnFace);
        }
        const int black = CountOf(shot, inner, vcl::clBlack);
        if (state == "disabled") {
            QCOMPARE(black, 0);
            QVERIFY(CountOf(shot, inner, vcl::clBtnHighlight) > 5);
            QVERIFY(CountOf(shot, inner, vcl::clBtnShadow) > 20);
        } else {
            QVERIFY(black > 20);  // the caption
        }
        if (state == "focused") {
            // The dotted frame: every other pixel of a row above the caption.
            b->clearFocus();
            const QImage plain = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY(black > CountOf(plain, inner, vcl::clBlack) + 40);
        }
    }

    // At any scale, fractional ones too, every line of a face or a frame covers whole device
    // pixels and meets the next: black, white, grey and shadow follow each other as at 1.0,
    // with no face grey showing between them.
    void edgesOnWholeDevicePixels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("scale");
        for (const char* name : {"SpeedButton1", "MoreButton", "GroupBox1"}) {
            for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0})
                QTest::addRow("%s at %.2f", name, scale) << QString(name) << scale;
        }
    }
    void edgesOnWholeDevicePixels() {
        QFETCH(QString, name);
        QFETCH(qreal, scale);
        QWidget* w = window_->form()->Find<QWidget>(name);
        QList<QRgb> across, down;
        if (qobject_cast<QGroupBox*>(w)) {
            // Etched: a shadow line, then a white one below and right of it.
            const QColor back = w->palette().color(QPalette::Window);
            const QList<QColor> etched{vcl::clBtnShadow, vcl::clBtnHighlight, back,
                                       vcl::clBtnShadow, vcl::clBtnHighlight};
            across = Merged(etched);
            down = Merged(QList<QColor>{back} + etched);
            QCOMPARE(Runs(w, scale, true, w->height() - 6), across);
            QCOMPARE(Runs(w, scale, false, w->width() - 6), down);
            return;
        }
        // Raised: the black frame, white above and left, the face, a two-line shadow.
        across = down = Merged(
            {vcl::clBlack, vcl::clBtnHighlight, vcl::clBtnFace, vcl::clBtnShadow, vcl::clBlack});
        QCOMPARE(Runs(w, scale, true, 3), across);
        QCOMPARE(Runs(w, scale, false, 3), down);
    }

    // At every scale the dotted frame of the push button with the focus runs round its caption
    // with at least one device pixel of the face between it and any pixel of the letters: the
    // alarm panel's two buttons, the about box's OK and the buttons of the real boxes. On a
    // button too low for its caption the frame keeps the sides it finds room for, and those only.
    void focusFrameClearOfTheCaption_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<qreal>("scale");
        for (const char* box : {"alarm panel", "about box", "message", "question", "too low"}) {
            for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0})
                QTest::addRow("%s at %.2f", box, scale) << QString(box) << scale;
        }
    }
    void focusFrameClearOfTheCaption() {
        QFETCH(QString, box);
        QFETCH(qreal, scale);
        TMainForm* f = window_->form();
        const bool low = box == "too low";
        QStringList failures;
        int measured = 0;
        const auto measure = [&](QWidget* window) {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window)) {
                failures << window->objectName() + " never became active";
                return;
            }
            for (vcl::TButton* b : window->findChildren<vcl::TButton*>()) {
                if (!b->isVisible())
                    continue;
                const FocusAndInk m = MeasureFocus(b, scale);
                ++measured;
                const QString at = QString("%1: frame %2,%3 %4x%5, ink %6,%7 %8x%9")
                                       .arg(b->text())
                                       .arg(m.frame.x())
                                       .arg(m.frame.y())
                                       .arg(m.frame.width())
                                       .arg(m.frame.height())
                                       .arg(m.ink.x())
                                       .arg(m.ink.y())
                                       .arg(m.ink.width())
                                       .arg(m.ink.height());
                if (!m.ink.isValid() || m.dots < 10)
                    failures << at + ": no caption or no frame";
                else if (!low && !m.frame.contains(m.ink.adjusted(-2, -2, 2, 2)))
                    failures << at + ": the frame does not run round the caption";
                else if (!m.touching.isEmpty())
                    failures << at + QString(
                                         ": %1 frame pixels touch the letters, the first at %2,%3")
                                         .arg(m.touching.size())
                                         .arg(m.touching[0].x())
                                         .arg(m.touching[0].y());
            }
        };
        if (box == "alarm panel") {
            f->AlarmPanel->setVisible(true);
            window_->show();
            measure(f);
        } else if (box == "about box") {
            InfoDlg->show();
            measure(InfoDlg);
            InfoDlg->hide();
        } else if (low) {
            QWidget window;
            window.setObjectName("too low");
            window.resize(100, 30);
            vcl::TButton b(&window, "Low", QRect(8, 8, 60, 19), QString::fromUtf8("ｷｬﾝｾﾙ"));
            window.show();
            measure(&window);
        } else {
            vcl::SetModalHook({});  // the real boxes
            bool opened = false;
            QTimer::singleShot(0, [&] {
                QWidget* modal = nullptr;
                if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()); },
                                     5000))
                    return;
                opened = true;
                measure(modal);
                qobject_cast<QDialog*>(modal)->reject();
            });
            if (box == "message")
                vcl::ShowMessage("Zephorin.Iniファイルに設定値を記録できませんでした");
            else
                vcl::MessageDlg("データは更新されています。保存しますか？", vcl::mtWarning,
                                {vcl::mbYes, vcl::mbNo, vcl::mbCancel}, 0);
            QVERIFY(opened);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(measured, box == "alarm panel" ? 2 : box == "question" ? 3 : 1);
    }

    // Every box the program shows carries the program's icon, the main window's.
    void boxesCarryTheProgramIcon_data() {
        QTest::addColumn<QString>("box");
        for (const char* b : {"message", "question", "error", "file"})
            QTest::newRow(b) << QString(b);
    }
    void boxesCarryTheProgramIcon() {
        QFETCH(QString, box);
        const QImage expected = IconImage(window_->form()->windowIcon());
        QVERIFY(!expected.isNull());
        vcl::SetModalHook({});  // the real boxes
        QImage shown;
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = nullptr;
            if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()); }, 5000))
                return;
            opened = true;
            shown = IconImage(modal->windowIcon());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        if (box == "message") {
            vcl::ShowMessage("Zephorin.Iniファイルに設定値を記録できませんでした");
        } else if (box == "question") {
            vcl::MessageDlg("データは更新されています。保存しますか？", vcl::mtWarning,
                            {vcl::mbYes, vcl::mbNo, vcl::mbCancel}, 0);
        } else if (box == "error") {
            vcl::ShowErrorBox("Component 'X' not found");
        } else {
            window_->form()->OpenDialog1->Execute();
        }
        QVERIFY(opened);
        QCOMPARE(shown, expected);
    }

  private:
    std::unique_ptr<testing::UnshownWindow> window_;
};

ZEPHORIN_TEST_MAIN(LookTest)
#include "test_look.moc"
