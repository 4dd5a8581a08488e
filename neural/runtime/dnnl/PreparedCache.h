#pragma once
// Weights as a prepared network holds them (oneDNN's layouts, Winograd transforms done), kept between
// runs in one file per network in the user's cache folder. Preparing them is most of a network's
// start-up (esrgan-thick: 152 Winograd transforms); reading them back is a copy.
//
// A file belongs to one network (a checksum of its weights), one instruction set, one oneDNN version
// and one precision, all part of its name and checked again in its header. Every entry is found by the
// checksum of its source weights and the exact layout it was prepared for. The file is untrusted input:
// sizes and counts are checked before anything is allocated, a checksum covers the whole file, and a
// damaged or foreign file is ignored and written anew.
//
// Every entry's bytes start at a multiple of 64 bytes from the file's start, so a network can use a
// found entry where the file is mapped, as oneDNN memory, without copying it: the mapping is shared with
// whoever keeps `Keeper()`.
//
// Checking the whole file's checksum costs about as much as the rest of a warm start of a large network
// (187 MB for realesrgan-x4plus), so a file found sound is remembered in a small note beside it (its
// size, device, inode, modification and change times, and checksum); while those stay the same, only the
// file's structure is checked. The file is only ever replaced by renaming, which changes them.
#include "imaging/Status.h"
#include "imaging/io/MappedFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A fast 64-bit checksum of bytes (not cryptographic: it tells apart, it does not protect).
uint64_t Checksum64(const void* data, std::size_t bytes, uint64_t seed = 0);

// The user's folder for prepared networks: $XDG_CACHE_HOME/amplior/prepared (~/.cache when unset).
// Empty when there is no home folder.
std::filesystem::path DefaultPreparedFolder();

class CPreparedCache {
public:
    // Reads the file of the network (`checksum`) at `bf16` precision from `folder`, if present and sound.
    CPreparedCache(std::filesystem::path folder, uint64_t networkChecksum, bool bf16);

    // The prepared bytes of an entry (null when absent) and their count. An entry read from the file is
    // 64-byte aligned and stays valid as long as this cache or a holder of Keeper() lives.
    const char* Find(uint64_t key, std::size_t& bytes) const;
    // Shared ownership of the file's mapping (null when no file was read).
    std::shared_ptr<const void> Keeper() const { return m_file; }
    void Add(uint64_t key, std::vector<char> bytes);
    // Writes the file (under a temporary name, then renamed) when entries were added.
    CStatus Save() const;

    std::filesystem::path path() const { return m_path; }
    bool loaded() const { return m_loaded; }   // a sound file was read
    std::size_t bytes() const { return m_bytes; }

    static constexpr std::size_t kMaxFileBytes = std::size_t(2) << 30;
    static constexpr std::size_t kEntryAlignment = 64;

private:
    // The note of a file found sound: its stamp (from Map) and checksum.
    static std::filesystem::path NotePath(const std::filesystem::path& file);
    static void WriteNote(const std::filesystem::path& file, const std::string& stamp, uint64_t checksum);

    std::filesystem::path m_path;
    std::string m_header;
    // Entries read from the file point into its mapping; added ones own their bytes.
    std::shared_ptr<const CMappedFile> m_file;
    std::map<uint64_t, std::pair<std::size_t, std::size_t>> m_read;   // key -> offset, length in m_file
    std::map<uint64_t, std::vector<char>> m_added;
    std::size_t m_bytes = 0;
    bool m_loaded = false, m_dirty = false;
};
