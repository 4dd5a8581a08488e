#include "neural/runtime/dnnl/PreparedCache.h"

#include "imaging/io/RegularFile.h"

#include <dnnl.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'A', 'M', 'P', 'W', 'P', 'R', 'E', '2'};
constexpr std::size_t kMaxEntries = 100000;
// A network prepared at several tile sizes collects entries for each; past this the file starts over.
constexpr std::size_t kMaxKeptBytes = std::size_t(1) << 30;

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// What the file must agree with besides the network: instruction set, oneDNN version, precision.
std::string Identity(uint64_t network, bool bf16)
{
    const dnnl_version_t* v = dnnl_version();
    char text[160];
    std::snprintf(text, sizeof text, "%016llx-isa%d-onednn%d.%d.%d-%.12s-%s", (unsigned long long)network,
                  (int)dnnl::get_effective_cpu_isa(), v->major, v->minor, v->patch, v->hash ? v->hash : "",
                  bf16 ? "bf16" : "f32");
    std::string s = text;
    for (char& c : s)
        if (!(std::isalnum((unsigned char)c) || c == '.' || c == '-'))
            c = '_';
    return s;
}

// Reads forward through [0, end) of a buffer; refuses to read past `end`.
struct CReader {
    const char* b;
    std::size_t end;
    std::size_t at = 0;
    bool Take(void* to, std::size_t n)
    {
        if (n > end - at)
            return false;
        std::memcpy(to, b + at, n);
        at += n;
        return true;
    }
};

// Where an entry's bytes start: the next multiple of the alignment at or after `at`.
std::size_t Aligned(std::size_t at)
{
    return (at + CPreparedCache::kEntryAlignment - 1) & ~(CPreparedCache::kEntryAlignment - 1);
}

} // namespace

uint64_t Checksum64(const void* data, std::size_t bytes, uint64_t seed)
{
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = Mix(seed ^ 0x9e3779b97f4a7c15ull ^ bytes);
    // Four independent lanes keep the multiplier pipeline busy: several GB/s.
    uint64_t lane[4] = {h, h ^ 1, h ^ 2, h ^ 3};
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            lane[k] = (lane[k] ^ w) * 0x9fb21c651e98df25ull;
            lane[k] ^= lane[k] >> 29;
        }
    for (; i < bytes; ++i)
        lane[i & 3] = (lane[i & 3] ^ p[i]) * 0x100000001b3ull;
    return Mix(lane[0] ^ Mix(lane[1] ^ Mix(lane[2] ^ Mix(lane[3]))));
}

fs::path DefaultPreparedFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg == '/')
        return fs::path(xdg) / "amplior" / "prepared";
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return fs::path(home) / ".cache" / "amplior" / "prepared";
    return {};
}

CPreparedCache::CPreparedCache(fs::path folder, uint64_t networkChecksum, bool bf16)
    : m_header(Identity(networkChecksum, bf16))
{
    if (folder.empty())
        return;
    m_path = folder / (m_header + ".bin");
    // Through the one regular-file open: a named pipe at the cache's name is refused, never waited on.
    CMappedFile file;
    if (!file.Map(m_path, kMaxFileBytes) || file.size() < sizeof kMagic + 24)
        return;
    const std::string& stamp = file.stamp();
    const char* b = reinterpret_cast<const char*>(file.data());
    const std::size_t size = file.size();
    // Layout: magic, header length and header, entry count, entries (key, length, zeros up to the next
    // multiple of 64 bytes, bytes), checksum of everything before it.
    uint64_t stored;
    std::memcpy(&stored, b + size - 8, 8);
    std::string note;
    const bool known = ReadRegularFile(NotePath(m_path), note, 256) && note == stamp + ' ' + std::to_string(stored);
    if (!known && Checksum64(b, size - 8) != stored)
        return;
    CReader r{b, size - 8};
    char magic[8];
    uint32_t headerLen = 0;
    if (!r.Take(magic, 8) || std::memcmp(magic, kMagic, 8) || !r.Take(&headerLen, 4) || headerLen != m_header.size())
        return;
    std::string header(headerLen, '\0');
    uint64_t count = 0;
    if (!r.Take(header.data(), headerLen) || header != m_header || !r.Take(&count, 8) || count > kMaxEntries)
        return;
    std::map<uint64_t, std::pair<std::size_t, std::size_t>> entries;
    std::size_t total = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t key = 0, len = 0;
        if (!r.Take(&key, 8) || !r.Take(&len, 8) || Aligned(r.at) > r.end)
            return;
        r.at = Aligned(r.at);
        if (len > r.end - r.at)
            return;
        entries[key] = {r.at, (std::size_t)len};
        r.at += len;
        total += len;
    }
    if (r.at != r.end)
        return;
    m_file = std::make_shared<const CMappedFile>(std::move(file));
    m_read = std::move(entries);
    m_bytes = total;
    m_loaded = true;
    if (!known)
        WriteNote(m_path, m_file->stamp(), stored);
}

fs::path CPreparedCache::NotePath(const fs::path& file)
{
    return file.string() + ".sound";
}

void CPreparedCache::WriteNote(const fs::path& file, const std::string& stamp, uint64_t checksum)
{
    // Like the file itself: a temporary of this process, then renamed; a note that cannot be written only
    // costs the next start the whole checksum.
    const fs::path note = NotePath(file);
    const fs::path tmp = note.string() + "." + std::to_string(::getpid()) + ".part";
    std::error_code ec;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!(out << stamp << ' ' << checksum) || !out.flush()) {
            fs::remove(tmp, ec);
            return;
        }
    }
    fs::rename(tmp, note, ec);
    if (ec)
        fs::remove(tmp, ec);
}

const char* CPreparedCache::Find(uint64_t key, std::size_t& bytes) const
{
    if (auto it = m_added.find(key); it != m_added.end()) {
        bytes = it->second.size();
        return it->second.data();
    }
    if (auto it = m_read.find(key); it != m_read.end()) {
        bytes = it->second.second;
        return reinterpret_cast<const char*>(m_file->data()) + it->second.first;
    }
    bytes = 0;
    return nullptr;
}

void CPreparedCache::Add(uint64_t key, std::vector<char> bytes)
{
    if (m_path.empty())
        return;
    if (m_bytes + bytes.size() > kMaxKeptBytes) {
        m_read.clear();
        m_file.reset();
        m_added.clear();
        m_bytes = 0;
    }
    m_bytes += bytes.size();
    m_read.erase(key);
    m_added[key] = std::move(bytes);
    m_dirty = true;
}

CStatus CPreparedCache::Save() const
{
    if (!m_dirty || m_path.empty())
        return CStatus::Ok();
    std::error_code ec;
    fs::create_directories(m_path.parent_path(), ec);
    std::vector<char> b;
    auto put = [&](const void* p, std::size_t n) { b.insert(b.end(), (const char*)p, (const char*)p + n); };
    auto entry = [&](uint64_t key, const char* bytes, uint64_t len) {
        put(&key, 8);
        put(&len, 8);
        b.resize(Aligned(b.size()), '\0');
        put(bytes, len);
    };
    put(kMagic, 8);
    const uint32_t headerLen = (uint32_t)m_header.size();
    put(&headerLen, 4);
    put(m_header.data(), m_header.size());
    const uint64_t count = m_read.size() + m_added.size();
    put(&count, 8);
    b.reserve(m_bytes + (count + 1) * (16 + kEntryAlignment) + m_header.size() + 32);
    for (const auto& [key, at] : m_read)
        entry(key, reinterpret_cast<const char*>(m_file->data()) + at.first, at.second);
    for (const auto& [key, bytes] : m_added)
        entry(key, bytes.data(), bytes.size());
    const uint64_t sum = Checksum64(b.data(), b.size());
    put(&sum, 8);
    // Another process may write the same file at the same time: each writes its own temporary file and
    // the last rename wins; either file is whole.
    const fs::path tmp = m_path.string() + "." + std::to_string(::getpid()) + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(b.data(), (std::streamsize)b.size()) || !out.flush()) {
            fs::remove(tmp, ec);
            return CStatus::Error("cannot write " + tmp.string());
        }
    }
    fs::rename(tmp, m_path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return CStatus::Error("cannot write " + m_path.string());
    }
    // The file just written is sound: note it, so the next start need not read it all.
    // (Should another process have renamed its own file over it meanwhile, the note's checksum is not
    // that file's, and the next start checks it whole.)
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) == b.size())
        WriteNote(m_path, FileStamp(st), sum);
    return CStatus::Ok();
}
