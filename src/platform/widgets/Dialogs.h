// Modal boxes and the file-open dialog, all through one seam that tests can answer.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/system/Profile.h"

namespace vcl {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

// What a modal box asks; the seam sees all of it.
struct ModalRequest {
    enum Kind { Message, Question, OpenFile, Error };
    Kind kind = Message;
    QString caption;
    QString text;
    TMsgDlgType type = mtCustom;  // Question, Error
    QList<TMsgDlgBtn> buttons;    // Message, Question, Error
    TMsgDlgBtn defaultButton = mbOK;
    QString filter;    // OpenFile: "description|pattern"
    QString fileName;  // OpenFile: the name it starts from
};

struct ModalAnswer {
    int result = mrOk;  // a TModalResult; for OpenFile mrOk confirms
    QString fileName;   // OpenFile: the confirmed full path
};

using ModalHook = std::function<ModalAnswer(const ModalRequest&)>;
// While a hook is set, every box goes to it instead of the screen.
void SetModalHook(ModalHook hook);
bool HasModalHook();

// Shows a box: through the hook if one is set, on the screen otherwise.
ModalAnswer RunModal(const ModalRequest& request);

// The caption of the program's own boxes: the executable's file name.
QString ApplicationTitle();

// A box of the kind with the text and one OK button, captioned with the program's title.
void ShowOkBox(ModalRequest::Kind kind, const QString& text);

// A modal box with the text and one OK button.
void ShowMessage(const QString& text);

// The error box: an error's message and one OK button.
void ShowErrorBox(const QString& text);

// A modal box captioned by its type, with the buttons; returns mrYes, mrNo or mrCancel/mrOk.
int MessageDlg(const QString& text, TMsgDlgType type, const QList<TMsgDlgBtn>& buttons,
               int helpContext);

// The longest name, in UTF-8 bytes, that the dialog returns: the longest path the system opens,
// which is also what a setting holds.
inline constexpr int kMaxFileNameBytes = int(sys::kProfileValueMax);

// The file-open dialog. FileName holds what it returned last and is where it starts.
class TOpenDialog : public QObject {
    Q_OBJECT

  public:
    explicit TOpenDialog(QObject* owner, const char* name);
    QString Title;
    QString Filter;
    QString FileName;
    // True when the user confirmed a file; FileName then holds its full path, unchecked.
    // False, FileName unchanged, when cancelled or the name is longer than kMaxFileNameBytes.
    bool Execute();
};

}  // namespace vcl
