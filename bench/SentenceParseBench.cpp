// Framing and identification of a 100 000-sentence mixed log, fed in serial-poll chunks
// of 1023 bytes. Goal: at least 2 million sentences per second on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "sensors/NmeaFramer.h"

namespace {

std::string WithChecksum(const std::string& body) {
    unsigned char sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}

std::string MixedLog(int sentences) {
    const std::string kinds[] = {
        "$GPGGA,123519.00,4807.0381,N,01131.0002,E,1,08,0.9,545.4,M,46.9,M,,",
        "$GPRMC,123519.00,A,4807.0381,N,01131.0002,E,022.4,084.4,230394,003.1,W,A",
        "$GPVTG,084.4,T,081.3,M,022.4,N,041.5,K,A",
        "$HEHDT,086.21,T",
        "$SDDBT,0032.8,f,0010.0,M,0005.5,F",
        "$WIMWV,214.8,R,0.1,K,A",
        "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0",
        "$GPGSV,3,1,12,17,72,207,32,28,59,095,31,06,35,347,25,01,29,132,23",
        "$TIROT,-0.3,A",
        "$GPZDA,123519.00,23,03,1994,00,00",
    };
    std::string log;
    for (int i = 0; i < sentences; ++i) log += WithChecksum(kinds[i % 10]);
    return log;
}

class CountingSink : public ISentenceSink {
public:
    long long sentences = 0;
    int OnSentence(const FramedSentence& s) override {
        ++sentences;
        return s.type != 0 ? 1 : 0;
    }
};

void BM_FrameAndIdentify(benchmark::State& state) {
    constexpr int kSentences = 100000;
    const std::string log = MixedLog(kSentences);
    long long handled = 0;
    for (auto _ : state) {
        NmeaChannel channel;
        CountingSink sink;
        for (std::size_t pos = 0; pos < log.size(); pos += 1023) {
            const std::size_t n = std::min<std::size_t>(1023, log.size() - pos);
            benchmark::DoNotOptimize(FrameNmeaChunk(channel, 0, log.data() + pos, n, sink));
        }
        handled += sink.sentences;
    }
    state.SetItemsProcessed(handled);  // items per second = sentences per second
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(log.size()));
}
BENCHMARK(BM_FrameAndIdentify)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
