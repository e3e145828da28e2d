#pragma once
// A playback device for interleaved PCM frames. One object plays one sound: Open, Write
// until every frame is taken, WaitPlayed until it has been heard (or Drop to cut it off),
// Close. Used by one thread at a time; no call blocks longer than its timeout.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sound/WaveFile.h"

namespace platform {

class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;

    // Opens the device for frames of `format`. False with `error` set when there is no
    // device or it refuses the format.
    virtual bool Open(const WaveFormat& format, std::string& error) = 0;
    // Queues up to `frameCount` frames from `frames` (frameCount x BytesPerFrame bytes).
    // Waits at most `timeoutMs` for room. Returns the number of frames taken (0 when the
    // device had no room in time), or -1 on a device error with `error` set.
    virtual long Write(const std::uint8_t* frames, std::size_t frameCount, int timeoutMs, std::string& error) = 0;
    // Lets the queued frames play out, waiting at most `timeoutMs`. True once they have
    // all been played (or the device can play no more of them); call again while false.
    virtual bool WaitPlayed(int timeoutMs) = 0;
    // Discards the queued frames: the sound stops at once.
    virtual void Drop() = 0;
    // Releases the device (queued frames are discarded). Open may be called again.
    virtual void Close() = 0;
};

// Makes a new, unopened output; may return null when no output can be made.
using SoundOutputFactory = std::function<std::unique_ptr<ISoundOutput>()>;

}  // namespace platform
