#pragma once
// What the main view asks of the main frame: the relay operations that reach the docked panels (process
// list, Process button, picture pane and histogram, sizes, output settings). The engine calls them on
// the view (it is the engine's host); the view forwards them here. The main frame implements this
// interface; the view's tests use a recording stand-in. A view without a frame (null relay) skips them.
#include "engine/core/EngineHost.h"

#include <QString>

#include <cstdint>
#include <optional>

class CFrameRelay {
public:
    virtual ~CFrameRelay() = default;

    // The process list's disabled look follows !enable; unless keepListWindow the list window itself is
    // enabled or disabled too; the "Image Browser" and Process buttons follow `enable`.
    virtual void EnablePanels(bool enable, bool keepListWindow) = 0;
    // Marks the entry with this code in the process list; runs nothing.
    virtual void SelectProcessInList(const QString& code) = 0;
    // The caption of the Process button ("Process", or "Apply" while the reframe tool is open).
    virtual void SetProcessButtonText(const QString& text) = 0;
    // The loaded picture (24-bit, red-green-blue, rows packed top first) for the picture pane and the
    // histogram of the right panel.
    virtual void ShowPicture(const uint8_t* rgb, int width, int height) = 0;
    // The "%d x %d" texts of the source and the estimated output size.
    virtual void ShowSizes(const QString& sourceText, const QString& outputText) = 0;
    // Takes the right panel's values into the frame, writes `SaveType`, `Suffix`, `Folder` and
    // `SaveFormat` to the settings and returns them.
    virtual COutputSettings StoreOutputSettings() = 0;
    // The frame takes these four values (the batch dialog's choice) ...
    virtual void SetOutputSettings(const COutputSettings& settings) = 0;
    // ... and shows its values in the right panel again.
    virtual void ReloadOutputPanel() = 0;
    // The view's commands changed their enabled or checked state (a run started or ended): the frame
    // refreshes its actions from CAmpliorView::IsCommandEnabled / IsCommandChecked.
    virtual void CommandStatesChanged() {}
};
