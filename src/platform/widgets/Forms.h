// Forms and the application object.
#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/SysUtils.h"
#include "platform/widgets/HandlerBoundary.h"  // the windows' handlers run through it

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

    // The controls that take the focus, in their tab order: the first focus goes to the first
    // of them that can take it, Tab to the next, and from the last round to the first.
    void SetTabOrder(const QList<QWidget*>& order);

    QObject* FindComponent(const QString& name) const;
    // The named component; a missing one is an error, shown like any other, never a crash.
    template <class T>
    T* Find(const QString& name) const {
        T* component = qobject_cast<T*>(FindComponent(name));
        if (!component)
            throw sys::Exception(QString("Component '%1' not found").arg(name));
        return component;
    }

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    TFormStyle FormStyle() const { return style_; }
    void SetFormStyle(TFormStyle style);
    // Brings the window to the front and gives it the input focus.
    void RaiseAndFocus();

    // Closes the window: OnClose decides; the main window then ends the application.
    void Close();
    // Shows the window modally; returns its modal result once set.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

    std::function<void()> OnCreate;
    std::function<void(TCloseAction&)> OnClose;

    void setVisible(bool visible) override;

  protected:
    bool event(QEvent* event) override;
    // Tab and Shift+Tab, by the stops of Focus.h.
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CenterOnScreen();
    void KeepAboveMainForm();
    TFormStyle style_ = fsNormal;
    int modalResult_ = 0;
    bool centered_ = false;
    std::optional<QMargins> frame_;  // the window manager's frame around this window, once told
    bool frameTold_ = false;         // this showing was placed by the frame the manager told
    QMargins placedWith_;            // the frame this showing was placed by
    QEventLoop* modalLoop_ = nullptr;
};

class TApplication {
  public:
    // The real path of the running executable, links resolved (or the one tests set).
    QString ExeName() const { return sys::ExeName(); }
    void SetExeName(const QString& path) { sys::SetExeName(path); }

    // Builds a form, keeps it in `ref`, runs its OnCreate. The first form is the main form. The
    // application owns the form until FreeForms; `ref` must live as long.
    template <class T>
    void CreateForm(T*& ref) {
        auto form = std::make_unique<T>();
        ref = form.get();
        Adopt(std::move(form), [&ref] { ref = nullptr; });
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form.get(); }
    // Frees the forms, newest first, and clears each one's reference. The application then starts
    // afresh: the next form created is the main form, and it is no longer terminated. Runs while
    // the QApplication still exists and no modal loop of a form is running.
    void FreeForms();
    // Shows the main form and runs the message loop until Terminate.
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Handles the pending window messages once.
    void ProcessMessages();
    // Shows an error's message in the error box.
    void ShowException(const QString& message);

  private:
    struct OwnedForm {
        std::unique_ptr<TForm> form;
        std::function<void()> forget;  // clears the reference CreateForm filled
    };
    void Adopt(std::unique_ptr<TForm> form, std::function<void()> forget);
    std::vector<OwnedForm> forms_;
    bool terminated_ = false;
    bool running_ = false;
};

extern TApplication* Application;

// Frees the application's forms when it leaves scope. The entry makes one right after the
// QApplication, so the windows go before the QApplication does, on every way out.
class FormsOwner {
  public:
    FormsOwner() = default;
    ~FormsOwner() { Application->FreeForms(); }
    FormsOwner(const FormsOwner&) = delete;
    FormsOwner& operator=(const FormsOwner&) = delete;
};

}  // namespace vcl
