#pragma once
// Atomic file replacement: write a temporary file beside the target, fsync, rename.
// A crash or a full disk never leaves a half-written file in place of a good one.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);

// Reads a whole file. Returns false if it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Test hook: when set, called before each atomic write with the target path and the
// number of bytes; returning false makes the write fail after the temporary file has
// been partly written (a simulated full disk). Pass an empty function to remove it.
using AtomicWriteFaultHook = std::function<bool(const std::filesystem::path&, std::size_t)>;
void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook);

}  // namespace platform
