/*
 * Checks how SetupManager compares a source database with the installed ones, what installing and
 * removing do to its list, and which outcome an engine result code becomes. The manager owns a
 * FakeAdmin while the test keeps a raw pointer to it: through that pointer the test sets the
 * source or a failure, and afterwards reads the recorded calls. ReadSourceDatabase must run after
 * the source fields are set, since mode and selection come from it.
 */
#include "setup/SetupManager.h"

#include <gtest/gtest.h>

#include <map>

#include "FakeChartDbAdmin.h"

namespace setup {
namespace {

// The entries and the default index go in before the manager is built, because tests look at its
// databases straight afterwards with no refresh in between. The manager owns the fake, so the
// pointer handed back through the first parameter is good only as long as the manager lives.
std::unique_ptr<SetupManager> Manager(FakeAdmin*& fake, std::vector<FakeAdmin::Entry> entries, int defaultIndex) {
    auto admin = std::make_unique<FakeAdmin>();
    admin->entries = std::move(entries);
    admin->defaultIndex = defaultIndex;
    fake = admin.get();
    return std::make_unique<SetupManager>(std::move(admin));
}

TEST(SetupManagerTest, ModesOfASource) {
    struct Case {
        const char* what;
        const char* name;
        std::int32_t edition;
        // Name decides first, then edition: -1 without a name, 1 for a name not installed, 2 for
        // equal editions, 3 when the source is newer (20250101 against 20240101), 4 when it is
        // older.
        int mode;
        int index;
    } cases[] = {
        {"nothing readable", "", 0, -1, -1},
        {"not installed", "Baltic", 20240101, 1, -1},
        {"same edition", "North Sea", 20240101, 2, 1},
        {"newer edition", "North Sea", 20250101, 3, 1},
        {"older edition", "North Sea", 20230101, 4, 1},
        {"names differ in case", "north sea", 20240101, 1, -1},
    };
    for (const Case& c : cases) {
        FakeAdmin* fake = nullptr;
        auto m = Manager(fake, {{"World", 1}, {"North Sea", 20240101}}, 0);
        fake->sourceName = c.name;
        fake->sourceEdition = c.edition;
        m->ReadSourceDatabase();
        EXPECT_EQ(m->mode, c.mode) << c.what;
        EXPECT_EQ(m->selectedIndex, c.index) << c.what;
    }
}

TEST(SetupManagerTest, FirstInstallBecomesTheDefaultLaterOnesDoNot) {
    FakeAdmin* fake = nullptr;
    auto m = Manager(fake, {}, -1);
    EXPECT_EQ(m->StatusText().text,
              "At least one chart database must be installed to harddisk before Ruruza can be used.");
    fake->sourceName = "(S57 US4MD81M)";
    fake->sourceEdition = 20200101;
    m->ReadSourceDatabase();
    int progress = -1;
    EXPECT_EQ(m->InstallDatabase([&progress](int p) { progress = p; }), kOutcomeDone);
    EXPECT_EQ(progress, 50);
    ASSERT_EQ(m->databases.size(), 1u);
    EXPECT_TRUE(m->databases[0].isDefault);
    EXPECT_EQ(m->StatusText().text, "Ruruza is now ready for use.");

    fake->sourceName = "Other";
    m->ReadSourceDatabase();
    EXPECT_EQ(m->InstallDatabase(), kOutcomeDone);
    EXPECT_EQ(m->defaultIndex, 0);
    // One such call over both installs: it came from the first, and defaultIndex still being 0
    // shows the second did not take over.
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "SetDefault 0"), 1);

    // After the last one is removed the status asks for a database again.
    m->SelectInstalledDatabase("Other");
    EXPECT_EQ(m->RemoveDatabase(), kOutcomeDone);
    m->SelectInstalledDatabase("(S57 US4MD81M)");
    EXPECT_EQ(m->RemoveDatabase(), kOutcomeDone);
    EXPECT_FALSE(m->anyDatabaseInstalled);
}

TEST(SetupManagerTest, OutcomesOfResultCodes) {
    struct Case {
        AdminResult result;
        // Outcome 1 is what remains when an operation has no outcome of its own for a code: disk
        // full gives 2 when installing but 1 when removing or setting the default.
        int install, remove, setDefault;
    } cases[] = {
        {kAdminOk, 0, 0, 0},
        {kAdminDiskFull, 2, 1, 1},
        {kAdminPathError, 3, 1, 1},
        {kAdminRegistryError, 4, 4, 4},
        {kAdminDatabaseError, 5, 1, 1},
        {kAdminFileSystemError, 6, 6, 1},
        {kAdminSystemError, 7, 7, 7},
        {0x80070005u, 1, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutcomeOf(Operation::Install, c.result), c.install) << std::hex << c.result;
        EXPECT_EQ(OutcomeOf(Operation::Update, c.result), c.install) << std::hex << c.result;
        EXPECT_EQ(OutcomeOf(Operation::Remove, c.result), c.remove) << std::hex << c.result;
        EXPECT_EQ(OutcomeOf(Operation::SetDefault, c.result), c.setDefault) << std::hex << c.result;
    }
    FakeAdmin* fake = nullptr;
    auto m = Manager(fake, {{"World", 1}}, 0);
    fake->sourceName = "Big";
    fake->importResult = kAdminDiskFull;
    m->ReadSourceDatabase();
    EXPECT_EQ(m->InstallDatabase(), kOutcomeDiskSpace);
    EXPECT_EQ(m->databases.size(), 1u);
}

TEST(SetupManagerTest, OperationsWithoutASelectionOrEngine) {
    FakeAdmin* fake = nullptr;
    auto m = Manager(fake, {{"World", 1}}, 0);
    EXPECT_EQ(m->RemoveDatabase(), kOutcomeUnknown);
    EXPECT_EQ(m->SetDefaultDatabase(), kOutcomeUnknown);
    EXPECT_EQ(m->UpdateDatabase(), kOutcomeUnknown);
    // Without a selection the operations return before the engine is asked to do anything.
    EXPECT_TRUE(fake->calls.empty());

    SetupManager none(nullptr);
    EXPECT_EQ(none.InstallDatabase(), kOutcomeUnknown);
    EXPECT_FALSE(none.StatusText().copyOffered);
    EXPECT_EQ(none.StatusText().text,
              "Kovire system files are not installed. Run Ruruza installation again to install Kovire system files.");
}

// An entry whose name cannot be read is left out, never given its predecessor's name:
// removing the database after it removes that database, not the unreadable one.
TEST(SetupManagerTest, UnreadableEntryIsLeftOutAndRemoveHitsTheRightOne) {
    FakeAdmin* fake = nullptr;
    // The false marks an entry as unreadable. The engine's positions are 0, 1 and 2, the list's
    // are 0 and 1, so the default moves from 2 to 1.
    auto m = Manager(fake, {{"Alpha", 1}, {"?", 2, false}, {"Gamma", 3}}, 2);
    ASSERT_EQ(m->databases.size(), 2u);
    EXPECT_EQ(m->databases[0].name, "Alpha");
    EXPECT_EQ(m->databases[1].name, "Gamma");
    EXPECT_TRUE(m->databases[1].isDefault);
    EXPECT_EQ(m->defaultIndex, 1);
    EXPECT_EQ(m->unreadableEntries, 1);
    m->SelectInstalledDatabase("Gamma");
    EXPECT_EQ(m->RemoveDatabase(), kOutcomeDone);
    // Gamma is second in the list, but the engine still counts the unreadable entry and must be
    // given its own position, 2.
    EXPECT_EQ(fake->calls.back(), "Remove 2");
}

TEST(SetupManagerTest, ProtectedNames) {
    for (const char* name : {"ENC", "World", "ChartletsBase", "Professional+"}) EXPECT_TRUE(IsProtectedDatabase(name));
    EXPECT_FALSE(IsProtectedDatabase("world"));
    EXPECT_FALSE(IsProtectedDatabase("(S57 US4MD81M)"));
}

}  // namespace
}  // namespace setup
