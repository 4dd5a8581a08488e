#pragma once
// Keeps floating docking panes on the screen: a pane moved (dragged or restored) so far that part of it
// leaves the screen's free area is put back at the nearest place where all of it shows, so its title bar
// and the Process button in it stay within reach.
#include <QObject>

class QDockWidget;

class CPaneOnScreen : public QObject {
public:
    explicit CPaneOnScreen(QObject* parent = nullptr) : QObject(parent) {}
    // Watches `pane` from now on.
    void Watch(QDockWidget* pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
