#include "app/frame/RightPanel.h"

#include "app/frame/FrameLayout.h"
#include "controls/CBlackButton.h"
#include "controls/CBlackComboBox.h"
#include "controls/CHeadStatic.h"
#include "controls/CHistoWnd2.h"
#include "app/view/ViewTexts.h"
#include "controls/ControlIds.h"
#include "controls/StandardDialogs.h"
#include "controls/MessageService.h"
#include "engine/pipeline/OutputNaming.h"
#include "imaging/curves/LUTfunc.h"
#include "controls/UiText.h"

#include <QLabel>
#include <QLineEdit>

namespace {
using K = DlgItem::Kind;

QString PickFolder(QWidget* parent, const QString& title, const QString& start)
{
    return StandardDialogs::ExistingFolder(parent, title, start);
}
}  // namespace

CPane2Dlg::CPane2Dlg(const COutputSettings& initial, QWidget* parent)
    : CBlackPaneDlg(Template(), parent), m_values(initial), m_picker(PickFolder)
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    StartDialog();
}

DlgTemplate CPane2Dlg::Template()
{
    DlgTemplate t;
    t.id = kResourceId;
    t.dlu = QSize(150, 335);
    t.items = {
        {kIdHeadProperties, K::StaticCenter, UI_TEXT("Properties"), QRect(5, 4, 140, 11)},
        {kIdHistogram, K::Frame, QString(), QRect(5, 18, 140, 66)},
        {kIdHeadInput, K::StaticCenter, UI_TEXT("Input File"), QRect(5, 90, 140, 11)},
        {kIdSourceSize, K::Edit, QString(), QRect(5, 104, 140, 13), DlgItem::ReadOnly},
        {kIdHeadOutput, K::StaticCenter, UI_TEXT("Output File"), QRect(5, 123, 140, 11)},
        {kIdOutputSize, K::Edit, QString(), QRect(5, 137, 140, 13), DlgItem::ReadOnly},
        {kIdSaveBeside, K::RadioButton, UI_TEXT("Save to input folder"), QRect(5, 158, 140, 10),
         DlgItem::Group},
        {kIdSaveToFolder, K::RadioButton, UI_TEXT("Save to folder"), QRect(5, 171, 140, 10)},
        {kIdFolder, K::Edit, QString(), QRect(5, 184, 104, 13), DlgItem::ReadOnly | DlgItem::Group},
        {kIdSelect, K::PushButton, UI_TEXT("Select"), QRect(112, 184, 33, 13)},
        {-1, K::StaticLeft, UI_TEXT("Add suffix to filename"), QRect(5, 203, 140, 9)},
        {kIdSuffix, K::Edit, QString(), QRect(5, 213, 140, 13)},
        {-1, K::StaticLeft, UI_TEXT("Format"), QRect(5, 231, 140, 9)},
        {kIdFormat, K::ComboDropList, QString(), QRect(5, 241, 140, 13)},
        {-1, K::StaticLeft, UI_TEXT("(If file exist a number suffix will be added)"), QRect(5, 259, 140, 18)},
        {kIdBox, K::Frame, QString(), QRect(5, 281, 140, 48)},
    };
    return t;
}

QLineEdit* CPane2Dlg::edit(int id) const { return qobject_cast<QLineEdit*>(FindConverted(id)); }

void CPane2Dlg::OnInitDialog()
{
    for (int id : {int(kIdHeadProperties), int(kIdHeadInput), int(kIdHeadOutput)})
        CHeadStatic::Attach(qobject_cast<QLabel*>(Control(id)));

    QWidget* histoPlaceholder = Control(kIdHistogram);
    m_margin = histoPlaceholder->x();
    m_histogram = CHistoWnd2::CreateOver(histoPlaceholder->geometry(), this);
    histoPlaceholder->hide();

    QWidget* boxPlaceholder = Control(kIdBox);
    m_box = new QWidget(this);
    m_box->setGeometry(boxPlaceholder->geometry());
    m_box->setAutoFillBackground(true);
    QPalette pal = m_box->palette();
    pal.setColor(QPalette::Window, QColor(132, 137, 150));
    m_box->setPalette(pal);
    boxPlaceholder->hide();

    // The format list: the dark drop-down list in the template's place.
    QWidget* formatPlaceholder = Control(kIdFormat);
    m_format = new CBlackComboBox(this);
    m_format->setGeometry(formatPlaceholder->geometry());
    ControlIds::Set(m_format, kIdFormat);
    m_format->addItems({UI_TR("JPG File"), UI_TR("PNG File")});
    delete formatPlaceholder;
    connect(m_format, &QComboBox::activated, this, [this] { emit outputChanged(ReadControls()); });

    if (QLineEdit* suffix = edit(kIdSuffix))
        connect(suffix, &QLineEdit::textEdited, this, [this, suffix](const QString& text) {
            // A suffix that could not be part of a file name in the chosen folder is refused as it is
            // typed: the last good one comes back and a message says why.
            if (const CStatus valid = OutputNaming::CheckSuffix(text); !valid) {
                const int cursor = std::max(0, suffix->cursorPosition() - int(text.size() - m_values.suffix.size()));
                suffix->setText(m_values.suffix);
                suffix->setCursorPosition(std::min(cursor, int(m_values.suffix.size())));
                MessageService::Show(ViewTexts::SuffixRefused(text, QString::fromStdString(valid.message())));
                return;
            }
            m_values.suffix = text;
            emit suffixEdited(text);
        });
    ShowValues();
}

COutputSettings CPane2Dlg::ReadControls()
{
    if (auto* toFolder = qobject_cast<CBlackButton*>(FindConverted(kIdSaveToFolder)))
        m_values.saveToFolder = toFolder->GetCheck() ? 1 : 0;
    if (QLineEdit* suffix = edit(kIdSuffix))
        m_values.suffix = suffix->text();
    if (QLineEdit* folder = edit(kIdFolder))
        m_values.folder = folder->text();
    if (m_format)
        m_values.format = std::max(0, m_format->currentIndex());
    return m_values;
}

void CPane2Dlg::SetValues(const COutputSettings& values)
{
    m_values = values;
    ShowValues();
}

void CPane2Dlg::ShowValues()
{
    if (auto* beside = qobject_cast<CBlackButton*>(FindConverted(kIdSaveBeside)))
        beside->SetCheck(m_values.saveToFolder == 0);
    if (auto* toFolder = qobject_cast<CBlackButton*>(FindConverted(kIdSaveToFolder)))
        toFolder->SetCheck(m_values.saveToFolder != 0);
    if (QLineEdit* suffix = edit(kIdSuffix))
        suffix->setText(m_values.suffix);
    if (QLineEdit* folder = edit(kIdFolder))
        folder->setText(m_values.folder);
    if (m_format)
        m_format->setCurrentIndex(m_values.format == 1 ? 1 : 0);
}

void CPane2Dlg::ShowSizes(const QString& sourceText, const QString& outputText)
{
    if (QLineEdit* e = edit(kIdSourceSize))
        e->setText(sourceText);
    if (QLineEdit* e = edit(kIdOutputSize))
        e->setText(outputText);
}

void CPane2Dlg::ShowHistogram(const uint8_t* rgb, int width, int height)
{
    if (!m_histogram)
        return;
    CLUTfunc counts;
    if (rgb && width > 0 && height > 0)
        counts.Count(rgb, width, height, 3);
    m_histogram->SetCounts(counts);
    m_histogram->repaint();
}

bool CPane2Dlg::OnCommand(int id)
{
    switch (id) {
    case kIdSaveBeside:
    case kIdSaveToFolder:
        emit outputChanged(ReadControls());
        return true;
    case kIdSelect:
        SelectFolder();
        return true;
    default:
        return CBlackPaneDlg::OnCommand(id);
    }
}

void CPane2Dlg::SelectFolder()
{
    ReadControls();
    const QString chosen = m_picker ? m_picker(this, UI_TR("Select output folder"), m_values.folder) : QString();
    if (chosen.isEmpty())
        return;
    m_values.saveToFolder = 1;
    m_values.folder = FrameLayout::FolderWithOneSeparator(chosen);
    emit folderSelected(m_values.folder);
    ShowValues();
}

void CPane2Dlg::resizeEvent(QResizeEvent* event)
{
    CBlackPaneDlg::resizeEvent(event);
    if (m_histogram)
        m_histogram->setGeometry(m_histogram->x(), m_histogram->y(), std::max(width(), 100) - 2 * m_margin,
                                 m_histogram->height());
    if (m_box)
        m_box->setGeometry(m_box->x(), m_box->y(), std::max(0, width() - 2 * m_margin),
                           std::max(0, std::max(height(), 100) - m_box->y() - 15));
}
