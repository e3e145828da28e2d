// Writes the alarm tone "alarm.wav": three beeps, each a step from 800 Hz to 1000 Hz,
// 16-bit mono PCM at 22050 Hz, just under one second, so that a sound started at each
// blink of the alarm banner (about once a second) ends before the next one starts.
// The output is the same bytes at every run.
//
// assets/alarm.wav is this tool's output, kept in the tree. To regenerate it:
//   cmake --build <build folder> --target mkalarmwav
//   <build folder>/tools/mkalarmwav/mkalarmwav <source tree>/assets/alarm.wav
//
// Usage: mkalarmwav <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "platform/sound/WaveFile.h"
#include "platform/win/AtomicFile.h"

namespace {

constexpr int kSampleRate = 22050;  // Hz
constexpr int kBeeps = 3;
constexpr double kToneSeconds = 0.120;  // each of the two tones of a beep
constexpr double kGapSeconds = 0.090;   // silence after each beep
constexpr double kFadeSeconds = 0.008;  // raised-cosine fade in and out: no click at the edges
constexpr double kLowHz = 800.0;
constexpr double kHighHz = 1000.0;
constexpr double kAmplitude = 0.5;  // of full scale: loud, with room left below clipping

std::vector<std::int16_t> MakeTone() {
    const int toneFrames = int(std::lround(kToneSeconds * kSampleRate));
    const int beepFrames = 2 * toneFrames;
    const int gapFrames = int(std::lround(kGapSeconds * kSampleRate));
    const int fadeFrames = int(std::lround(kFadeSeconds * kSampleRate));
    std::vector<std::int16_t> samples;
    samples.reserve(std::size_t(kBeeps * (beepFrames + gapFrames)));
    for (int beep = 0; beep < kBeeps; ++beep) {
        // The phase runs on across the change of pitch, so the step itself makes no click.
        double phase = 0.0;
        for (int i = 0; i < beepFrames; ++i) {
            const double hz = i < toneFrames ? kLowHz : kHighHz;
            double gain = 1.0;
            const int fromEdge = std::min(i, beepFrames - 1 - i);
            if (fromEdge < fadeFrames) gain = 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / fadeFrames);
            samples.push_back(std::int16_t(std::lround(32767.0 * kAmplitude * gain * std::sin(phase))));
            phase += 2.0 * std::numbers::pi * hz / kSampleRate;
            if (phase > 2.0 * std::numbers::pi) phase -= 2.0 * std::numbers::pi;
        }
        samples.insert(samples.end(), std::size_t(gapFrames), 0);
    }
    return samples;
}

void PutU16(std::string& out, unsigned value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// A canonical 44-byte header: RIFF, fmt (PCM, mono, 16-bit), data.
std::string WaveBytes(const std::vector<std::int16_t>& samples) {
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::string out;
    out += "RIFF";
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // channels
    PutU32(out, kSampleRate);
    PutU32(out, kSampleRate * 2);  // bytes per second
    PutU16(out, 2);                // bytes per frame
    PutU16(out, 16);               // bits per sample
    out += "data";
    PutU32(out, dataBytes);
    for (const std::int16_t s : samples) PutU16(out, std::uint16_t(s));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkalarmwav <output.wav>\n");
        return 2;
    }
    const std::string bytes = WaveBytes(MakeTone());
    if (!platform::WriteFileAtomically(argv[1], bytes)) {
        std::fprintf(stderr, "mkalarmwav: cannot write %s\n", argv[1]);
        return 1;
    }
    // Read back through the player's own reader: what we ship must be what it plays.
    platform::WaveSound sound;
    std::string error;
    if (!platform::ReadWaveFile(argv[1], sound, error)) {
        std::fprintf(stderr, "mkalarmwav: %s does not read back: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, %d Hz, %d-bit, %d channel, %.3f s\n", argv[1], bytes.size(), sound.format.sampleRate,
                sound.format.bitsPerSample, sound.format.channels, sound.DurationSeconds());
    return 0;
}
