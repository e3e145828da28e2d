#pragma once
// The form in which the reader program hands a cell read back to the importing process:
// a versioned little-endian byte string of a CellRead (dataset header, coverage,
// quality and objects, with the read's errors and warnings). The decoder checks every
// length against the bytes at hand, so a cut or damaged answer is refused, never trusted.
#include <string>
#include <string_view>

#include "platform/chartengine/S57CellRead.h"

namespace chartengine {

std::string EncodeCellRead(const CellRead& read);
// False (with a reason) when the bytes are not a whole answer of this version.
bool DecodeCellRead(std::string_view bytes, CellRead& read, std::string* error);

}  // namespace chartengine
