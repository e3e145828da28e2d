#pragma once
// A serial port held in memory: what the far end "sends" is queued with Inject, what is
// written is collected, and break, DTR, purges and line errors are recorded. Stands in
// for a device where no hardware exists (tests of the alarm port, break and DTR).
#include <string>

#include "platform/serial/SerialPort.h"

namespace platform {

class MemorySerialPort : public SerialPort {
public:
    // Settings of the fake, set before or after Open.
    bool failOpen = false;     // Open fails
    bool dtrSupported = true;  // SetDtr fails when false

    // What the port saw.
    std::string openedPath;
    int openedBaud = 0;
    std::string written;  // every byte written
    int purgeInputCount = 0;
    int purgeOutputCount = 0;
    bool breakOn = false;
    int breakChanges = 0;
    bool dtrOn = true;  // DTR after open is raised, as on a real port
    int dtrChanges = 0;

    // Far end: bytes arriving and line errors to report at the next ClearErrors.
    void Inject(const std::string& bytes) { input_ += bytes; }
    void InjectErrors(const SerialLineStatus& errors) { pendingErrors_ = errors; }
    std::size_t InputQueued() const { return input_.size(); }

    bool Open(const std::string& devicePath, int baud) override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool ClearErrors(SerialLineStatus& status) override;
    std::size_t BytesWaiting() override { return open_ ? input_.size() : 0; }
    long Read(void* buffer, std::size_t maxBytes) override;
    long Write(const void* data, std::size_t length, int timeoutMs = 2000) override;
    bool Purge(bool input, bool output) override;
    bool SetBreak(bool on) override;
    bool SetDtr(bool on) override;

private:
    bool open_ = false;
    std::string input_;
    SerialLineStatus pendingErrors_;
};

}  // namespace platform
