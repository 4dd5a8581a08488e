#pragma once
// The document's file dialogs: "Load image file" (filters, start folder from `Path` of section
// `Document`, the chosen folder remembered there) and "Save image" (proposed name, start folder from
// `outPath`, the chosen folder remembered there). Each returns the chosen path, or empty on Cancel.
#include <QString>
#include <functional>
#include <memory>

class CSettingsStore;
class QFileDialog;
class QWidget;

namespace DocumentDialogs {

// The folder part of a chosen path (before its last separator), in native form.
QString FolderOf(const QString& path);

// The two dialogs, set up and in the program's dark look, not yet shown.
std::unique_ptr<QFileDialog> MakeLoadDialog(QWidget* parent, const CSettingsStore& store);
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const CSettingsStore& store, const QString& proposedName,
                                            const QString& caption);

QString AskLoadPath(QWidget* parent, CSettingsStore& store);
// `caption` is the dialog's title (CAmpliorDoc::SaveDialogCaption).
QString AskSavePath(QWidget* parent, CSettingsStore& store, const QString& proposedName, const QString& caption);

// The dialogs the frame uses; tests replace them with choosers that answer at once.
using CLoadAsker = std::function<QString(QWidget*, CSettingsStore&)>;
using CSaveAsker = std::function<QString(QWidget*, CSettingsStore&, const QString& name, const QString& caption)>;

}  // namespace DocumentDialogs
