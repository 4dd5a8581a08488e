#pragma once
// The "Settings" dialog (General Settings): size limits, simplify strength, JPEG auto-rotation, what a
// result keeps of its source (colour profile, metadata, transparency), the device choice and the
// precision: the run settings. The caller copies them in, runs the dialog and, on OK, takes them back;
// Cancel changes nothing.
#include "controls/CBlackDlg.h"
#include "engine/settings/RunSettings.h"

class CSettingsDlg : public CBlackDlg {
    Q_OBJECT
public:
    enum : int {
        kResourceId = 303,
        kIdLargestSize = 1017,
        kIdLargestSizeSim = 1018,
        kIdStrength = 1019,
        kIdAutoRotate = 145,
        kIdKeepColourProfile = 1020,
        kIdKeepMetadata = 1021,
        kIdKeepTransparency = 1022,
        kIdCpuOnly = 144,
        kIdForceGpu = 143,
        kIdGpuId = 149,
        kIdAlwaysFloat32 = 1023,
        kIdHeadMax = 1010,
        kIdHeadSimplify = 1011,
        kIdHeadOther = 1013,
        kIdHeadGpu = 1012,
    };
    // The simplify strength its label offers ("1 - 5").
    static constexpr int kStrengthMin = 1;
    static constexpr int kStrengthMax = 5;

    CSettingsDlg(const CRunSettings& values, QWidget* parent = nullptr);
    // Dialog 303: 321 x 307 dialog units (the "Other" group has a second row of check boxes; the
    // precision choice sits below the GPU settings).
    static DlgTemplate Template();

    const CRunSettings& values() const { return m_values; }
    // The text of the message shown when "Use CPU Only " is ticked.
    static QString CpuOnlyWarning();

protected:
    void OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;

private:
    // Reads the check boxes (the number fields are read on OK) and enables 143 and 149 by the rules.
    void ReadChecks();
    void UpdateEnabled();
    void ShowValues();
    // Reads the number fields; on an entry that is not a number the field is selected and false returned.
    bool ReadNumbers();

    CRunSettings m_values;
};
