// The AIS data window of the running workstation speaks the language in use: a search
// that finds no station says so on the window's button in Norwegian, and in English
// after the officer switches the language box.
#include <gtest/gtest.h>

#include <filesystem>

#include <QLineEdit>
#include <QPushButton>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "sensors/TAisDbDlg.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;

class AisDataWindowWords : public RunningWorkstationFixture {
protected:
    // The officer types a name that no station has and steps up from it.
    QString SearchNothing() {
        QLineEdit* name = AisDbDlg->edName;
        name->clear();
        for (const char c : {'Z', 'Z', 'Z'}) QTest::keyClick(name, c);
        QTest::keyClick(name, Qt::Key_Up);
        return AisDbDlg->btnShow->text();
    }
};

TEST_F(AisDataWindowWords, NothingFoundIsSaidInTheLanguageInUse) {
    InstallLanguageFiles();
    TForm1& f = Start([](SettingsRecordData& s) { s.language = 1; });  // english, norsk
    ASSERT_EQ(f.cmbLanguage->currentText(), QStringLiteral("norsk"));
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_NO_FATAL_FAILURE(OpenLogPage());
    ASSERT_TRUE(testsupport::ClickVisible(f.btnAisDb));
    ASSERT_NE(AisDbDlg, nullptr);
    ASSERT_TRUE(AisDbDlg->isVisible());
    EXPECT_EQ(SearchNothing(), QStringLiteral("ikke funnet"));

    ASSERT_TRUE(testsupport::ChooseByKeys(f.cmbLanguage, QStringLiteral("english")));
    ASSERT_TRUE(AisDbDlg->isVisible());
    EXPECT_EQ(SearchNothing(), QStringLiteral("not found"));
}

}  // namespace
