#pragma once
// The Process button panel (dialog 333) under the left panel: one red, emphasised button 140 that
// stretches to the panel's width less its left margin on both sides.
#include "controls/CBlackDlg.h"

class CRightPanelApply : public CBlackPaneDlg {
    Q_OBJECT
public:
    enum : int { kResourceId = 333, kIdProcess = 140 };

    explicit CRightPanelApply(QWidget* parent = nullptr);
    static DlgTemplate Template();

    QWidget* processButton() const { return FindConverted(kIdProcess); }
    void SetButtonText(const QString& text) { SetControlText(kIdProcess, text); }

signals:
    void processClicked();

protected:
    void OnInitDialog() override;
    bool OnCommand(int id) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int m_margin = 7;
};
