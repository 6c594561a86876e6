// Forms and the application object.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/Guard.h"  // the windows' handlers run through it
#include "platform/SysUtils.h"

class QEventLoop;

namespace vcl {

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

// A top-level window. Its components are its children; FindComponent looks them up by name.
class TForm : public QWidget {
    Q_OBJECT
  public:
    explicit TForm(const char* name);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    // The client area's fixed size (single border, not resizable).
    void SetClientSize(int width, int height);
    void SetBorderIcons(unsigned icons);
    void SetColor(const QColor& color);

    QObject* FindComponent(const QString& name) const;
    // The named component; a missing one is an error, shown like any other, never a crash.
    template <class T>
    T* Find(const QString& name) const {
        T* component = qobject_cast<T*>(FindComponent(name));
        if (!component)
            throw Exception(QString("Component '%1' not found").arg(name));
        return component;
    }

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    TFormStyle FormStyle() const { return style_; }
    void SetFormStyle(TFormStyle style);
    // Brings the window to the front and gives it the input focus.
    void SetFocus();

    // Closes the window: OnClose decides; the main window then ends the application.
    void Close();
    // Shows the window modally; returns its modal result once set.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

    std::function<void()> OnCreate;
    std::function<void(TCloseAction&)> OnClose;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CenterOnScreen();
    void KeepAboveMainForm();
    TFormStyle style_ = fsNormal;
    int modalResult_ = 0;
    bool centered_ = false;
    QEventLoop* modalLoop_ = nullptr;
};

class TApplication {
  public:
    // The real path of the running executable, links resolved (or the one tests set).
    QString ExeName() const { return vcl::ExeName(); }
    void SetExeName(const QString& path) { vcl::SetExeName(path); }

    // Builds a form, keeps it in `ref`, runs its OnCreate. The first form is the main form.
    template <class T>
    void CreateForm(T*& ref) {
        ref = new T();
        Adopt(ref);
    }
    TForm* MainForm() const { return mainForm_; }
    // Shows the main form and runs the message loop until Terminate.
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles the pending window messages once.
    void ProcessMessages();
    // Shows an error's message in the error box.
    void ShowException(const QString& message);
    // Forgets the forms (tests build a fresh set for each case).
    void Reset();

  private:
    void Adopt(TForm* form);
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
};

extern TApplication* Application;

}  // namespace vcl
