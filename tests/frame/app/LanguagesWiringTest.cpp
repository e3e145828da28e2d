// The language list and switch of the main window over the workstation's own windows;
// in the started workstation: every row's target present, the whole switch to another
// language and back, and the on-screen keys of the open route windows.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "RouteByClicks.h"
#include "ToolPagesAndDaylight.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdata/windows/TInt1Dic.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "chartmaint/MUFormMU.h"
#include "chartview/MapView.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "languages/LanguageRows.h"
#include "languages/LanguageSwitch.h"
#include "languages/WidgetTexts.h"
#include "mariner/ObjectFilterControls.h"
#include "mariner/TDlgFileEdit.h"
#include "mariner/TQueryDlg.h"
#include "mariner/TReplayDlg.h"
#include "mariner/TSymbDlg.h"
#include "mariner/TTrackDlg.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/widgets/ReadoutName.h"
#include "platform/win/IniFile.h"
#include "routes/RouteMonitor.h"
#include "routes/TCRoutesDlg.h"
#include "routes/TMarCalc.h"
#include "routes/TWpDlg.h"
#include "sensors/OwnShipState.h"
#include "sensors/TDockingForm.h"
#include "sensors/TNavtexDlg.h"
#include "sensors/TRadarDlg.h"
#include "sensors/TSimDlg.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/ModalScript.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WeatherServiceProcess.h"
#include "tests/support/WholeTexts.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/WeatherReadout.h"
#include "weatherdl/WeatherDLManager.h"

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
    EXPECT_EQ(+SettingsRecord.language, -1);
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
    EXPECT_EQ(+SettingsRecord.language, 0);
    EXPECT_EQ(form->cmbSetup->itemText(0), "Alpha setup");
    auto* speed = form->findChild<QToolButton*>("btnWpSpd");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->text(), "planned");
    form->btnWpSpdClick();
    EXPECT_EQ(speed->text(), "current");

    form->cmbLanguage->setCurrentIndex(1);
    form->cmbLanguageChange(form->cmbLanguage);
    EXPECT_EQ(+SettingsRecord.language, 1);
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
    // The calculator's distance group names both of its results.
    const auto calculator = windows.find("MarCalc");
    ASSERT_NE(calculator, windows.end());
    EXPECT_EQ(languages::Caption(languages::FindControl(calculator->second, QStringLiteral("gbDist"))), "Dist / brg.");
}

}  // namespace

namespace {

using languages::LanguageRow;
using languages::RowTarget;
using languages::TextDefault;

// The key a row reads with the switch's state (track-to-route off in these tests).
std::string RowKey(const LanguageRow& row) {
    if (row.target == RowTarget::PickRouteHint) return SettingsRecord.trackToRouteOn != 0 ? "11b" : "11";
    return row.key;
}

// Every key the switch reads, each once: the rows' keys (a rebuilt list's keys split, the
// setup lists' optional entries, both pick-route keys), the notices, the auxiliary texts
// and the keyboard help.
std::vector<std::pair<std::string, std::string>> AllKeys() {
    std::set<std::pair<std::string, std::string>> keys;
    for (const LanguageRow& row : languages::LanguageRowTable()) {
        std::string rest = row.key;
        for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
            keys.emplace(row.section, rest.substr(0, comma));
        keys.emplace(row.section, rest);
    }
    for (const char* key : {"2a", "2b", "2c", "2d", "2f", "2g"}) keys.emplace("MenuSetup", key);
    for (const char* key : {"5a", "5b", "5c", "5d", "5f"}) keys.emplace("MenuSetup", key);
    keys.emplace("BtnHint", "11b");
    for (int n = 1; n <= 6; ++n) keys.emplace("Notice", std::to_string(n));
    for (int n = 1; n <= 50; ++n) keys.emplace("AuxText", std::to_string(n));
    for (int n = 1; n <= 30; ++n) keys.emplace("F1Text", std::to_string(n));
    return {keys.begin(), keys.end()};
}

// A language file with a text of its own for every key: "<section>.<key>", one message
// with a line bar.
void WriteDistinctLanguageFile(const std::filesystem::path& path) {
    std::map<std::string, std::vector<std::string>> sections;
    for (const auto& [section, key] : AllKeys()) {
        std::string value = section + "." + key;
        if (section == "AuxText" && key == "1") value += "|second line";
        sections[section].push_back(key + "=" + value);
    }
    std::ofstream out(path);
    for (const auto& [section, lines] : sections) {
        out << "[" << section << "]\n";
        for (const auto& line : lines) out << line << "\n";
    }
}

// Counts the windows that are shown while it lives.
class WindowShowCounter : public QObject {
public:
    WindowShowCounter() { qApp->installEventFilter(this); }
    ~WindowShowCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            shown.push_back(watched->objectName().toStdString());
        return false;
    }
    std::vector<std::string> shown;
};

class LanguagesStartedTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        DemoChartWindowTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        StopLoopTimers(*form);
        windows = form->LanguageWindowsNow();
    }
    void TearDown() override {
        DemoChartWindowTest::TearDown();
        for (auto& text : LanguageTexts) text.clear();
    }

    // Puts english.lng and a Norwegian file (the shipped one when there is one, else one
    // with a distinct text per key) into the program folder and lists them.
    void InstallLanguageFiles() {
        for (const auto& item : std::filesystem::directory_iterator(folder.Path()))
            if (item.path().extension() == ".lng") std::filesystem::remove(item.path());
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        std::filesystem::copy_file(assets / "english.lng", folder.Path() / "english.lng");
        if (std::filesystem::exists(assets / "norsk.lng"))
            std::filesystem::copy_file(assets / "norsk.lng", folder.Path() / "norsk.lng");
        else
            WriteDistinctLanguageFile(folder.Path() / "norsk.lng");
        form->FillLanguageList();
        ASSERT_EQ(form->cmbLanguage->count(), 2);
    }

    // The route draft opened from the tool bar: Route, then Draft on its bar (the main
    // window of this fixture may lie beyond the test screen, so the buttons are pressed).
    void OpenRouteDraft() {
        form->ToolButton(QStringLiteral("RouteBtn"))->click();
        ASSERT_TRUE(WaitFor([&] { return form->RouteBar->isVisible(); }));
        form->BarButton(QStringLiteral("btnCRoutes"))->click();
        ASSERT_TRUE(WaitFor([] { return CRoutesDlg->isVisible(); }));
    }

    // The language chosen with the keys in the language box, as the officer does.
    void ChooseLanguage(const char* name) {
        ASSERT_TRUE(testsupport::ChooseByKeys(form->cmbLanguage, QString::fromLatin1(name)));
        ASSERT_EQ(+SettingsRecord.language, form->cmbLanguage->currentIndex()) << "the choice by key was not taken";
    }

    // The language file of a list entry, as installed in the program folder.
    platform::IniFile LanguageFile(const char* name) const {
        return platform::IniFile(folder.Path() / (std::string(name) + ".lng"));
    }

    // The tracks window opened from the tool bar.
    void OpenTracksWindow() {
        form->ToolButton(QStringLiteral("TrackBtn"))->click();
        ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
    }

    QObject* Target(const LanguageRow& row) const {
        const auto it = windows.find(row.window);
        if (it == windows.end()) return nullptr;
        if (row.control == nullptr || row.target == RowTarget::Field) return it->second;
        return languages::FindControl(it->second, QString::fromLatin1(row.control));
    }

    // The one text a row writes, as the target shows it now; nullopt for rows without a
    // single text (rebuilt lists) or whose target is not there.
    std::optional<QString> Shown(const LanguageRow& row) const {
        if (row.target == RowTarget::Message) return QString::fromStdString(LanguageTexts[row.index]);
        QObject* target = Target(row);
        if (target == nullptr) return std::nullopt;
        switch (row.target) {
            case RowTarget::Caption:
            case RowTarget::SetupPortTitle:
                return languages::Caption(target);
            case RowTarget::Hint:
            case RowTarget::PickRouteHint:
                return languages::Hint(target);
            case RowTarget::Item:
                if (languages::ItemCount(target) <= row.index) return std::nullopt;
                return languages::ItemText(target, row.index);
            case RowTarget::Column:
                return languages::ColumnText(target, row.index);
            case RowTarget::Field:
                return target->property(row.control).toString();
            default:
                return std::nullopt;
        }
    }

    static std::string Id(const LanguageRow& row) {
        return std::string(row.window) + "." + (row.control ? row.control : "") + "/" +
               std::to_string(static_cast<int>(row.target)) + "/" + std::to_string(row.index);
    }

    // Switches to list entry `entry` and checks every target against `file`: a key the
    // file holds gives its text, a missing one "!" or the text the target held before.
    void SwitchAndCompare(const QString& entry) {
        const int index = form->cmbLanguage->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        const platform::IniFile file(folder.Path() / (entry.toStdString() + ".lng"));
        auto read = [&](const std::string& section, const std::string& key, const std::string& missing) {
            return QString::fromStdString(file.ReadString(section, key, missing));
        };
        const auto rows = languages::LanguageRowTable();

        // What each target should show: the last row that writes it decides.
        std::map<std::string, QString> expected;
        std::map<std::string, const LanguageRow*> rowOf;
        for (const LanguageRow& row : rows) {
            const auto before = Shown(row);
            if (!before) continue;
            const std::string id = Id(row);
            const QString current = expected.count(id) ? expected[id] : *before;
            QString value = read(row.section, RowKey(row),
                                 row.fallback == TextDefault::Bang ? std::string("!") : current.toStdString());
            if (row.target == RowTarget::SetupPortTitle)
                value = read(row.section, row.key, "!") + " (own IP:" + QString::fromStdString(form->OwnIpText) + ")";
            expected[id] = value;
            rowOf[id] = &row;
        }
        // The messages' later sections, then the line bars of every message.
        const std::pair<const char*, int> notices[] = {{"3", 2}, {"4", 3}, {"6", 5}};
        std::map<int, QString> messages;
        for (const auto& [id, row] : rowOf)
            if (row->target == RowTarget::Message) messages[row->index] = expected[id];
        for (const auto& [key, slot] : notices) messages[slot] = read("Notice", key, "!");
        for (int key = 1; key <= 50; ++key)
            if (const int slot = languages::AuxTextEntry(key); slot >= 0)
                messages[slot] = read("AuxText", std::to_string(key), "!");

        // The lists whose selection the switch keeps: the meteogram source and the track
        // period are set away from their first entry.
        std::vector<std::pair<QComboBox*, int>> kept;
        for (const auto& [window, name] : {std::pair{"WeatherDlg2", "cmbGraphType"}, {"TrackDlg", "cbTimeLast"}}) {
            if (!windows.count(window)) continue;
            if (auto* list = qobject_cast<QComboBox*>(languages::FindControl(windows.at(window), name));
                list != nullptr && list->count() > 2) {
                list->setCurrentIndex(2);
                kept.emplace_back(list, 2);
            }
        }
        form->cbLogHr->setCurrentIndex(5);

        WindowShowCounter shows;
        form->cmbLanguage->setCurrentIndex(index);
        form->cmbLanguageChange(form->cmbLanguage);
        EXPECT_TRUE(shows.shown.empty()) << "a window was shown: " << shows.shown.front();
        EXPECT_EQ(+SettingsRecord.language, index);

        for (const auto& [id, value] : expected) {
            const LanguageRow& row = *rowOf[id];
            if (row.target == RowTarget::Message) continue;
            if (std::string_view(row.control ? row.control : "") == "btn3DTide" && row.target == RowTarget::Caption)
                continue;
            EXPECT_EQ(Shown(row).value_or("(gone)"), value) << id << " (" << row.section << " " << row.key << ")";
        }
        for (const auto& [slot, text] : messages)
            EXPECT_EQ(LanguageTexts[slot], languages::ConvertLineBars(text.toStdString())) << "message " << slot;
        EXPECT_EQ(form->btn3DTide->text(), QString::fromStdString(LanguageTexts[10]));

        // Rebuilt lists: their keys in order; the setup lists on entry 0, the others on
        // the entry they had.
        for (const LanguageRow& row : rows) {
            if (row.target != RowTarget::Rebuilt) continue;
            auto* list = qobject_cast<QComboBox*>(Target(row));
            if (list == nullptr) continue;
            const std::string name = row.control;
            std::vector<QString> want;
            if (name == "cmbSetup") {
                for (const char* key : {"2a", "2b", "2c", "2d", "2f"}) want.push_back(read("MenuSetup", key, "!"));
                if (Options.radarOverlay) want.push_back(read("MenuSetup", "2g", "!"));
            } else if (name == "cmbAux") {
                for (const char* key : {"5a", "5b", "5c", "5d"}) want.push_back(read("MenuSetup", key, "!"));
                // The database status export is named in the officer's language too.
                want.push_back(read("MenuSetup", "5e", "Export DB Status"));
                if (ServiceMode && form->ControlKeyboardConnected()) want.push_back(read("MenuSetup", "5f", "!"));
            } else {
                std::string rest = row.key;
                for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
                    want.push_back(read(row.section, rest.substr(0, comma), "!"));
                want.push_back(read(row.section, rest, "!"));
            }
            ASSERT_EQ(list->count(), static_cast<int>(want.size())) << name;
            for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->itemText(i), want[i]) << name << " " << i;
            if (name == "cmbSetup" || name == "cmbAux") {
                EXPECT_EQ(list->currentIndex(), 0) << name;
            }
        }
        for (const auto& [list, selected] : kept)
            EXPECT_EQ(list->currentIndex(), selected) << list->objectName().toStdString();

        // Generated and stored selections.
        ASSERT_EQ(form->cbLogHr->count(), 24);
        EXPECT_EQ(form->cbLogHr->itemText(23), "23:00");
        EXPECT_EQ(form->cbLogHr->currentIndex(), 0);
        EXPECT_EQ(form->cmb3Ddata->currentIndex(), +DisplayStateRecord.Clip3DSource);
        EXPECT_EQ(form->cmb3DPal->currentIndex(), +DisplayStateRecord.Palette3D);
        EXPECT_EQ(form->cmb3DCont->currentIndex(), +DisplayStateRecord.ContourColour3D);

        // The keyboard help: keys 2 to 14, the ten tool-button hints, an empty line, 15 to 30.
        auto* help = form->findChild<QListWidget*>(QStringLiteral("F1Text"));
        ASSERT_NE(help, nullptr);
        ASSERT_EQ(help->count(), 40);
        EXPECT_EQ(help->item(0)->text(), read("F1Text", "2", "!"));
        EXPECT_EQ(help->item(13)->text(),
                  QStringLiteral("1   ") + form->ToolButton(QStringLiteral("Show2DBtn"))->toolTip());
        EXPECT_EQ(help->item(23)->text(), QString());
        EXPECT_EQ(help->item(39)->text(), read("F1Text", "30", "!"));
        EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("btnWpSpd"))->text(),
                  QString::fromStdString(LanguageTexts[SettingsRecord.wp_eta_curr != 0 ? 41 : 40]));
    }

    std::map<std::string, QWidget*> windows;
};

TEST_F(LanguagesStartedTest, EveryRowFindsItsTarget) {
    const std::vector<std::string> missing = languages::MissingTargets(windows);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST_F(LanguagesStartedTest, SwitchingToNorskAndBackPutsEveryTextOfTheFileInPlace) {
    InstallLanguageFiles();
    {
        SCOPED_TRACE("norsk");
        SwitchAndCompare(QStringLiteral("norsk"));
    }
    {
        SCOPED_TRACE("english");
        SwitchAndCompare(QStringLiteral("english"));
    }
}

TEST_F(LanguagesStartedTest, NorskGivesTheOpenRouteWindowsNorwegianKeys) {
    InstallLanguageFiles();
    form->SetScreenSize(1920, 1200);
    WpDlg->show();
    WpDlg->btnXClick();  // the keys closed: the switch shows them again
    CRoutesDlg->show();
    struct Case {
        const char* entry;
        bool norwegian;
    };
    for (const Case c : {Case{"norsk", true}, Case{"english", false}}) {
        SCOPED_TRACE(c.entry);
        form->cmbLanguage->setCurrentIndex(form->cmbLanguage->findText(QString::fromLatin1(c.entry)));
        form->cmbLanguageChange(nullptr);
        EXPECT_EQ(!WpDlg->iKeyBoard2->isHidden(), c.norwegian);
        EXPECT_EQ(!WpDlg->iKeyBoard1->isHidden(), !c.norwegian);
        EXPECT_EQ(WpDlg->iKeyBoard2->Layout(), platform::KeyboardLayout::Norwegian);
        auto* draftUk = CRoutesDlg->findChild<platform::OnScreenKeyboard*>(QStringLiteral("iKeyBoard1"));
        auto* draftNorwegian = CRoutesDlg->findChild<platform::OnScreenKeyboard*>(QStringLiteral("iKeyBoard2"));
        ASSERT_NE(draftUk, nullptr);
        ASSERT_NE(draftNorwegian, nullptr);
        EXPECT_EQ(!draftNorwegian->isHidden(), c.norwegian);
        EXPECT_EQ(!draftUk->isHidden(), !c.norwegian);
        // The planning window's two keyboards carry the two key caps, not the plain set.
        EXPECT_EQ(draftUk->Layout(), platform::KeyboardLayout::UkEnglish);
        EXPECT_EQ(draftNorwegian->Layout(), platform::KeyboardLayout::Norwegian);
        EXPECT_NE(draftNorwegian->findChild<QPushButton*>(QString::fromUtf8("key_\u00d8")), nullptr);
    }
    WpDlg->btnXClick();
    WpDlg->hide();
    CRoutesDlg->hide();
}

// The route draft's keys open while the language changes: the window is as tall as with
// the new keys opened afresh, the keys not spread over the room of both key sets.
TEST_F(LanguagesStartedTest, TheDraftsOpenKeysTakeTheirOwnHeightAtASwitch) {
    InstallLanguageFiles();
    form->SetScreenSize(1920, 1080);
    ASSERT_NO_FATAL_FAILURE(OpenRouteDraft());
    auto* keys = CRoutesDlg->findChild<QToolButton*>(QStringLiteral("SpeedButtonKey"));
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(keys));
    ASSERT_TRUE(keys->isChecked());
    for (const char* language : {"english", "norsk", "english"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        const int switched = CRoutesDlg->height();
        ASSERT_TRUE(testsupport::ClickVisible(keys));
        ASSERT_TRUE(testsupport::ClickVisible(keys));
        EXPECT_EQ(switched, CRoutesDlg->height());
    }
    CRoutesDlg->hide();
}

// The route draft's position choice at a switch: with Set down it asks for the chart click
// in the language chosen, and a position taken from the chart stays shown.
TEST_F(LanguagesStartedTest, TheDraftsPositionChoiceFollowsTheLanguage) {
    InstallLanguageFiles();
    ASSERT_NO_FATAL_FAILURE(OpenRouteDraft());
    auto* set = CRoutesDlg->findChild<QToolButton*>(QStringLiteral("SpeedButtonToPosSet"));
    auto* choice = CRoutesDlg->findChild<QRadioButton*>(QStringLiteral("RadioButtonToSpecified"));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(set));
    ASSERT_TRUE(set->isChecked());
    for (const char* language : {"norsk", "english", "norsk"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        const platform::IniFile file = LanguageFile(language);
        EXPECT_EQ(choice->text().toStdString(), file.ReadString("CRoutesDlg", "46", "(none)"));
    }
    EXPECT_EQ(choice->text().toStdString(), "--Venstreklikk i kartet--");

    // A click in the chart where the officer sees it: below the window, in the chart's left
    // half (the side panel lies over its right edge).
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    const int below = form->MapBox->mapFromGlobal(CRoutesDlg->frameGeometry().bottomLeft()).y() + 40;
    const QRect free(QPoint(40, below), QPoint(form->MapBox->width() / 2, form->MapBox->height() - 40));
    ASSERT_TRUE(free.isValid()) << "no chart below the window";
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, free.center()));
    ASSERT_FALSE(set->isChecked());
    const std::string position = TCRoutesDlg::PositionText(CRoutesDlg->SpecifiedPosition());
    EXPECT_EQ(choice->text().toStdString(), position);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("english"));
    EXPECT_EQ(choice->text().toStdString(), position) << "the switch dropped the position taken";
    CRoutesDlg->hide();
}

// Chosen with the keyboard in the language box, Norwegian's longer words stay whole: the
// readout names and their values, the Safety page's check boxes (fitted afresh, not only
// when the page was built) and the alarm list's headers.
// The tracks window opened in each language names each control with its own entry: the
// deviation's name beside its editor, the colours' beside their panels, and the track
// pick's and the highlight's words each on its own label.
TEST_F(LanguagesStartedTest, TheTracksWindowNamesEachControlWithItsOwnEntry) {
    InstallLanguageFiles();
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        const platform::IniFile file = LanguageFile(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        ASSERT_NO_FATAL_FAILURE(OpenTracksWindow());
        const struct {
            QLabel* label;
            const char* key;
            QWidget* named;  // the control it stands left of, on its line
        } cases[] = {{TrackDlg->txMaxDev, "29", TrackDlg->edTrackConv},
                     {TrackDlg->txColours, "30", TrackDlg->findChild<QWidget*>(QStringLiteral("pRed"))},
                     {TrackDlg->txBoatConv, "40", nullptr},
                     {TrackDlg->txSelect, "41", TrackDlg->btnSelect}};
        for (const auto& c : cases) {
            ASSERT_NE(c.label, nullptr) << c.key;
            const QString entry = QString::fromStdString(file.ReadString("TrackDlg", c.key, ""));
            ASSERT_FALSE(entry.isEmpty()) << c.key;
            EXPECT_EQ(c.label->text(), entry) << c.key;
            EXPECT_TRUE(c.label->isVisible()) << c.key;
            if (c.named == nullptr) continue;
            const QRect label(c.label->mapTo(TrackDlg, QPoint(0, 0)), c.label->size());
            const QRect named(c.named->mapTo(TrackDlg, QPoint(0, 0)), c.named->size());
            EXPECT_LE(label.right(), named.left()) << c.key;
            EXPECT_LE(std::abs(label.center().y() - named.center().y()), named.height()) << c.key;
        }
        TrackDlg->btnHide->click();
    }
}

// The mariner objects window's important-line label takes key "6" of its section, and
// key "21" of a file that carries that one instead (as the shipped files do).
TEST_F(LanguagesStartedTest, TheImportantLineLabelReadsItsKeyAndTheOlderOne) {
    for (const auto& item : std::filesystem::directory_iterator(folder.Path()))
        if (item.path().extension() == ".lng") std::filesystem::remove(item.path());
    std::ofstream(folder.Path() / "latest.lng") << "[SymbolDlg]\n6=Line of note:\n";
    std::ofstream(folder.Path() / "older.lng") << "[SymbolDlg]\n21=Vigtig linje:\n";
    form->FillLanguageList();
    ASSERT_EQ(form->cmbLanguage->count(), 2);
    const struct {
        const char* language;
        const char* label;
    } cases[] = {{"latest", "Line of note:"}, {"older", "Vigtig linje:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(c.language));
        if (!SymbDlg->isVisible()) form->ToolButton(QStringLiteral("SymbolBtn"))->click();
        ASSERT_TRUE(WaitFor([] { return SymbDlg->isVisible(); }));
        EXPECT_EQ(SymbDlg->txSelect->text(), QString::fromUtf8(c.label));
    }
}

// The simulated-target window opened from the tracks window words its first line and
// its Cancel in the language chosen, not only when the switch finds it open.
TEST_F(LanguagesStartedTest, TheSimulatedTargetWindowFollowsTheLanguage) {
    InstallLanguageFiles();
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        const platform::IniFile file = LanguageFile(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        ASSERT_NO_FATAL_FAILURE(OpenTracksWindow());
        ASSERT_TRUE(TrackDlg->btnSimTarget->isVisible());
        TrackDlg->btnSimTarget->click();
        ASSERT_TRUE(WaitFor([] { return SimDlg->isVisible(); }));
        EXPECT_EQ(SimDlg->txTop->text().toStdString(), file.ReadString("SimDlg", "2", "(none)"));
        EXPECT_EQ(SimDlg->CancelBtn->text().toStdString(), file.ReadString("SimDlg", "6", "(none)"));
        SimDlg->CancelBtn->click();
        ASSERT_TRUE(WaitFor([] { return !SimDlg->isVisible(); }));
    }
}

// The maritime calculator's tabs are named in the language chosen with the Setup page's
// box, as the language file words them.
TEST_F(LanguagesStartedTest, TheCalculatorsTabsFollowTheLanguage) {
    // On the screen, as the officer sees it, so that the Setup page's box is reached.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    InstallLanguageFiles();
    auto* tabs = MarCalc->findChild<QTabWidget*>(QStringLiteral("pcCalc"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(::ChooseLanguage(*form, language));
        const platform::IniFile words = LanguageFile(language);
        for (const auto& [page, key] : {std::pair{0, "7"}, {1, "8"}}) {
            const std::string named = words.ReadString("MarCalc", key, "");
            ASSERT_FALSE(named.empty()) << "no [MarCalc] " << key;
            EXPECT_EQ(tabs->tabText(page).toStdString(), named);
        }
    }
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Calculations"));
}

// A position the maritime calculator cannot read is refused in the language chosen, with
// the text as typed; one typed in the officer's short form is worked.
TEST_F(LanguagesStartedTest, TheCalculatorRefusesAnUnreadablePositionInTheLanguageChosen) {
    // On the screen, as the officer sees it, so that the Setup page's box is reached.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    InstallLanguageFiles();
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(::ChooseLanguage(*form, language));
        const platform::IniFile words = LanguageFile(language);
        QToolButton* calc = form->ToolButton(QStringLiteral("CalcBtn"));
        ASSERT_TRUE(testsupport::ClickVisible(calc));
        ASSERT_TRUE(WaitFor([] { return MarCalc->isVisible(); }));
        auto* lat = MarCalc->findChild<QLineEdit*>(QStringLiteral("edFromLat"));
        auto* dist = MarCalc->findChild<QLineEdit*>(QStringLiteral("edLoxDst"));
        auto* calculate = MarCalc->findChild<QPushButton*>(QStringLiteral("btnCalcDist"));
        ASSERT_NE(lat, nullptr);
        ASSERT_NE(dist, nullptr);
        const auto typeLatitude = [&](const char* text) {
            ASSERT_TRUE(testsupport::ClickVisible(lat));
            QTest::keyClick(lat, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(lat, QString::fromUtf8(text));
            ASSERT_EQ(lat->text(), QString::fromUtf8(text));
        };
        BoxRecorder boxes;
        ASSERT_NO_FATAL_FAILURE(typeLatitude("95 00 N"));
        ASSERT_TRUE(testsupport::ClickVisible(calculate));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, TextWithValues(words.ReadString("ListDlg", "p1", "(none)"), {"95 00 N"}));
        EXPECT_EQ(boxes.boxes[0].caption, words.ReadString("PopUps", "v0", "(none)"));
        EXPECT_TRUE(dist->text().isEmpty()) << "worked from a position that cannot be read";
        ASSERT_NO_FATAL_FAILURE(typeLatitude("38 30 n"));
        ASSERT_TRUE(testsupport::ClickVisible(calculate));
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_FALSE(dist->text().isEmpty());
        ASSERT_TRUE(testsupport::ClickVisible(calc));
        ASSERT_TRUE(WaitFor([] { return !MarCalc->isVisible(); }));
    }
}

// The tide window's "Local" time and the target window's bearing, distance, course and
// speed captions are worded in the language chosen: in Norwegian "KOG" and "FOG" as on
// the side panel.
TEST_F(LanguagesStartedTest, TheTideAndTargetWindowsCaptionsFollowTheLanguage) {
    InstallLanguageFiles();
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        const platform::IniFile file = LanguageFile(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        for (const char* name : {"m_rbTimeLocal", "m_rbTimeLocal2"}) {
            auto* local = TideWin->findChild<QAbstractButton*>(QString::fromLatin1(name));
            ASSERT_NE(local, nullptr) << name;
            EXPECT_EQ(local->text().toStdString(), file.ReadString("TideDlg", "11", "(none)")) << name;
        }
        struct Caption {
            const char* name;
            const char* key;
        };
        for (const Caption& c :
             {Caption{"lbBrg", "l1"}, Caption{"lbDist", "l2"}, Caption{"lbCog", "l3"}, Caption{"lbSog", "l4"}}) {
            auto* label = ArpaDlg->findChild<QLabel*>(QString::fromLatin1(c.name));
            ASSERT_NE(label, nullptr) << c.name;
            EXPECT_EQ(label->text().toStdString(), file.ReadString("ArpaDlg", c.key, "(none)")) << c.name;
        }
    }
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("norsk"));
    EXPECT_EQ(ArpaDlg->findChild<QLabel*>(QStringLiteral("lbCog"))->text(),
              QString::fromStdString(LanguageFile("norsk").ReadString("PopUps", "d1", "")) + ":");
    EXPECT_EQ(ArpaDlg->findChild<QLabel*>(QStringLiteral("lbSog"))->text(),
              QString::fromStdString(LanguageFile("norsk").ReadString("PopUps", "d3", "")) + ":");
    EXPECT_EQ(TideWin->findChild<QAbstractButton*>(QStringLiteral("m_rbTimeLocal"))->text(), QStringLiteral("Lokal"));
}

// The bearing tool's mouse-button hints, the Log page's question before old files are
// deleted and the function-key panel's list are worded in the language chosen.
TEST_F(LanguagesStartedTest, TheBearingToolsHintsTheLogDeleteQuestionAndTheFunctionKeysFollowTheLanguage) {
    InstallLanguageFiles();
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        const platform::IniFile file = LanguageFile(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        QToolButton* bearing = form->ToolButton(QStringLiteral("BearingBtn"));
        ASSERT_NE(bearing, nullptr);
        bearing->click();
        ASSERT_TRUE(bearing->isChecked());
        EXPECT_EQ(form->txBrgHintC->text().toStdString(), file.ReadString("PanelHint", "m1", "(none)"));
        EXPECT_EQ(form->txBrgHintR->text().toStdString(), file.ReadString("PanelHint", "m2", "(none)"));
        bearing->click();
        ASSERT_FALSE(bearing->isChecked());

        BoxRecorder boxes(BoxAnswer::No);
        form->btnLogDelete->click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, file.ReadString("MenuLog", "q1", "(none)"));
        EXPECT_EQ(boxes.boxes[0].caption, file.ReadString("MenuLog", "q2", "(none)"));

        // The function keys' list keeps its 17 functions in their order, worded anew.
        ASSERT_EQ(form->cbF1F2->count(), 17);
        for (int i : {0, 9, 16})
            EXPECT_EQ(form->cbF1F2->itemText(i).toStdString(),
                      file.ReadString("MenuSetup", "k" + std::to_string(i), "(none)"));
    }
    // The English file words them as the program does without one.
    const platform::IniFile english = LanguageFile("english");
    EXPECT_EQ(english.ReadString("MenuLog", "q1", ""), "Do You REALLY want to do this ?");
    EXPECT_EQ(english.ReadString("PanelHint", "m1", ""), "Pan");
}

// The scroll panel's eight direction buttons name no direction in words: compass letters
// differ between the languages (east is "Ø" in Norwegian), and the panel has no entries in
// the language file. Each shows a picture of its direction in every language.
TEST_F(LanguagesStartedTest, TheScrollPanelsDirectionsNeedNoWords) {
    InstallLanguageFiles();
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        for (const char* name : {"btnScrollN", "btnScrollNE", "btnScrollE", "btnScrollSE", "btnScrollS", "btnScrollSW",
                                 "btnScrollW", "btnScrollNW"}) {
            auto* button = form->findChild<QToolButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            const QString text = button->text();
            EXPECT_FALSE(text.isEmpty()) << name;
            EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
                << name << " reads \"" << text.toStdString() << "\"";
        }
    }
}

// The kinds' banner words from the language file are set in as the table's own are: a
// text the table starts at the margin (the AIS range notice, listed at many starts) is
// listed without a blank before it.
TEST_F(LanguagesStartedTest, AlarmBannerWordsKeepTheTablesMargins) {
    InstallLanguageFiles();
    const struct {
        AlarmCode code;
        const char* english;
        const char* norsk;
    } cases[] = {
        {1028, "Ais range is limited", "AIS-rekkevidden er begrenset"},
        {1025, "All time limited chart objects shown", "Alle tidsbegrensede kartobjekter vises"},
        {1030, "No alarm raised for lost close targets", "Ingen alarm for tapte nære mål"},
        {1029, "Sleeping Ais class B vessels are hidden", "Sovende AIS klasse B-fartøy er skjult"},
        {263, "Lost Sensor! Position 1", "Tapt sensor! Posisjon 1"},
    };
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        // Listed without a text of their own, the kinds are listed in their banner words.
        for (const auto& c : cases) {
            const std::int32_t key = 9000 + c.code;
            TheAlarmManager->RaiseAlarm(key, c.code, "");
            std::string listed = "(not listed)";
            for (const TAlarm& a : TheAlarmManager->List())
                if (a.key == key && a.code == c.code) listed = a.text;
            EXPECT_EQ(listed, std::string_view(language) == "norsk" ? c.norsk : c.english) << c.code;
            TheAlarmManager->ClearAlarm(key, c.code);
        }
    }
}

// The weather panel open on its status (no forecast loaded) when the language is chosen:
// the status reads in the new language at once, and back in English again.
// The INT 1 dictionary opened from the Setup list in Norwegian heads its columns in
// Norwegian, and an open one takes the heads of a language chosen later.
TEST_F(LanguagesStartedTest, TheInt1DictionaryHeadsFollowTheLanguage) {
    InstallLanguageFiles();
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("norsk"));
    // The list goes back to its heading once the entry is taken.
    testsupport::ChooseByKeys(form->cmbSetup, QStringLiteral("INT 1-symboler"));
    ASSERT_TRUE(WaitFor([] { return Int1Dic->isVisible(); }));
    const auto head = [](int column) { return Int1Dic->Grid->horizontalHeaderItem(column)->text().toStdString(); };
    EXPECT_EQ(head(0), "INT-1");
    EXPECT_EQ(head(1), "Beskrivelse");
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("english"));
    EXPECT_EQ(head(0), "INT-1");
    EXPECT_EQ(head(1), "Describtion");
    Int1Dic->hide();
}

TEST_F(LanguagesStartedTest, TheShownWeatherStatusFollowsTheLanguage) {
    InstallLanguageFiles();
    form->ToolButton(QStringLiteral("WeatherBtn"))->click();
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
    ASSERT_TRUE(WeatherDlg2->StaticTextMessage->isVisible());
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        const platform::IniFile file = LanguageFile(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        const QString shown = WeatherDlg2->StaticTextMessage->text();
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(file.ReadString("WeatherDlg", "m5", "?"))) ||
                    shown.startsWith(QString::fromStdString(file.ReadString("WeatherDlg", "m6", "?"))))
            << shown.toStdString();
    }
    form->ToolButton(QStringLiteral("WeatherBtn"))->click();
}

TEST_F(LanguagesStartedTest, NorskNamesAndCaptionsFit) {
    InstallLanguageFiles();
    form->SetScreenSize(1920, 1080);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("norsk"));

    std::vector<QWidget*> controls;
    for (QLabel* name : form->findChildren<QLabel*>())
        if (name->property(kReadoutNameProperty).toBool()) {
            controls.push_back(name);
            controls.push_back(name->parentWidget());
        }
    ASSERT_GE(controls.size(), 10u) << "side panel and monitoring box readouts";
    for (QWidget* check : {form->ckAlarmWp, form->ckWorldCheck, form->ckCautionAlarm, form->ckResareAlarm,
                           form->ckPossibleAlarm, form->ckAGAlarm, form->ckLaneAlarm, form->ckFlir})
        controls.push_back(check);
    for (QWidget* level : form->LevelButtons) controls.push_back(level);
    std::vector<std::string> cut;
    for (QWidget* control : controls) {
        QString text;
        const int room = testsupport::TextRoom(control, text);
        if (room < 0 || text.trimmed().isEmpty()) continue;
        const int needed = testsupport::WidestLine(QFontMetrics(control->font()), text);
        if (needed > room)
            cut.push_back(testsupport::Where(control) + ": \"" + text.toStdString() + "\" needs " +
                          std::to_string(needed) + " px, has " + std::to_string(room));
    }
    EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
    EXPECT_NE(form->ckWorldCheck->text(), QStringLiteral("Non-ENC dangers")) << "the Norwegian caption is shown";
    // The Safe page's alarm switches read in one size: none smaller than its neighbours.
    for (QWidget* check : {form->ckAlarmWp, form->ckWorldCheck, form->ckCautionAlarm, form->ckResareAlarm,
                           form->ckPossibleAlarm, form->ckAGAlarm, form->ckLaneAlarm, form->ckFlir})
        EXPECT_EQ(check->font().pointSizeF(), form->ckResareAlarm->font().pointSizeF())
            << check->objectName().toStdString() << " beside \"" << form->ckResareAlarm->text().toStdString() << "\"";
    EXPECT_EQ(form->LevelButtons[1]->text(), QStringLiteral("Verden")) << "the scale bands are named in Norwegian";
    // The route table's defaults: their title stands left of the first editor's name.
    WpDlg->show();
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    const QLabel* speed = WpDlg->findChild<QLabel*>(QStringLiteral("txSpd"));
    ASSERT_NE(speed, nullptr);
    const auto titleWidth = [] {
        return QFontMetrics(WpDlg->gbDefault->font()).horizontalAdvance(WpDlg->gbDefault->title());
    };
    // Once the window has laid out its strip.
    EXPECT_TRUE(WaitFor([&] { return titleWidth() < speed->x(); }))
        << "\"" << WpDlg->gbDefault->title().toStdString() << "\" (" << titleWidth() << " px) runs into the speed "
        << "editor's name at " << speed->x();
    WpDlg->hide();

    ASSERT_NE(AlarmList, nullptr);
    AlarmList->show();
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    EXPECT_TRUE(testsupport::TextFindings(AlarmList).empty())
        << testsupport::Joined(testsupport::TextFindings(AlarmList));
    AlarmList->hide();
}

// A console of 1920 x 1080 pixels: its tool bar has the Conning button.
class LanguagesFullHdTest : public LanguagesStartedTest {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1920, 1080)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        LanguagesStartedTest::SetUp();
    }
};

// In Norwegian the windows that kept English words name everything in the file's words,
// whole: the conning display's captions, the object window's column heads and title, the
// Manual Update window's Metrics page (its button and grid heads while an object is
// added) and the radar panel's correction button.
TEST_F(LanguagesFullHdTest, NorskWordsTheConningObjectManualUpdateAndRadarWindows) {
    InstallLanguageFiles();
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("norsk"));
    const platform::IniFile norsk = LanguageFile("norsk");
    const auto word = [&](const char* section, const char* key) {
        return QString::fromStdString(norsk.ReadString(section, key, "(none)"));
    };

    // The conning display, from the tool bar's Conning button.
    QToolButton* conning = form->ToolButton(QStringLiteral("ConningBtn"));
    ASSERT_NE(conning, nullptr);
    ASSERT_TRUE(form->ToolBarItemShown(conning)) << "a console of 1920 pixels has the Conning button";
    conning->click();
    ASSERT_TRUE(WaitFor([] { return DockingForm != nullptr && DockingForm->isVisible(); }));
    for (const auto& [name, key] : {std::pair{"lbSpeed", "1"}, {"lbBow", "2"}, {"lbStern", "3"}}) {
        const QLabel* caption = DockingForm->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(caption, nullptr) << name;
        EXPECT_TRUE(caption->isVisible()) << name;
        EXPECT_EQ(caption->text(), word("Docking", key)) << name;
    }
    EXPECT_TRUE(testsupport::TextFindings(DockingForm).empty())
        << testsupport::Joined(testsupport::TextFindings(DockingForm));
    conning->click();
    ASSERT_TRUE(WaitFor([] { return !DockingForm->isVisible(); }));

    // The object window's title and column heads.
    ASSERT_NE(KV93Inspector, nullptr);
    EXPECT_EQ(KV93Inspector->windowTitle(), word("Inspector", "t"));
    auto* attributes = KV93Inspector->findChild<QTableWidget*>(QStringLiteral("tblAttributes"));
    ASSERT_NE(attributes, nullptr);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(attributes->horizontalHeaderItem(column)->text(),
                  word("Inspector", std::to_string(column + 1).c_str()));

    // The radar panel's button.
    auto* correction = form->findChild<QToolButton*>(QStringLiteral("btnRadarDlg"));
    ASSERT_NE(correction, nullptr);
    EXPECT_EQ(correction->text(), word("ToolBar", "r3"));

    // Manual Update from the Setup page's list, then Add New, a point object, Continue.
    // The list goes back to its heading once an entry is chosen.
    if (!form->ToolDlg->isVisible()) form->ToolButton(QStringLiteral("ToolBtn"))->click();
    ASSERT_TRUE(WaitFor([&] { return form->ToolDlg->isVisible(); }));
    form->ToolDlg->setCurrentIndex(TForm1::kPageSetup);
    QComboBox* list = form->cmbSetup;
    const int entry = list->findText(word("MenuSetup", "2c"));
    ASSERT_GT(entry, 0);
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rect().center());
    ASSERT_TRUE(WaitFor([&] { return list->view()->isVisible(); }));
    for (int n = list->currentIndex(); n < entry; ++n) QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([] { return FormMU != nullptr && FormMU->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddNew));
    ASSERT_EQ(FormMU->ActivePage(), TFormMU::kAdd);
    QTreeWidgetItem* type = nullptr;
    for (QTreeWidgetItemIterator it(FormMU->TreeObjectTypes); *it && type == nullptr; ++it)
        if ((*it)->childCount() == 0) type = *it;
    ASSERT_NE(type, nullptr) << "no object type to add";
    FormMU->TreeObjectTypes->scrollToItem(type);
    ASSERT_TRUE(testsupport::ClickVisibleAt(FormMU->TreeObjectTypes->viewport(),
                                            FormMU->TreeObjectTypes->visualItemRect(type).center()));
    if (FormMU->RadioMUAddPoint->isEnabled()) ASSERT_TRUE(testsupport::ClickVisible(FormMU->RadioMUAddPoint));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddOk));
    ASSERT_EQ(FormMU->ActivePage(), TFormMU::kMetrics);
    EXPECT_EQ(FormMU->BtnMUMetricsSave->text(), word("FormMU", "20"));
    const QTableWidget* grid = FormMU->GridMUMetrics;
    ASSERT_GE(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), word("FormMU", "17"));
    EXPECT_EQ(grid->item(0, 1)->text(), word("FormMU", "33"));
    EXPECT_EQ(grid->item(0, 2)->text(), word("FormMU", "34"));
    EXPECT_TRUE(testsupport::TextFindings(FormMU).empty()) << testsupport::Joined(testsupport::TextFindings(FormMU));
    // English chosen while the page shows: its words follow at once.
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("english"));
    EXPECT_EQ(FormMU->BtnMUMetricsSave->text(), QStringLiteral("Continue"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Lat"));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUMetricsCancel));
    FormMU->hide();
}

// Outside service mode the Setup page's radar correction entry answers with its note in
// Norwegian, the window left closed.
TEST_F(LanguagesFullHdTest, OutsideServiceModeTheRadarCorrectionEntrySaysSoInTheLanguageChosen) {
    InstallLanguageFiles();
    ASSERT_NO_FATAL_FAILURE(::ChooseLanguage(*form, "norsk"));
    ASSERT_FALSE(ServiceMode);
    QString title, text;
    testsupport::ModalScript script;
    script.Then([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        ASSERT_TRUE(testsupport::ClickVisible(box->button(QMessageBox::Ok)));
    });
    const QString entry = QString::fromUtf8("Korreksjon av radaroverlegg");
    ASSERT_GE(form->cmbSetup->findText(entry), 0);
    (void)testsupport::ChooseByKeys(form->cmbSetup, entry);
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_EQ(title.toStdString(), "Merk !");
    EXPECT_EQ(text.toStdString(), "Valget er bare tillatt i vedlikeholdsmodus!");
    EXPECT_FALSE(RadarDlg->isVisible());
}

// A console of 1920 x 1080 pixels whose settings file puts it in service mode, with the
// shipped language files.
class LanguagesServiceModeTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1920, 1080)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        DemoChartWindowTest::SetUp();
        if (IsSkipped()) return;
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        platform::IniFile settings(folder.Path() / "Zavivu.ini");
        settings.WriteInteger("Setup", "service_mode", 1);
        ASSERT_TRUE(settings.Save());
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        StopLoopTimers(*form);
    }
    void TearDown() override {
        DemoChartWindowTest::TearDown();
        for (auto& text : LanguageTexts) text.clear();
    }
};

// In service mode the radar correction window, opened from the Setup page's list, names
// its caption, sliders, radar choice, simulator and skip count in Norwegian; English
// chosen while it stands open words it in English at once.
TEST_F(LanguagesServiceModeTest, TheRadarCorrectionWindowFollowsTheLanguage) {
    ASSERT_NO_FATAL_FAILURE(::ChooseLanguage(*form, "norsk"));
    ASSERT_TRUE(ServiceMode);
    const QString entry = QString::fromUtf8("Korreksjon av radaroverlegg");
    ASSERT_GE(form->cmbSetup->findText(entry), 0);
    (void)testsupport::ChooseByKeys(form->cmbSetup, entry);
    ASSERT_TRUE(WaitFor([] { return RadarDlg != nullptr && RadarDlg->isVisible(); }));
    TRadarDlg& w = *RadarDlg;
    const struct {
        QWidget* control;  // nullptr: the window's title
        const char* norwegian;
        const char* english;
    } texts[] = {
        {nullptr, "Korreksjon av radaroverlegg", "Radar overlay correction"},
        {w.Label1, "Kurs", "Heading"},
        {w.Label2, "Avstand", "Range"},
        {w.Label3, "Radar", "Radar"},
        {w.ckSim, "simulator", "simulator"},
        {w.txSkip, "utelatt:", "skip:"},
    };
    const auto shown = [&](QWidget* control) {
        if (control == nullptr) return w.windowTitle().toStdString();
        if (!control->isVisible()) return std::string("(not shown)");
        // The skip count's word, whatever count it shows.
        if (control == w.txSkip) return w.txSkip->text().section(QLatin1Char(' '), 0, 0).toStdString();
        if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
        return std::string("(no caption)");
    };
    for (const auto& t : texts) EXPECT_EQ(shown(t.control), t.norwegian) << t.english;
    ASSERT_NO_FATAL_FAILURE(::ChooseLanguage(*form, "english"));
    ASSERT_TRUE(w.isVisible());
    for (const auto& t : texts) EXPECT_EQ(shown(t.control), t.english) << t.english;
}

// A greyed chart layer item tells why in the language chosen, also when the language is
// chosen while it is greyed.
TEST_F(LanguagesStartedTest, GreyedLayerItemsSayWhyInTheChosenLanguage) {
    InstallLanguageFiles();
    SettingsRecord.Int1Symbols = 0;
    form->rbBase->setChecked(true);
    form->rbBaseClick();
    const platform::IniFile norsk(folder.Path() / "norsk.lng");
    struct Case {
        const char* language;
        std::string reason;
    };
    for (const Case& c :
         {Case{"norsk", norsk.ReadString("MenuChart", "g4", "")}, Case{"english", "Not in the Base display"}}) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(c.language));
        QListWidgetItem* isolatedDangers = form->cklChart->item(2);
        ASSERT_FALSE(isolatedDangers->flags() & Qt::ItemIsEnabled) << "greyed in the Base display";
        EXPECT_EQ(isolatedDangers->toolTip().toStdString(), c.reason);
    }
    EXPECT_NE(norsk.ReadString("MenuChart", "g4", "Not in the Base display"), "Not in the Base display");
}

// The walk below on a station that downloads from the stand-in weather service.
class LanguagesWalkTest : public LanguagesStartedTest {
protected:
    void SetUp() override {
        service = std::make_unique<testsupport::WeatherServiceProcess>(WEATHER_SERVICE_PATH,
                                                                       std::vector<std::string>{"--delay", "50"});
        ASSERT_FALSE(service->Url().empty()) << "the weather service did not start";
        setenv("ZAVIVU_WEATHER_SERVER", service->Url().c_str(), 1);
        LanguagesStartedTest::SetUp();
    }
    void TearDown() override {
        LanguagesStartedTest::TearDown();
        unsetenv("ZAVIVU_WEATHER_SERVER");
        service.reset();
    }

    std::unique_ptr<testsupport::WeatherServiceProcess> service;
};

// In Norwegian no shown text or hint of the main window, the route bar, the alarm list or
// the open windows is still the English text of a language-file entry whose Norwegian
// text differs: every such text is read from the file. A text the program words with a
// name or number in it (an alarm, the tracks' totals, a weather message) is matched as a
// pattern, and a message of several lines line by line. No date or time is worded by a
// locale (month or day names, AM/PM): dates read in numbers in every language.
// Where a window of the walk is said to speak Norwegian throughout (the weather download's
// pages, a storm's details on the chart), every text of words there is worded by an entry
// of the Norwegian file or is a name the data gives; and every message box the walk
// brings up is worded by the Norwegian file, with no error code in it: an English text
// that the file has no entry for is caught too.
TEST_F(LanguagesWalkTest, NorskLeavesNoEnglishTextThatTheFileTranslates) {
    InstallLanguageFiles();
    const platform::IniFile english(folder.Path() / "english.lng");
    const platform::IniFile norsk(folder.Path() / "norsk.lng");
    // English text -> the entries that give it, for those whose Norwegian text differs; a
    // text that another entry keeps in Norwegian (an abbreviation such as "LOP") is both.
    std::map<QString, std::string> translated;
    std::set<QString> kept;
    for (const std::string& section : english.Sections())
        for (const std::string& key : english.Keys(section)) {
            const std::string en = english.ReadString(section, key, "");
            const std::string no = norsk.ReadString(section, key, en);
            if (en.empty()) continue;
            if (no != en)
                translated[QString::fromStdString(en).trimmed()] = section + " " + key;
            else
                kept.insert(QString::fromStdString(en).trimmed());
        }
    for (const QString& text : kept) translated.erase(text);
    ASSERT_FALSE(translated.empty());
    // The texts the program words with a name or number in them, as patterns.
    std::vector<std::pair<QRegularExpression, std::string>> worded;
    const QRegularExpression place(QStringLiteral("%[1-9]"));
    for (const std::string& section : english.Sections())
        for (const std::string& key : english.Keys(section)) {
            const QString en = QString::fromStdString(english.ReadString(section, key, "")).trimmed();
            if (!en.contains(place) || en == QString::fromStdString(norsk.ReadString(section, key, ""))) continue;
            // The words between the places as they stand, each place any text.
            QStringList pieces = en.split(place);
            for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
            worded.emplace_back(
                QRegularExpression(QStringLiteral("^") + pieces.join(QStringLiteral(".*")) + QStringLiteral("$")),
                section + " " + key);
        }
    ASSERT_FALSE(worded.empty());

    // Dates worded by a locale: the month and day names of the C locale (English) and of
    // the system's, whole words as written. The program shows dates in numbers.
    QStringList dateWords;
    std::vector<QLocale> locales{QLocale::c()};
    if (QLocale::system().language() != QLocale::NorwegianBokmal) locales.push_back(QLocale::system());
    for (const QLocale& locale : locales)
        for (const QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
            for (int m = 1; m <= 12; ++m)
                dateWords << locale.monthName(m, format) << locale.standaloneMonthName(m, format);
            for (int d = 1; d <= 7; ++d) dateWords << locale.dayName(d, format);
        }
    dateWords.removeAll(QString());
    dateWords.removeDuplicates();
    for (QString& word : dateWords) word = QRegularExpression::escape(word);
    const QRegularExpression localeDate(QStringLiteral("(^|[^\\w])(") + dateWords.join(QLatin1Char('|')) +
                                        QStringLiteral(")($|[^\\w])"));

    // Every text of the Norwegian file, its places any text and its line bars line breaks:
    // what the program words in Norwegian reads as one of them.
    std::vector<QRegularExpression> norskTexts;
    for (const std::string& section : norsk.Sections())
        for (const std::string& key : norsk.Keys(section)) {
            const QString no =
                QString::fromStdString(norsk.ReadString(section, key, "")).replace(QLatin1Char('|'), QLatin1Char('\n'));
            if (no.trimmed().isEmpty()) continue;
            QStringList pieces = no.trimmed().split(place);
            for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
            norskTexts.emplace_back(QStringLiteral("^") + pieces.join(QStringLiteral(".*")) + QStringLiteral("$"),
                                    QRegularExpression::DotMatchesEverythingOption);
        }
    const auto fromNorsk = [&](const QString& text) {
        return std::any_of(norskTexts.begin(), norskTexts.end(),
                           [&](const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); });
    };

    std::set<std::string> left;
    // A text of words (two letters or more) must be worded by the Norwegian file, whole or
    // line by line, unless it is one of `names` (what the data gives: a model, a storm).
    const QRegularExpression words(QStringLiteral("\\p{L}{2,}"));
    const auto checkNorwegian = [&](const std::string& where, QString text, const QStringList& names) {
        text = text.remove(QLatin1Char('&')).trimmed();
        const auto worded = [&](const QString& t) { return !t.contains(words) || names.contains(t) || fromNorsk(t); };
        if (worded(text)) return;
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() > 1 &&
            std::all_of(lines.begin(), lines.end(), [&](const QString& line) { return worded(line.trimmed()); }))
            return;
        left.insert(where + ": \"" + text.toStdString() + "\" (no entry of the Norwegian file words it)");
    };
    // Every shown caption, title and list entry of `part`.
    const auto checkPart = [&](QWidget* part, const QStringList& names) {
        for (QWidget* w : part->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            const std::string where = testsupport::Where(w);
            if (auto* b = qobject_cast<QAbstractButton*>(w)) checkNorwegian(where, b->text(), names);
            if (auto* l = qobject_cast<QLabel*>(w)) checkNorwegian(where, l->text(), names);
            if (auto* g = qobject_cast<QGroupBox*>(w)) checkNorwegian(where, g->title(), names);
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i) checkNorwegian(where, c->itemText(i), names);
            if (auto* l = qobject_cast<QListWidget*>(w))
                for (int i = 0; i < l->count(); ++i) checkNorwegian(where, l->item(i)->text(), names);
        }
    };
    // The message boxes shown since the last look: worded in Norwegian, without a code.
    std::size_t boxesSeen = 0;
    const QRegularExpression errorCode(QStringLiteral("HR=|0x[0-9A-Fa-f]+"));
    const auto checkBoxes = [&](const char* step) {
        for (; boxesSeen < boxes.boxes.size(); ++boxesSeen) {
            const MessageBoxRequest& box = boxes.boxes[boxesSeen];
            const std::string where = std::string("a message box of ") + step;
            checkNorwegian(where, QString::fromStdString(box.caption), {});
            checkNorwegian(where, QString::fromStdString(box.text), {});
            if (errorCode.match(QString::fromStdString(box.text)).hasMatch())
                left.insert(where + ": \"" + box.text + "\" (an error code for the officer)");
        }
    };
    // What the data gives, as it gives it: the weather service's names of its models and
    // parameters ("Pressure") are not the panel's words.
    std::set<QString> outsideNames;
    const auto checkOne = [&](const QWidget* w, const QString& text) {
        if (outsideNames.count(text) != 0) return;
        const auto it = translated.find(text);
        if (it != translated.end())
            left.insert(testsupport::Where(w) + ": \"" + text.toStdString() + "\" (" + it->second + ")");
        for (const auto& [pattern, entry] : worded)
            if (pattern.match(text).hasMatch())
                left.insert(testsupport::Where(w) + ": \"" + text.toStdString() + "\" (" + entry + ")");
    };
    const auto check = [&](const QWidget* w, QString text) {
        // A rich-text hint as it reads.
        if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text = text.remove(QLatin1Char('&')).trimmed();
        if (text.isEmpty()) return;
        if (localeDate.match(text).hasMatch())
            left.insert(testsupport::Where(w) + ": \"" + text.toStdString() + "\" (a date in a locale's words)");
        checkOne(w, text);
        if (!text.contains(QLatin1Char('\n'))) return;
        checkOne(w, QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) checkOne(w, line.trimmed());
    };
    // Every shown window's title, captions, list entries, editors and column headers, and
    // the hints of all its controls (a hidden one's shows once it is shown, and the main
    // window's holds those of the panels and windows it owns).
    const auto checkShown = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            check(top, top->windowTitle());
            check(top, top->toolTip());
            for (QWidget* w : top->findChildren<QWidget*>()) {
                check(w, w->toolTip());
                if (!w->isVisible()) continue;
                if (auto* b = qobject_cast<QAbstractButton*>(w)) check(w, b->text());
                if (auto* l = qobject_cast<QLabel*>(w)) check(w, l->text());
                if (auto* g = qobject_cast<QGroupBox*>(w)) check(w, g->title());
                if (auto* c = qobject_cast<QComboBox*>(w)) check(w, c->currentText());
                if (auto* d = qobject_cast<QAbstractSpinBox*>(w)) check(w, d->text());
                if (auto* e = qobject_cast<QLineEdit*>(w)) check(w, e->text());
                if (auto* l = qobject_cast<QListWidget*>(w))
                    for (int i = 0; i < l->count(); ++i) {
                        check(w, l->item(i)->text());
                        check(w, l->item(i)->toolTip());
                    }
                if (auto* t = qobject_cast<QTableWidget*>(w))
                    for (int c = 0; c < t->columnCount(); ++c)
                        if (t->horizontalHeaderItem(c) != nullptr) check(w, t->horizontalHeaderItem(c)->text());
            }
        }
    };

    // A station without a draught and without a position fix yet, its symbols chosen from a
    // date on, with no end: the side panel says that neither is there, the pickers show the
    // date and "no limit".
    form->SetScreenSize(1920, 1080);
    ASSERT_EQ(+SettingsRecord.draught, 0);
    ASSERT_FALSE(PositionReceived);
    SettingsRecord.obj_sel_fixed = 1;
    SettingsRecord.obj_sel_from = DateValueFromDate(2026, 3, 15);
    SettingsRecord.obj_sel_to = kNoLimitDateValue;
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("norsk"));
    boxesSeen = boxes.boxes.size();

    // A control of the route draft by its name.
    const auto draft = [](const char* name) {
        QWidget* w = CRoutesDlg->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    // The windows of a watch, each opened as the officer opens it and walked once it is
    // open: a later one may cover or close an earlier one.
    const struct Step {
        const char* what;
        std::function<void()> open;
        // The part that speaks Norwegian throughout, and the names its data gives.
        std::function<QWidget*()> norwegianPart = {};
        std::function<QStringList()> names = {};
    } steps[] = {
        {"the side panel's own-ship block and Setup page",
         [&] {
             // The Setup page's tab clicked where the side panel shows it (with the tool
             // pages opened by the Tools button where the bar shows one).
             if (!form->ToolDlg->isVisible()) form->ToolButton(QStringLiteral("ToolBtn"))->click();
             ASSERT_TRUE(WaitFor([&] { return form->ToolDlg->isVisible(); }));
             QTabBar* tabs = form->ToolDlg->tabBar();
             ASSERT_TRUE(tabs->isVisible());
             QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(TForm1::kPageSetup).center());
             ASSERT_TRUE(WaitFor([&] { return form->ToolDlg->currentIndex() == TForm1::kPageSetup; }));
             ASSERT_TRUE(form->txSats->isVisible());
             ASSERT_TRUE(form->edDraught->isVisible());
             // The draught's placeholder is whole in its editor (the frame and the editor's
             // own two pixels each side).
             const QLineEdit* draught = form->edDraught;
             const QMargins margins = draught->textMargins();
             const int room = draught->width() - 2 * draught->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) -
                              margins.left() - margins.right() - 4;
             EXPECT_LE(QFontMetrics(draught->font()).horizontalAdvance(draught->text()), room)
                 << draught->text().toStdString();
         }},
        {"the symbols window, its pickers from a date",
         [&] {
             form->ToolButton(QStringLiteral("SymbolBtn"))->click();
             ASSERT_TRUE(WaitFor([] { return SymbDlg->isVisible(); }));
             ASSERT_TRUE(SymbDlg->TimeFrom->isEnabled());
             EXPECT_EQ(SymbDlg->TimeFrom->text(), QStringLiteral("15.03.2026"));
             // A date and the longer "no limit" of the other pickers are whole.
             EXPECT_EQ(SymbDlg->TimeTo->text(), QString::fromStdString(norsk.ReadString("SymbolDlg", "16", "")));
             const std::vector<std::string> cut = testsupport::TextFindings(SymbDlg);
             EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
         }},
        {"the line bar the symbols window opens",
         [&] {
             SymbDlg->btnEditLine->click();
             ASSERT_TRUE(WaitFor([&] { return form->LineBar->isVisible(); }));
             // The line bar's narrow buttons hold their Norwegian captions whole.
             std::vector<std::string> cut;
             for (QToolButton* b : form->LineBar->findChildren<QToolButton*>()) {
                 QString text;
                 const int room = testsupport::TextRoom(b, text);
                 if (!b->isVisible() || room < 0 || text.trimmed().isEmpty()) continue;
                 const int needed = testsupport::WidestLine(QFontMetrics(b->font()), text);
                 if (needed > room)
                     cut.push_back(testsupport::Where(b) + ": \"" + text.toStdString() + "\" needs " +
                                   std::to_string(needed) + " px, has " + std::to_string(room));
             }
             EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
         }},
        {"the symbols window again, over the line bar",
         [&] {
             form->ToolButton(QStringLiteral("SymbolBtn"))->click();
             ASSERT_TRUE(WaitFor([] { return SymbDlg->isVisible(); }));
         }},
        {"the weather panel's Data page, with no forecast to show",
         [&] {
             SymbDlg->btnHide->click();
             ASSERT_FALSE(form->LineBar->isVisible());
             form->ToolButton(QStringLiteral("WeatherBtn"))->click();
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
             ASSERT_TRUE(WeatherDlg2->sbtData->isEnabled());
             WeatherDlg2->sbtData->click();
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2->TabDataLoad->isVisible(); }));
             ASSERT_TRUE(WeatherDlg2->StaticTextMessage->isVisible());
         }},
        {"the route table with its keys",
         [&] {
             form->ToolButton(QStringLiteral("RouteBtn"))->click();
             ASSERT_TRUE(WaitFor([&] { return form->RouteBar->isVisible(); }));
             form->BarButton(QStringLiteral("btnCalcRt"))->click();
             ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
             if (!WpDlg->iKeyBoard2->isVisible()) WpDlg->btnKbd->click();
             ASSERT_TRUE(WaitFor([] { return WpDlg->iKeyBoard2->isVisible(); }));
         }},
        {"the route's printout, of a route drawn on the chart",
         [&] {
             // The table put away, the route is drawn where the chart is seen, once the
             // window is on the screen, and printed out.
             ASSERT_TRUE(WaitUntilMainWindowShown(*form));
             form->BarButton(QStringLiteral("btnCalcRt"))->click();
             ASSERT_FALSE(WpDlg->isVisible());
             form->BarButton(QStringLiteral("btnDrawRt"))->click();
             const std::vector<QPoint> points = SeenChartPoints(*form, 2);
             ASSERT_EQ(points.size(), 2u) << "no room on the chart for the route's clicks";
             for (const QPoint& p : points) {
                 ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, p)) << p.x() << "," << p.y();
                 form->iTimers1Timer1();
             }
             form->BarButton(QStringLiteral("btnRtOk"))->click();
             form->iTimers1Timer1();
             ASSERT_EQ(+PrimaryRoute.count, 2);
             form->BarButton(QStringLiteral("btnPrintRt"))->click();
             ASSERT_TRUE(WaitFor([] { return DlgFileEdit->isVisible(); })) << "the route was not printed out";
         }},
        {"the route draft with a port's details",
         [&] {
             DlgFileEdit->hide();
             form->BarButton(QStringLiteral("btnCRoutes"))->click();
             ASSERT_TRUE(WaitFor([] { return CRoutesDlg->isVisible(); }));
             ASSERT_TRUE(WaitFor([] { return RoutesManager != nullptr && RoutesManager->Initialised(); }));
             auto* port = CRoutesDlg->findChild<QComboBox*>(QStringLiteral("ComboBoxToPort"));
             ASSERT_NE(port, nullptr);
             port->setFocus();
             QTest::keyClicks(port, QStringLiteral("VEZ"));
             const int harbour = port->findText(QStringLiteral("Vezevo Harbour"));
             ASSERT_GE(harbour, 0);
             port->setCurrentIndex(harbour);
             CRoutesDlg->ComboBoxToPortSelect();
             ASSERT_TRUE(testsupport::ClickVisible(draft("SpeedButtonToPortInfo")));
             ASSERT_TRUE(WaitFor([&] { return draft("TabSheetInfo")->isVisible(); }));
             // The words it shows only while it works, and the harbour's facilities, as
             // they will read.
             for (const QLabel* l : CRoutesDlg->findChildren<QLabel*>()) check(l, l->text());
             for (const QAbstractButton* b : CRoutesDlg->findChildren<QAbstractButton*>()) check(b, b->text());
         }},
        {"the route draft's keys",
         [&] {
             ASSERT_TRUE(testsupport::ClickVisible(draft("SpeedButtonKey")));
             ASSERT_TRUE(WaitFor([&] { return draft("iKeyBoard2")->isVisible(); }));
         }},
        {"the route draft's messages: no leg across the oceans, then the roads with the draught ignored",
         [&] {
             auto* port = qobject_cast<QComboBox*>(draft("ComboBoxToPort"));
             ASSERT_NE(port, nullptr);
             // A port added as the officer types it: the last name deleted key by key from
             // its end, three letters typed, the port chosen from the list.
             const auto addPort = [&](const char* typed, const char* name) {
                 port->setFocus();
                 port->lineEdit()->end(false);
                 for (int n = 0; n < 40 && !port->currentText().isEmpty(); ++n)
                     QTest::keyClick(port, Qt::Key_Backspace);
                 ASSERT_TRUE(port->currentText().isEmpty()) << port->currentText().toStdString();
                 QTest::keyClicks(port, QString::fromLatin1(typed));
                 const int index = port->findText(QString::fromLatin1(name));
                 ASSERT_GE(index, 0) << name;
                 port->setCurrentIndex(index);
                 CRoutesDlg->ComboBoxToPortSelect();
                 ASSERT_TRUE(testsupport::ClickVisible(draft("ButtonAddWP")));
             };
             // The harbour chosen above, then a port on the other side of the world: no
             // leg reaches that far.
             ASSERT_TRUE(testsupport::ClickVisible(draft("ButtonAddWP")));
             ASSERT_NO_FATAL_FAILURE(addPort("SAI", "Saint Michaels"));
             ASSERT_EQ(CRoutesDlg->Stops().size(), 2u);
             std::size_t shown = boxes.boxes.size();
             ASSERT_TRUE(testsupport::ClickVisible(draft("ButtonGenerate")));
             ASSERT_TRUE(WaitFor([] { return !CRoutesDlg->isVisible(); })) << "no draft closes the window";
             ASSERT_EQ(boxes.boxes.size(), shown + 1) << "the failure is told";
             EXPECT_EQ(boxes.boxes.back().icon, BoxIcon::Error);
             // Opened again: the two roads as stops and the draught ignored.
             form->BarButton(QStringLiteral("btnCRoutes"))->click();
             ASSERT_TRUE(WaitFor([] { return CRoutesDlg->isVisible(); }));
             for (const char* roads : {"Vezevo North Roads", "Vezevo South Roads"})
                 ASSERT_NO_FATAL_FAILURE(addPort("VEZ", roads));
             ASSERT_EQ(CRoutesDlg->Stops().size(), 2u);
             auto* more = qobject_cast<QToolButton*>(draft("SpeedButtonMore"));
             if (!more->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(more));
             auto* ignore = qobject_cast<QCheckBox*>(draft("CheckBoxIgnoreDraft"));
             ASSERT_NE(ignore, nullptr);
             if (!ignore->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ignore));
             shown = boxes.boxes.size();
             ASSERT_TRUE(testsupport::ClickVisible(draft("ButtonGenerate")));
             ASSERT_TRUE(WaitFor([] { return !CRoutesDlg->isVisible(); })) << "the draft made closes the window";
             EXPECT_GE(boxes.boxes.size(), shown + 2) << "the draught's warning and the note to review the draft";
         }},
        {"the route draft waiting for a position clicked in the chart",
         [&] {
             form->BarButton(QStringLiteral("btnCRoutes"))->click();
             ASSERT_TRUE(WaitFor([] { return CRoutesDlg->isVisible(); }));
             ASSERT_TRUE(testsupport::ClickVisible(draft("SpeedButtonToPosSet")));
             const auto* choice = qobject_cast<QRadioButton*>(draft("RadioButtonToSpecified"));
             ASSERT_NE(choice, nullptr);
             EXPECT_EQ(choice->text().toStdString(), norsk.ReadString("CRoutesDlg", "46", "(none)"));
             check(choice, choice->text());
             // Set released and the window closed, as the steps after it expect.
             ASSERT_TRUE(testsupport::ClickVisible(draft("SpeedButtonToPosSet")));
             ASSERT_TRUE(testsupport::ClickVisible(draft("ButtonCancel")));
             ASSERT_TRUE(WaitFor([] { return !CRoutesDlg->isVisible(); }));
         }},
        {"the tracks and the NAVTEX messages",
         [&] {
             form->ToolButton(QStringLiteral("TrackBtn"))->click();
             ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
             // The NAVTEX button is on the bar only where NAVTEX is received: pressed as it
             // would be.
             form->ToolButton(QStringLiteral("NavtexBtn"))->setChecked(true);
             form->NavtexBtnClick();
             ASSERT_TRUE(WaitFor([] { return NavtexDlg->isVisible(); }));
         }},
        {"a caution area alarm and a critical point's in the alarm list, and the legend",
         [&] {
             // The weather panel, opened above on its Data page, still says that it has no
             // forecast to show.
             ASSERT_TRUE(WeatherDlg2->isVisible());
             ASSERT_TRUE(WeatherDlg2->StaticTextMessage->isVisible());
             // Raised after the switch: its banner and its row in the list.
             ASSERT_NE(TheAlarmManager, nullptr);
             TheAlarmManager->RaiseAlarm(1524, 524, "");
             form->UpdateAlarmBanner();
             EXPECT_FALSE(form->Notice->text().contains(QStringLiteral("CAUTION")));
             // The monitored route's critical point reached: the route monitor words its alarm.
             PrimaryRoute.count = 2;
             WP_typ& point = PrimaryRoute.wp[FirstCriticalPointSlot];
             point.lat = geodesy::LatToUnits(54.0);
             point.lon = geodesy::LonToUnits(10.0);
             point.cpUnit = 2;
             point.cpValue = 5;
             OwnShipState.position1Lat = 54.0;
             OwnShipState.position1Lon = 10.01;
             CheckCriticalPoint(AppRouteHost(), FirstCriticalPointSlot, false);
             if (QueryDlg != nullptr) QueryDlg->hide();
             ASSERT_NE(AlarmList, nullptr);
             AlarmList->show();
             ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
             // The chart legend, with a dataset as the view words it (in English).
             TMapLegendData dataset;
             dataset.datasetName = "US4MD81M.000";
             dataset.official = false;
             dataset.depthUnits = "Fathoms and feet";
             dataset.heightUnits = "Metres";
             dataset.quality = "Vessel in zone of confidence A1";
             dataset.soundingDatum = "Mean lower low water";
             dataset.soundingDatumCode = 12;
             dataset.verticalDatum = "Mean high water";
             dataset.verticalDatumCode = 16;
             dataset.horizontalDatum = "European 1950";
             dataset.horizontalDatumCode = 3;
             dataset.editionDate = 45366.0;
             Legend->LegendData() = {dataset};
             ClickControl(form.get(), "btnLegend");
             ASSERT_TRUE(WaitFor([] { return Legend->isVisible(); }));
         }},
        {"the weather download of the service's subscription, complete",
         [&] {
             if (!WeatherDlg2->isVisible()) form->ToolButton(QStringLiteral("WeatherBtn"))->click();
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
             if (!WeatherDlg2->sbtData->isChecked()) WeatherDlg2->sbtData->click();
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WDLbtnDownload->isVisible(); }));
             WeatherDlg2->WDLbtnDownload->click();
             ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
             // Without a subscription the request page offers the subscription alone.
             ASSERT_EQ(WeatherDlg2->WDScmbModel->count(), 1);
             checkPart(WeatherDlg2->TabDataSetupReq, {});
             WeatherDlg2->WDSbtnStart->click();
             ASSERT_TRUE(WaitFor([] {
                 return WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataReqComplete;
             })) << WeatherDlg2->StaticTextMessage->text().toStdString();
         },
         [] { return WeatherDlg2->TabDataReqComplete; }},
        {"the weather download's request page with the service's models",
         [&] {
             WeatherDlg2->WDRCbtnReturn->click();
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WDLbtnDownload->isVisible(); }));
             WeatherDlg2->WDLbtnDownload->click();
             ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
             // The first model with its parameters, periods, resolutions and area.
             ASSERT_GE(WeatherDlg2->WDScmbModel->count(), 3);
             for (const QWidget* shown :
                  {static_cast<QWidget*>(WeatherDlg2->WDSclbParams), static_cast<QWidget*>(WeatherDlg2->WDScmbPeriod),
                   static_cast<QWidget*>(WeatherDlg2->WDSpnlArea), static_cast<QWidget*>(WeatherDlg2->WDSchbCyclones)})
                 EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
         },
         [] { return WeatherDlg2->TabDataSetupReq; },
         [] {
             // The service's own names of its models (the descriptions and the parameters
             // the service words in English read in the panel's words).
             QStringList names;
             const WeatherSub& subscription = g_WeatherDLManager->Subscription();
             for (const std::int32_t id : subscription.ProductOrder)
                 if (const WeatherSub_Product* product = subscription.FindProduct(id)) {
                     names << QString::fromStdString(product->Name);
                     for (const auto& [parameter, object] : product->Objects)
                         names << QString::fromStdString(object.Description);
                 }
             return names;
         }},
        {"the service's subscription, its cyclone product in the panel's word",
         [&] {
             // Pressed like the walk's other buttons: the panel may lie beyond the test screen.
             ASSERT_TRUE(WeatherDlg2->WDSbtnShowSub->isVisible() && WeatherDlg2->WDSbtnShowSub->isEnabled());
             WeatherDlg2->WDSbtnShowSub->click();
             ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSubscription);
             const QStringList lines = WeatherDlg2->WDSSmemSub->toPlainText().split(QLatin1Char('\n'));
             const QString cyclones = QString::fromStdString(norsk.ReadString("WeatherDlg", "5", "(none)"));
             EXPECT_TRUE(lines.contains(cyclones)) << WeatherDlg2->WDSSmemSub->toPlainText().toStdString();
             EXPECT_FALSE(lines.contains(QStringLiteral("Cyclones")));
             // The request page's list of models names it the same.
             ASSERT_TRUE(WeatherDlg2->WDSSbtnBack->isVisible() && WeatherDlg2->WDSSbtnBack->isEnabled());
             WeatherDlg2->WDSSbtnBack->click();
             ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
             EXPECT_GE(WeatherDlg2->WDScmbModel->findText(cyclones), 0);
             EXPECT_LT(WeatherDlg2->WDScmbModel->findText(QStringLiteral("Cyclones")), 0);
         }},
        {"a tropical storm's details at the pointer on the chart",
         [&] {
             // The pointer in the middle of the chart, and a storm there, observed and
             // forecast over the days of the forecast loaded below.
             const QPoint middle = form->MapBox->rect().center();
             QTest::mouseMove(form->MapBox, middle);
             form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, middle.x(), middle.y());
             ASSERT_EQ(CursorPixel.x, middle.x());
             const geodesy::UnitPoint eye = form->Frame().items.cursorPos;
             const auto point = [&](int observation, const char* time, double north) {
                 return QStringLiteral(
                            "<point observation=\"%1\" time=\"%2\" lat=\"%3\" lon=\"%4\" course=\"280\" "
                            "speed=\"8\" wind=\"45\" gust=\"55\"/>")
                     .arg(observation)
                     .arg(QString::fromLatin1(time))
                     .arg(geodesy::UnitsToDegrees(eye.lat) + north, 0, 'f', 5)
                     .arg(geodesy::UnitsToDegrees(eye.lon), 0, 'f', 5)
                     .toStdString();
             };
             const std::filesystem::path storm = folder.Path() / "walk.cyclones.xml";
             std::ofstream(storm) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cyclones>\n"
                                  << "<cyclone name=\"ALPHA\" wmoHeader=\"WTNT31 KNHC\" category=\"2\">\n"
                                  << point(3, "2026-03-15T00:00:00Z", 0.0) << "\n"
                                  << point(2, "2026-03-16T00:00:00Z", 0.5) << "\n</cyclone>\n</cyclones>\n";
             ASSERT_NE(g_WeatherManager, nullptr);
             ASSERT_EQ(g_WeatherManager->LoadCycloneFile(storm.string()), S_OK);
             // The panel opened again shows the storm on the chart.
             if (WeatherDlg2->isVisible()) form->ToolButton(QStringLiteral("WeatherBtn"))->click();
             ASSERT_TRUE(WaitFor([] { return !WeatherDlg2->isVisible(); }));
             form->ToolButton(QStringLiteral("WeatherBtn"))->click();
             ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible() && g_WeatherManager->IsOverlayShown(); }));
             ASSERT_GT(WeatherDlg2->FCursorInfoMode, 0) << "the pointer shows the storm";
             // What the display tick draws at the pointer: the storm's details.
             form->iTimers1Timer1();
             std::vector<TWValue> values;
             const geodesy::UnitPoint at = form->Frame().items.cursorPos;
             ASSERT_EQ(g_WeatherManager->GetValuesAt(&at, &values), S_OK);
             const std::string readout =
                 WeatherReadoutText(values, WeatherDlg2->FCursorInfoMode, g_WeatherManager->HasData());
             ASSERT_NE(readout.find("ALPHA"), std::string::npos) << "the storm's details at the pointer: " << readout;
             checkNorwegian("the chart's weather read-out", QString::fromStdString(readout), {});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.open());
        const QStringList names = step.names ? step.names() : QStringList();
        outsideNames.insert(names.begin(), names.end());
        checkShown();
        if (step.norwegianPart) checkPart(step.norwegianPart(), names);
        checkBoxes(step.what);
    }

    // The AIS page's lists, whichever page the side panel shows.
    const auto aisLists = form->ToolDlg->widget(TForm1::kPageAis)->findChildren<QComboBox*>();
    ASSERT_TRUE(aisLists.contains(form->findChild<QComboBox*>(QStringLiteral("cmbAisLost"))));
    for (QComboBox* list : aisLists)
        for (int i = 0; i < list->count(); ++i) check(list, list->itemText(i));
    // The forecast list's header and the buttons for a chosen file show once a file is
    // listed: their texts are checked as they will read.
    for (int c = 0; c < WeatherDlg2->WDLsgrFiles->columnCount(); ++c)
        check(WeatherDlg2->WDLsgrFiles, WeatherDlg2->WDLsgrFiles->horizontalHeaderItem(c)->text());
    for (const QAbstractButton* b : WeatherDlg2->TabDataLoad->findChildren<QAbstractButton*>()) check(b, b->text());
    check(WeatherDlg2->WDLgrpSelected, WeatherDlg2->WDLgrpSelected->title());
    bool criticalPointListed = false;
    const QRegularExpression timeOfDay(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    for (int r = 0; r < AlarmList->Grid->rowCount(); ++r) {
        for (int c = 0; c < AlarmList->Grid->columnCount(); ++c) {
            QTableWidgetItem* item = AlarmList->Grid->item(r, c);
            if (item == nullptr) continue;
            check(AlarmList->Grid, item->text());
            criticalPointListed = criticalPointListed || item->text() == QStringLiteral("Kritisk punkt CP 1");
        }
        // The time of each alarm in numbers, without the locale's AM/PM or time zone.
        if (QTableWidgetItem* time = AlarmList->Grid->item(r, 0); time != nullptr && !time->text().isEmpty())
            EXPECT_TRUE(timeOfDay.match(time->text()).hasMatch()) << "row " << r << ": " << time->text().toStdString();
    }
    for (int r = 0; r < Legend->Grid->rowCount(); ++r)
        for (int c = 0; c < Legend->Grid->columnCount(); ++c)
            if (QTableWidgetItem* item = Legend->Grid->item(r, c)) check(Legend->Grid, item->text());
    EXPECT_TRUE(criticalPointListed) << "the critical point's alarm is listed in Norwegian";
    AlarmList->hide();
    Legend->hide();

    // The weather panel again with a forecast loaded: the forecast's first and last times
    // and the time picker.
    form->ToolButton(QStringLiteral("WeatherBtn"))->click();
    ASSERT_TRUE(WaitFor([] { return !WeatherDlg2->isVisible(); }));
    std::vector<weathertest::GribField> fields;
    for (const long date : {20260315L, 20260316L}) {
        weathertest::GribField t;
        t.date = date;
        t.values = {280, 281, 282, 283, 284, 285, 286, 287, 288};
        fields.push_back(t);
    }
    const std::filesystem::path grib = folder.Path() / "walk.grib2";
    ASSERT_TRUE(weathertest::WriteGrib(grib, fields));
    ASSERT_NE(g_WeatherManager, nullptr);
    ASSERT_EQ(g_WeatherManager->LoadGribFile(grib.string()), S_OK);
    form->ToolButton(QStringLiteral("WeatherBtn"))->click();
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible() && WeatherDlg2->WlblStartTime->isVisible(); }));
    ASSERT_TRUE(WaitFor([] { return !WeatherDlg2->WlblStartTime->text().isEmpty(); }));
    EXPECT_EQ(WeatherDlg2->WlblStartTime->text(), QStringLiteral("15.03.2026 00:00"));
    checkShown();
    form->ToolButton(QStringLiteral("WeatherBtn"))->click();

    EXPECT_TRUE(left.empty()) << testsupport::Joined(std::vector<std::string>(left.begin(), left.end()));
}

// The weather download's request page open when the language is chosen: the words its
// state shows (the subscription offered, its description and size, the start button)
// read in the new language at once, and back in English again.
TEST_F(LanguagesWalkTest, TheOpenRequestPageFollowsTheLanguage) {
    InstallLanguageFiles();
    form->ToolButton(QStringLiteral("WeatherBtn"))->click();
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
    WeatherDlg2->sbtData->click();
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WDLbtnDownload->isVisible(); }));
    WeatherDlg2->WDLbtnDownload->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
    ASSERT_EQ(WeatherDlg2->WDScmbModel->count(), 1) << "no subscription yet: the subscription alone";
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        const platform::IniFile file = LanguageFile(language);
        const auto text = [&](const char* key) {
            const std::string t = file.ReadString("WeatherDlg", key, "");
            EXPECT_FALSE(t.empty()) << "no text for WeatherDlg " << key;
            return t;
        };
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        EXPECT_EQ(WeatherDlg2->WDScmbModel->currentText().toStdString(), text("m29"));
        EXPECT_EQ(WeatherDlg2->WDSlblModelDesc->text().toStdString(), text("d52"));
        EXPECT_EQ(WeatherDlg2->WDSlblEstimatedSize->text().toStdString(), TextWithValues(text("d53"), {"27"}));
        EXPECT_EQ(WeatherDlg2->WDSbtnStart->text().toStdString(), text("d51"));
        EXPECT_EQ(WeatherDlg2->WDSbtnBack->text().toStdString(), text("d7"));
    }
    form->ToolButton(QStringLiteral("WeatherBtn"))->click();
}

// The chart legend, filled by the display tick and opened by its button on the Chart page,
// then Norwegian and English chosen while it is open: its title, every row caption and the
// values it words itself (the rating, the units, the zone of confidence) are those of the
// language chosen, and the columns hold the longer words whole.
TEST_F(LanguagesStartedTest, TheChartLegendFollowsTheLanguage) {
    InstallLanguageFiles();
    ASSERT_NE(Legend, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("norsk"));
    // A dataset as the view reports it (the display tick's own filling is tested with the
    // tick): the words the view gives it are English.
    TMapLegendData dataset;
    dataset.datasetName = "US4MD81M.000";
    dataset.official = true;
    dataset.depthUnits = "Metres";
    dataset.heightUnits = "Feet";
    dataset.quality = kLongestLegendQuality;
    dataset.safetyContour = -1.0;
    dataset.editionDate = 45366.0;
    dataset.updateDate = 45400.0;
    Legend->LegendData() = {dataset};
    ClickControl(form.get(), "btnLegend");
    ASSERT_TRUE(WaitFor([] { return Legend->isVisible(); }));
    ASSERT_GT(Legend->TabCount(), 0);
    // Opened at the chart's bottom-right corner; the edge it keeps while its columns change.
    const int chartRight = Legend->x() + Legend->width();
    const auto value = [](int row) { return Legend->Grid->item(row, 1)->text(); };
    for (const char* language : {"norsk", "english", "norsk"}) {
        SCOPED_TRACE(language);
        if (form->cmbLanguage->currentText() != QString::fromLatin1(language))
            ASSERT_NO_FATAL_FAILURE(ChooseLanguage(language));
        const platform::IniFile file = LanguageFile(language);
        const auto text = [&](const char* key) {
            const std::string t = file.ReadString("Legend", key, "");
            EXPECT_FALSE(t.empty()) << "no text for Legend " << key;
            return QString::fromStdString(t);
        };
        EXPECT_TRUE(Legend->windowTitle().startsWith(text("t") + QStringLiteral(",  ") + text("t2")))
            << Legend->windowTitle().toStdString();
        const QFontMetrics metrics(Legend->Grid->font());
        for (int row = 0; row < TLegend::kRowCount; ++row) {
            const QString caption = Legend->Grid->item(row, 0)->text();
            EXPECT_EQ(caption, text(std::to_string(row + 1).c_str())) << "row " << row;
            EXPECT_LE(metrics.horizontalAdvance(caption), Legend->Grid->columnWidth(0)) << "cut: row " << row;
        }
        EXPECT_EQ(value(4), text("20"));
        EXPECT_TRUE(value(0).startsWith(text("23") + QLatin1Char(' '))) << value(0).toStdString();
        EXPECT_EQ(value(3), text("30").replace(QStringLiteral("%1"), QStringLiteral("U (") + text("32") + ")"));
        EXPECT_EQ(value(6), text("24"));
        EXPECT_EQ(value(7), text("25"));
        EXPECT_EQ(value(18), text("22"));
        // The dates in numbers in either language, whatever the system's locale.
        EXPECT_EQ(value(13), QStringLiteral("15.03.2024"));
        EXPECT_EQ(value(14), QStringLiteral("18.04.2024"));
        // The longest quality the view words fits the value column.
        const QString longest = TLegend::QualityText(kLongestLegendQuality);
        EXPECT_TRUE(longest.contains(text("32"))) << longest.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(longest), Legend->Grid->columnWidth(1));
        // Wider or narrower in the new words, the window neither reaches over the side
        // panel nor leaves a gap at the chart's edge.
        EXPECT_EQ(Legend->x() + Legend->width(), chartRight);
    }
    ClickControl(form.get(), "btnLegend");
    EXPECT_FALSE(Legend->isVisible());
}

// The date pickers of the symbols window, the Log page, the weather panel, the replay
// window and the calculator show their dates in numbers in either language, and their
// calendars name the months in the language chosen, as the language file gives the
// calendar's locale. The weather panel's and the Log page's calendars, opened by a click
// on their pickers' arrows, show every weekday's header whole in their own faces
// (Norwegian's "man." is wider than "Mon").
TEST_F(LanguagesStartedTest, DatePickerCalendarsFollowTheLanguage) {
    InstallLanguageFiles();
    ASSERT_NE(WeatherDlg2, nullptr);
    // A forecast of two days loaded: the weather panel's time picker takes a date.
    std::vector<weathertest::GribField> fields(2);
    fields[0].date = 20260315L;
    fields[1].date = 20260316L;
    for (weathertest::GribField& field : fields) field.values = {280, 281, 282, 283, 284, 285, 286, 287, 288};
    const std::filesystem::path grib = folder.Path() / "calendar.grib2";
    ASSERT_TRUE(weathertest::WriteGrib(grib, fields));
    ASSERT_NE(g_WeatherManager, nullptr);
    ASSERT_EQ(g_WeatherManager->LoadGribFile(grib.string()), S_OK);
    const struct {
        const char* language;
        const char* january;
    } cases[] = {{"norsk", "januar"}, {"english", "January"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(c.language));
        for (QDateEdit* picker : {SymbDlg->TimeFrom, form->dtLogDate, WeatherDlg2->WdtpDate, ReplayDlg->dtpDate,
                                  MarCalc->findChild<QDateEdit*>(QStringLiteral("dtFromD")),
                                  MarCalc->findChild<QDateEdit*>(QStringLiteral("dtToD"))}) {
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->displayFormat(), QStringLiteral("dd.MM.yyyy")) << picker->objectName().toStdString();
            if (picker->parentWidget()->window() == MarCalc) continue;  // the calculator's open no calendar
            ASSERT_NE(picker->calendarWidget(), nullptr);
            EXPECT_EQ(picker->calendarWidget()->locale().standaloneMonthName(1), QString::fromUtf8(c.january))
                << picker->objectName().toStdString();
        }

        // The calendar opened by a click on the picker's arrow, every header whole. The
        // side panel may lie beyond the test screen: its picker is clicked where it is.
        const auto openCalendar = [](QDateEdit* picker, bool onTestScreen) {
            QCalendarWidget* calendar = picker->calendarWidget();
            const QPoint arrow(picker->width() - 5, picker->height() / 2);
            if (onTestScreen)
                ASSERT_TRUE(testsupport::ClickVisibleAt(picker, arrow));
            else
                QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, arrow);
            ASSERT_TRUE(WaitFor([&] { return calendar->isVisible(); })) << "the arrow opens the calendar";
            const std::vector<std::string> cut = testsupport::TextFindings(calendar->window());
            EXPECT_TRUE(cut.empty()) << picker->objectName().toStdString() << testsupport::Joined(cut);
            // Each column as wide as the cells' delegate asks, in the faces it draws with.
            auto* days = calendar->findChild<QTableView*>();
            ASSERT_NE(days, nullptr);
            for (int c = 0; c < days->model()->columnCount(); ++c)
                EXPECT_GE(days->columnWidth(c), static_cast<QAbstractItemView*>(days)->sizeHintForColumn(c))
                    << picker->objectName().toStdString() << ": the column of \""
                    << days->model()->index(0, c).data().toString().toStdString() << "\"";
            calendar->window()->hide();
        };
        form->ToolButton(QStringLiteral("WeatherBtn"))->click();
        ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WdtpDate->isVisible() && WeatherDlg2->WdtpDate->isEnabled(); }));
        ASSERT_NO_FATAL_FAILURE(openCalendar(WeatherDlg2->WdtpDate, true));
        form->ToolButton(QStringLiteral("WeatherBtn"))->click();
        ASSERT_TRUE(WaitFor([] { return !WeatherDlg2->isVisible(); }));
        // The Log page's picker, its tab clicked where the side panel shows it.
        if (!form->ToolDlg->isVisible()) form->ToolButton(QStringLiteral("ToolBtn"))->click();
        ASSERT_TRUE(WaitFor([&] { return form->ToolDlg->isVisible(); }));
        QTabBar* tabs = form->ToolDlg->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(TForm1::kPageLog).center());
        ASSERT_TRUE(WaitFor([&] { return form->dtLogDate->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(openCalendar(form->dtLogDate, false));
    }
}

// The position entry window's OK walks its three captions in the language in use, the
// words the search-pattern, target and tide windows show: centre, click, finish.
TEST_F(LanguagesStartedTest, PositionWindowOkCaptionsFollowTheLanguage) {
    InstallLanguageFiles();
    struct Case {
        const char* entry;
        const char* centre;
        const char* click;
        const char* finish;
    };
    for (const Case c :
         {Case{"norsk", "Kartets midtpunkt", "Lagre", "Lukk"}, Case{"english", "Chart centre", "Save", "Close"}}) {
        SCOPED_TRACE(c.entry);
        form->cmbLanguage->setCurrentIndex(form->cmbLanguage->findText(QString::fromLatin1(c.entry)));
        form->cmbLanguageChange(nullptr);
        // A route drawn: its first point clicked, the next one typed.
        form->RouteExecute(nullptr);
        QToolButton* draw = form->BarButton(QStringLiteral("btnDrawRt"));
        ASSERT_NE(draw, nullptr);
        draw->setEnabled(true);
        draw->click();
        const QPoint first = form->MapBox->rect().center();
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, first.x(), first.y());
        form->UpdateChartCursor();
        form->MapBoxMouseDown(form->MapBox, Qt::LeftButton, Qt::NoModifier, first.x(), first.y());
        form->btnPositionClick();
        ASSERT_TRUE(PositionDlg->isVisible());
        auto* ok = PositionDlg->findChild<QPushButton*>(QStringLiteral("OKBtn"));
        auto* minutes = PositionDlg->findChild<QLineEdit*>(QStringLiteral("edLonMin"));
        ASSERT_NE(minutes, nullptr);
        minutes->setFocus();
        minutes->selectAll();
        QTest::keyClicks(minutes, QStringLiteral("01"));
        EXPECT_EQ(ok->text(), QString::fromUtf8(c.centre));
        ok->click();
        ASSERT_EQ(PositionDlg->OkState, 2);
        EXPECT_EQ(ok->text(), QString::fromUtf8(c.click));
        ok->click();
        ASSERT_EQ(PositionDlg->OkState, 3);
        EXPECT_EQ(ok->text(), QString::fromUtf8(c.finish));
        ok->click();
        form->btnPositionClick();
    }
}

}  // namespace
