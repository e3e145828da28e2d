#include "platform/sound/WaveFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/sound/WaveBytes.h"
#include "tests/platform/win/TempFolder.h"

using namespace soundtest;
using namespace std::string_literals;
using platform::WaveFormat;
using platform::WaveSound;

namespace {

const std::string kFmt16Mono = Chunk("fmt ", FmtBody(1, 1, 22050, 16));
const std::string kSamples16Mono = U16(0) + U16(0x7FFF) + U16(0x8000) + U16(0x1234);

struct ValidCase {
    const char* name;
    std::string file;
    WaveFormat format;
    std::string samples;
};

struct BadCase {
    const char* name;
    std::string file;
    const char* errorContains;
};

}  // namespace

TEST(WaveFileTest, ValidFilesGiveTheirFormatAndSamples) {
    const std::string stereo16 = Ramp16(5, 2);
    const std::string odd8 = "\x80\x90\x70";  // three 8-bit mono frames: odd-sized data chunk
    const ValidCase cases[] = {
        {"16-bit mono", SimpleWave({1, 22050, 16}, kSamples16Mono), {1, 22050, 16}, kSamples16Mono},
        {"16-bit stereo", SimpleWave({2, 44100, 16}, stereo16), {2, 44100, 16}, stereo16},
        {"8-bit mono", SimpleWave({1, 8000, 8}, "\x80\xFF\x00\x80"s), {1, 8000, 8}, "\x80\xFF\x00\x80"s},
        {"8-bit stereo", SimpleWave({2, 11025, 8}, "\x80\x7F\x01\xFE"), {2, 11025, 8}, "\x80\x7F\x01\xFE"},
        {"LIST chunk before fmt is skipped",
         Riff(Chunk("LIST", "INFOISFT\x06\0\0\0mkwav\0"s) + kFmt16Mono + Chunk("data", kSamples16Mono)),
         {1, 22050, 16},
         kSamples16Mono},
        // Without the pad byte the next header would be read one byte early.
        {"odd-sized unknown chunk is followed by its pad byte",
         Riff(kFmt16Mono + Chunk("junk", "abc") + Chunk("data", kSamples16Mono)),
         {1, 22050, 16},
         kSamples16Mono},
        {"odd-sized data then a chunk after its pad byte",
         Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", odd8) + Chunk("LIST", "INFO")),
         {1, 8000, 8},
         odd8},
        {"missing pad byte at the very end is tolerated",
         Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8)) + Chunk("data", odd8, false)),
         {1, 8000, 8},
         odd8},
        {"data before fmt", Riff(Chunk("data", kSamples16Mono) + kFmt16Mono), {1, 22050, 16}, kSamples16Mono},
        {"18-byte fmt with an empty extension",
         Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16) + U16(0)) + Chunk("data", kSamples16Mono)),
         {1, 22050, 16},
         kSamples16Mono},
        {"extensible header with PCM sub-format",
         Riff(Chunk("fmt ", ExtensibleFmtBody(1, 2, 48000, 16)) + Chunk("data", stereo16)),
         {2, 48000, 16},
         stereo16},
        {"bytes after the RIFF chunk are ignored",
         SimpleWave({1, 22050, 16}, kSamples16Mono) + "trailing",
         {1, 22050, 16},
         kSamples16Mono},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSound sound;
        std::string error;
        ASSERT_TRUE(platform::ParseWave(Bytes(c.file), sound, error)) << error;
        EXPECT_EQ(sound.format, c.format);
        EXPECT_EQ(Text(sound.samples), c.samples);
        EXPECT_EQ(sound.FrameCount(), c.samples.size() / std::size_t(c.format.BytesPerFrame()));
    }
}

TEST(WaveFileTest, BadInputGivesAReasonAndNoSound) {
    const std::string data = Chunk("data", kSamples16Mono);
    const std::string fmt8 = Chunk("fmt ", FmtBody(1, 1, 8000, 8));
    const BadCase cases[] = {
        {"empty file", "", "too short"},
        {"shorter than the RIFF header", "RIFF\x04\0\0\0WAV"s, "too short"},
        {"not RIFF", "RIFX" + Riff(kFmt16Mono + data).substr(4), "not a RIFF/WAVE"},
        {"RIFF but not WAVE", "RIFF\x04\0\0\0AVI "s, "not a RIFF/WAVE"},
        {"RIFF size below 4", Riff(kFmt16Mono + data, 3), "too small"},
        {"RIFF size beyond the file", Riff(kFmt16Mono + data, 100000), "past the end"},
        {"no fmt chunk", Riff(Chunk("LIST", "INFO") + data), "no fmt chunk"},
        {"no data chunk", Riff(kFmt16Mono + Chunk("LIST", "INFO")), "no data chunk"},
        {"only the WAVE tag", Riff(""), "no fmt chunk"},
        {"fmt chunk too short", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16).substr(0, 14)) + data), "too short"},
        {"float format code", Riff(Chunk("fmt ", FmtBody(3, 1, 22050, 32)) + data), "0x0003 is not PCM"},
        {"compressed format code", Riff(Chunk("fmt ", FmtBody(0x11, 1, 22050, 4)) + data), "not PCM"},
        {"extensible with float sub-format", Riff(Chunk("fmt ", ExtensibleFmtBody(3, 1, 22050, 16)) + data), "not PCM"},
        {"zero channels", Riff(Chunk("fmt ", FmtBody(1, 0, 22050, 16, 2)) + data), "zero channels"},
        {"three channels", Riff(Chunk("fmt ", FmtBody(1, 3, 22050, 16)) + Chunk("data", Ramp16(2, 3))), "3 channels"},
        {"zero sample rate", Riff(Chunk("fmt ", FmtBody(1, 1, 0, 16)) + data), "sample rate is zero"},
        {"absurd sample rate", Riff(Chunk("fmt ", FmtBody(1, 1, 50000000, 16)) + data), "out of range"},
        {"24-bit samples", Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 24)) + Chunk("data", "abcdef")), "24 bits"},
        {"block align not matching", Riff(Chunk("fmt ", FmtBody(1, 2, 22050, 16, 2)) + data), "block align 2"},
        {"data size beyond the file", Riff(kFmt16Mono + Chunk("data", kSamples16Mono, true, 4096)), "'data' of 4096"},
        {"data size 0xFFFFFFFF", Riff(kFmt16Mono + Chunk("data", kSamples16Mono, true, 0xFFFFFFFFu)), "past the end"},
        {"unknown chunk beyond the file", Riff(kFmt16Mono + data + Chunk("LIST", "INFO", true, 1000)), "'LIST'"},
        {"half a 16-bit frame", Riff(kFmt16Mono + Chunk("data", "\x01\x02\x03")), "whole number of 2-byte frames"},
        {"empty data chunk", Riff(fmt8 + Chunk("data", "")), "no samples"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSound sound;
        sound.samples = {1, 2, 3};  // whatever was there before must not survive a failure
        std::string error;
        EXPECT_FALSE(platform::ParseWave(Bytes(c.file), sound, error));
        EXPECT_NE(error.find(c.errorContains), std::string::npos) << error;
        EXPECT_TRUE(sound.samples.empty());
        EXPECT_EQ(sound.format, WaveFormat{});
    }
}

TEST(WaveFileTest, ReadingFromDisk) {
    testing_win::TempFolder folder;
    WaveSound sound;
    std::string error;

    const std::string samples = Ramp16(100, 2);
    { std::ofstream(folder / "good.wav", std::ios::binary) << SimpleWave({2, 22050, 16}, samples); }
    ASSERT_TRUE(platform::ReadWaveFile(folder / "good.wav", sound, error)) << error;
    EXPECT_EQ(Text(sound.samples), samples);
    EXPECT_DOUBLE_EQ(sound.DurationSeconds(), 100.0 / 22050);

    EXPECT_FALSE(platform::ReadWaveFile(folder / "missing.wav", sound, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    EXPECT_FALSE(platform::ReadWaveFile(folder.Path(), sound, error)) << "a folder is not a sound";
    EXPECT_FALSE(error.empty());

    // Refused by its size before anything is read (the file is sparse: no disk used).
    std::ofstream(folder / "huge.wav", std::ios::binary) << SimpleWave({1, 22050, 16}, kSamples16Mono);
    std::filesystem::resize_file(folder / "huge.wav", platform::kMaxWaveFileBytes + 1);
    EXPECT_FALSE(platform::ReadWaveFile(folder / "huge.wav", sound, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(sound.samples.empty());
}

// The installed alarm tone, as generated by tools/mkalarmwav.
TEST(WaveFileTest, ShippedAlarmToneIsShort16BitPcmWithoutClicks) {
    const auto path = std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "alarm.wav";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_LT(std::filesystem::file_size(path), 100u * 1024u);
    WaveSound sound;
    std::string error;
    ASSERT_TRUE(platform::ReadWaveFile(path, sound, error)) << error;
    EXPECT_EQ(sound.format.bitsPerSample, 16);
    EXPECT_EQ(sound.format.channels, 1);
    EXPECT_EQ(sound.format.sampleRate, 22050);
    // Shorter than the banner's blink period of about a second, so one tone ends before the next.
    EXPECT_GT(sound.DurationSeconds(), 0.5);
    EXPECT_LE(sound.DurationSeconds(), 1.0);

    auto sample = [&](std::size_t i) { return std::int16_t(sound.samples[2 * i] | (sound.samples[2 * i + 1] << 8)); };
    int peak = 0;
    for (std::size_t i = 0; i < sound.FrameCount(); ++i) peak = std::max(peak, std::abs(int(sample(i))));
    EXPECT_GT(peak, 8000) << "audible";
    EXPECT_LT(peak, 32767) << "not clipped";
    // Fades: the tone starts and ends near silence, and no step between neighbouring
    // samples is larger than an 1 kHz sine at full scale could make.
    EXPECT_LT(std::abs(int(sample(0))), 200);
    EXPECT_LT(std::abs(int(sample(sound.FrameCount() - 1))), 200);
    int largestStep = 0;
    for (std::size_t i = 1; i < sound.FrameCount(); ++i)
        largestStep = std::max(largestStep, std::abs(int(sample(i)) - int(sample(i - 1))));
    EXPECT_LT(largestStep, int(32767 * 2 * 3.14159 * 1000 / 22050) + 1);
}
