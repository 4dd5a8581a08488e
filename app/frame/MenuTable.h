#pragma once
// Menu 128 (the menu bar) and accelerator table 128 as data: the frame builds its menus and shortcuts
// from them, and the tests hold them against the program's command numbers.
#include <QKeySequence>
#include <QList>
#include <QString>
#include <vector>

namespace Commands {
// Frame and application commands (the view's own numbers live in CAmpliorView::CCommand).
enum : int {
    kNew = 57600,            // Ctrl+N
    kOpen = 57601,           // no key and no handler (Ctrl+O is Load Image)
    kSave = 57603,           // Ctrl+S
    kPrint = 57607,          // Ctrl+P: no printing is offered
    kCopy = 57634,
    kCut = 57635,
    kPaste = 57637,
    kUndo = 57643,
    kFind = 32902,
    kAbout = 57664,
    kExit = 57665,           // Ctrl+Q
    kToolbar = 59392,
    kStatusBar = 59393,
    kLockLayout = 32888,
    kResetLayout = 32790,
    kShowBrowser = 32791,
    kActualPixels = 32807,
    kZoomIn = 32808,
    kZoomOut = 32809,
    kZoomFit = 32810,
    kGeneralSettings = 32862,
    kProcessImage = 32928,
    kAbort = 32929,
    kLoadImage = 32930,      // Ctrl+O
    kTestGpu = 32931,
    kHomePage = 32933,       // F1
    kBatchProcess = 32934,
    kCompare = 32936,        // Process > Compare: the compare grid
    kNextPane = 57680,       // F6
    kPrevPane = 57681,       // Shift+F6
};
}  // namespace Commands

struct CMenuItem {
    int id = 0;          // 0 with no text: a separator
    QString text;        // with "&" mnemonics as stored
    std::vector<CMenuItem> items;  // a pop-up when not empty
    bool IsSeparator() const { return id == 0 && text.isEmpty(); }
    bool IsPopup() const { return !items.empty(); }
};

struct CAccelerator {
    QKeySequence keys;
    int id;
};

namespace MenuTable {
// The pop-ups of the menu bar, in order: "&File", "&View", "Process", "Tools", "&Help".
const std::vector<CMenuItem>& Menu128();
// Accelerator table 128, in its order.
const std::vector<CAccelerator>& Accelerators128();
// The accelerators of one command.
QList<QKeySequence> KeysFor(int id);
// Every command id reachable from menu 128 (pop-up items and nested items).
std::vector<int> MenuCommandIds();
}  // namespace MenuTable
