#pragma once
// The dark message box: caption band with the application's name, a centred header line, a body and
// up to three buttons arranged by the message-box type; exec() returns the id of the button that ended
// it (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No), and 2 for Escape and the close box.
// The box grows from the template's size to show its whole text, up to most of the screen; a longer
// text scrolls.
#include "controls/CBlackDlg.h"
#include "controls/paint/MessageBoxRules.h"

class CBlackMessageBox : public CBlackDlg {
    Q_OBJECT
public:
    enum : int { kResourceId = 134 };

    CBlackMessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type,
                     unsigned helpId = 0);

    // The layout of dialog 134 (217 x 101 dialog units).
    static DlgTemplate Template();

    QString header() const { return m_split.header; }
    QString body() const { return m_split.body; }
    unsigned type() const { return m_type; }
    unsigned helpContextId() const { return m_helpId; }
    // The button now carrying a result id (nullptr when that id is not shown).
    class CBlackButton* ButtonFor(int id) const;
    // The body's scroll area when the text is taller than the screen allows (else null).
    class QScrollArea* BodyScroller() const { return m_scroller; }

protected:
    void OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void FitToText(const QList<QWidget*>& buttons);

    class QScrollArea* m_scroller = nullptr;
    QString m_text;
    QString m_caption;
    unsigned m_type;
    unsigned m_helpId;
    MessageBoxRules::HeaderBody m_split;
};
