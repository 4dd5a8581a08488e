#pragma once
// The About box: the program's picture, its name and version, and the credits of the libraries it is
// built with and the neural networks it runs, each with its authors and licence; a "Close" button.
#include "controls/CBlackDlg.h"

#include <QStringList>

class CAboutDlg : public CBlackDlg {
    Q_OBJECT
public:
    enum : int { kResourceId = 133, kIdPicture = 132, kIdVersion = 1200, kIdCredits = 1201 };

    explicit CAboutDlg(QWidget* parent = nullptr);
    static DlgTemplate Template();

    static QString Caption() { return QStringLiteral("Clarivo (64-bit build)"); }
    static QString VersionLine() { return QStringLiteral("Clarivo Studio  Version 1.7"); }
    // One line per library and per network: name, what it does here, authors, licence.
    static QStringList CreditLines();

protected:
    void OnInitDialog() override;
};
