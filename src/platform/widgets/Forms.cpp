#include "platform/widgets/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "platform/system/Log.h"
#include "platform/widgets/Accessible.h"
#include "platform/widgets/Cover.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Focus.h"
#include "platform/widgets/WindowFrame.h"

using namespace sys;

namespace vcl {

namespace {
TApplication theApplication;

// Raises the window and asks for the input focus. A window manager may refuse the focus to a
// window the user is not working with; the window is then marked as wanting attention.
void BringForward(QWidget* window) {
    window->raise();
    window->activateWindow();
    QApplication::alert(window);
}
}  // namespace
TApplication* Application = &theApplication;

TForm::TForm(const char* name) : QWidget(nullptr, Qt::Window) {
    setObjectName(name);
    SetBorderIcons(biSystemMenu | biMinimize);
    InstallAccessibility();
}

bool TForm::focusNextPrevChild(bool next) {
    if (QWidget* to = NextTabStop(this, focusWidget(), next))
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TForm::SetClientSize(int width, int height) {
    setFixedSize(width, height);
}

void TForm::SetBorderIcons(unsigned icons) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (style_ == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

void TForm::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void TForm::SetTabOrder(const QList<QWidget*>& order) {
    // Qt keeps one ring of the window's widgets with the window in it; the first focus is the
    // first widget after the window that takes it. The controls go to the ring's end, between
    // two markers: QWidget::setTabOrder does nothing when the second already follows the first
    // round the ring, which would leave a control made early at the ring's start.
    const auto marker = [this] {
        auto m = std::make_unique<QWidget>(this);
        m->hide();
        m->setFocusPolicy(Qt::TabFocus);
        return m;
    };
    const auto start = marker();
    const auto end = marker();
    QWidget* previous = start.get();
    for (QWidget* w : order) {
        setTabOrder(previous, w);
        previous = w;
    }
}

QObject* TForm::FindComponent(const QString& name) const {
    return findChild<QObject*>(name, Qt::FindChildrenRecursively);
}

TWindowState TForm::WindowState() const {
    return (windowState() & Qt::WindowMinimized) ? wsMinimized : wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
    if (state == wsMinimized) {
        if (isVisible()) {
            showMinimized();
        } else {
            setWindowState(windowState() | Qt::WindowMinimized);
        }
        return;
    }
    const bool wasVisible = isVisible();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!wasVisible)
        return;
    // Restoring a window brings it forward and activates it, as the system's restore does.
    showNormal();
    BringForward(this);
}

void TForm::SetFormStyle(TFormStyle style) {
    if (style == style_)
        return;
    style_ = style;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
    if (testAttribute(Qt::WA_WState_Created) && windowHandle()) {
        // Told to the window system in place. QWidget::setWindowFlags would re-create the
        // window, hiding it and cutting loose the boxes that stand on it, which would then lie
        // under a window kept on top.
        overrideWindowFlags(flags);
        windowHandle()->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void TForm::RaiseAndFocus() {
    BringForward(this);
}

void TForm::Close() {
    close();
}

void TForm::SetModalResult(int result) {
    modalResult_ = result;
    if (result != 0 && modalLoop_)
        modalLoop_->quit();
}

int TForm::ShowModal() {
    modalResult_ = 0;
    setWindowModality(Qt::ApplicationModal);
    centered_ = false;
    KeepAboveMainForm();
    show();
    // The box takes the keyboard at once, as a new window does on a desktop.
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (modalResult_ == 0)
        loop.exec();
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_ != 0 ? modalResult_ : mrCancel;
}

void TForm::KeepAboveMainForm() {
    // On X11 the box is made transient for the main window, so the window manager keeps it above
    // that window even when an alarm puts the main window on top of everything. Elsewhere the
    // platform stacks modal windows itself.
    TForm* owner = Application->MainForm();
    if (!owner || owner == this || !owner->windowHandle() || !X11Connection())
        return;
    winId();
    windowHandle()->setTransientParent(owner->windowHandle());
}

namespace {
// The frame last seen around any window of ours: the best guess for a window whose manager does
// not tell its frame before the window is mapped.
std::optional<QMargins> lastFrame;
}  // namespace

void TForm::CenterOnScreen() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    placedWith_ = frame_.value_or(lastFrame.value_or(QMargins()));
    const QSize framed = size().grownBy(placedWith_);
    // A window larger than the screen (a small screen, a large scale) keeps its top-left corner,
    // where its caption and first controls are, on the screen.
    const QPoint corner(area.x() + std::max(0, (area.width() - framed.width()) / 2),
                        area.y() + std::max(0, (area.height() - framed.height()) / 2));
    setGeometry(QRect(corner + QPoint(placedWith_.left(), placedWith_.top()), size()));
}

void TForm::setVisible(bool visible) {
    if (!visible || isVisible()) {
        QWidget::setVisible(visible);
        return;
    }
    // The panels placed while the window appears are followed once, by showEvent.
    const CoverBatch batch(this);
    QWidget::setVisible(true);
}

void TForm::showEvent(QShowEvent* event) {
    // Before the window system gives the window its first focus.
    UpdateCoveredControls(this);
    if (!centered_ && !event->spontaneous()) {
        centered_ = true;
        // The frame is what lies centred. Asked before the window is mapped, so the window
        // appears where it stays; Qt itself learns the frame only after the mapping.
        if (const std::optional<QMargins> told = RequestFrameExtents(this)) {
            frame_ = lastFrame = told;
            frameTold_ = true;
        } else {
            frameTold_ = false;
        }
        CenterOnScreen();
        qCDebug(LogUi) << objectName() << "shown centred, frame"
                       << (frameTold_ ? "told" : "guessed") << placedWith_;
    }
    QWidget::showEvent(event);
}

bool TForm::event(QEvent* event) {
    if (event->type() == FrameExtentsChangedEvent()) {
        if (const std::optional<QMargins> known = KnownFrameExtents(this)) {
            const bool placedByGuess = !frameTold_ && *known != placedWith_;
            frame_ = lastFrame = known;
            frameTold_ = true;
            // A manager that tells only once it has framed the window: centred again, once.
            if (placedByGuess && isVisible()) {
                qCDebug(LogUi) << objectName() << "centred again by its frame" << *known;
                CenterOnScreen();
            }
        }
        return true;
    }
    return QWidget::event(event);
}

void TForm::closeEvent(QCloseEvent* event) {
    TCloseAction action = caHide;
    RunHandler(
        [&] {
            if (OnClose)
                OnClose(action);
        },
        this, "OnClose");
    if (action == caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (modalLoop_) {
        SetModalResult(modalResult_ != 0 ? modalResult_ : mrCancel);
    } else if (Application->MainForm() == this) {
        Application->Terminate();
    }
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> forget) {
    TForm* created = form.get();
    forms_.push_back({std::move(form), std::move(forget)});
    // The program's icon is the main window's: every box of the program carries it.
    if (created == MainForm() && created->testAttribute(Qt::WA_SetWindowIcon))
        QApplication::setWindowIcon(created->windowIcon());
    TrackCovers(created);
    // An error in OnCreate skips the rest of it; the start goes on.
    RunHandler(created->OnCreate, created, "OnCreate");
    // The window manager answers while the other forms are made: the main window is shown next.
    if (created == MainForm() && !created->isVisible())
        AskFrameExtents(created);
}

void TApplication::FreeForms() {
    // Newest first: a later form may rely on an earlier one (the main form above all) while it
    // goes, never the other way round.
    while (!forms_.empty()) {
        OwnedForm owned = std::move(forms_.back());
        forms_.pop_back();
        owned.form.reset();
        owned.forget();
    }
    terminated_ = false;
}

int TApplication::Run() {
    TForm* main = MainForm();
    if (!main || terminated_)
        return 0;
    main->show();
    running_ = true;
    QApplication::exec();
    running_ = false;
    return 0;
}

void TApplication::Terminate() {
    terminated_ = true;
    // Only the loop Run started: a stray exit would make every later event loop return at once.
    if (running_)
        QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TApplication::ShowException(const QString& message) {
    ShowErrorBox(message);
}

}  // namespace vcl
