#pragma once
// The "Batch" dialog: the list of files to process with a picture pane showing the selected one, the
// buttons that add and remove files, file drops, and the output settings (folder, suffix, format) that
// the main frame takes over when the dialog closes. It edits a copy of the view's batch list; running the
// batch is the caller's (see BatchCommand.h).
#include "controls/CBlackDlg.h"
#include "engine/batch/BatchList.h"
#include "engine/core/EngineHost.h"

#include <QString>
#include <QStringList>

#include <optional>

class CBlackSimpleList;
class CPreviewWnd24;
class CSettingsStore;
class QDragEnterEvent;
class QDropEvent;

class CBatchDlg : public CBlackDlg {
    Q_OBJECT
public:
    enum ControlId : int {
        kStart = 1, kClose = 2, kListFrame = 1002, kPreviewFrame = 1019, kInputLabel = 202, kOutputLabel = 1018,
        kSaveToInput = 179, kSaveToFolder = 180, kFolderEdit = 1017, kBrowseFolder = 1146, kSuffixEdit = 149,
        kFormatCombo = 1037, kAddFiles = 1139, kRemoveSel = 1145, kRemoveAll = 1147,
    };
    static DlgTemplate Template();

    // `current`: the main frame's output settings; `list`: the view's batch list; `store`: the program's
    // settings store, where Add Files keeps the folder it opens in (null: the user's own profile).
    CBatchDlg(const COutputSettings& current, const QStringList& list, QWidget* parent = nullptr,
              CSettingsStore* store = nullptr);

    // After the dialog ended: whether Start ended it, the settings the main frame takes (Start: what the
    // controls hold; Close: those from before, except a folder chosen with "...") and the edited list.
    bool Started() const { return result() == kStart; }
    COutputSettings Outcome() const;
    const QStringList& FileList() const { return m_list.Paths(); }

    // The buttons and drops, also for callers that drive the dialog without a mouse.
    void AddFiles(const QStringList& files);
    int DropFiles(const QStringList& files);
    void RemoveSelected();
    void RemoveAll();
    void ChooseFolder(const QString& folder); // what "..." does once the picker returned a folder

    CBlackSimpleList* List() const { return m_listCtrl; }
    CPreviewWnd24* Pane() const { return m_pane; }
    // The output settings as the controls show them.
    COutputSettings Typed() const;

protected:
    void OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillList(int select = -1);
    void ShowSelected();
    void ShowSettings(const COutputSettings& settings);
    void BrowseFiles();
    void BrowseFolder();

    COutputSettings m_before;
    COutputSettings m_typed;
    std::optional<QString> m_folderChosen;
    CSettingsStore* m_store;
    CBatchList m_list;
    CBlackSimpleList* m_listCtrl = nullptr;
    CPreviewWnd24* m_pane = nullptr;
};
