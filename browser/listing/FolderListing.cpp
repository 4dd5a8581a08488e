/*
 * Builds the grid's item lists from the file system. A folder's entries are filtered by search
 * text and picture endings, split into subfolders and pictures, each sorted case-insensitively,
 * and framed by parent entries. The root view comes from the user's standard folders and mounted
 * volumes, with duplicates dropped. The path helpers keep folders ending in one '/' and turn a
 * trailing ".." into the parent path or the empty root view.
 */
#include "browser/listing/FolderListing.h"

#include "imaging/CISImageEx.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>

namespace FolderListing {

bool IsRawName(const QString& name)
{
    static const QStringList kRaw = {"bay", "cr2", "crw", "dcr", "dcs", "dng", "kdc", "mrw", "nef",
                                     "orf", "pef", "raf", "raw", "sr2", "srf", "x3f", "arw", "rw2"};
    // Only the text after the last dot counts: "shot.NEF" gives "nef", which is RAW, while a name
    // without a dot is not.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return kRaw.contains(name.mid(dot + 1).toLower());
}

bool IsPictureName(const QString& name)
{
    static const QStringList kEndings = {".jpg", "jpeg", ".png", ".bmp", ".psd", ".tif", ".tiff"};
    const QString lower = name.toLower();
    for (const QString& e : kEndings)
        if (lower.endsWith(e))
            return true;
    // Every other format the picture loader knows by its ending (GIF, TGA, PCX, WBMP), so the browser
    // offers what Load Image opens. Metafiles are left out: they are drawings, not pictures.
    const int type = CISImageEx::FileTypeFromExtension(name.toStdString());
    if (type != IS_FT_UNKNOWN && type != IS_FT_WMF && type != IS_FT_EMF)
        return true;
    return IsRawName(name);
}

QString WithTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString ResolveParentEntry(const QString& path)
{
    if (path.size() < 3 || !path.endsWith(QStringLiteral("/..")))
        return path;
    QString p = path.left(path.size() - 3);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // Example: "/a/b/.." becomes "/a/b" and then "/a". "/a/.." and "/.." leave no separator past
    // position 0, so they give the empty root view.
    return slash <= 0 ? QString() : p.left(slash);
}

void SortPaths(QStringList& paths)
{
    // Lower-cased keys compared code unit by code unit (QString's operator< does exactly that).
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(paths.size());
    // Each path is moved into a pair with its lower-cased key. The stable sort keeps paths that
    // differ only in case in their directory order.
    for (QString& p : paths)
        keyed.emplace_back(p.toLower(), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    paths.clear();
    for (auto& k : keyed)
        paths.append(std::move(k.second));
}

std::vector<BrowserItem> ListFolder(const QString& folderIn, const QString& searchIn)
{
    const QString folder = WithTrailingSeparator(folderIn);
    const QString search = searchIn.toLower();
    QStringList folders, files;
    const QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::NoSort);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        // The search matches the entry name only, not the folder part of the path.
        if (!search.isEmpty() && !name.toLower().contains(search))
            continue;
        if (info.isDir()) {
            // Hidden and system entries are read, but folders beginning with '.' are dropped.
            // Files pass on their ending alone, dotted or not.
            if (!name.startsWith(QLatin1Char('.')))
                folders.append(folder + name);
        } else if (IsPictureName(name)) {
            files.append(folder + name);
        }
    }
    SortPaths(folders);
    SortPaths(files);
    std::vector<BrowserItem> items;
    items.reserve(folders.size() + files.size() + 2);
    const QString parent = folder + QStringLiteral("..");
    if (search.isEmpty())
        items.push_back({parent, true});
    for (const QString& f : folders)
        items.push_back({f, true});
    for (const QString& f : files)
        items.push_back({f, false});
    // This is the second entry the reserve allows for: with 51 or more pictures and no search,
    // ".." also closes the list.
    if (files.size() > 50 && search.isEmpty())
        items.push_back({parent, true});
    return items;
}

std::vector<RootPlace> RootPlaces()
{
    std::vector<RootPlace> places;
    // Skips empty or non-folder paths, gives each path one trailing separator, and keeps only the
    // first place for a path. The order desktop, pictures, home, root, volumes therefore decides
    // which kind wins a duplicate.
    auto add = [&places](const QString& path, const QString& label, RootPlace::Kind kind) {
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return;
        const QString p = WithTrailingSeparator(QDir::cleanPath(path));
        for (const RootPlace& r : places)
            if (r.path == p)
                return;
        places.push_back({p, label, kind});
    };
    const QString home = QDir::homePath();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Desktop and pictures only where they are folders of their own (not the home folder itself).
    if (QDir::cleanPath(desktop) != QDir::cleanPath(home))
        add(desktop, {}, RootPlace::Desktop);
    if (QDir::cleanPath(pictures) != QDir::cleanPath(home))
        add(pictures, {}, RootPlace::Pictures);
    add(home, {}, RootPlace::Home);
    add(QStringLiteral("/"), {}, RootPlace::Volume);
    // Mounted volumes of real file systems: block devices, not the kernel's and memory file systems.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // The root was added above, and volumes that are invalid or not ready are skipped.
        if (!v.isValid() || !v.isReady() || v.rootPath() == QStringLiteral("/"))
            continue;
        // Keeps devices under /dev/ except loop devices, leaving out file systems with no such
        // device behind them.
        if (!v.device().startsWith("/dev/") || v.device().startsWith("/dev/loop"))
            continue;
        add(v.rootPath(), v.name(), RootPlace::Volume);
    }
    return places;
}

std::vector<BrowserItem> RootItems(const std::vector<RootPlace>& places, const QString& search)
{
    std::vector<BrowserItem> items;
    const QString s = search.toLower();
    for (const RootPlace& p : places) {
        // Unlike ListFolder, the search here matches anywhere in the full place path, and labels
        // play no part.
        if (!s.isEmpty() && !p.path.toLower().contains(s))
            continue;
        items.push_back({p.path, true});
    }
    return items;
}

}  // namespace FolderListing
