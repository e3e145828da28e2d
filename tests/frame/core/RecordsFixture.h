/*
 * The records, the program folder and the write fault hook are global, so state would leak from
 * one test to the next. SetUp therefore resets the records and points the program folder at a new
 * directory, and TearDown undoes the hook and the folder. A derived fixture that overrides either
 * one has to call it here as well.
 */
#pragma once
// Shared fixture of the record and settings tests: a fresh program folder per test,
// the records cleared, and little-endian readers that look at written files without
// going through the record structs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder_ = std::filesystem::temp_directory_path() /
                  ("zavivu-records-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(folder_);
        platform::SetProgramFolder(folder_);
        std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
        std::memset(&DisplayStateRecord, 0, sizeof DisplayStateRecord);
        std::memset(StandardOptionSet, 0, sizeof StandardOptionSet);
        // Not part of the cleared records, so it is set on its own.
        MonitorAlarm = true;
    }
    void TearDown() override {
        platform::SetAtomicWriteFaultHook({});
        // Reset before the directory is removed, so the program folder never names a directory
        // that is gone.
        platform::SetProgramFolder({});
        std::error_code ec;
        // The overload with an error code does not throw, so a file that cannot be deleted does
        // not fail the test.
        std::filesystem::remove_all(folder_, ec);
    }

    std::filesystem::path File(const std::string& name) const { return folder_ / name; }

    static std::string Bytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Collects the bytes lowest first. If the top bit of a shorter signed value is set, the bits
    // above it are filled with ones: F0 FF becomes 0xFFF0 and then -16. Size 8 is left out because
    // shifting by 64 is undefined. A read past the end throws through at() and fails the test.
    static std::int64_t LE(const std::string& bytes, std::size_t offset, std::size_t size, bool isSigned = true) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.at(offset + i))) << (8 * i);
        }
        if (isSigned && size < 8 && ((v >> (8 * size - 1)) & 1u)) v |= ~std::uint64_t{0} << (8 * size);
        return static_cast<std::int64_t>(v);
    }
    // Overwrites bytes in place and never lengthens the string, so the range must already exist.
    static void PutLE(std::string& bytes, std::size_t offset, std::size_t size, std::int64_t value) {
        for (std::size_t i = 0; i < size; ++i) {
            bytes.at(offset + i) = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
        }
    }

    std::filesystem::path folder_;
};
