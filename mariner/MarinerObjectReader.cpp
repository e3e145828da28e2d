/*
 * Keeps the one installed reader in a function-local static and swaps it on request; a null
 * request is replaced by a null reader, so the returned reference has an object behind it.
 */
#include "mariner/MarinerObjectReader.h"

#include <utility>

namespace {

std::unique_ptr<IMarinerObjectReader>& InstalledReader() {
    static std::unique_ptr<IMarinerObjectReader> reader = std::make_unique<NullMarinerObjectReader>();
    return reader;
}

}  // namespace

IMarinerObjectReader& MarinerObjectReader() { return *InstalledReader(); }

std::unique_ptr<IMarinerObjectReader> SetMarinerObjectReader(std::unique_ptr<IMarinerObjectReader> reader) {
    if (!reader) reader = std::make_unique<NullMarinerObjectReader>();
    return std::exchange(InstalledReader(), std::move(reader));
}
