/*
 * Turns the bytes of a RIFF/WAVE file into a format and its raw samples, or into a one-line reason
 * why not. ReadWaveFile loads the whole file within a size limit and hands it to ParseWave, which
 * walks the chunks, picks out the format and the data, and checks them against each other. Sizes
 * found in the file are compared with the bytes really there before they are used. The sound is
 * filled in only as the last step, so a failed call leaves it empty.
 */
#include "platform/sound/WaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

namespace platform {

namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The fixed tail of the sub-format GUID of an extensible header; its first four bytes
// hold the plain format code.
constexpr std::uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian, whatever the machine's byte order. Neither this nor U32 checks the range: the
// caller must know that all 2 or 4 bytes exist.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

// The literal's closing zero makes the array 5 long; only the 4 tag characters are compared, so
// the space in "fmt " counts.
bool TagIs(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

// A chunk id for messages: printable characters kept, others as '?'.
std::string TagText(std::span<const std::uint8_t> b, std::size_t at) {
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        // Bytes from 0x80 up become '?' whether char is signed (they are negative, below 0x20) or
        // unsigned (they are above 0x7E).
        const char c = static_cast<char>(b[at + i]);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// The header fields as read, not yet checked: CheckFormat decides whether they can be played.
struct FmtChunk {
    std::uint16_t formatCode = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// Reads the fmt body; an extensible header counts as PCM when its sub-format is PCM.
bool ParseFmt(std::span<const std::uint8_t> body, FmtChunk& fmt, std::string& error) {
    // The fields read below end at byte 16. Bytes 8 to 11 are skipped and not checked.
    if (body.size() < 16) {
        error = "fmt chunk of " + std::to_string(body.size()) + " bytes is too short (16 needed)";
        return false;
    }
    fmt.formatCode = U16(body, 0);
    fmt.channels = U16(body, 2);
    fmt.sampleRate = U32(body, 4);
    fmt.blockAlign = U16(body, 12);
    fmt.bitsPerSample = U16(body, 14);
    // The size test comes first because the sub-format fills bytes 24 to 39: the code in 4 bytes,
    // then the 12-byte tail. If any test fails, the code stays 0xFFFE and CheckFormat rejects it
    // as not PCM.
    if (fmt.formatCode == kFormatExtensible && body.size() >= 40 && U16(body, 16) >= 22 &&
        std::memcmp(body.data() + 28, kSubFormatTail, sizeof kSubFormatTail) == 0 && U32(body, 24) == kFormatPcm)
        fmt.formatCode = kFormatPcm;
    return true;
}

// Reports the first problem found. The order matters to the last test, which needs channels and
// bits already known to be good: stereo at 16 bits must have a block align of 2 * 16 / 8 = 4. A
// format that passes therefore has a block align of at least 1, and ParseWave can divide by it.
bool CheckFormat(const FmtChunk& fmt, std::string& error) {
    // "0x", four hex digits and the closing zero take 7 bytes; a 16-bit code cannot need more
    // digits.
    char code[8];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(fmt.formatCode));
    if (fmt.formatCode != kFormatPcm)
        error = std::string("format code ") + code + " is not PCM";
    else if (fmt.channels == 0)
        error = "the format has zero channels";
    else if (fmt.channels > 2)
        error = std::to_string(fmt.channels) + " channels (only mono and stereo are played)";
    else if (fmt.sampleRate == 0)
        error = "the sample rate is zero";
    else if (fmt.sampleRate < std::uint32_t(kMinWaveSampleRate) || fmt.sampleRate > std::uint32_t(kMaxWaveSampleRate))
        error = "sample rate " + std::to_string(fmt.sampleRate) + " Hz is out of range";
    else if (fmt.bitsPerSample != 8 && fmt.bitsPerSample != 16)
        error = std::to_string(fmt.bitsPerSample) + " bits per sample (only 8 and 16 are played)";
    else if (fmt.blockAlign != fmt.channels * fmt.bitsPerSample / 8)
        error = "block align " + std::to_string(fmt.blockAlign) + " does not match " + std::to_string(fmt.channels) +
                " channels of " + std::to_string(fmt.bitsPerSample) + " bits";
    else
        return true;
    return false;
}

}  // namespace

std::size_t WaveSound::FrameCount() const {
    const int frameBytes = format.BytesPerFrame();
    return frameBytes > 0 ? samples.size() / std::size_t(frameBytes) : 0;
}

// For example, 22050 frames at 44100 Hz last 0.5 s. A default-constructed or failed sound must not
// divide by a zero rate, hence the test.
double WaveSound::DurationSeconds() const {
    return format.sampleRate > 0 ? double(FrameCount()) / format.sampleRate : 0.0;
}

bool ParseWave(std::span<const std::uint8_t> bytes, WaveSound& sound, std::string& error) {
    sound = WaveSound{};
    error.clear();
    if (bytes.size() < 12) {
        error = "too short for a RIFF/WAVE header";
        return false;
    }
    if (!TagIs(bytes, 0, "RIFF") || !TagIs(bytes, 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    // Counts the bytes after this field, including the 4 of "WAVE", so less than 4 contradicts the
    // tag just found. A 52-byte file with nothing after the RIFF chunk has 44 here.
    const std::uint32_t riffSize = U32(bytes, 4);
    if (riffSize < 4) {
        error = "RIFF size " + std::to_string(riffSize) + " is too small";
        return false;
    }
    // The subtraction cannot wrap, since at least 12 bytes are present.
    if (riffSize > bytes.size() - 8) {
        error = "RIFF size " + std::to_string(riffSize) + " runs past the end of the file (" +
                std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    // Bytes after the RIFF chunk are not ours to read; 1..7 bytes left inside it, too few
    // for a chunk header, are a writer's stray padding and ignored.
    const std::size_t end = 8 + std::size_t(riffSize);

    // The first fmt and the first data chunk win; later ones and unknown chunks are stepped over.
    // They may come in either order, so the format is checked only after the loop.
    std::optional<FmtChunk> fmt;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t pos = 12;
    // A chunk at 36 with 5 bytes has its body at 44 and the next chunk at 44 + 5 + 1 = 50, the 1
    // being the pad byte. Each round moves on by at least the 8 header bytes, so even empty chunks
    // cannot stall the loop.
    while (pos + 8 <= end) {
        const std::uint32_t size = U32(bytes, pos + 4);
        const std::size_t body = pos + 8;
        // Compared with the space left, not as body + size, which could overflow where size_t has
        // 32 bits. The loop condition guarantees body <= end.
        if (size > end - body) {
            error = "chunk '" + TagText(bytes, pos) + "' of " + std::to_string(size) +
                    " bytes runs past the end of the file";
            return false;
        }
        const auto content = bytes.subspan(body, size);
        if (TagIs(bytes, pos, "fmt ") && !fmt) {
            FmtChunk parsed;
            if (!ParseFmt(content, parsed, error)) return false;
            fmt = parsed;
        } else if (TagIs(bytes, pos, "data") && !data) {
            data = content;
        }
        // An odd-sized chunk is followed by a pad byte; a writer that left out the last
        // one only shortens the file by it, and the loop ends either way.
        pos = body + size + (size & 1u);
    }
    if (!fmt) {
        error = "no fmt chunk";
        return false;
    }
    if (!data) {
        error = "no data chunk";
        return false;
    }
    // Has to precede the frame test below, which divides by the block align.
    if (!CheckFormat(*fmt, error)) return false;
    if (data->empty()) {
        error = "the data chunk holds no samples";
        return false;
    }
    // Stereo 16-bit data of 10 bytes is refused: 10 % 4 leaves 2, half a frame.
    if (data->size() % fmt->blockAlign != 0) {
        error = "data size " + std::to_string(data->size()) + " is not a whole number of " +
                std::to_string(fmt->blockAlign) + "-byte frames";
        return false;
    }
    sound.format = {int(fmt->channels), int(fmt->sampleRate), int(fmt->bitsPerSample)};
    sound.samples.assign(data->begin(), data->end());
    return true;
}

bool ReadWaveFile(const std::filesystem::path& path, WaveSound& sound, std::string& error) {
    sound = WaveSound{};
    std::error_code ec;
    // The error_code form reports a missing file as a result instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read: " + ec.message();
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxWaveFileBytes) {
        error = "file of " + std::to_string(size) + " bytes is too large for a sound";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // The file may have shrunk since its size was taken. If it has grown, only the first size
    // bytes are read and parsed. An empty file passes here and ParseWave refuses it as too short.
    if (in.gcount() != std::streamsize(bytes.size())) {
        error = "cannot read: the file ended early";
        return false;
    }
    return ParseWave(bytes, sound, error);
}

}  // namespace platform
