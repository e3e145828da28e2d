// Fuzz driver of what the importing process takes from the S-57 reader program: the
// input is the reader's framed answer (length, then the encoded cell read) as it
// arrives on the pipe, and also a request as the reader takes it. An answer that decodes
// encodes back to bytes that decode alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/chartengine/S57CellTransfer.h"
#include "platform/win/Trace.h"

using namespace chartengine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::string_view answer = bytes;
    if (bytes.size() >= kAnswerLengthBytes) {
        const std::uint64_t length = FramedAnswerLength(bytes);
        if (length <= bytes.size() - kAnswerLengthBytes) answer = bytes.substr(kAnswerLengthBytes, length);
    }
    CellRead read;
    if (DecodeCellRead(answer, read, &error)) {
        const std::string again = EncodeCellRead(read);
        CellRead second;
        if (!DecodeCellRead(again, second, &error) || EncodeCellRead(second) != again) std::abort();
    }
    std::string buffer(bytes);
    std::filesystem::path cell;
    CellReadOptions options;
    for (int k = 0; k < 4 && DecodeReaderRequest(buffer, cell, options) == 1; ++k) {
    }
    return 0;
}
