/*
 * Turns a table of rows into the widgets of a form. The table overload of Build hands the rows one
 * by one to the single-row overload, which finds the parent, creates the widget for the row's
 * kind, applies the settings the kinds share and last passes the widget to the row's bind
 * function. LoadPicture supplies glyphs and images, and ProgramIcon the window icon, both from one
 * cache of decoded images that lasts as long as the process.
 */
#include "LayoutTable.h"

#include <QHash>

#include "app.h"

#include "platform/widgets/MPlayer.h"

namespace layout {

using namespace sys;
using namespace vcl;

// Call it on the GUI thread only: the cache has no lock, and a pixmap needs the running
// application.
QPixmap LoadPicture(const QString& path) {
    // The icon and the purpose pictures each appear in several places: read and decoded once.
    // Images, not pixmaps: they may outlive the application.
    static QHash<QString, QImage> decoded;
    auto it = decoded.constFind(path);
    // Whatever ReadImage returns is kept, so a path is not read a second time even if its image
    // came back empty.
    if (it == decoded.constEnd())
        it = decoded.insert(path, ReadImage(path, path.endsWith(".png") ? "PNG" : "BMP"));
    return QPixmap::fromImage(*it);
}

QIcon ProgramIcon() {
    // Each size drawn for itself: the desktop would otherwise blow the 32 pixels up or squeeze
    // them down.
    QIcon icon;
    // A size of 48 would take ":/pictures/icon-48.png", so a size added to the list needs a
    // picture of that name.
    for (const int size : app::kWindowIconSizes) {
        icon.addPixmap(LoadPicture(size == 32 ? QString(app::kIconPicture)
                                              : QString(":/pictures/icon-%1.png").arg(size)));
    }
    return icon;
}

QWidget* Build(TForm* form, const Row& row) {
    // The parent is looked up by name among widgets that exist already, so its row must come
    // earlier.
    QWidget* parent = row.parent.isEmpty() ? form : form->Find<QWidget>(row.parent);
    const QByteArray name = row.name.toUtf8();
    const char* n = name.constData();
    QWidget* w = nullptr;
    // There is no default case, and w is used unchecked after the switch: a new Kind needs its own
    // case here.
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
    // A row without a face keeps the widget's own font. The colour is not set here but in the
    // cases above that use it.
    if (row.font.face)
        w->setFont(MakeFont(QString::fromUtf8(row.font.face), row.font.height, row.font.style));
    if (!row.hint.isEmpty())
        w->setToolTip(row.hint);
    w->setEnabled(row.enabled);
    // Visible rows need no call: a child made before its form is shown appears with it.
    if (!row.visible)
        w->setVisible(false);
    if (row.bind)
        row.bind(w);
    return w;
}

// Table order is also stacking order: where siblings overlap, the later row lies on top.
void Build(TForm* form, const std::vector<Row>& rows) {
    for (const Row& row : rows)
        Build(form, row);
}

}  // namespace layout
