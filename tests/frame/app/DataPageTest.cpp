// The Data page: the data-copy list's rules, the folder choice, the exchange archives
// and the import list of folder F, driven by object name with fake voyage records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "AppTestSupport.h"
#include "FakeVoyageRecords.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/app/MainLoop.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"

namespace fs = std::filesystem;

namespace {

// The values are the row numbers of cklDataCopy and index the expected vectors below, so they must
// stay gapless from 0 and in the list's order.
enum Item { kRoutes = 0, kTracks, kSymbols, kLines, kDepths };

// Each test clicks real controls of a fresh form and then checks the settings globals, the
// controls and what the fake voyage records logged in calls, transfers and opened.
class DataPageTest : public ::testing::Test {
protected:
    // The globals outlive a test, so they are reset before the form is built on them. The fake
    // records are installed before the form as well, so whatever the form calls while starting up
    // finds them.
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetMainLoopState();
        ResetChartToolState();
        ResetVoyageRecordsState();
        SettingsRecord = SettingsRecordData{};
        DisplayStateRecord = DisplayStateRecordData{};
        records = InstallFakeVoyageRecords();
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        FormsReady = true;
        for (const char* name : {"Data", "Data_A", "Data_F", "Temp"}) fs::create_directories(folder.Path() / name);
        // As at start: mode In, all objects.
        Click("rbDataIn");
    }
    // The dialog hook is static and would carry its answer into the next test. The form goes while
    // the fake records are still installed, so anything called during its destruction still has a
    // target.
    void TearDown() override {
        TForm1::DataFileDialogHook = {};
        DestroyAppWindows();
        form.reset();
        SetVoyageRecords(nullptr);
        ResetVoyageRecordsState();
        ResetAppGlobals();
    }

    template <typename T>
    T* Find(const char* name) {
        return FindControl<T>(form.get(), name);
    }
    void Click(const char* name) { ClickControl(form.get(), name); }
    // QListWidget::item gives null for a row outside the list, and Tick, Ticked and Enabled use
    // the result unchecked, so pass rows kRoutes to kDepths.
    QListWidgetItem* Item(int row) { return Find<QListWidget>("cklDataCopy")->item(row); }
    // Setting the state in code works on a disabled row too, because item flags restrict the user
    // and not the program.
    void Tick(int row, bool on) { Item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    bool Ticked(int row) { return Item(row)->checkState() == Qt::Checked; }
    bool Enabled(int row) { return (Item(row)->flags() & Qt::ItemIsEnabled) != 0; }
    // The file dialogs answer with `name` (empty: Cancel).
    void AnswerDialogs(const QString& name) {
        // The hook keeps its own copy of the name and ignores its arguments. It answers every
        // later dialog until it is replaced or TearDown clears it.
        TForm1::DataFileDialogHook = [name](bool, const QString&, const QString&) { return name; };
    }
    QString InFolder(const char* relative) { return QString::fromStdString((folder.Path() / relative).string()); }
    // A file that can't be opened reads as an empty string, so a missing file looks the same as an
    // empty one.
    std::string ReadFile(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared first and therefore destroyed last, after the other members that may still refer to
    // paths inside it.
    TempProgramFolder folder;
    // The fixture never deletes this; TearDown just uninstalls the records through
    // SetVoyageRecords.
    FakeVoyageRecords* records = nullptr;
    std::unique_ptr<TForm1> form;
};

TEST_F(DataPageTest, DepthsAndObjectKindsExcludeEachOther) {
    Click("rbDataIn");  // a wide selection: every item can be ticked
    struct Case {
        const char* name;
        std::vector<int> ticks;  // ticked one after the other
        // Both vectors are indexed by row. A tick on kRoutes gives enabled 1, 1, 1, 1, 0: the
        // other kinds stay free and row 4, the depths, is locked.
        std::vector<bool> ticked, enabled;
    };
    const Case cases[] = {
        {"a kind disables depths", {kRoutes}, {1, 0, 0, 0, 0}, {1, 1, 1, 1, 0}},
        {"line/areas disables depths", {kLines}, {0, 0, 0, 1, 0}, {1, 1, 1, 1, 0}},
        {"depths disable the four kinds", {kDepths}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
        {"nothing ticked leaves all free", {}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one form, so the ticks of the previous case must go first; otherwise its
        // exclusions would still be in force.
        for (int row = kDepths; row >= kRoutes; --row) Tick(row, false);
        for (int row : c.ticks) Tick(row, true);
        for (int row = kRoutes; row <= kDepths; ++row) {
            EXPECT_EQ(Ticked(row), c.ticked[row]) << "row " << row;
            EXPECT_EQ(Enabled(row), c.enabled[row]) << "row " << row;
        }
    }
}

TEST_F(DataPageTest, DisplaySelectionLimitsKindsToTheToolsInUse) {
    // A current route whose id is 0 counts as no route chosen.
    CurrentRoute = &PrimaryRoute;
    PrimaryRoute.id = 0;
    Click("rbDataOut");
    Click("rbDataShown");
    // The rest makes sense only in mode 0, hence ASSERT. The unary plus hands gtest a plain value
    // instead of a reference to the record's field, here and in the checks below.
    ASSERT_EQ(+SettingsRecord.DataCopyMode, 0);
    // No tool down, no route chosen: only what is selected on the display could go.
    for (int row : {kRoutes, kTracks, kSymbols, kLines, kDepths}) EXPECT_FALSE(Enabled(row)) << row;
    PrimaryRoute.id = 5;
    CurrentRoute = &PrimaryRoute;
    // Changing the route global triggers no control, so the panel has to be told to work out its
    // rows again.
    form->UpdateDataCopyPanel();
    EXPECT_TRUE(Enabled(kRoutes));
    EXPECT_FALSE(Enabled(kTracks));
    PrimaryRoute.id = 0;
}

TEST_F(DataPageTest, FunctionChoiceSetsModeSelectionAndArea) {
    auto* all = Find<QRadioButton>("rbDataAll");
    auto* shown = Find<QRadioButton>("rbDataShown");
    auto* area = Find<QCheckBox>("ckDataArea");
    auto* date = Find<QDateEdit>("dtCopyFrom");

    Click("rbDataOut");
    Click("rbDataShown");
    EXPECT_EQ(+SettingsRecord.DataCopyMode, 0);
    EXPECT_TRUE(shown->isChecked());
    // isHidden reads the widget's own state, while isVisible would also be false when a parent
    // window isn't shown.
    EXPECT_FALSE(date->isHidden());
    // Taken together, the checks of this test give 1 for all, 2 for shown and 4 for the area:
    // shown with area is 2 + 4 = 6, and In, with all and no area, is 1.
    EXPECT_EQ(+SettingsRecord.DataSelectionBits, 2 | 4);

    Click("rbDataIn");
    EXPECT_EQ(+SettingsRecord.DataCopyMode, 1);
    EXPECT_FALSE(shown->isEnabled());
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(area->isChecked());
    EXPECT_TRUE(date->isHidden());
    EXPECT_EQ(+SettingsRecord.DataSelectionBits, 1);

    Click("rbDelete");
    EXPECT_EQ(+SettingsRecord.DataCopyMode, 3);
    EXPECT_TRUE(area->isChecked());
    EXPECT_FALSE(area->isEnabled());
    // The mask tests the area bit alone and leaves open whether all or shown is chosen.
    EXPECT_EQ(+SettingsRecord.DataSelectionBits & 4, 4);
}

// The whole call log is compared, so the order counts: the dirty tile is swapped out while the old
// store is still open, then the store closes and the new one opens.
TEST_F(DataPageTest, FolderChoiceWritesADirtyTileBeforeTheStoreMoves) {
    const fs::path dataA = folder.Path() / "Data_A";
    const fs::path dataF = folder.Path() / "Data_F";
    struct Case {
        const char* name;
        const char* button;
        bool dirty;
        std::vector<std::string> calls;
        fs::path depthTiles;
        // One bit per folder letter, counted from A = 1: B is 2, and F, the sixth, is 1 << 5 = 32.
        std::int32_t bit;
    };
    const Case cases[] = {
        {"F with a dirty tile",
         "ckDbF",
         true,
         {"SwapDepthTile", "CloseStore", "OpenStore Data_F"},
         dataF / "seadpt",
         32},
        {"B keeps depths in A", "ckDbB", true, {"CloseStore", "OpenStore Data_B"}, dataA / "seadpt", 2},
        {"F with a clean tile", "ckDbF", false, {"CloseStore", "OpenStore Data_F"}, dataF / "seadpt", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records->calls.clear();
        // Set afresh for each case, because the move to B makes no SwapDepthTile call and the flag
        // isn't checked there.
        DepthTileDirty = c.dirty;
        Click(c.button);
        EXPECT_EQ(records->calls, c.calls);
        EXPECT_FALSE(DepthTileDirty && std::string(c.button) == "ckDbF");
        EXPECT_EQ(records->opened.depthTiles, c.depthTiles);
        EXPECT_EQ(records->opened.idFiles.filename(), "id");
        EXPECT_EQ(+DisplayStateRecord.ActiveDataFolderBit, c.bit);
    }
    // The active folder is always drawn; the import list belongs to folder F.
    EXPECT_FALSE(Find<QCheckBox>("ckDbxF")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>("ckDbxA")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("btnFiles")->isEnabled());
    // The last case left F active, so this click is a real change of folder and must lock the
    // import list's button.
    Click("ckDbA");
    EXPECT_FALSE(Find<QPushButton>("btnFiles")->isEnabled());
}

TEST_F(DataPageTest, ShownFoldersSetTheirBitsAndDelayTheDisplaySettings) {
    Click("ckDbxC");
    EXPECT_EQ(+DisplayStateRecord.ShownDataFolderBits, 4);
    EXPECT_EQ(DisplaySettingsDelay, 3);
    Click("ckDbxE");
    // The second click on C unticks it: 4 + 16 = 20, less 4, leaves 16 for E.
    Click("ckDbxC");
    EXPECT_EQ(+DisplayStateRecord.ShownDataFolderBits, 16);
    // Choosing another active folder clears the shown ones.
    Click("ckDbB");
    EXPECT_EQ(+DisplayStateRecord.ShownDataFolderBits, 0);
    // The record and the check box are separate state, so both must be cleared.
    EXPECT_FALSE(Find<QCheckBox>("ckDbxE")->isChecked());
}

TEST_F(DataPageTest, SavedArchiveNamesEndInZip) {
    Click("rbDataOut");
    // A click toggles the box, so this relies on rbDataOut having left the area ticked.
    Click("ckDataArea");  // the whole store, no area
    Tick(kRoutes, true);
    struct Case {
        const char* name;
        const char* chosen;
        const char* saved;
    };
    const Case cases[] = {
        {"no extension gets .zip", "Data/route", "Data/route.zip"},
        {".zip anywhere keeps the name", "Data/a.zip.bak", "Data/a.zip.bak"},
        {"a .zip name stays", "Data/b.zip", "Data/b.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that the size check counts the transfers of this one click.
        records->transfers.clear();
        AnswerDialogs(InFolder(c.chosen));
        Click("btnDataExecute");
        ASSERT_EQ(records->transfers.size(), 1u);
        const MarinerDataTransfer& t = records->transfers.back();
        EXPECT_EQ(t.file, folder.Path() / c.saved);
        EXPECT_TRUE(t.exportData);
        EXPECT_TRUE(t.askOverwrite);
        EXPECT_FALSE(t.deleteData);
        EXPECT_TRUE(t.routes);
        EXPECT_FALSE(t.tracks);
    }
    // Cancel copies nothing.
    records->transfers.clear();
    AnswerDialogs({});
    Click("btnDataExecute");
    EXPECT_TRUE(records->transfers.empty());
}

TEST_F(DataPageTest, ImportsIntoFolderFAreListedAndSaved) {
    Click("ckDbF");
    Click("rbDataIn");
    // Neither this file nor the other chosen ones are created; the fake records just note the path
    // they are given.
    const std::string outside = (fs::temp_directory_path() / "elsewhere" / "y.lst").string();
    struct Case {
        const char* name;
        QString chosen;
        QString listed;
    };
    const Case cases[] = {
        {"a file of folder F by letter", InFolder("Data_F/x.zip"), QStringLiteral("->F/x.zip")},
        {"a file of folder C by letter", InFolder("Data_C/c.zip"), QStringLiteral("->C/c.zip")},
        {"the program's Data folder in full", InFolder("Data/d.zip"), InFolder("Data/d.zip")},
        {"an outside file in full", QString::fromStdString(outside), QString::fromStdString(outside)},
    };
    auto* list = Find<QListWidget>("lbFiles");
    // Grows with each case, since paths.txt must hold the whole list after every import, one entry
    // per line: after two cases "->F/x.zip" and "->C/c.zip".
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerDialogs(c.chosen);
        Click("btnDataExecute");
        ASSERT_GT(list->count(), 0);
        EXPECT_EQ(list->item(list->count() - 1)->text(), c.listed);
        // The short form is for the list alone; the transfer still gets the full path.
        EXPECT_EQ(records->transfers.back().file, fs::path(c.chosen.toStdString()));
        expected += c.listed.toStdString() + "\n";
        EXPECT_EQ(ReadFile(folder.Path() / "Temp" / "paths.txt"), expected);
    }
}

// Deletion takes two steps: the first Execute arms the area pick and shows one box without
// transferring anything, and the second call, made when the area is known, does the work.
TEST_F(DataPageTest, LimitedAreaIsPickedBeforeTheDeletion) {
    BoxRecorder boxes(BoxAnswer::Yes);
    Click("rbDelete");
    Tick(kDepths, true);
    Click("btnDataExecute");
    EXPECT_TRUE(form->AreaPickArmed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Area");
    EXPECT_TRUE(records->transfers.empty());

    // The chart input calls back once the area is picked.
    form->btnDataExecuteClick(false);
    const std::vector<std::string> expected = {"ProcessDepthGrid 5", "ProcessDepthGrid 4", "BackupRestoreMarinerData"};
    // The log is never cleared in this test, so the match also proves that choosing Delete and
    // arming the pick made no logged call.
    EXPECT_EQ(records->calls, expected);
    const MarinerDataTransfer& t = records->transfers.back();
    EXPECT_TRUE(t.deleteData);
    EXPECT_TRUE(t.limitedArea);
    EXPECT_TRUE(t.depths);
    // A deletion works on the store itself and names no archive.
    EXPECT_TRUE(t.file.empty());
    EXPECT_TRUE(OverlayRedrawPending);

    // Execute pressed while picking cancels back to In.
    form->AreaPickArmed = true;
    Click("btnDataExecute");
    EXPECT_FALSE(form->AreaPickArmed);
    EXPECT_TRUE(Find<QRadioButton>("rbDataIn")->isChecked());
    EXPECT_EQ(+SettingsRecord.DataCopyMode, 1);
}

TEST_F(DataPageTest, DelAllAsksAndDeletesOnlyTheStoreFiles) {
    const fs::path dataF = folder.Path() / "Data_F";
    const fs::path target = folder.Path() / "precious.dat";
    std::ofstream(target) << "keep";
    // The first three are store files in mixed case, since names must match whatever their case.
    // The last two must survive: one is an archive, the other merely begins like a store file.
    for (const char* name : {"Id.dat", "POINT.IDX", "info.dat", "keep.zip", "Point.dat.old"}) {
        std::ofstream(dataF / name) << "x";
    }
    // A link with a store file's name: the link itself has to go, but the file it points to must
    // keep its content.
    fs::create_symlink(target, dataF / "Id.idx");
    // A directory that bears a store file's name must be left alone.
    fs::create_directory(dataF / "Info.idx");
    auto* list = Find<QListWidget>("lbFiles");
    list->addItem(QStringLiteral("->F/x.zip"));
    Click("ckDbF");
    // Choosing F has already logged a close and an open, which would spoil the exact comparison at
    // the end.
    records->calls.clear();

    {
        // The inner block ends this recorder before the one that answers Yes is created.
        BoxRecorder no(BoxAnswer::No);
        Click("btnFilesAllDel");
        ASSERT_EQ(no.boxes.size(), 1u);
    }
    EXPECT_TRUE(fs::exists(dataF / "Id.dat"));
    EXPECT_FALSE(records->Called("CloseStore"));
    EXPECT_EQ(list->count(), 1);

    BoxRecorder yes(BoxAnswer::Yes);
    Click("btnFilesAllDel");
    for (const char* gone : {"Id.dat", "POINT.IDX", "info.dat"}) EXPECT_FALSE(fs::exists(dataF / gone)) << gone;
    // symlink_status looks at the link itself; a plain exists would follow it and report on the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dataF / "Id.idx")));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_TRUE(fs::is_directory(dataF / "Info.idx"));
    EXPECT_TRUE(fs::exists(dataF / "keep.zip"));
    EXPECT_TRUE(fs::exists(dataF / "Point.dat.old"));
    // The store is closed and then reopened on the same folder, so the page is left with an open
    // store after the deletion.
    EXPECT_EQ(records->calls, (std::vector<std::string>{"CloseStore", "OpenStore Data_F"}));
    EXPECT_EQ(list->count(), 0);
}

TEST_F(DataPageTest, DelSelRemovesTheSelectedImportsByTheirFiles) {
    auto* list = Find<QListWidget>("lbFiles");
    const std::string outside = (fs::temp_directory_path() / "other.zip").string();
    // The third line has the arrow but no folder letter after it, so it must lead to no transfer:
    // three lines selected, two transfers.
    for (const std::string& line : {std::string("->F/x.zip"), outside, std::string("->../../escape.zip")}) {
        list->addItem(QString::fromStdString(line));
    }
    list->selectAll();
    Click("btnFilesSelDel");
    ASSERT_EQ(records->transfers.size(), 2u);
    EXPECT_EQ(records->transfers[0].file, folder.Path() / "Data_F" / "x.zip");
    EXPECT_EQ(records->transfers[1].file, fs::path(outside));
    for (const auto& t : records->transfers) {
        // The request carries neither the delete nor the export flag; it is told by its file and
        // the four object kinds, with depths left out.
        EXPECT_FALSE(t.deleteData || t.exportData || t.depths);
        EXPECT_TRUE(t.tracks && t.routes && t.symbols && t.lines);
    }
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // The click clears the selection but takes no line out of the list, so all three remain.
    EXPECT_EQ(list->count(), 3);
}

}  // namespace
