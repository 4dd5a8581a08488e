#pragma once
// The one way the program opens a file it reads: codecs, thumbnails, the raw files of the neural process,
// network files, the model list and every cache. A named pipe, a device or a socket at a picture's name
// must never block a thread in open() or read() (a pipe without a writer blocks open() for ever), so the
// file is opened without blocking, checked to be a regular file by its descriptor (no gap between the
// check and the read), and only then made an ordinary blocking descriptor to read from.
#include "imaging/Status.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

// A file descriptor that is closed when it goes out of scope.
class CUniqueFd {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_fd(fd) {}
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& o) noexcept : m_fd(o.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& o) noexcept;
    ~CUniqueFd();

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// Code of a status whose file exists but is not a regular file (a folder, a named pipe, a device).
constexpr int kNotRegularFile = 21;

// Opens `path` for reading when it is a regular file (symbolic links followed). On success `fd` is an
// ordinary blocking descriptor and `info` (when given) the file's status. The status names the file and
// says why it was refused: "cannot open (No such file or directory)", "not a regular file (a named pipe)".
CStatus OpenRegularFile(const std::filesystem::path& path, CUniqueFd& fd, struct stat* info = nullptr);

struct CStdioCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using CStdioPtr = std::unique_ptr<std::FILE, CStdioCloser>;

// The same as a stdio stream for binary reading; null when the file cannot be opened or is not regular
// (errno tells why; EINVAL for a file that is not regular).
CStdioPtr OpenRegularStream(const std::filesystem::path& path);

// Reads a whole regular file into `bytes`; refuses files larger than `maxBytes` before reading.
CStatus ReadRegularFile(const std::filesystem::path& path, std::string& bytes, uint64_t maxBytes);

// A name by which a library that only opens files by name reaches the file already opened as `fd`
// (Linux: /proc/self/fd/N, the same file even when the name has been replaced since); `path` itself
// where the system has no such names.
std::string LibraryPathOf(const CUniqueFd& fd, const std::filesystem::path& path);
