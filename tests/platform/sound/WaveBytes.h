#pragma once
// Builds WAVE files byte by byte, well-formed or broken on purpose: chunks with any id,
// size field and body, so that each test shows exactly what its file holds.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/sound/WaveFile.h"

namespace soundtest {

inline std::string U16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A chunk: id, size field (the body's length unless given), body, and the pad byte
// after an odd-sized body unless `pad` is false.
inline std::string Chunk(std::string_view id, std::string_view body, bool pad = true,
                         std::optional<std::uint32_t> sizeField = std::nullopt) {
    std::string out(id);
    out += U32(sizeField.value_or(std::uint32_t(body.size())));
    out += body;
    if (pad && body.size() % 2 == 1) out += '\0';
    return out;
}

// A 16-byte fmt body; blockAlign 0 means the right one for channels and bits.
inline std::string FmtBody(unsigned code, unsigned channels, std::uint32_t rate, unsigned bits,
                           unsigned blockAlign = 0) {
    if (blockAlign == 0) blockAlign = channels * bits / 8;
    return U16(code) + U16(channels) + U32(rate) + U32(rate * blockAlign) + U16(blockAlign) + U16(bits);
}

// An extensible fmt body (40 bytes) whose sub-format GUID carries `subCode`.
inline std::string ExtensibleFmtBody(unsigned subCode, unsigned channels, std::uint32_t rate, unsigned bits) {
    std::string body = FmtBody(0xFFFE, channels, rate, bits) + U16(22) + U16(bits) + U32(channels == 2 ? 3 : 4);
    body += U32(subCode);
    body += std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    return body;
}

// "RIFF", its size field (the true one unless given), "WAVE", then the chunks.
inline std::string Riff(std::string_view chunks, std::optional<std::uint32_t> sizeField = std::nullopt) {
    return "RIFF" + U32(sizeField.value_or(std::uint32_t(4 + chunks.size()))) + "WAVE" + std::string(chunks);
}

// A plain well-formed file: fmt then data.
inline std::string SimpleWave(const platform::WaveFormat& f, std::string_view samples) {
    return Riff(
        Chunk("fmt ", FmtBody(1, unsigned(f.channels), std::uint32_t(f.sampleRate), unsigned(f.bitsPerSample))) +
        Chunk("data", samples));
}

// `frames` frames of 16-bit samples that differ from frame to frame, so that a lost,
// repeated or reordered block shows.
inline std::string Ramp16(std::size_t frames, int channels, int seed = 0) {
    std::string out;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out += U16(unsigned(seed * 7919 + int(i) * 13 + c * 1000) & 0xFFFF);
    return out;
}

inline std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace soundtest
