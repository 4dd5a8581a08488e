// amplior: the desktop program.
#include "app/AmpliorApp.h"
#include "app/frame/MainFrame.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clarivo Studio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Clarivo Studio"));
    QApplication::setApplicationVersion(QStringLiteral(AMPLIOR_VERSION));
    CAmpliorApp app(QApplication::arguments());
    if (!app.InitInstance())
        return 1;
    const int code = QApplication::exec();
    app.ExitInstance();
    return code;
}
