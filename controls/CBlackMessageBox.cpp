#include "controls/CBlackMessageBox.h"

#include "controls/CBlackButton.h"
#include "controls/ControlIds.h"

#include <QApplication>
#include <QLabel>

using namespace MessageBoxRules;

DlgTemplate CBlackMessageBox::Template()
{
    using K = DlgItem::Kind;
    DlgTemplate t;
    t.id = kResourceId;
    t.dlu = QSize(217, 101);
    t.fontFamily = QStringLiteral("MS Sans Serif");
    t.pointSize = 8;
    t.items = {
        {-1, K::Icon, QString(), QRect(13, 9, 20, 20)},
        {kHeaderId, K::StaticCenter, QString(), QRect(48, 9, 160, 21)},
        {kBodyId, K::StaticLeft, QString(), QRect(10, 34, 199, 37)},
        {kThirdButtonId, K::PushButton, QStringLiteral("Cancel"), QRect(7, 80, 50, 14), DlgItem::Hidden},
        {kCancel, K::PushButton, QStringLiteral("Cancel"), QRect(105, 80, 50, 14)},
        {kOk, K::DefPushButton, QStringLiteral("OK"), QRect(160, 80, 50, 14)},
    };
    return t;
}

CBlackMessageBox::CBlackMessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type,
                                   unsigned helpId)
    : CBlackDlg(Template(), parent), m_text(text), m_caption(caption), m_type(type), m_helpId(helpId)
{
    setModal(true);
    setProperty("amplior_help_id", helpId);
}

CBlackButton* CBlackMessageBox::ButtonFor(int id) const
{
    auto* b = qobject_cast<CBlackButton*>(FindConverted(id));
    return b && !b->isHidden() ? b : nullptr;
}

void CBlackMessageBox::OnInitDialog()
{
    QString caption = m_caption;
    if (caption.isEmpty() && parentWidget())
        caption = QGuiApplication::applicationDisplayName();
    setWindowTitle(caption);

    m_split = Split(m_text, caption);
    // The static control does not show a carriage return left at the header's end.
    QString shownHeader = m_split.header;
    if (shownHeader.endsWith(QLatin1Char('\r')))
        shownHeader.chop(1);
    if (auto* header = qobject_cast<QLabel*>(Control(kHeaderId)))
        header->setText(shownHeader);
    if (auto* body = qobject_cast<QLabel*>(Control(kBodyId)))
        body->setText(m_split.body);

    if (!(m_type & kNoBeep))
        QApplication::beep();

    // Take the three buttons by their resource ids first, then give each its final id and text.
    const ButtonSet set = Buttons(m_type);
    QWidget* first = FindConverted(kOk);
    QWidget* second = FindConverted(kCancel);
    QWidget* third = FindConverted(kThirdButtonId);
    auto apply = [](QWidget* w, const ButtonSpec& button) {
        auto* b = qobject_cast<CBlackButton*>(w);
        if (!b)
            return;
        ControlIds::Set(b, button.id);
        b->setText(button.text);
        b->setVisible(button.shown);
    };
    apply(first, set.first);
    apply(second, set.second);
    apply(third, set.third);
    if (auto* b = qobject_cast<CBlackButton*>(first))
        b->setFocus();
}

bool CBlackMessageBox::OnCommand(int id)
{
    if (id == -1)
        return false;
    done(id);
    return true;
}
