#pragma once
// A sound device in memory, for tests and for machines where no sound is wanted: every
// output made by its factory records what it was given in a session, and the device can
// be told to refuse opens, fail writes, or hold playback as if a sound were still
// playing. Thread-safe: the player's worker writes while the test inspects and waits.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/SoundOutput.h"

namespace platform {

// What one opened output saw, from Open to Close.
struct FakeSoundSession {
    WaveFormat format;
    std::vector<std::uint8_t> written;  // every byte taken, in order
    bool played = false;                // WaitPlayed reported the end of the sound
    bool dropped = false;               // Drop was called
    bool closed = false;

    std::size_t FramesWritten() const;
};

class FakeSoundDevice {
public:
    FakeSoundDevice();

    // Opens fail with `error` (an empty text lets them succeed again).
    void SetOpenError(std::string error);
    // Once a session has taken `afterFrames` frames, its writes fail with `error`.
    void SetWriteError(std::string error, std::size_t afterFrames = 0);
    // Until Release: each session takes at most `roomFrames` frames (further writes wait
    // their timeout and take nothing) and WaitPlayed does not finish.
    void Hold(std::size_t roomFrames);
    void Release();

    // Makes outputs that record into this device. The factory may outlive the device.
    SoundOutputFactory Factory() const;

    std::vector<FakeSoundSession> Sessions() const;
    int OpenAttempts() const;
    // Waits until `condition` holds for the sessions, at most `timeout`. True when it did.
    bool WaitUntil(const std::function<bool(const std::vector<FakeSoundSession>&)>& condition,
                   std::chrono::milliseconds timeout) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
