#pragma once
// What the thumbnail grid lists: the items of one folder (subfolders first, then pictures, each sorted),
// the root view, and the path rules of the grid (trailing separators, the parent entry "..").
// Plain functions over the file system; no widgets.
#include <QString>
#include <QStringList>
#include <vector>

struct BrowserItem {
    QString path;          // full path; folders may end in '/'; the parent entry is the folder + ".."
    bool isFolder = false; // folders, mounted volumes, parent and root entries
};

namespace FolderListing {

// True for names the grid shows as pictures: ".jpg", "jpeg", ".png", ".bmp", ".psd", ".tif", ".tiff"
// at the end of the lower-cased name, any other ending the picture loader reads (".gif", ".tga", ".pcx",
// ".wbmp"; not the metafiles), or a camera RAW extension.
bool IsPictureName(const QString& name);
// True for the camera RAW extensions the grid badges ("bay", "cr2", ..., "rw2").
bool IsRawName(const QString& name);

// The folder with exactly one trailing separator ("" stays "").
QString WithTrailingSeparator(const QString& folder);
// "…/a/b/.." → "…/a"; a path without a separator before the last component gives "" (the root view).
// Other paths are returned unchanged.
QString ResolveParentEntry(const QString& path);

// The grid's listing of `folder` (with its trailing separator): the parent entry unless a search runs,
// the subfolders (names not beginning with '.'), the pictures, and a second parent entry after more
// than 50 pictures without a search. `search` (lower case) keeps only names containing it.
std::vector<BrowserItem> ListFolder(const QString& folder, const QString& search);

// The sort order of the listing: lower-cased full paths compared as UTF-16 code units; stable.
void SortPaths(QStringList& paths);

// The places shown in the root view: the desktop and pictures folders where the user has them, the
// home folder, the file-system root and the other mounted volumes of real file systems.
struct RootPlace {
    QString path;  // with a trailing separator
    QString label; // the volume's label, or empty
    enum Kind { Desktop, Pictures, Home, Volume } kind = Volume;
};
std::vector<RootPlace> RootPlaces();
std::vector<BrowserItem> RootItems(const std::vector<RootPlace>& places, const QString& search);

}  // namespace FolderListing
