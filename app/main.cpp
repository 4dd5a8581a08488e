// amplior: the desktop program.
#include "app/AmpliorApp.h"
#include "app/StartupReport.h"
#include "app/desktop/DesktopIdentity.h"
#include "app/frame/MainFrame.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clarivo Studio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Clarivo Studio"));
    QApplication::setApplicationVersion(QStringLiteral(AMPLIOR_VERSION));
    // The desktop entry the windows belong to (the Wayland application id; on X11 the window class is
    // the program's name, which the entry's StartupWMClass names).
    QGuiApplication::setDesktopFileName(DesktopIdentity::DesktopFileName());
    CAmpliorApp app(QApplication::arguments());
    const bool report = StartupReport::Requested();
    if (!app.InitInstance())
        return 1;
    if (report) {
        QObject::connect(app.MainFrame(), &CMainFrame::firstPaint, [] { StartupReport::FirstPaint(); });
    }
    const int code = QApplication::exec();
    app.ExitInstance();
    return code;
}
