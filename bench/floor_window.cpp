// The window floor: the main window as a straightforward Qt Widgets program would build it,
// from plain QLabel, QPushButton and QFrame (a few radio buttons and a scroll bar where the
// window has them), with nothing of the program's own code. The same texts in the same faces
// and pixel sizes at the same places, the same pictures read from the same resources, the same
// palette, and the same hidden parts: the settings area under the title panel and the alarm
// panel. What that window costs before any work of the clock's own; one idle 2-second timer.
// With "clock", the timer shows the time on the two current-time panels as the window does
// ("AM 10:20" and "10:20"), the straightforward way: read the clock, format, QLabel::setText
// (which repaints only a changed text). That is the visible work of the idle clock, once a
// minute, on top of the bare tick.
//
//   bench_floor_window [clock]
#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace {

// Texts of 12 px and less (the settings area's buttons, "A M"/"P M", the window's own font) are
// drawn as the program draws them: without antialiasing, fully hinted. Larger ones keep the
// fontconfig default.
constexpr int kLargestCrispPixels = 12;

const QColor kBtnFace(192, 192, 192);
const QColor kShadow(128, 128, 128);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kRose(255, 0, 128);
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);

// The installed families that stand in for the faces the window was drawn with.
const char* const kGothic = "IPAGothic";    // fixed-width Gothic
const char* const kPGothic = "IPAPGothic";  // proportional Gothic
const char* const kSerif = "Liberation Serif";
const char* const kSans = "Liberation Sans";

enum Style { kRegular = 0, kBold = 1, kItalic = 2 };

QFont Font(const char* family, int pixels, int style = kRegular) {
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(style & kBold);
    f.setItalic(style & kItalic);
    f.setKerning(false);
    if (pixels <= kLargestCrispPixels) {
        f.setStyleStrategy(QFont::NoAntialias);
        f.setHintingPreference(QFont::PreferFullHinting);
    }
    return f;
}

QFont Gothic(int pixels, int style = kRegular) {
    return Font(kGothic, pixels, style);
}

void SetColor(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

QLabel* Label(QWidget* parent, const QRect& r, const QString& text, const QFont& font,
              Qt::Alignment align = Qt::AlignLeft, const QColor& color = kBlack,
              const QColor& background = {}) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setFont(font);
    l->setAlignment(align | Qt::AlignTop);
    SetColor(l, QPalette::WindowText, color);
    if (background.isValid()) {
        SetColor(l, QPalette::Window, background);
        l->setAutoFillBackground(true);
    }
    return l;
}

QPushButton* Button(QWidget* parent, const QRect& r, const QString& text, const QFont& font,
                    const QColor& color = kBlack) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(r);
    b->setFont(font);
    b->setFocusPolicy(Qt::NoFocus);
    if (color != kBlack) {
        // Disabled, the text stays the palette's grey.
        QPalette p = b->palette();
        p.setColor(QPalette::Active, QPalette::ButtonText, color);
        p.setColor(QPalette::Inactive, QPalette::ButtonText, color);
        b->setPalette(p);
    }
    return b;
}

QPushButton* PictureButton(QWidget* parent, const QRect& r, const QString& picture) {
    auto* b = new QPushButton(parent);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(QIcon(QPixmap(picture)));
    b->setIconSize(QSize(32, 32));
    return b;
}

QLabel* Picture(QWidget* parent, const QRect& r, const QString& picture) {
    auto* l = new QLabel(parent);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!picture.isEmpty())
        l->setPixmap(QPixmap(picture));
    return l;
}

// A grey panel with a raised or sunken edge, and a centred text when it has one.
QFrame* Panel(QWidget* parent, const QRect& r, bool sunken, int edge = 1) {
    auto* f = new QFrame(parent);
    f->setGeometry(r);
    f->setFrameStyle(QFrame::Panel | (sunken ? QFrame::Sunken : QFrame::Raised));
    f->setLineWidth(edge);
    SetColor(f, QPalette::Window, kBtnFace);
    f->setAutoFillBackground(true);
    return f;
}

QLabel* TextPanel(QWidget* parent, const QRect& r, const QString& text, const QFont& font,
                  Qt::Alignment align, const QColor& color = kBlack) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setFont(font);
    l->setAlignment(align | Qt::AlignVCenter);
    SetColor(l, QPalette::Window, kBtnFace);
    SetColor(l, QPalette::WindowText, color);
    l->setAutoFillBackground(true);
    return l;
}

// An etched frame whose top line runs through the middle of its caption.
QFrame* Group(QWidget* parent, const QRect& r, const QString& caption, const QFont& font) {
    auto* f = new QFrame(parent);
    f->setGeometry(r);
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    const QFontMetrics fm(font);
    f->setFrameRect(f->rect().adjusted(0, fm.height() / 2, 0, 0));
    Label(f, QRect(8, 0, fm.horizontalAdvance(caption), fm.height()), caption, font, Qt::AlignLeft,
          kBlack, kWhite);
    return f;
}

QString Purpose(int n) {
    return QString(":/pictures/purpose%1.bmp").arg(n);
}

struct NowPanels {
    QLabel* full = nullptr;   // "AM 10:20"
    QLabel* brief = nullptr;  // "10:20"
};

NowPanels Build(QWidget& w) {
    auto* bevel = new QFrame(&w);
    bevel->setGeometry(0, 0, 588, 321);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The plan area.
    Label(&w, {352, 92, 33, 13}, "現在", Gothic(13, kBold), Qt::AlignHCenter);
    Label(&w, {352, 116, 33, 13}, "予定", Gothic(13, kBold), Qt::AlignHCenter);
    Picture(&w, {316, 92, 37, 37}, ":/pictures/icon.png")->setToolTip("クリックしてください");
    Button(&w, {496, 144, 77, 21}, "解除する", Gothic(13), kBlue)->setEnabled(false);
    Button(&w, {496, 171, 77, 21}, "音の選択", Gothic(13));
    Button(&w, {496, 198, 77, 21}, "終了する", Gothic(13));
    Button(&w, {392, 144, 93, 75}, "スタート", Gothic(15, kBold))->setEnabled(false);

    QFrame* hours = Group(&w, {12, 6, 565, 73}, " 「時」の指定 ", Gothic(13, kBold));
    for (int n = 1; n <= 24; ++n) {
        const int hour = n - 1;
        Button(hours, {8 + 23 * hour, 44, 20, 22}, QString::number(n <= 13 ? hour : hour - 12),
               Gothic(13, kBold));
    }
    for (int n = 1; n <= 24; ++n) {
        Label(hours, {8 + 23 * (n - 1), 28, 20, 13}, QString::number(n - 1), Gothic(13, kBold),
              Qt::AlignHCenter, kWhite, n <= 12 ? kBlue : kRose);
    }
    Label(hours, {112, 12, 69, 14}, "A M", Font(kSans, 11, kBold), Qt::AlignHCenter, kWhite, kBlue);
    Label(hours, {388, 12, 69, 14}, "P M", Font(kSans, 11, kBold), Qt::AlignHCenter, kWhite, kRose);

    QFrame* minutes = Group(&w, {12, 84, 289, 47}, " 「分」の指定  ", Gothic(13, kBold));
    for (int n = 1; n <= 12; ++n)
        Button(minutes, {8 + 23 * (n - 1), 18, 20, 22}, QString::number(5 * (n - 1)),
               Gothic(13, kBold));

    const int purposeLeft[8] = {12, 55, 98, 141, 183, 226, 269, 312};
    const char* const purposeCaption[8] = {"番組", "約束", "電話", "食事",
                                           "外出", "会議", "秘密", "寝る"};
    QFrame* purposes =
        Group(&w, {12, 138, 365, 81}, " 時間になったら何をする？ ", Gothic(13, kBold));
    for (int n = 1; n <= 8; ++n)
        PictureButton(purposes, {purposeLeft[n - 1], 20, 38, 38}, Purpose(n));
    for (int n = 1; n <= 8; ++n)
        Label(purposes, {purposeLeft[n - 1], 60, 37, 13}, purposeCaption[n - 1], Gothic(13),
              Qt::AlignHCenter);

    NowPanels now;
    now.full = TextPanel(&w, {392, 88, 93, 19}, {}, Gothic(15, kBold), Qt::AlignHCenter);
    now.brief = TextPanel(&w, {496, 88, 77, 19}, {}, Gothic(15, kBold), Qt::AlignHCenter);
    for (const QRect& r : {QRect(392, 112, 93, 19), QRect(496, 112, 77, 19)})
        TextPanel(&w, r, {}, Gothic(15, kBold), Qt::AlignHCenter, kBlue);

    // The settings area, covered by the title panel until 音の選択 opens it.
    Label(&w, {272, 244, 101, 17}, "ＢＥＥＰ音回数", Gothic(13), Qt::AlignHCenter);
    Button(&w, {492, 296, 85, 17}, "設定を保存", Gothic(11));
    Button(&w, {12, 272, 137, 17}, "ＷＡＶＥファイルのパス", Gothic(11));
    Button(&w, {12, 296, 137, 17}, "ＭＩＤＩファイルのパス", Gothic(11));
    Button(&w, {456, 272, 21, 17}, "C", Gothic(13), kRed)->setToolTip("パスをクリアします");
    Button(&w, {456, 296, 21, 17}, "C", Gothic(13), kRed)->setToolTip("パスをクリアします");
    Button(&w, {492, 272, 85, 17}, "ｷｬﾝｾﾙ", Gothic(11));
    auto* beeps = new QScrollBar(Qt::Horizontal, &w);
    beeps->setGeometry(416, 242, 161, 13);
    beeps->setRange(1, 60);
    beeps->setPageStep(10);
    beeps->setValue(5);
    TextPanel(&w, {376, 240, 29, 17}, "5", Gothic(13, kBold), Qt::AlignHCenter);
    TextPanel(&w, {156, 272, 293, 17}, {}, Gothic(13), Qt::AlignLeft);
    TextPanel(&w, {156, 296, 293, 17}, {}, Gothic(13), Qt::AlignLeft);
    QFrame* sound = Group(&w, {12, 232, 253, 33}, " サウンドの選択 ", Gothic(13));
    const char* const items[4] = {"無音", "BEEP", "WAVE", "MIDI"};
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(items[i], sound);
        item->setFont(Gothic(13));
        item->setGeometry(8 + 60 * i, 13, 60, 16);
        item->setChecked(i == 1);
    }

    // The title panel over the settings area.
    QFrame* title = Panel(&w, {0, 230, 588, 91}, false, 2);
    Label(title, {28, 28, 345, 45}, "Zephorin", Font(kSerif, 48, kBold | kItalic), Qt::AlignRight,
          kRed)
        ->setToolTip("「ゼフォリン」と呼んでください");
    Label(title, {384, 52, 193, 25}, "  by its authors", Font(kSans, 19, kBold | kItalic),
          Qt::AlignLeft, kNavy)
        ->setToolTip("Zephorin, written and drawn by the Zephorin authors");
    Label(title, {20, 12, 557, 21},
          "The Zephorin authors present a desktop alarm clock: three clicks and it rings",
          Font(kSerif, 15, kBold | kItalic), Qt::AlignLeft, kGreen);

    // The alarm panel over the plan area, hidden until the alarm fires.
    QFrame* alarm = Panel(&w, {0, 0, 588, 230}, false, 2);
    alarm->hide();
    Label(alarm, {180, 34, 397, 55}, "時間ですよ～", Gothic(48, kBold | kItalic), Qt::AlignHCenter,
          kRed, kBtnFace);
    const int doLeft[8] = {408, 431, 455, 478, 502, 525, 549, 572};
    for (int n = 1; n <= 8; ++n)
        Picture(alarm, {doLeft[n - 1], 214, 10, 10}, Purpose(n))->hide();
    QFrame* face = Panel(alarm, {24, 16, 148, 193}, true);
    Picture(face, {4, 4, 140, 185}, ":/pictures/portrait.bmp");
    TextPanel(alarm, {208, 108, 265, 55}, {}, Gothic(37, kBold), Qt::AlignHCenter, kBlue);
    QFrame* doing = Panel(alarm, {492, 101, 73, 69}, false, 2);
    Picture(doing, {8, 6, 57, 57}, {})->setScaledContents(true);
    Button(alarm, {208, 180, 121, 31}, "わかったよ", Gothic(13, kBold));
    Button(alarm, {352, 180, 121, 31}, "もう少し待って", Gothic(13, kBold))
        ->setToolTip("３分間延長します");
    return now;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The classic look: grey faces, white and grey edges.
    app.setStyle(QStyleFactory::create("Windows"));
    QPalette p;
    p.setColor(QPalette::Window, kBtnFace);
    p.setColor(QPalette::Button, kBtnFace);
    p.setColor(QPalette::Base, kWhite);
    p.setColor(QPalette::WindowText, kBlack);
    p.setColor(QPalette::Text, kBlack);
    p.setColor(QPalette::ButtonText, kBlack);
    p.setColor(QPalette::Light, kWhite);
    p.setColor(QPalette::Midlight, QColor(223, 223, 223));
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, kShadow);
    p.setColor(QPalette::Shadow, kBlack);
    p.setColor(QPalette::Disabled, QPalette::WindowText, kShadow);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, kShadow);
    p.setColor(QPalette::Disabled, QPalette::Text, kShadow);
    app.setPalette(p);
    app.setFont(Font(kSans, 13));

    QWidget window;
    window.setWindowTitle("Zephorin");
    window.setFixedSize(588, 321);
    window.setWindowIcon(QIcon(QPixmap(":/pictures/icon.png")));
    window.setFont(Font(kPGothic, 12));
    SetColor(&window, QPalette::Window, kWhite);
    window.setAutoFillBackground(true);
    const NowPanels now = Build(window);

    QTimer idle;
    if (argc > 1 && qstrcmp(argv[1], "clock") == 0) {
        auto show = [now] {
            const QTime t = QTime::currentTime();
            now.full->setText(t.toString("AP hh:mm"));
            now.brief->setText(t.toString("hh:mm"));
        };
        show();
        QObject::connect(&idle, &QTimer::timeout, show);
    } else {
        QObject::connect(&idle, &QTimer::timeout, [] {});
    }
    idle.start(2000);

    window.show();
    return app.exec();
}
