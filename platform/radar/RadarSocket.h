#pragma once
// A TCP client for the radar simulator protocol whose blocking waits (connect, read, send)
// can be cut short from any thread with Wake. One thread connects, reads and closes;
// Send and Wake may come from other threads.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform::radar {

// A port text of decimal digits only, 1..65535; 0 otherwise.
int ParsePort(const std::string& text);

class RadarSocket {
public:
    RadarSocket();
    ~RadarSocket();
    RadarSocket(const RadarSocket&) = delete;
    RadarSocket& operator=(const RadarSocket&) = delete;

    // Connects to the dotted IPv4 address and port text, waiting up to `timeoutMs`. False
    // with `error` set when the address or port is not usable, the peer refused, the time
    // passed or Wake was called; the socket is then closed.
    bool Connect(const std::string& address, const std::string& port, int timeoutMs, std::string& error);
    void Close();
    bool IsOpen() const;

    enum class ReadResult {
        Data,     // `received` bytes (at least 1) were read
        Closed,   // the peer closed or the connection failed; the socket is closed
        Woken,    // Wake was called
        Timeout,  // nothing within timeoutMs
    };
    ReadResult Read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int timeoutMs);
    // Sends all bytes within `timeoutMs`; false when not connected, the peer is gone or the
    // time passed.
    bool Send(const std::uint8_t* data, std::size_t size, int timeoutMs);

    // Makes the current and every later wait return at once until ClearWake. Any thread.
    void Wake();
    void ClearWake();
    bool IsWoken() const;

private:
    mutable std::mutex mutex_;  // the descriptor against Send from another thread
    int fd_ = -1;
    int wakeFd_ = -1;  // eventfd
};

}  // namespace platform::radar
