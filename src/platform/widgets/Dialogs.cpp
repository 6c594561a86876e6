#include "platform/widgets/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/FontSet.h"
#include "platform/widgets/WinControls.h"

using namespace sys;

namespace vcl {

namespace {
ModalHook& Hook() {
    static ModalHook hook;
    return hook;
}

QString ButtonText(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
            return QString::fromUtf8("はい");
        case mbNo:
            return QString::fromUtf8("いいえ");
        case mbCancel:
            return QString::fromUtf8("ｷｬﾝｾﾙ");
        case mbOK:
            return "OK";
    }
    return {};
}

int ButtonResult(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
            return mrYes;
        case mbNo:
            return mrNo;
        case mbCancel:
            return mrCancel;
        case mbOK:
            return mrOk;
    }
    return mrCancel;
}

QMessageBox::Icon IconOf(const ModalRequest& r) {
    if (r.kind == ModalRequest::Error)
        return QMessageBox::Critical;
    switch (r.type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        case mtCustom:
            return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Full-width Latin letters and digits, as in ＷＡＶＥ: each counts as a word of its own to the line
// breaker, as a kanji does.
bool FullWidthAlphanumeric(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) ||
           (u >= 0xFF41 && u <= 0xFF5A);
}

// The text as the box shows it: an invisible word joiner (U+2060) between two full-width
// letters, so that a line never breaks inside ＷＡＶＥ or ＭＩＤＩ. The request keeps its text.
QString UnbrokenWords(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && FullWidthAlphanumeric(text[i - 1]) && FullWidthAlphanumeric(text[i]))
            shown += QChar(0x2060);
        shown += text[i];
    }
    return shown;
}

ModalAnswer ShowBox(const ModalRequest& r) {
    QMessageBox box(IconOf(r), r.caption, UnbrokenWords(r.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName("ModalBox");
    // The window's own look: a dialog frame with a close command and nothing to resize, and the
    // same push buttons as the windows.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box.layout()->setSizeConstraint(QLayout::SetFixedSize);
    QAbstractButton* escape = nullptr;
    QList<QPair<QAbstractButton*, int>> results;
    for (TMsgDlgBtn b : r.buttons) {
        auto* button = new TButton(&box, "ModalButton", QRect(0, 0, 75, 23), ButtonText(b));
        button->setFixedSize(75, 23);
        box.addButton(button, QMessageBox::ActionRole);
        results.append({button, ButtonResult(b)});
        if (b == r.defaultButton)
            box.setDefaultButton(button);
        if (b == mbCancel || (b == mbOK && !r.buttons.contains(mbCancel)))
            escape = button;
    }
    if (escape)
        box.setEscapeButton(escape);
    box.exec();
    for (const auto& [button, result] : results) {
        if (box.clickedButton() == button)
            return {result, {}};
    }
    // Closed by the window's own close: the same as Cancel (or OK for a box without Cancel).
    return {r.buttons.contains(mbCancel) ? mrCancel : mrOk, {}};
}

// "description|pattern" pairs to Qt's "description (patterns)". A description that already ends
// in its patterns, as "WAVE Files (*.WAV)" does, is shown as it is. Matching is case-insensitive
// below.
QString QtFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        const QString shown = parts[i].trimmed();
        filters << (shown.endsWith("(" + patterns + ")")
                        ? shown
                        : QString("%1 (%2)").arg(parts[i], patterns));
    }
    return filters.join(";;");
}

ModalAnswer ShowOpenDialog(const ModalRequest& r) {
    // File names come in any script, beyond what the layouts' faces cover.
    const SystemFonts allFonts;
    QFileDialog dialog(QApplication::activeWindow(), r.caption, QString(), QtFilter(r.filter));
    dialog.setObjectName("OpenDialog");
    // Qt's own dialog: a portal would neither keep our title nor our filter.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // File names are case-sensitive here: *.WAV must still find alarm.wav.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {mrCancel, {}};
    }
    return {mrOk, dialog.selectedFiles().first()};
}
}  // namespace

void SetModalHook(ModalHook hook) {
    Hook() = std::move(hook);
}
bool HasModalHook() {
    return static_cast<bool>(Hook());
}

ModalAnswer RunModal(const ModalRequest& request) {
    if (Hook())
        return Hook()(request);
    if (request.kind == ModalRequest::OpenFile)
        return ShowOpenDialog(request);
    return ShowBox(request);
}

QString ApplicationTitle() {
    return ExtractFileName(ExeName());
}

void ShowOkBox(ModalRequest::Kind kind, const QString& text) {
    ModalRequest r;
    r.kind = kind;
    r.caption = ApplicationTitle();
    r.text = text;
    r.buttons = {mbOK};
    r.defaultButton = mbOK;
    RunModal(r);
}

void ShowMessage(const QString& text) {
    ShowOkBox(ModalRequest::Message, text);
}

void ShowErrorBox(const QString& text) {
    ShowOkBox(ModalRequest::Error, text);
}

int MessageDlg(const QString& text, TMsgDlgType type, const QList<TMsgDlgBtn>& buttons, int) {
    ModalRequest r;
    r.kind = ModalRequest::Question;
    r.type = type;
    switch (type) {
        case mtWarning:
            r.caption = QString::fromUtf8("警告");
            break;
        case mtError:
            r.caption = QString::fromUtf8("エラー");
            break;
        case mtInformation:
            r.caption = QString::fromUtf8("情報");
            break;
        case mtConfirmation:
            r.caption = QString::fromUtf8("確認");
            break;
        case mtCustom:
            r.caption = ApplicationTitle();
            break;
    }
    r.text = text;
    r.buttons = buttons;
    // The first of Yes, OK is the default, as the system's boxes do.
    r.defaultButton = buttons.contains(mbYes)  ? mbYes
                      : buttons.contains(mbOK) ? mbOK
                                               : buttons.value(0);
    return RunModal(r).result;
}

TOpenDialog::TOpenDialog(QObject* owner, const char* name) : QObject(owner) {
    setObjectName(name);
}

bool TOpenDialog::Execute() {
    ModalRequest r;
    r.kind = ModalRequest::OpenFile;
    r.caption = Title;
    r.filter = Filter;
    r.fileName = FileName;
    const ModalAnswer answer = RunModal(r);
    // A name longer than a setting can hold would be stored cut, naming another file: refuse it
    // as the system's dialog refuses a name longer than its buffer.
    if (answer.result != mrOk)
        return false;
    if (const qsizetype bytes = answer.fileName.toUtf8().size(); bytes > kMaxFileNameBytes) {
        qCWarning(LogUi).noquote() << QString("file name refused: %1 bytes, more than %2")
                                          .arg(bytes)
                                          .arg(kMaxFileNameBytes);
        return false;
    }
    FileName = answer.fileName;
    return true;
}

}  // namespace vcl
