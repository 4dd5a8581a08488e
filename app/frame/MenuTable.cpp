#include "app/frame/MenuTable.h"

namespace MenuTable {
namespace {

CMenuItem Item(int id, const char* text) { return {id, QString::fromUtf8(text), {}}; }
CMenuItem Separator() { return {}; }
CMenuItem Popup(const char* text, std::vector<CMenuItem> items) { return {0, QString::fromUtf8(text), std::move(items)}; }

void Collect(const std::vector<CMenuItem>& items, std::vector<int>& out)
{
    for (const CMenuItem& i : items) {
        if (i.IsPopup())
            Collect(i.items, out);
        else if (!i.IsSeparator())
            out.push_back(i.id);
    }
}

}  // namespace

const std::vector<CMenuItem>& Menu128()
{
    using namespace Commands;
    static const std::vector<CMenuItem> menu{
        Popup("&File", {Item(kShowBrowser, "Show Browser"), Separator(), Item(kLoadImage, "Load Image"),
                        Separator(), Item(kExit, "E&xit")}),
        Popup("&View", {Popup("Menu Bars", {Item(kToolbar, "&Toolbar"), Item(kStatusBar, "&Status Bar")}),
                        Popup("Layout", {Item(kLockLayout, "Lock Layout"), Separator(),
                                         Item(kResetLayout, "Reset Layout")}),
                        Separator()}),
        Popup("Process", {Item(kProcessImage, "Process Image"), Item(kAbort, "Abort"), Separator(),
                          Item(kCompare, "Compare")}),
        Popup("Tools", {Item(kBatchProcess, "Batch Process..."), Separator(),
                        Item(kGeneralSettings, "General Settings"), Item(kTestGpu, "Test GPU")}),
        Popup("&Help", {Item(kAbout, "&About"), Item(kHomePage, "Home Page")}),
    };
    return menu;
}

const std::vector<CAccelerator>& Accelerators128()
{
    using namespace Commands;
    static const std::vector<CAccelerator> table{
        {QKeySequence(Qt::CTRL | Qt::Key_N), kNew},
        // Ctrl+O opens a picture as every desktop program's Open key does (the stored table gave it to
        // command 57601, which has no handler).
        {QKeySequence(Qt::CTRL | Qt::Key_O), kLoadImage},
        {QKeySequence(Qt::CTRL | Qt::Key_S), kSave},
        {QKeySequence(Qt::CTRL | Qt::Key_P), kPrint},
        {QKeySequence(Qt::Key_Minus), kZoomOut},
        {QKeySequence(Qt::Key_Equal), kZoomIn},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), kZoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_1), kActualPixels},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_1), kActualPixels},
        {QKeySequence(Qt::CTRL | Qt::Key_0), kZoomFit},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_0), kZoomFit},
        {QKeySequence(Qt::Key_F6), kNextPane},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), kPrevPane},
        {QKeySequence(Qt::CTRL | Qt::Key_C), kCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), kCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_V), kPaste},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), kPaste},
        {QKeySequence(Qt::CTRL | Qt::Key_X), kCut},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), kCut},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), kUndo},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), kUndo},
        {QKeySequence(Qt::CTRL | Qt::Key_F), kFind},
        // The keys a Linux desktop expects of every program: quit and help.
        {QKeySequence(Qt::CTRL | Qt::Key_Q), kExit},
        {QKeySequence(Qt::Key_F1), kHomePage},
    };
    return table;
}

QList<QKeySequence> KeysFor(int id)
{
    QList<QKeySequence> keys;
    for (const CAccelerator& a : Accelerators128())
        if (a.id == id)
            keys.append(a.keys);
    return keys;
}

std::vector<int> MenuCommandIds()
{
    std::vector<int> ids;
    Collect(Menu128(), ids);
    return ids;
}

}  // namespace MenuTable
