#pragma once
// Network files checked against the SHA-256 sums the model list records for them. The loaders only see
// that weights are finite numbers: a weight file with four changed bytes loads and paints garbage. Hashing
// costs about 40 ms for realesrgan-x4plus's 67 MB, so a file found sound is remembered in a small record
// beside the prepared weights (DefaultPreparedFolder()), keyed by its size, modification time, change time,
// device and inode; a file that differs in any of them is hashed again.
#include "imaging/Status.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// Code of a file whose contents differ from its recorded sum (or that has no recorded sum).
constexpr int kDamagedFile = 31;

// The SHA-256 of a regular file, as 64 lower-case hex digits.
CStatus Sha256OfFile(const std::filesystem::path& file, std::string& hex);

// The record of files found sound. Untrusted like every cache: a line that does not parse is dropped.
class CVerifiedFiles {
public:
    // Reads `recordFile` when present; an empty path keeps nothing (every file is hashed).
    explicit CVerifiedFiles(std::filesystem::path recordFile);

    // Ok when `file` is a regular file whose SHA-256 is `expectedHex`: taken from the record when the
    // file's size and times are those recorded with that sum, otherwise hashed (and recorded when sound).
    // A differing file fails with kDamagedFile and a message naming it.
    CStatus Check(const std::filesystem::path& file, const std::string& expectedHex);

    // Writes the record (under a temporary name, then renamed) when files were added.
    CStatus Save() const;

    bool hashedLast() const { return m_hashedLast; }   // the last Check read the whole file

    static constexpr const char* kRecordName = "verified-networks.txt";

private:
    struct CStamp {
        uint64_t size = 0, device = 0, inode = 0;
        int64_t modifiedNs = 0, changedNs = 0;
        bool operator==(const CStamp&) const = default;
    };
    struct CRecord {
        CStamp stamp;
        std::string sha256;
    };

    std::filesystem::path m_file;
    std::map<std::string, CRecord> m_records;   // absolute path -> what was found
    bool m_dirty = false, m_hashedLast = false;
};

// Checks every file named in `sums` (paths relative to `folder` -> SHA-256 hex) through `record`; the
// first file that differs or is missing fails, named.
CStatus CheckNetworkFiles(const std::string& folder, const std::map<std::string, std::string>& sums,
                          CVerifiedFiles& record);
