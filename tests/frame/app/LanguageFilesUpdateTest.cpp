// A program folder made by an older program holds its language files: the updated
// program's start brings the newer installed texts in, keeps the officer's language,
// and keeps a language file changed in the folder after the installed one was made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QComboBox>

#include "FakeDisplayViews.h"
#include "platform/win/IniFile.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LanguageFilesUpdateTest : public RecordingViewsFixture {
protected:
    void SetUp() override {
        const fs::path shipped = fs::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng";
        // The older program's Norwegian file lacked the setup list's first entry.
        std::string older = FileText(shipped);
        const std::size_t section = older.find("[MenuSetup]");
        ASSERT_NE(section, std::string::npos);
        const std::size_t entry = older.find("\n2a=", section);
        ASSERT_NE(entry, std::string::npos);
        older.erase(entry + 1, older.find('\n', entry + 1) - entry);
        std::ofstream(folder.Path() / "norsk.lng", std::ios::binary) << older;
        fs::last_write_time(folder.Path() / "norsk.lng", fs::last_write_time(shipped) - std::chrono::hours(24 * 400));
        // A file the officer changed in the folder, after the installed one was made.
        std::ofstream(folder.Path() / "english.lng") << "[MenuSetup]\n2a=Our own setup\n";
        platform::IniFile settings(folder.Path() / "Zavivu.ini");
        settings.WriteInteger("ShipData", "language", 1);  // norsk, the second of the list
        ASSERT_TRUE(settings.Save());
        RecordingViewsFixture::SetUp();
    }
};

TEST_F(LanguageFilesUpdateTest, TheStartBringsTheNewerInstalledTextsAndKeepsTheOfficersOwn) {
    EXPECT_EQ(form->cmbLanguage->currentText(), QStringLiteral("norsk")) << "the officer's language stays";
    EXPECT_EQ(form->cmbSetup->itemText(0), QStringLiteral("Oppsett")) << "the entry the older file lacked";
    EXPECT_EQ(FileText(folder.Path() / "norsk.lng"), FileText(fs::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng"));
    EXPECT_EQ(FileText(folder.Path() / "english.lng"), "[MenuSetup]\n2a=Our own setup\n");
}

}  // namespace
