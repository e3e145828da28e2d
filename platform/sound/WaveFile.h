#pragma once
// RIFF/WAVE files with PCM samples, read whole into memory: 8-bit unsigned or 16-bit
// signed little-endian, one or two channels. Other chunks (LIST, fact, cue ...) are
// skipped. Bad input ends in false and an error text, never an exception.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct WaveFormat {
    int channels = 0;       // 1 (mono) or 2 (stereo, left first)
    int sampleRate = 0;     // frames per second (Hz)
    int bitsPerSample = 0;  // 8: unsigned, silence 128; 16: signed little-endian

    int BytesPerFrame() const { return channels * bitsPerSample / 8; }
    bool operator==(const WaveFormat&) const = default;
};

struct WaveSound {
    WaveFormat format;
    std::vector<std::uint8_t> samples;  // interleaved frames exactly as stored in the file

    std::size_t FrameCount() const;
    double DurationSeconds() const;
};

// Sample rates accepted (Hz): anything outside is taken as a damaged header.
constexpr int kMinWaveSampleRate = 1000;
constexpr int kMaxWaveSampleRate = 192000;
// Largest file read (bytes). An alarm sound is a few seconds; a larger size is a wrong file.
constexpr std::uintmax_t kMaxWaveFileBytes = 32u * 1024u * 1024u;

// Parses a whole WAVE file held in `bytes`. On success fills `sound`; on failure leaves
// it empty and sets `error` to a one-line reason.
bool ParseWave(std::span<const std::uint8_t> bytes, WaveSound& sound, std::string& error);

// Reads and parses the file at `path`. The error text does not repeat the path.
bool ReadWaveFile(const std::filesystem::path& path, WaveSound& sound, std::string& error);

}  // namespace platform
