#pragma once
// The form in which the reader program hands a cell read back to the importing process:
// a versioned little-endian byte string of a CellRead (dataset header, coverage,
// quality and objects, with the read's errors and warnings). The decoder checks every
// length against the bytes at hand, so a cut or damaged answer is refused, never trusted.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/chartengine/S57CellRead.h"

namespace chartengine {

std::string EncodeCellRead(const CellRead& read);
// False (with a reason) when the bytes are not a whole answer of this version.
bool DecodeCellRead(std::string_view bytes, CellRead& read, std::string* error);

// The importer's request for one cell, as the reader takes it from its input.
std::string EncodeReaderRequest(const std::filesystem::path& cell, const CellReadOptions& options);
// Takes one whole request from the front of `buffer`: 1 taken, 0 more bytes needed,
// -1 not a request of this version (or a path longer than any path).
int DecodeReaderRequest(std::string& buffer, std::filesystem::path& cell, CellReadOptions& options);
// An answer on the wire: its length (8 bytes, little-endian), then EncodeCellRead's bytes.
constexpr std::size_t kAnswerLengthBytes = 8;
// The length that goes before an answer of `length` bytes; the reader sends the answer
// itself after it, without copying it into one framed string.
std::string AnswerLengthBytes(std::uint64_t length);
// The length at the front of a framed answer (at least kAnswerLengthBytes bytes).
std::uint64_t FramedAnswerLength(std::string_view bytes);

}  // namespace chartengine
