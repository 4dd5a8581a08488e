#pragma once
// The right panel of the "Adjustment" pane (dialog 234): the histogram of the loaded picture, the source
// and output sizes, and the output settings (save beside the input or to a folder, suffix, format).
#include "controls/CBlackDlg.h"
#include "engine/core/EngineHost.h"

#include <cstdint>
#include <functional>

class CBlackComboBox;
class CHistoWnd2;
class QLineEdit;

class CPane2Dlg : public CBlackPaneDlg {
    Q_OBJECT
public:
    enum : int {
        kResourceId = 234,
        kIdHeadProperties = 209,
        kIdHistogram = 1005,
        kIdHeadInput = 202,
        kIdSourceSize = 1017,
        kIdHeadOutput = 203,
        kIdOutputSize = 1018,
        kIdSaveBeside = 179,
        kIdSaveToFolder = 180,
        kIdFolder = 1027,
        kIdSelect = 1139,
        kIdSuffix = 1026,
        kIdFormat = 1037,
        kIdBox = 1006,
    };
    // Asks for a folder (title, start folder); empty when cancelled. The folder picker by default.
    using CFolderPicker = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

    CPane2Dlg(const COutputSettings& initial, QWidget* parent = nullptr);
    static DlgTemplate Template();

    // The values as the controls show them now (read back from the controls).
    COutputSettings ReadControls();
    // Shows these values.
    void SetValues(const COutputSettings& values);
    const COutputSettings& values() const { return m_values; }
    void ShowSizes(const QString& sourceText, const QString& outputText);
    void ShowHistogram(const uint8_t* rgb, int width, int height);
    void SetFolderPicker(CFolderPicker picker) { m_picker = std::move(picker); }

    CHistoWnd2* histogram() const { return m_histogram; }
    QWidget* box() const { return m_box; }
    CBlackComboBox* formatList() const { return m_format; }
    QLineEdit* edit(int id) const;

signals:
    // Save type, suffix, folder or format were changed by a radio click or the format list: all four.
    void outputChanged(const COutputSettings& values);
    // The suffix was typed: the frame follows every change at once.
    void suffixEdited(const QString& suffix);
    // "Select" chose a folder (with one trailing separator).
    void folderSelected(const QString& folder);

protected:
    void OnInitDialog() override;
    bool OnCommand(int id) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void ShowValues();
    void SelectFolder();

    COutputSettings m_values;
    CHistoWnd2* m_histogram = nullptr;
    QWidget* m_box = nullptr;
    CBlackComboBox* m_format = nullptr;
    CFolderPicker m_picker;
    int m_margin = 7;
    bool m_showing = false;
};
