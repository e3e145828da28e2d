// The language list and switch of the main window over the workstation's own windows.
#include <fstream>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QToolButton>

#include "AppTestSupport.h"
#include "frame/app/AppWindows.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageRows.h"
#include "languages/LanguageSwitch.h"
#include "languages/WidgetTexts.h"
#include "platform/win/IniFile.h"

using namespace std::chrono_literals;

namespace {

class LanguagesWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
    }
    // The program folder holds only the language files a test writes.
    void RemoveLanguageFiles() {
        for (const auto& item : std::filesystem::directory_iterator(folder.Path()))
            if (item.path().extension() == ".lng") std::filesystem::remove(item.path());
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
        for (auto& text : LanguageTexts) text.clear();
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    std::unique_ptr<TForm1> form;
};

TEST_F(LanguagesWiringTest, WithoutLanguageFilesTheListIsEmptyAndTheListsShowBangs) {
    RemoveLanguageFiles();
    SettingsRecord.language = 3;
    form->FillLanguageList();
    EXPECT_EQ(form->cmbLanguage->count(), 0);
    EXPECT_EQ(SettingsRecord.language, -1);
    ASSERT_GE(form->cmbSetup->count(), 5);
    for (int i = 0; i < form->cmbSetup->count(); ++i) EXPECT_EQ(form->cmbSetup->itemText(i), "!");
    EXPECT_EQ(form->cmbAux->itemText(4), "Export DB Status");
}

TEST_F(LanguagesWiringTest, AStoredIndexPastTheListReadsTheFirstFile) {
    RemoveLanguageFiles();
    std::ofstream(folder.Path() / "alpha.lng") << "[MenuSetup]\n2a=Alpha setup\n[AuxText]\n31=planned\n32=current\n";
    std::ofstream(folder.Path() / "beta.lng") << "[MenuSetup]\n2a=Beta setup\n";
    SettingsRecord.language = 2;
    SettingsRecord.wp_eta_curr = 0;
    form->FillLanguageList();
    EXPECT_EQ(form->cmbLanguage->currentText(), "alpha");
    EXPECT_EQ(SettingsRecord.language, 0);
    EXPECT_EQ(form->cmbSetup->itemText(0), "Alpha setup");
    auto* speed = form->findChild<QToolButton*>("btnWpSpd");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->text(), "planned");
    form->btnWpSpdClick();
    EXPECT_EQ(speed->text(), "current");

    form->cmbLanguage->setCurrentIndex(1);
    form->cmbLanguageChange(form->cmbLanguage);
    EXPECT_EQ(SettingsRecord.language, 1);
    EXPECT_EQ(form->cmbSetup->itemText(0), "Beta setup");
    EXPECT_EQ(speed->text(), "!") << "the new file lacks the ETA texts";
}

TEST_F(LanguagesWiringTest, TheShippedEnglishFileLeavesNoBangOnAnyControlItNames) {
    RemoveLanguageFiles();
    std::filesystem::copy_file(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "english.lng",
                               folder.Path() / "english.lng");
    SettingsRecord.language = 0;
    form->FillLanguageList();
    ASSERT_EQ(form->cmbLanguage->currentText(), "english");
    const auto windows = form->LanguageWindowsNow();
    for (const languages::LanguageRow& row : languages::LanguageRowTable()) {
        const auto it = windows.find(row.window);
        if (it == windows.end() || row.control == nullptr) continue;
        QObject* target = languages::FindControl(it->second, QString::fromLatin1(row.control));
        if (target == nullptr) continue;
        QString text;
        switch (row.target) {
            case languages::RowTarget::Caption:
                text = languages::Caption(target);
                break;
            case languages::RowTarget::Hint:
                text = languages::Hint(target);
                break;
            case languages::RowTarget::Item:
                text = languages::ItemText(target, row.index);
                break;
            case languages::RowTarget::Column:
                text = languages::ColumnText(target, row.index);
                break;
            default:
                continue;
        }
        EXPECT_NE(text, "!") << row.window << "." << row.control << " (" << row.section << " " << row.key << ")";
    }
    for (int i = 0; i < form->cmbSetup->count(); ++i) EXPECT_NE(form->cmbSetup->itemText(i), "!");
    EXPECT_EQ(LanguageTexts[40], "planned spd.");
}

}  // namespace
