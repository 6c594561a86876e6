// The Qt floor: a fixed-size window holding `count` plain widgets (labels, buttons, frames in
// turn, on a grid) and one 2-second timer that does nothing. What any Qt Widgets program of
// the main window's size costs before it does any work of its own. A second argument "ja"
// gives the widgets Japanese texts, to tell what the Japanese font costs from the rest.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 150;
    const bool japanese = argc > 2 && QString(argv[2]) == "ja";
    auto text = [japanese](int n) {
        return japanese ? QString::fromUtf8("時") + QString::number(n) : QString::number(n);
    };

    QWidget window;
    window.setWindowTitle("BenchFloor");
    window.setFixedSize(588, 321);
    constexpr int kCols = 24, kW = 23, kH = 20;
    for (int i = 0; i < count; ++i) {
        const QRect place(4 + (i % kCols) * kW, 4 + (i / kCols) * kH, kW - 2, kH - 2);
        QWidget* w = nullptr;
        switch (i % 3) {
            case 0:
                w = new QLabel(text(i), &window);
                break;
            case 1:
                w = new QPushButton(text(i % 24), &window);
                break;
            default: {
                auto* frame = new QFrame(&window);
                frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                w = frame;
            }
        }
        w->setGeometry(place);
    }

    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [] {});
    idle.start(2000);

    window.show();
    return app.exec();
}
