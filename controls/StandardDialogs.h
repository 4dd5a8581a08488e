#pragma once
// Qt's standard file and folder dialogs in the program's dark look. Where the platform offers its own
// dialog (a desktop's file chooser) that one is used as it is; where it does not, Qt draws its own
// dialog, and without this it would come up in the light default palette amid the dark windows.
#include <QPalette>
#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

namespace StandardDialogs {

// Light text on the dark greys of the dark palette, with the menus' selection colour.
QPalette DarkPalette();
// Gives a dialog window the dark palette (its children follow).
void ApplyLook(QWidget* dialog);

// A file dialog in the dark look, not yet shown (the caller sets its mode and runs it).
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& title, const QString& start);

// The dark counterparts of QFileDialog's static helpers; empty when cancelled.
QStringList OpenFileNames(QWidget* parent, const QString& title, const QString& start, const QStringList& filters);
QString ExistingFolder(QWidget* parent, const QString& title, const QString& start);

}  // namespace StandardDialogs
