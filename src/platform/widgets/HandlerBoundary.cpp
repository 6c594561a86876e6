#include "platform/widgets/HandlerBoundary.h"

#include <exception>

#include "platform/system/Log.h"
#include "platform/system/SysUtils.h"
#include "platform/widgets/Dialogs.h"

using namespace sys;

namespace vcl {

namespace {
QString Where(const QObject* source, const char* event) {
    QString where = source ? source->objectName() : QString();
    if (event)
        where += (where.isEmpty() ? "" : ".") + QString::fromLatin1(event);
    return where.isEmpty() ? QStringLiteral("An event handler") : where;
}
}  // namespace

void RunHandler(const std::function<void()>& handler, const QObject* source,
                const char* event) noexcept {
    if (!handler)
        return;
    QString message;
    try {
        handler();
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // A handler may throw what is no std::exception; it must stop here all the same.
        message = QStringLiteral("Unknown error");
    }
    qCWarning(LogUi).noquote() << Where(source, event) + ": " + message;
    try {
        ShowErrorBox(message);
    } catch (const std::exception& e) {
        qCCritical(LogUi).noquote()
            << "The error box failed (" + QString::fromUtf8(e.what()) + ") for: " + message;
    } catch (...) {
        // Whatever the box throws must not reach the event loop either.
        qCCritical(LogUi).noquote() << "The error box failed for: " + message;
    }
}

}  // namespace vcl
