#pragma once
// A dialog layout as the resource script describes it: controls with ids, kinds, texts and rectangles
// in dialog units, built into standard Qt widgets positioned through the dialog font. The dark dialog
// base then converts the buttons and edit boxes into the dark controls when the dialog starts.
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QWidget;

struct DlgItem {
    enum class Kind {
        PushButton, DefPushButton, CheckBox, RadioButton, GroupBox, OwnerDrawButton, FlatButton,
        Edit, EditNoBorder, MultiLineEdit, StaticLeft, StaticCenter, StaticRight, Frame, Icon, ComboDropList
    };
    enum Flag : unsigned { None = 0, Group = 1, ReadOnly = 2, Hidden = 4, Disabled = 8 };
    int id;
    Kind kind;
    QString text;
    QRect dlu;  // x, y, width, height in dialog units
    unsigned flags = None;
};

struct DlgTemplate {
    int id = 0;
    QString caption;
    QSize dlu;                 // client size in dialog units
    QString fontFamily;        // empty: the application font
    int pointSize = 8;
    std::vector<DlgItem> items;
};

namespace DialogTemplate {
// The font a template asks for: the application font, with the template's family when it is installed.
QFont FontOf(const DlgTemplate& tpl);
// Sets the dialog's font, fixed client size and title, and creates the controls in template order
// (which is their z order); each control carries its id (see CBlackDlg::IdOf).
void Build(QWidget* dialog, const DlgTemplate& tpl);
}  // namespace DialogTemplate
