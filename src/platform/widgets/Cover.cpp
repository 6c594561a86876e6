#include "platform/widgets/Cover.h"

#include <QVariant>
#include <QWidget>

#include "platform/widgets/Focus.h"

namespace vcl {

namespace {
const char* const kCovering = "vclCovering";
// Set on a window whose covers are followed.
const char* const kTracked = "vclCoversTracked";
// The focus policy a covered control has again once it is uncovered.
const char* const kUncoveredPolicy = "vclUncoveredPolicy";
// Set on a window while CoveringChanged only notes a change (CoverBatch), and on such a window
// when a change was noted and not yet followed.
const char* const kBatched = "vclCoversBatched";
const char* const kPending = "vclCoversPending";

bool HiddenBySibling(const QWidget* control) {
    const QWidget* parent = control->parentWidget();
    const QObjectList& siblings = parent->children();
    // Later in the list lies higher in the stacking order.
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(control)) + 1; i < siblings.size();
         ++i) {
        const auto* above = qobject_cast<const QWidget*>(siblings[i]);
        if (above && above->property(kCovering).toBool() && above->isVisibleTo(parent) &&
            above->geometry().contains(control->geometry()))
            return true;
    }
    return false;
}

}  // namespace

void SetCovering(QWidget* control) {
    control->setProperty(kCovering, true);
}

void TrackCovers(QWidget* window) {
    window->setProperty(kTracked, true);
    UpdateCoveredControls(window);
}

void CoveringChanged(QWidget* window) {
    if (!window || !window->property(kTracked).toBool())
        return;
    if (window->property(kBatched).toBool())
        window->setProperty(kPending, true);
    else
        UpdateCoveredControls(window);
}

CoverBatch::CoverBatch(QWidget* window) : window_(window) {
    if (window_->property(kBatched).toBool())
        window_ = nullptr;  // an outer batch follows up
    else
        window_->setProperty(kBatched, true);
}

CoverBatch::~CoverBatch() {
    if (!window_)
        return;
    window_->setProperty(kBatched, QVariant());
    if (window_->property(kPending).toBool())
        UpdateCoveredControls(window_);
}

bool IsCovered(const QWidget* control) {
    for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        if (HiddenBySibling(w))
            return true;
    }
    return false;
}

void UpdateCoveredControls(QWidget* window) {
    if (!window)
        return;
    window->setProperty(kPending, QVariant());
    QWidget* focus = window->focusWidget();
    bool focusCovered = false;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Most controls never take the focus: their cover is not worth finding out. A covered
        // one has click focus (below), so the others need not even be asked for a kept policy.
        const Qt::FocusPolicy policy = w->focusPolicy();
        const bool tabStop = policy & Qt::TabFocus;
        if (!tabStop && policy != Qt::ClickFocus)
            continue;
        if (w->window() != window)
            continue;
        const QVariant kept = w->property(kUncoveredPolicy);
        if (!tabStop && !kept.isValid())
            continue;
        const bool covered = IsCovered(w);
        if (covered && !kept.isValid() && tabStop) {
            // Click focus only: Tab and the first focus pass it by, and a click cannot reach it
            // under the panel. Not none: QWidget::setTabOrder would then ignore it.
            w->setProperty(kUncoveredPolicy, int(w->focusPolicy()));
            w->setFocusPolicy(Qt::ClickFocus);
            focusCovered = focusCovered || w == focus;
        } else if (!covered && kept.isValid()) {
            w->setFocusPolicy(Qt::FocusPolicy(kept.toInt()));
            w->setProperty(kUncoveredPolicy, QVariant());
        }
    }
    // A hidden control keeps the focus in Qt, and with it the keys: it goes the same way.
    if (!focusCovered && !(focus && !focus->isVisibleTo(window)))
        return;
    if (QWidget* next = NextTabStop(window, nullptr, true)) {
        next->setFocus(Qt::TabFocusReason);
    } else {
        focus->clearFocus();
    }
}

}  // namespace vcl
