#pragma once
// The dark theme of the main window's chrome: menu bar and menus, tool bars, status bar and docking
// panes, as style sheets over Qt's own widgets with the palette's colours; plus the 16 x 16 gripper
// image built from a shading mask.
#include <QImage>
#include <QRgb>
#include <QString>
#include <array>
#include <cstdint>

class QDockWidget;
class QMainWindow;
class QMenuBar;
class QStatusBar;
class QToolBar;

namespace BlackTheme {

QString CommandBarStyleSheet();  // menu bar, menus, tool bars
QString StatusBarStyleSheet();
QString DockingPaneStyleSheet();

void Apply(QMenuBar* bar);
void Apply(QToolBar* bar);
void Apply(QStatusBar* bar);
void Apply(QDockWidget* pane);
// The main window with every menu bar, tool bar, status bar and dock widget it holds.
void Apply(QMainWindow* window);

// Gripper shading: 0 gives RGB(129,169,226), higher values move linearly towards RGB(227,239,254),
// 255 is pure green RGB(0,255,0), the image's transparent colour.
QRgb GripperColour(uint8_t maskValue);
std::array<uint8_t, 256> GripperMask();
// The 16 x 16 gripper with the transparent colour made transparent.
QImage GripperImage(const std::array<uint8_t, 256>& mask);

}  // namespace BlackTheme
