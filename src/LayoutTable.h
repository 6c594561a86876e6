// A window's layout as a table: one row per control with its parent, place, size, text, font and
// starting state, built in the table's order.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

namespace layout {

enum class Kind {
    Bevel,
    Label,
    SpeedButton,
    Image,
    Button,
    Panel,
    GroupBox,
    RadioGroup,
    ScrollBar,
    Player
};

struct FontSpec {
    const char* face = nullptr;  // nullptr: the parent's font
    int height = 0;
    unsigned style = vcl::fsRegular;
    QColor color = vcl::clBlack;
};

struct Row {
    Kind kind;
    QString name;
    QString parent;  // empty: the window itself
    QRect bounds;
    QString caption = {};
    FontSpec font = {};
    QColor color = {};  // invalid: the control's default
    Qt::Alignment align = Qt::AlignLeft;
    QString hint = {};  // shown as a tooltip when set
    bool visible = true;
    bool enabled = true;
    int groupIndex = 0;
    QString picture = {};  // resource path
    bool stretch = false;
    vcl::TBevelCut bevel = vcl::bvRaised;
    int bevelWidth = 1;
    int borderWidth = 0;
    QStringList items = {};
};

inline constexpr Qt::Alignment kCenter = Qt::AlignHCenter;
inline constexpr Qt::Alignment kRight = Qt::AlignRight;

// An icon at 32x32, any other picture as a Windows bitmap.
QPixmap LoadPicture(const QString& path);

// Builds one row on the form; its parent must already be built.
QWidget* Build(vcl::TForm* form, const Row& row);
void Build(vcl::TForm* form, const std::vector<Row>& rows);

}  // namespace layout
