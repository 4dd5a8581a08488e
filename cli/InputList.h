#pragma once
// The pictures of one command-line run: files as given, folders (walked recursively on request, their
// files filtered by name patterns) and manifests (one path a line), then the run's shard of them.
//
// The shard rule: the distinct absolute paths of the inputs are sorted; the k-th belongs to shard k mod N. Every input is in exactly one of the N shards, the shards differ in size by one at most,
// and the order in which a listing names the inputs does not matter, so the N tasks of a job array agree
// on the split without talking to each other.
#include <QString>
#include <QStringList>

#include <optional>

struct CInput {
    QString path;          // absolute
    QString mirror;        // folder below the walked folder ("" at its top or for files given directly)
    bool fromFolder = false; // found by walking a folder, not named one by one
};

struct CInputRequest {
    QStringList paths;      // files and folders given on the command line
    QStringList manifests;  // files listing one path a line; relative paths are relative to the manifest
    bool recursive = false; // walk folders into their subfolders
    QStringList include;    // file-name patterns ("*.jpg"); empty: every picture file
};

struct CShard {
    int index = 0;
    int count = 1;
};

namespace InputList {

// Every input in the order given (folders in name order); what folders and manifests list is taken once,
// a file named on the command line each time it is named. Manifest lines are taken as they
// stand: a missing path or a folder named there stays in the list and fails when it is processed. False
// with `error` when a manifest cannot be read.
bool Collect(const CInputRequest& request, QList<CInput>& inputs, QString& error);

// "I/N" with 0 <= I < N <= 100000.
std::optional<CShard> ParseShard(const QString& text);

// The inputs of one shard, in their listed order.
QList<CInput> Shard(const QList<CInput>& inputs, const CShard& shard);

} // namespace InputList
