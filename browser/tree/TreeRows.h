#pragma once
// The folder tree's rows: the fixed root places, with the chain of folders leading to the current
// folder expanded below them (each level's subfolders sorted, names beginning with '.' or '$' left out).
#include "browser/listing/FolderListing.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TreeRow {
    QString path;    // with a trailing separator
    QString caption;
    int depth = 0;   // indentation level; root rows are 0
    enum Kind { Special, Drive, Folder } kind = Folder;
};

namespace TreeRows {

// The subfolders of `folder` as full paths with trailing separators, sorted like the grid's listing.
QStringList Subfolders(const QString& folder);
// The root rows for the places of the root view.
std::vector<TreeRow> RootRows(const std::vector<FolderListing::RootPlace>& places);
// The rows for `path` (a folder with or without its trailing separator; empty: the root rows only).
// The chain starts at the root row that is the longest prefix of the path; every folder on the way is
// expanded, the folder itself only when `expanded` is set. `selected` receives the folder's row (−1
// when the path matches no row).
std::vector<TreeRow> Build(const std::vector<FolderListing::RootPlace>& places, const QString& path,
                           bool expanded, int* selected);

}  // namespace TreeRows
