#pragma once
// The program-wide message service: every message of the program is shown through Show(), as the dark
// message box owned by the active window (or the main window), with an empty caption so that the box
// shows the application's name. Before a main window is registered the platform's standard message
// box is used. Returns the id of the button that ended the box (see MessageBoxRules).
#include <QString>

class QWidget;

namespace MessageService {

void SetMainWindow(QWidget* mainWindow);
QWidget* MainWindow();
// The window that owns the next box: the active modal dialog, the active window, else the main window.
QWidget* Owner();
int Show(const QString& text, unsigned type = 0, unsigned helpId = 0);

}  // namespace MessageService
