#include "platform/sound/AlsaSoundOutput.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

namespace {

void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own complaints to standard error (on a machine without a sound card,
// several lines at every open). Our callers trace the failure once; the library's lines
// would repeat at every alarm blink. Process-wide, set once before the first open.
void SilenceAlsaLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&QuietAlsaErrors); });
}

std::string AlsaError(const char* what, int code) { return std::string(what) + ": " + snd_strerror(code); }

}  // namespace

AlsaSoundOutput::AlsaSoundOutput(std::string device, unsigned latencyUs)
    : device_(std::move(device)), latencyUs_(latencyUs) {}

AlsaSoundOutput::~AlsaSoundOutput() { Close(); }

bool AlsaSoundOutput::Open(const WaveFormat& format, std::string& error) {
    Close();
    snd_pcm_format_t sampleFormat;
    if (format.bitsPerSample == 8)
        sampleFormat = SND_PCM_FORMAT_U8;
    else if (format.bitsPerSample == 16)
        sampleFormat = SND_PCM_FORMAT_S16_LE;
    else {
        error = std::to_string(format.bitsPerSample) + "-bit samples are not played";
        return false;
    }
    if (format.channels < 1 || format.channels > 2 || format.sampleRate <= 0) {
        error = "unplayable format";
        return false;
    }
    SilenceAlsaLibraryMessages();
    int result = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result < 0) {
        pcm_ = nullptr;
        error = AlsaError(("cannot open ALSA device \"" + device_ + "\"").c_str(), result);
        return false;
    }
    // Soft resampling on: the card need not support the file's rate.
    result = snd_pcm_set_params(pcm_, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(format.channels),
                                unsigned(format.sampleRate), 1, latencyUs_);
    if (result < 0) {
        error = AlsaError("ALSA device refuses the format", result);
        Close();
        return false;
    }
    draining_ = false;
    return true;
}

long AlsaSoundOutput::Write(const std::uint8_t* frames, std::size_t frameCount, int timeoutMs, std::string& error) {
    if (pcm_ == nullptr) {
        error = "the ALSA device is not open";
        return -1;
    }
    if (frameCount == 0) return 0;
    // A few rounds: a wait that reports room, or a recovered underrun, is followed by
    // another try; a device that keeps failing this way reports no progress instead.
    for (int round = 0; round < 4; ++round) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm_, frames, frameCount);
        if (written >= 0) return long(written);
        if (written == -EAGAIN) {
            const int ready = snd_pcm_wait(pcm_, timeoutMs);
            if (ready == 0) return 0;
            if (ready > 0) continue;
            written = ready;
        }
        // -EPIPE: the device ran dry (an underrun, the worker was late); -ESTRPIPE: the
        // system was suspended; -EINTR: a signal. Anything else is not recoverable.
        const int recovered = snd_pcm_recover(pcm_, int(written), 1);
        if (recovered < 0) {
            error = AlsaError("ALSA write failed", int(written));
            return -1;
        }
    }
    return 0;
}

bool AlsaSoundOutput::WaitPlayed(int timeoutMs) {
    if (pcm_ == nullptr) return true;
    if (!draining_) {
        draining_ = true;
        // Non-blocking: starts the stream if the sound was shorter than the buffer and
        // returns -EAGAIN while the queued frames play out. Anything else means nothing
        // more will play.
        if (snd_pcm_drain(pcm_) != -EAGAIN) return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Some plugins stay RUNNING while they drain; both end in SETUP (drained) or XRUN.
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (state != SND_PCM_STATE_DRAINING && state != SND_PCM_STATE_RUNNING) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(10)));
    }
}

void AlsaSoundOutput::Drop() {
    if (pcm_ != nullptr) snd_pcm_drop(pcm_);
}

void AlsaSoundOutput::Close() {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
    pcm_ = nullptr;
    draining_ = false;
}

SoundOutputFactory AlsaSoundOutputFactory() {
    return [] { return std::make_unique<AlsaSoundOutput>(); };
}

}  // namespace platform
