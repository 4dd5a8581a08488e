#pragma once
// The error style below the user interface for code that is not an image operation (image operations
// return the container's unsigned result codes instead): a code, 0 for success, and a message that says
// what failed and where.
#include <string>
#include <utility>

class CStatus {
public:
    CStatus() = default;
    static CStatus Ok() { return {}; }
    static CStatus Error(int code, std::string message) { return CStatus(code, std::move(message)); }
    static CStatus Error(std::string message) { return CStatus(1, std::move(message)); }

    bool ok() const { return m_code == 0; }
    explicit operator bool() const { return ok(); }
    int code() const { return m_code; }
    const std::string& message() const { return m_message; }

    // Puts context in front of the message: Error("bad header").Context("prev.tmp") -> "prev.tmp: bad header".
    CStatus Context(const std::string& where) const
    {
        return ok() ? *this : CStatus(m_code, where + ": " + m_message);
    }

private:
    CStatus(int code, std::string message) : m_code(code), m_message(std::move(message)) {}
    int m_code = 0;
    std::string m_message;
};
