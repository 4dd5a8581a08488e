#pragma once
// The browser's two stored lists, the favourite folders ("browseravg.fav") and the collection
// ("browser.col"): a little-endian signed 32-bit count followed by that many strings in the class
// library's archive string form (0xFF 0xFFFE marks UTF-16; lengths of 1, 1+2 or 1+2+4 bytes; the 8-bit
// form without the marker is read too). The files travel between systems and are outside input: every
// count and length is checked against the bytes that are left before anything is allocated, and a
// damaged file yields the strings read before the damage.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace BrowserLists {

inline constexpr const char* kFavouritesFile = "browseravg.fav";
inline constexpr const char* kCollectionFile = "browser.col";

// The strings of a list file's bytes; reading stops at the first damaged or missing string.
QStringList ParseList(const QByteArray& bytes);
// The bytes of a list file: count, then every string in the UTF-16 form.
QByteArray SerializeList(const QStringList& list);

// The per-user folder the lists live in (the application's data folder), created on demand.
QString ListFolder();
// Reads a list file; a missing or unreadable file gives an empty list.
QStringList LoadList(const QString& path);
// Writes a list file through a temporary file renamed over the old one, so a failed or interrupted
// write keeps the old list. False when nothing could be written.
bool SaveList(const QString& path, const QStringList& list);
// The collection is saved without its blanked (empty) entries, in their order.
QStringList CompactCollection(const QStringList& collection);

}  // namespace BrowserLists
