#pragma once
// Shared by the colour file tests: a temporary program folder with a Color folder,
// file helpers and trace capture.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

class ColourFilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        platform::SetProgramFolder(root_);
        colour_ = root_ / "Color";
        std::filesystem::create_directories(colour_);
        platform::SetTraceToStderr(false);
        platform::SetTraceSink([this](std::string_view text) { traces_.emplace_back(text); });
    }
    void TearDown() override {
        platform::SetTraceSink({});
        platform::SetTraceToStderr(true);
        platform::SetProgramFolder({});
    }

    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = colour_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Traced(const std::string& text) const {
        for (const std::string& t : traces_)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    // The source tree's installed colour files.
    static std::filesystem::path AssetColourFolder() { return std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "Color"; }
    // Copies the named installed colour files into the test's Color folder.
    void CopyAssets(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            std::filesystem::copy_file(AssetColourFolder() / name, colour_ / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }

    QTemporaryDir dir_;
    std::filesystem::path root_;
    std::filesystem::path colour_;
    std::vector<std::string> traces_;
};
