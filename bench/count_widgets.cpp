// Prints how many widgets the real main window holds, built by the program's own layout code,
// so the Qt floor can carry the same number.
#include <QApplication>
#include <cstdio>

#include "Main.h"
#include "platform/widgets/Look.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcl::InitializeLook(app);
    TMainForm form;
    std::printf("%lld\n", static_cast<long long>(form.findChildren<QWidget*>().size()));
    return 0;
}
