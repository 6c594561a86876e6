// A window's layout as a table: one row per control with its parent, place, size, text, font and
// starting state, built in the table's order.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/widgets/Controls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Graphics.h"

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

// Fills the window's member for the control a row builds.
using Binding = std::function<void(QWidget*)>;

// The binding of a member of type T*; a row that builds another kind of control is an error.
template <class T>
Binding Into(T*& member) {
    return [&member](QWidget* built) {
        member = qobject_cast<T*>(built);
        if (!member)
            throw sys::Exception(
                QString("control '%1' is not of its member's kind").arg(built->objectName()));
    };
}

// A row's name and the binding of the member of `form` of the same name, both from the member:
// the control is named once, and a name with no member fails the build.
#define LAYOUT_MEMBER(form, member) .name = #member, .bind = ::layout::Into((form)->member)

// A scroll bar's range and steps.
struct Range {
    int min;
    int max;
    int smallChange;
    int largeChange;
};

struct Row {
    Kind kind;
    QString name;
    Binding bind = {};  // empty: reached by its name only, as the numbered rows are
    QString parent;     // empty: the window itself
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
    std::optional<Range> range = {};  // scroll bars; none: the control's default
};

inline constexpr Qt::Alignment kCenter = Qt::AlignHCenter;
inline constexpr Qt::Alignment kRight = Qt::AlignRight;

// A picture of the resources: a PNG by its name's ending, any other as a Windows bitmap. Read and
// decoded once however often it is asked for.
QPixmap LoadPicture(const QString& path);

// The program's icon at every size of app::kWindowIconSizes, for the windows and the task bar.
QIcon ProgramIcon();

// Builds one row on the form and fills its member; its parent must already be built.
QWidget* Build(vcl::TForm* form, const Row& row);
void Build(vcl::TForm* form, const std::vector<Row>& rows);

}  // namespace layout
