#include "LayoutTable.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QThread>
#include <system_error>
#include <thread>

#include "platform/MPlayer.h"

namespace layout {

using namespace vcl;

namespace {

const char* const kPictureFolder = ":/pictures";

// Images, not pixmaps: they may outlive the application, and a thread may make them.
QHash<QString, QImage>& Decoded() {
    static QHash<QString, QImage> decoded;
    return decoded;
}

QImage Decode(const QString& path) {
    return ReadImage(path, path.endsWith(".png") ? "PNG" : "BMP");
}

// The thread decoding ahead, until LoadPicture or its owner joins it.
std::thread ahead;

void JoinAhead() {
    if (ahead.joinable())
        ahead.join();
}

}  // namespace

PicturesAhead::PicturesAhead() {
    if (ahead.joinable())
        return;
    // Qt takes the first thread that makes an object for its main thread: this one, not the
    // decoding one, whose readers are objects.
    QThread::currentThread();
    try {
        ahead = std::thread([] {
            const QString folder(kPictureFolder);
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                Decoded().insert(folder + '/' + name, Decode(folder + '/' + name));
        });
    } catch (const std::system_error&) {
        // No thread to be had: each picture is decoded when it is first asked for.
    }
}

PicturesAhead::~PicturesAhead() {
    JoinAhead();
}

QPixmap LoadPicture(const QString& path) {
    JoinAhead();
    // The icon and the purpose pictures each appear in several places: read and decoded once.
    auto it = Decoded().constFind(path);
    if (it == Decoded().constEnd())
        it = Decoded().insert(path, Decode(path));
    return QPixmap::fromImage(*it);
}

QWidget* Build(TForm* form, const Row& row) {
    QWidget* parent = row.parent.isEmpty() ? form : form->Find<QWidget>(row.parent);
    const QByteArray name = row.name.toUtf8();
    const char* n = name.constData();
    QWidget* w = nullptr;
    switch (row.kind) {
        case Kind::Bevel:
            w = new TBevel(parent, n, row.bounds);
            break;
        case Kind::Label: {
            auto* label = new TLabel(parent, n, row.bounds);
            label->SetCaption(row.caption);
            label->SetAlignment(row.align);
            if (row.color.isValid())
                label->SetColor(row.color);
            if (row.font.face)
                label->SetFontColor(row.font.color);
            w = label;
            break;
        }
        case Kind::SpeedButton: {
            auto* button = new TSpeedButton(parent, n, row.bounds);
            button->SetCaption(row.caption);
            button->SetGroupIndex(row.groupIndex);
            button->SetAllowAllUp(row.groupIndex > 0);
            if (row.font.face)
                button->SetFontColor(row.font.color);
            if (!row.picture.isEmpty())
                button->SetGlyph(LoadPicture(row.picture));
            w = button;
            break;
        }
        case Kind::Image: {
            auto* image = new TImage(parent, n, row.bounds);
            if (!row.picture.isEmpty())
                image->SetPicture(LoadPicture(row.picture));
            image->SetStretch(row.stretch);
            w = image;
            break;
        }
        case Kind::Button:
            w = new TButton(parent, n, row.bounds, row.caption);
            break;
        case Kind::Panel: {
            auto* panel = new TPanel(parent, n, row.bounds);
            panel->SetCaption(row.caption);
            panel->SetAlignment(row.align);
            panel->SetBevelOuter(row.bevel);
            panel->SetBevelWidth(row.bevelWidth);
            panel->SetBorderWidth(row.borderWidth);
            if (row.color.isValid())
                panel->SetColor(row.color);
            if (row.font.face)
                panel->SetFontColor(row.font.color);
            w = panel;
            break;
        }
        case Kind::GroupBox:
            w = new TGroupBox(parent, n, row.bounds, row.caption);
            break;
        case Kind::RadioGroup: {
            auto* group =
                new TRadioGroup(parent, n, row.bounds, row.caption, row.items, row.items.size());
            w = group;
            break;
        }
        case Kind::ScrollBar: {
            auto* bar = new TScrollBar(parent, n, row.bounds);
            if (row.range)
                bar->SetParams(row.range->min, row.range->max, row.range->smallChange,
                               row.range->largeChange);
            w = bar;
            break;
        }
        case Kind::Player:
            w = new TMediaPlayer(parent, n, row.bounds);
            break;
    }
    if (row.font.face)
        w->setFont(MakeFont(QString::fromUtf8(row.font.face), row.font.height, row.font.style));
    if (!row.hint.isEmpty())
        w->setToolTip(row.hint);
    w->setEnabled(row.enabled);
    if (!row.visible)
        w->setVisible(false);
    if (row.bind)
        row.bind(w);
    return w;
}

void Build(TForm* form, const std::vector<Row>& rows) {
    for (const Row& row : rows)
        Build(form, row);
}

}  // namespace layout
