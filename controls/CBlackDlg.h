#pragma once
// The dark dialog base: an undecorated dialog with its own caption band, close box, content panel and
// bottom bar. When it starts it turns the standard push buttons, check boxes, radio buttons and framed
// edit boxes among its children into the dark controls and moves the controls into its layout (bottom
// bar 19 px above the bottom, everything else 30 px down). In child mode (docked panels, containers)
// it paints only the panel and leaves the controls where they are.
//
// Commands: a click on a converted button calls OnCommand(id) and emits command(id); ids 1 and 2 end
// the dialog through OnOK and OnCancel with the results 1 and 2 (Escape and the close box give 2).
#include "controls/DialogTemplate.h"

#include <QDialog>
#include <QPointer>
#include <QRgb>
#include <memory>
#include <vector>

class CBlackButton;

class CBlackDlg : public QDialog {
    Q_OBJECT
public:
    enum : int { kIdOk = 1, kIdCancel = 2 };

    // A top-level dark dialog, or a child-mode panel when childMode is set.
    explicit CBlackDlg(int resourceId, QWidget* parent = nullptr, bool childMode = false);
    // The same, with its controls built from a dialog template.
    CBlackDlg(const DlgTemplate& tpl, QWidget* parent = nullptr, bool childMode = false);
    ~CBlackDlg() override;

    int resourceId() const { return m_resourceId; }

    // Flags; set them before the dialog starts.
    void ExcludeControl(int id) { m_excluded.push_back(id); }
    void SetKeepPositions(bool keep) { m_keepPositions = keep; }
    void SetNoPanel(bool noPanel) { m_noPanel = noPanel; update(); }
    void SetAttentionStyle(bool attention) { m_attention = attention; update(); }
    void SetCloseEnabled(bool enabled) { m_closeEnabled = enabled; }
    void SetCloseHook(bool hook) { m_closeHook = hook; }
    void SetBottomBar(bool bottomBar) { m_bottomBar = bottomBar && !m_childMode; }
    bool isChildMode() const { return m_childMode; }
    bool hasBottomBar() const { return m_bottomBar; }
    bool isCloseHovered() const { return m_closeHovered; }
    bool attentionStyle() const { return m_attention; }

    // Converts and lays out the children and calls OnInitDialog, once; runs by itself when the
    // dialog is first shown.
    void StartDialog();
    bool isStarted() const { return m_started; }

    // Operations on converted controls; other ids are ignored.
    void ShowControl(int id, bool show);
    void EnableControl(int id, bool enable);
    void SetControlText(int id, const QString& text);
    void SetReadOnly(int id, bool readOnly);
    void SetButtonStyle(int id, int variant, bool emphasis, bool blink);
    QWidget* FindConverted(int id) const;
    void SetControlId(int id, int newId);
    // Any direct child with the id (converted or not).
    QWidget* Control(int id) const;

    QRect CloseBoxRect() const;
    QRect ContentPanelRect() const;

    void reject() override;

signals:
    void command(int id);

protected:
    virtual void OnInitDialog() {}
    // Handles a command from a converted button; returns true when handled.
    virtual bool OnCommand(int id);
    virtual void OnOK() { done(kIdOk); }
    virtual void OnCancel() { done(kIdCancel); }
    // The dialog's own close operation, called after a cancel through the close box when the close
    // hook is set.
    virtual void OnClose() {}
    // Docked panels never treat Enter and Escape as dialog keys.
    virtual bool DialogKeysEnabled() const { return !m_childMode; }

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void Init(bool childMode);
    void ConvertChildren();
    void LayoutChildren();
    QWidget* Convert(QWidget* child);
    void SetCloseHovered(bool hovered);

    int m_resourceId;
    std::vector<int> m_excluded;
    std::vector<QPointer<QWidget>> m_converted;
    bool m_started = false;
    bool m_childMode = false;
    bool m_bottomBar = true;
    bool m_keepPositions = false;
    bool m_noPanel = false;
    bool m_attention = false;
    bool m_closeEnabled = true;
    bool m_closeHook = false;
    bool m_closeHovered = false;
    bool m_moving = false;
    QPoint m_moveAnchor;
};

// Docked panels: a child-mode dark dialog whose Enter and Escape never close it.
class CBlackPaneDlg : public CBlackDlg {
    Q_OBJECT
public:
    CBlackPaneDlg(int resourceId, QWidget* parent) : CBlackDlg(resourceId, parent, true) {}
    CBlackPaneDlg(const DlgTemplate& tpl, QWidget* parent) : CBlackDlg(tpl, parent, true) {}

protected:
    bool DialogKeysEnabled() const override { return false; }
};
