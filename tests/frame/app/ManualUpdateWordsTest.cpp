// The Manual Update window's messages and questions speak the language in use: in a
// Norwegian workstation the question of Reject is Norwegian and answered with "Ja" and
// "Nei", and a search of the Add page that finds nothing says so in Norwegian.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <limits>

#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/ManualUpdates.h"
#include "tests/support/ModalScript.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

constexpr int kBOYLAT = 17;

class ManualUpdateWords : public RunningWorkstationFixture {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1280, 1024)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        RunningWorkstationFixture::SetUp();
    }
    void InstallLanguageFiles() {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // A manual update of a buoy of the bundled chart, so that its dataset has a history.
    ::testing::AssertionResult StoreBuoyUpdate() {
        auto database = std::make_shared<chartengine::GeoDatabase>();
        std::string error;
        const auto file = folder.Path() / "Charts" / (std::string(testsupport::kBundledChartName) + ".db");
        if (database->OpenFile(file, &error) != S_OK) return ::testing::AssertionFailure() << error;
        chartengine::ManualUpdate store;
        if (store.Attach(database) != S_OK) return ::testing::AssertionFailure() << "no manual-update store";
        chartengine::Guid buoy{};
        bool found = false;
        for (const chartengine::DatasetPtr& ds : store.View()->datasets) {
            for (const chartengine::ChartObject& o : ds->objects) {
                if (found || o.classCode != kBOYLAT) continue;
                buoy = chartengine::ObjectGuid(ds->header.cellName, o.agency, o.featureId, o.subdivision);
                found = true;
            }
        }
        if (!found) return ::testing::AssertionFailure() << "no buoy in the chart";
        if (store.Write(nullptr, buoy, chartengine::kUpdateModify, -1, {}, 0, {}, nullptr) != S_OK ||
            store.Commit() != S_OK)
            return ::testing::AssertionFailure() << "the update was not stored";
        chartengine::ChartStore::PurgeCache();
        return ::testing::AssertionSuccess();
    }
    // The Setup page's list entry "Manuelle rettelser", as the officer opens it.
    void OpenManualUpdates() {
        if (!form->ToolDlg->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* pages = form->ToolDlg->tabBar();
        ASSERT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(TForm1::kPageSetup).center()));
        QComboBox* list = form->cmbSetup;
        const int entry = list->findText(QStringLiteral("Manuelle rettelser"));
        ASSERT_GT(entry, 0);
        ASSERT_TRUE(testsupport::ClickVisible(list));
        ASSERT_TRUE(WaitFor([&] { return list->view()->isVisible(); }));
        for (int n = list->currentIndex(); n < entry; ++n) QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([] { return FormMU != nullptr && FormMU->isVisible(); }));
    }
};

TEST_F(ManualUpdateWords, QuestionsAndMessagesAreInTheLanguageInUse) {
    InstallLanguageFiles();
    ASSERT_TRUE(StoreBuoyUpdate());
    TForm1& f = Start([](SettingsRecordData& s) { s.language = 1; });  // english, norsk
    ASSERT_EQ(f.cmbLanguage->currentText(), QStringLiteral("norsk"));
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_NO_FATAL_FAILURE(OpenManualUpdates());

    // Reject on the dataset's node asks in Norwegian; "Nei" keeps the update.
    QTreeWidget* history = FormMU->TreeUpdateHistory;
    QTreeWidgetItem* dataset = nullptr;
    for (QTreeWidgetItemIterator it(history); *it && dataset == nullptr; ++it)
        if ((*it)->text(0) == QString::fromLatin1(testsupport::kBundledChartName)) dataset = *it;
    ASSERT_NE(dataset, nullptr);
    history->scrollToItem(dataset);
    ASSERT_TRUE(testsupport::ClickVisibleAt(history->viewport(), history->visualItemRect(dataset).center()));
    // The dataset's history text beside the tree is Norwegian too.
    const QString told = FormMU->MemoMUHistory->toPlainText();
    EXPECT_TRUE(told.contains(QStringLiteral("Datasettets filnavn : "))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Utgavenummer : "))) << told.toStdString();
    for (const char* english : {"DataSet filename", "Edition number", "Issue date", "Scale :"})
        EXPECT_FALSE(told.contains(QString::fromLatin1(english))) << english << " in " << told.toStdString();
    ASSERT_TRUE(FormMU->BtnMUReject->isEnabled());
    QStringList answers;
    testsupport::ModalScript question;
    question.Then([&answers](QWidget* w) {
        for (const char* name : {"BtnYes", "BtnNo"}) {
            auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(b, nullptr);
            answers << (b->isVisible() ? b->text() : QString());
        }
        ASSERT_TRUE(testsupport::ClickVisible(w->findChild<QPushButton*>(QStringLiteral("BtnNo"))));
    });
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUReject));
    ASSERT_TRUE(WaitFor([&] { return question.Done(); }));
    EXPECT_EQ(question.messages.value(0), QStringLiteral("Forkaste alle rettelser i datasettet?"));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nei")}));

    // A search of the Add page that finds nothing.
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddNew));
    ASSERT_TRUE(WaitFor([] { return FormMU->EditMUAddFind->isVisible(); }));
    FormMU->EditMUAddFind->setFocus();
    QTest::keyClicks(FormMU->EditMUAddFind, QStringLiteral("Qqqzz"));
    testsupport::ModalScript message;
    message.Then([](QWidget* w) {
        auto* ok = w->findChild<QPushButton*>(QStringLiteral("BtnOk1"));
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(testsupport::ClickVisible(ok));
    });
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddFind));
    ASSERT_TRUE(WaitFor([&] { return message.Done(); }));
    EXPECT_EQ(message.messages.value(0), QStringLiteral("Finner ikke 'qqqzz' som du søker etter"));
}

// Norwegian chosen with the Setup page's language box: a wreck added from the Manual
// Update window, found by its Norwegian name and placed by a chart click, offers its
// category with the list's entry for no value in Norwegian, the values beside it as the
// chart dictionary gives them; English chosen while the list stands open words that
// entry in English at once, the chosen value kept.
TEST_F(ManualUpdateWords, TheValueListsEntryForNoValueIsInTheLanguageInUse) {
    InstallLanguageFiles();
    TForm1& f = Start();
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(f, "norsk"));
    ASSERT_NO_FATAL_FAILURE(OpenManualUpdates());

    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddNew));
    ASSERT_TRUE(WaitFor([] { return FormMU->EditMUAddFind->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->EditMUAddFind));
    QTest::keyClicks(FormMU->EditMUAddFind, QStringLiteral("Vrak"));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddFind));
    ASSERT_NE(FormMU->TreeObjectTypes->currentItem(), nullptr);
    ASSERT_EQ(FormMU->TreeObjectTypes->currentItem()->text(0), QStringLiteral("Vrak"));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->RadioMUAddPoint));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddOk));
    ASSERT_TRUE(WaitFor([] { return FormMU->ActivePage() == TFormMU::kMetrics; }));
    // The wreck's place: a click on the chart above the window.
    QWidget* chart = f.MapBox;
    const QPoint above(chart->width() / 2, chart->height() / 3);
    ASSERT_TRUE(testsupport::ClickVisibleAt(chart, above));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUMetricsSave));
    ASSERT_TRUE(WaitFor([] { return FormMU->ActivePage() == TFormMU::kAttributes; }));

    QListWidget* names = FormMU->ListMUAttributes;
    const QList<QListWidgetItem*> category = names->findItems(QStringLiteral("Vrakkategori"), Qt::MatchExactly);
    ASSERT_EQ(category.size(), 1);
    names->scrollToItem(category.front());
    ASSERT_TRUE(testsupport::ClickVisibleAt(names->viewport(), names->visualItemRect(category.front()).center()));
    QComboBox* values = FormMU->ComboMUAttrValue;
    ASSERT_TRUE(WaitFor([&] { return values->isVisible() && values->count() > 1; }));
    const auto items = [&] {
        QStringList texts;
        for (int i = 0; i < values->count(); ++i) texts << values->itemText(i);
        return texts;
    };
    EXPECT_EQ(values->currentText(), QStringLiteral("ikke definert")) << items().join(", ").toStdString();
    // The category's values are the chart dictionary's own words.
    EXPECT_TRUE(items().contains(QStringLiteral("dangerous wreck"))) << items().join(", ").toStdString();
    EXPECT_FALSE(items().contains(QStringLiteral("not defined"))) << items().join(", ").toStdString();

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(f, "english"));
    ASSERT_TRUE(values->isVisible());
    EXPECT_EQ(values->currentText(), QStringLiteral("not defined")) << items().join(", ").toStdString();
    EXPECT_FALSE(items().contains(QStringLiteral("ikke definert"))) << items().join(", ").toStdString();
    EXPECT_EQ(names->currentItem()->text(), QStringLiteral("Category of wreck"));
    QTest::keyClick(FormMU, Qt::Key_Escape);
}

}  // namespace
