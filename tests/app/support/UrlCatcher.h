#pragma once
// Stands in for the desktop's file viewer: install it for a scheme with QDesktopServices::setUrlHandler
// (method "Open") and it keeps every address the program asked the desktop to open.
#include <QList>
#include <QObject>
#include <QUrl>

class CUrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};
