#pragma once
// The image browser panel laid over the main view: the folder tree on the left, the thumbnail grid on
// the right, a "Folder Up" button and the close box in the strip above them. Double-clicking a picture
// in the grid writes the `init` and `offset` settings (only then) and asks the owner to open it.
#include "controls/CBlackDlg.h"

#include <QTimer>
#include <functional>
#include <memory>

class CAmpliorDoc;
class CMultipleSelectorBrowser;
class CMultipleSelBrowserPath;
class CSettingsStore;

class CBrowserDlg : public CBlackPaneDlg {
    Q_OBJECT
public:
    enum : int { kDialogId = 224, kCloseId = 153, kFolderUpId = 156, kTreeFrameId = 195, kGridFrameId = 197 };

    // `settings` may be null: the program's own profile is used. `listFolder` (tests) is where the
    // favourites and collection live; empty: the per-user data folder.
    explicit CBrowserDlg(QWidget* parent, CSettingsStore* settings = nullptr, const QString& listFolder = {});
    ~CBrowserDlg() override;

    CMultipleSelectorBrowser* Grid() const { return m_grid; }
    CMultipleSelBrowserPath* Tree() const { return m_tree; }
    // Lays the parts out for the current size (runs on every resize).
    void Layout();
    // The grid's notification: code 8 after a double-click on a picture opens it.
    void OnGridNotify(int code, int index);
    // The template of the panel's controls.
    static DlgTemplate Template();

    // The panel as the main view's overlay: created over `host`, its close box calls `close`; a picture
    // chosen in it first calls `close` (the view hides the browser), then opens in `doc`, and when the
    // picture cannot be loaded `failed` gets its path and the load's reason. `settings` and `listFolder`
    // as in the constructor.
    static CBrowserDlg* MakeOverlay(QWidget* host, CAmpliorDoc& doc, std::function<void()> close,
                                    std::function<void(const QString& path, const QString& reason)> failed,
                                    CSettingsStore* settings = nullptr,
                                    const QString& listFolder = {});

signals:
    // A picture was chosen: the owner hides the browser, then opens the picture as the document.
    void openPicture(const QString& path);
    // The close box was clicked.
    void closeRequested();

protected:
    void OnInitDialog() override;
    bool OnCommand(int id) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    CSettingsStore& Settings();

    CSettingsStore* m_settings;
    std::unique_ptr<CSettingsStore> m_ownSettings;
    QString m_listFolder;
    QString m_startFolder;
    int m_treePlaceholderWidth = 0;
    CMultipleSelectorBrowser* m_grid = nullptr;
    CMultipleSelBrowserPath* m_tree = nullptr;
    QTimer m_settle;
};
