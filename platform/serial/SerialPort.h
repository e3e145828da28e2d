#pragma once
// Serial ports: the operations the sensor inputs and the outputs rely on. A port is opened
// at one of the NMEA speeds with 8 data bits, no parity and 1 stop bit; reads never block.
//
// Threads: a port object may be used from several threads only under its Lock(): the
// input poll holds it around each read, the output side around each write.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// What ClearErrors reports: the bytes waiting and the line errors seen since the last call.
struct SerialLineStatus {
    std::size_t bytesWaiting = 0;  // bytes in the driver's input queue
    bool overrun = false;          // UART overrun
    bool bufferOverrun = false;    // driver input buffer overrun
    bool parity = false;           // parity error
    bool framing = false;          // framing error
    bool lineBreak = false;        // a break condition was received

    bool AnyError() const { return overrun || bufferOverrun || parity || framing || lineBreak; }
};

// True for the speeds a port can be opened at: 4800, 9600, 19200, 38400 baud.
bool IsSupportedBaudRate(int baud);

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the device read-write, exclusive, 8N1 at `baud` (bits per second), no flow
    // control, non-blocking. False (and the port stays closed) when the device cannot be
    // opened, is not a terminal device, or the speed is not supported.
    virtual bool Open(const std::string& devicePath, int baud) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Reads and clears the line error state and reports the bytes waiting.
    // False when the port is closed or the driver cannot be asked.
    virtual bool ClearErrors(SerialLineStatus& status) = 0;
    // Bytes in the input queue; 0 when closed.
    virtual std::size_t BytesWaiting() = 0;
    // Reads up to `maxBytes` of what is waiting, never blocks. Returns the bytes read
    // (0 when nothing waits), -1 on error.
    virtual long Read(void* buffer, std::size_t maxBytes) = 0;
    // Writes all bytes, waiting for the driver to take them up to `timeoutMs` in all.
    // Returns the bytes written, -1 on error.
    virtual long Write(const void* data, std::size_t length, int timeoutMs = 2000) = 0;
    // Discards the input and/or output queue.
    virtual bool Purge(bool input, bool output) = 0;
    // Sets or clears a break condition on the transmit line.
    virtual bool SetBreak(bool on) = 0;
    // Raises or drops DTR.
    virtual bool SetDtr(bool on) = 0;

    // The port lock: held around every read by the input poll and around every write by
    // the outputs, so that they never overlap on one port.
    std::mutex& Lock() { return lock_; }

private:
    std::mutex lock_;
};

// A serial port over termios.
class TermiosSerialPort : public SerialPort {
public:
    TermiosSerialPort() = default;
    ~TermiosSerialPort() override;
    TermiosSerialPort(const TermiosSerialPort&) = delete;
    TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

    bool Open(const std::string& devicePath, int baud) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    bool ClearErrors(SerialLineStatus& status) override;
    std::size_t BytesWaiting() override;
    long Read(void* buffer, std::size_t maxBytes) override;
    long Write(const void* data, std::size_t length, int timeoutMs = 2000) override;
    bool Purge(bool input, bool output) override;
    bool SetBreak(bool on) override;
    bool SetDtr(bool on) override;

    // The error text of the last failed operation ("" when none).
    const std::string& LastError() const { return lastError_; }

private:
    int fd_ = -1;
    std::string lastError_;
    // Driver error counters at the last ClearErrors (UARTs only; others report none).
    bool haveCounters_ = false;
    int lastFrame_ = 0, lastOverrun_ = 0, lastParity_ = 0, lastBreak_ = 0, lastBufOverrun_ = 0;
};

}  // namespace platform
