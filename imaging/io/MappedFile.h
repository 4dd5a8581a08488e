#pragma once
// A regular file mapped read-only into memory: its pages are the system's file cache, so reading a large
// file (network weights, prepared weights) costs neither fresh memory, which the kernel must clear, nor
// a copy. Opened like every file the program reads (OpenRegularFile: never blocks on a named pipe).
// Files read this way are only ever replaced by renaming, never rewritten in place, so a mapping stays
// whole for as long as it lives.
#include "imaging/Status.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

struct stat;

// Size, device, inode, modification and change times of a file's status, as one text.
std::string FileStamp(const struct stat& st);

class CMappedFile {
public:
    CMappedFile() = default;
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    CMappedFile(CMappedFile&& o) noexcept { Swap(o); }
    CMappedFile& operator=(CMappedFile&& o) noexcept;
    ~CMappedFile();

    // Maps `path` when it is a regular file of at most `maxBytes` bytes (pages read in at once). An empty
    // file maps to nothing and succeeds. The refusal names the file and says why.
    CStatus Map(const std::filesystem::path& path, std::size_t maxBytes);

    const uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // FileStamp of the mapped file: what tells one version of it from another without reading it.
    const std::string& stamp() const { return m_stamp; }

private:
    void Swap(CMappedFile& o) noexcept;
    const uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_stamp;
};
