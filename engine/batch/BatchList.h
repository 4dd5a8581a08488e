#pragma once
// The batch dialog's list and output settings without the dialog: adding chosen and dropped files, the
// drop filter, removal, the names the list shows, the output folder chosen with "...", and which output
// settings the main frame takes when the dialog closes.
#include "engine/core/EngineHost.h"

#include <QString>
#include <QStringList>

#include <optional>

class CBatchList {
public:
    CBatchList() = default;
    explicit CBatchList(QStringList paths) : m_paths(std::move(paths)) {}

    const QStringList& Paths() const { return m_paths; }
    int Count() const { return static_cast<int>(m_paths.size()); }

    // "Add Files": every chosen file in the order given, duplicates included.
    void AddFiles(const QStringList& files);
    // Dropping files: only paths whose last four characters, lower-cased, are ".jpg", ".png", ".bmp" or
    // ".tif" are taken (".jpeg", ".tiff", ".psd" are not). Returns how many were taken.
    int AddDropped(const QStringList& files);
    static bool AcceptsDropped(const QString& path);

    // "Remove Sel": false when the index is not an item.
    bool RemoveAt(int index);
    // "Remove All".
    void Clear() { m_paths.clear(); }

    // The text of an item: the path's file name.
    static QString DisplayName(const QString& path);
    // The item selected after filling the list: the last one, or -1 for an empty list.
    int SelectionAfterFill() const { return m_paths.isEmpty() ? -1 : Count() - 1; }

private:
    QStringList m_paths;
};

// The output folder a folder picker choice becomes: one trailing separator removed if present, then one
// appended.
QString BatchOutputFolder(const QString& chosen);

// The output settings the main frame takes when the dialog closes. Start takes what was typed into the
// controls; Close keeps the settings from before the dialog opened except what "..." set (save to folder,
// and that folder).
COutputSettings BatchDialogOutcome(bool started, const COutputSettings& before, const COutputSettings& typed,
                                   const std::optional<QString>& folderChosen);
