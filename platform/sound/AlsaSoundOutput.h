#pragma once
// The ALSA playback device "default" (whatever the system's sound configuration routes
// it to). Opened non-blocking so that no call waits longer than its timeout, even on a
// device that has stopped taking frames; underruns are recovered from.
#include <memory>

#include "platform/sound/SoundOutput.h"

typedef struct _snd_pcm snd_pcm_t;

namespace platform {

class AlsaSoundOutput : public ISoundOutput {
public:
    // `device` is an ALSA PCM name; `latencyUs` the buffer length asked for (microseconds),
    // which is also about how long the sound goes on after Drop on some devices.
    explicit AlsaSoundOutput(std::string device = "default", unsigned latencyUs = 100000);
    ~AlsaSoundOutput() override;
    AlsaSoundOutput(const AlsaSoundOutput&) = delete;
    AlsaSoundOutput& operator=(const AlsaSoundOutput&) = delete;

    bool Open(const WaveFormat& format, std::string& error) override;
    long Write(const std::uint8_t* frames, std::size_t frameCount, int timeoutMs, std::string& error) override;
    bool WaitPlayed(int timeoutMs) override;
    void Drop() override;
    void Close() override;

private:
    std::string device_;
    unsigned latencyUs_;
    snd_pcm_t* pcm_ = nullptr;
    bool draining_ = false;
};

// The factory of the default device, for AlarmSoundPlayer.
SoundOutputFactory AlsaSoundOutputFactory();

}  // namespace platform
