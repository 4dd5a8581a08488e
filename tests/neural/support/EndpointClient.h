#pragma once
// A client of dovazeze's local endpoint as the program is one: a plain SOCK_SEQPACKET socket that
// connects to the socket path and reads, one message a read.
#include <chrono>
#include <filesystem>
#include <string>

class CEndpointClient {
public:
    CEndpointClient() = default;
    ~CEndpointClient();
    CEndpointClient(const CEndpointClient&) = delete;
    CEndpointClient& operator=(const CEndpointClient&) = delete;

    // One connection attempt; false while nobody listens there.
    bool Connect(const std::filesystem::path& path);

    // Waits up to `wait` for the next message. False when the endpoint closed the connection or nothing
    // came in time (`closed` tells which).
    bool Next(std::string& message, std::chrono::milliseconds wait, bool* closed = nullptr);

    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};
