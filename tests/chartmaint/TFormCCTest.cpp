// The chart library window offscreen, driven by its controls' object names over a fake
// chart manager: grouping, find, the Remove button's rule, boxes during a load, closing.
#include "chartmaint/TFormCC.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <condition_variable>
#include <filesystem>
#include <map>

#include "chartmaint/ChartCatalogue.h"
#include "frame/core/LanguageTexts.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WidgetApplication.h"

using namespace chartmaint;

namespace {

// Truncates toward zero: Units(10) is 119304647 and Units(11) is 131235111. At this scale 180
// degrees comes to about 2^31, the edge of the signed result, so larger values do not fit.
std::int32_t Units(double degrees) { return static_cast<std::int32_t>(degrees * 11930464.711111111); }

// A database of made-up datasets; ListDatasets can be held back to keep a load running.
class Directory : public IDatasetDirectory {
public:
    explicit Directory(std::string name) : name_(std::move(name)) {}
    // The datasets share one box from 10 to 11 degrees both ways and differ in code, group and
    // key, which is enough for the tree, the find and the overlay count.
    void Put(const std::string& code, int group, const std::string& groupName, int band = 3) {
        DatasetInformation d;
        d.west = static_cast<std::uint32_t>(Units(10));
        d.south = Units(10);
        d.east = static_cast<std::uint32_t>(Units(11));
        d.north = Units(11);
        d.band = band;
        d.group = group;
        d.groupName = groupName;
        d.name = code;
        d.code = code;
        // Taken before the insert, so the first dataset gets 1, the second 2 and the third 3. Keys
        // stay distinct as long as the codes do: putting a code again does not raise the size, and
        // the next new one would repeat its number.
        d.key[8] = static_cast<std::uint8_t>(datasets.size() + 1);
        datasets[code] = d;
    }
    bool ListDatasets(std::vector<DatasetInformation>* out) const override {
        {
            // The lock covers the wait and is gone before the map is read, so datasets must not be
            // changed while a load may be running.
            std::unique_lock lock(gateLock);
            gateChanged.wait(lock, [this] { return open; });
        }
        out->clear();
        // The map hands the datasets out in order of code, not in the order of the Put calls.
        for (const auto& [code, d] : datasets) out->push_back(d);
        return true;
    }
    // Does not wait at the gate, so a lookup is answered even while a listing is held back.
    std::optional<DatasetInformation> FindDataset(const std::string& code) const override {
        auto it = datasets.find(code);
        return it == datasets.end() ? std::nullopt : std::optional(it->second);
    }
    std::string DatabaseName() const override { return name_; }
    std::vector<std::pair<std::string, std::string>> Describe(const std::string& code) const override {
        return {{"Dataset", code}, {"Edition", "31"}};
    }
    // Must be called before the load starts; a listing that has already passed the gate is not
    // stopped.
    void Hold() {
        std::lock_guard lock(gateLock);
        open = false;
    }
    void Release() {
        {
            // The inner block gives up the lock before notify_all, so the woken thread can take it
            // at once.
            std::lock_guard lock(gateLock);
            open = true;
        }
        gateChanged.notify_all();
    }

    std::map<std::string, DatasetInformation> datasets;
    // Mutable because ListDatasets is const and still has to lock and wait.
    mutable std::mutex gateLock;
    mutable std::condition_variable gateChanged;
    bool open = true;

private:
    std::string name_;
};

class Host : public IChartLibraryHost {
public:
    bool Ready() const override { return true; }
    std::vector<std::string> DatabaseNames() override {
        std::vector<std::string> names;
        for (const auto& [name, d] : databases) names.push_back(name);
        return names;
    }
    // The object shares the test's own Directory, so Hold and Release called by the test reach the
    // one that a load is reading.
    chartengine::EngineObjectPtr Catalogue(const std::string& name) override {
        auto it = databases.find(name);
        if (it == databases.end()) return nullptr;
        return std::make_shared<DatasetDirectoryObject>(it->second);
    }
    std::shared_ptr<CXChartCatalogue> Overlay() override { return overlay; }
    void RedrawChart() override { ++redraws; }
    bool ShowDataset(const std::string& database, const std::string& key) override {
        shown.emplace_back(database, key);
        return true;
    }
    std::filesystem::path ChartsFolder() const override { return "/nonexistent-charts"; }
    bool ImportAvailable() const override { return true; }
    // Counts a release just while nothing has been shown. A result of 1 means one release before
    // the first ShowDataset; a release that came after it would add 0.
    void ReleaseAutoFollow() override { autoReleasedBeforeShow += shown.empty() ? 1 : 0; }

    std::map<std::string, std::shared_ptr<Directory>> databases;
    std::shared_ptr<CXChartCatalogue> overlay = std::make_shared<CXChartCatalogue>();
    int redraws = 0;
    std::vector<std::pair<std::string, std::string>> shown;
    int autoReleasedBeforeShow = 0;
};

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. A missing child is
// therefore reported by name, and null is still returned.
template <typename T>
T* Find(QWidget& w, const char* name) {
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Turns the event loop until the model is both idle and loaded, or gives up after 30 seconds so
// that a stuck load fails the test instead of hanging it.
bool WaitLoaded(TFormCC& form) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!form.Model()->loadingBusy && form.Model()->loaded) return true;
    }
    return false;
}

std::uint32_t OverlayCount(Host& host) {
    std::uint32_t n = 0;
    host.overlay->GetCount(&n);
    return n;
}

class TFormCCTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
        auto agencies = std::make_shared<Directory>("(S57 TEST)");
        // The two datasets of group 1 have one of group 2 between them in code order, so the tree
        // must gather members that are not neighbours. Their keys end up as 1, 2 and 3 in byte 8.
        agencies->Put("ALPHA001", 1, "Agency One");
        agencies->Put("BRAVO001", 2, "");
        agencies->Put("CHARLIE1", 1, "Agency One");
        host.databases["(S57 TEST)"] = agencies;
        // Made after the application: a widget needs it.
        window = std::make_unique<TFormCC>();
        // Has to come before show, which starts the load from this host.
        window->SetHost(&host);
    }
    // Kept out of SetUp so that a test can first change the databases, hold the gate or set the
    // language.
    void Open() {
        window->show();
        ASSERT_TRUE(WaitLoaded(*window));
    }
    QTreeView* Tree() { return Find<QTreeView>(*window, "VirtualTreeDatasets"); }

    // Declared before the window and so destroyed after it, because the window holds a pointer to
    // the host.
    Host host;
    std::unique_ptr<TFormCC> window;
};

}  // namespace

TEST_F(TFormCCTest, GroupsInOrderOfTheirFirstDatasetAndUnnamedGroupByNumber) {
    Open();
    QAbstractItemModel* m = Tree()->model();
    ASSERT_EQ(m->rowCount(), 2);
    const QModelIndex one = m->index(0, 0), two = m->index(1, 0);
    EXPECT_EQ(one.data().toString(), "Agency One");
    // Group 2 has an empty name, so its number is shown in place of one.
    EXPECT_EQ(two.data().toString(), "2");
    ASSERT_EQ(m->rowCount(one), 2);
    EXPECT_EQ(m->index(0, 0, one).data().toString(), "ALPHA001    ALPHA001");
    EXPECT_EQ(m->index(1, 0, one).data().toString(), "CHARLIE1    CHARLIE1");
    EXPECT_EQ(m->index(0, 0, two).data().toString(), "BRAVO001    BRAVO001");
}

TEST_F(TFormCCTest, FindSelectsByPrefixInEitherCaseAndShowsDescription) {
    Open();
    QLineEdit* find = Find<QLineEdit>(*window, "EditCCFind");
    find->setText("ch");
    // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand.
    emit find->textEdited("ch");
    EXPECT_EQ(Tree()->currentIndex().data().toString(), "CHARLIE1    CHARLIE1");
    EXPECT_TRUE(Find<QPlainTextEdit>(*window, "MemoCCDatasetInfo")->toPlainText().contains("Edition : 31"));
    // No dataset begins with "zz", and a find without a match leaves the current row where it was.
    // The field itself still reads "ch".
    emit find->textEdited("zz");
    EXPECT_EQ(Tree()->currentIndex().data().toString(), "CHARLIE1    CHARLIE1");
    // Enter centres the chart on the found dataset by its key, not by its text.
    emit find->returnPressed();
    ASSERT_EQ(host.shown.size(), 1u);
    // CHARLIE1 was the third dataset put in, so its key is all zero but for a 3 in byte 8.
    chartengine::Guid key{};
    key[8] = 3;
    EXPECT_EQ(host.shown[0].first, "(S57 TEST)");
    EXPECT_EQ(host.shown[0].second, chartengine::GuidToString(key));
}

TEST_F(TFormCCTest, RemoveOnlyForAnS57DatabaseOfTwoOrMoreDatasets) {
    // The first case is the one that allows removal. The others each miss something: a second
    // dataset, the S57 name, or the rest of the name after "(S57".
    struct Case {
        const char* name;
        int datasets;
        bool enabled;
    } cases[] = {{"(S57 TWO)", 2, true}, {"(S57 ONE)", 1, false}, {"World", 2, false}, {"(S57", 2, false}};
    for (const Case& c : cases) {
        auto d = std::make_shared<Directory>(c.name);
        for (int i = 0; i < c.datasets; ++i) d->Put("CELL000" + std::to_string(i), 1, "A");
        host.databases = {{c.name, d}};
        // Hiding first makes Open show the window again, and that reads the databases just
        // replaced.
        window->hide();
        Open();
        auto* tree = Tree();
        const QModelIndex group = tree->model()->index(0, 0);
        tree->setCurrentIndex(group);
        // A group row keeps the button off even in the case where its datasets turn it on.
        EXPECT_FALSE(Find<QPushButton>(*window, "BtnCCRemoveDataset")->isEnabled()) << c.name << " group node";
        tree->setCurrentIndex(tree->model()->index(0, 0, group));
        EXPECT_EQ(Find<QPushButton>(*window, "BtnCCRemoveDataset")->isEnabled(), c.enabled) << c.name;
    }
}

TEST_F(TFormCCTest, EmptyDatabaseGivesAnEmptyTree) {
    host.databases = {{"(S57 EMPTY)", std::make_shared<Directory>("(S57 EMPTY)")}};
    Open();
    // No datasets means no groups either, so there is no row that could be selected for removal.
    EXPECT_EQ(Tree()->model()->rowCount(), 0);
    EXPECT_FALSE(Find<QPushButton>(*window, "BtnCCRemoveDataset")->isEnabled());
}

TEST_F(TFormCCTest, BoxTickedDuringALoadIsIgnoredAndClosingClearsTheOverlay) {
    Open();
    QCheckBox* coastal = Find<QCheckBox>(*window, "CheckCCBCoastal");
    // The gate is closed before the reload starts, so the loading thread stops in ListDatasets and
    // loadingBusy stays true while the box is ticked.
    host.databases["(S57 TEST)"]->Hold();
    Find<QComboBox>(*window, "ComboCCDatabase")->activated(0);
    ASSERT_TRUE(window->Model()->loadingBusy);
    coastal->setChecked(true);
    EXPECT_EQ(OverlayCount(host), 0u);
    host.databases["(S57 TEST)"]->Release();
    ASSERT_TRUE(WaitLoaded(*window));
    // Checked again after the load, so that a tick taken during it is not applied late.
    EXPECT_EQ(OverlayCount(host), 0u);

    Find<QPushButton>(*window, "BtnCCBMarkAll")->click();
    EXPECT_EQ(OverlayCount(host), 3u);
    const int redraws = host.redraws;
    window->close();
    EXPECT_EQ(OverlayCount(host), 0u);
    // Asks for more redraws, not for an exact number, so closing may redraw more than once.
    EXPECT_GT(host.redraws, redraws);
    EXPECT_FALSE(coastal->isChecked());
}

TEST_F(TFormCCTest, WindowGoesWhileALoadRuns) {
    // Hides the fixture's window of the same name, which is not shown in this test. A plain
    // pointer lets the test choose the moment of destruction.
    auto* window = new TFormCC();
    window->SetHost(&host);
    host.databases["(S57 TEST)"]->Hold();
    window->show();
    ASSERT_TRUE(window->Model()->loadingBusy);
    // The destructor waits for the loading thread, which ends once the read returns.
    std::thread release([&] { host.databases["(S57 TEST)"]->Release(); });
    // Blocks this thread until the read returns, so the release has to come from another one.
    delete window;
    // A std::thread destroyed while still joinable ends the program.
    release.join();
}

// The keys and the mouse as the navigator uses them.
TEST_F(TFormCCTest, EnterInFindShowsTheDatasetAndEscClearsTheBoundaries) {
    Open();
    // Enter could not press a disabled button, and then the check of PageMode below would prove
    // nothing.
    ASSERT_TRUE(Find<QPushButton>(*window, "BtnCCImportS57")->isEnabled());
    QLineEdit* find = Find<QLineEdit>(*window, "EditCCFind");
    // Real key events this time, so the field emits its own signals. Lower case "cha" still has to
    // find CHARLIE1.
    QTest::keyClicks(find, "cha");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(window->PageMode(), 0) << "Enter opened the import page";
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(Tree()->currentIndex().data().toString(), "CHARLIE1    CHARLIE1");

    Find<QPushButton>(*window, "BtnCCBMarkAll")->click();
    ASSERT_EQ(OverlayCount(host), 3u);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(OverlayCount(host), 0u);
    EXPECT_FALSE(Find<QCheckBox>(*window, "CheckCCBCoastal")->isChecked());
}

TEST_F(TFormCCTest, DoubleClickReleasesAutoBeforeCentring) {
    Open();
    QTreeView* tree = Tree();
    const QModelIndex group = tree->model()->index(0, 0);
    // A row in a collapsed group has no rectangle on screen, so the group is opened and the events
    // processed before the click point is worked out.
    tree->expand(group);
    QCoreApplication::processEvents();
    const QModelIndex cell = tree->model()->index(1, 0, group);
    const QPoint at = tree->visualRect(cell).center();
    ASSERT_TRUE(tree->viewport()->rect().contains(at));
    // The single click goes first, as with a real mouse. One entry in shown afterwards means that
    // the click alone did not centre the chart.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.autoReleasedBeforeShow, 1);
}

namespace {

// A home folder of the test's own, in force while it lives.
struct TemporaryHome {
    // Has to be made before the import page reads the home folder, so both tests create it before
    // Open.
    TemporaryHome() : previous(qgetenv("HOME")) { qputenv("HOME", dir.path().toUtf8()); }
    ~TemporaryHome() { qputenv("HOME", previous); }
    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }
    // Deleted from the disk when the member is destroyed, which happens after the destructor's
    // body has put HOME back.
    QTemporaryDir dir;
    QByteArray previous;
};

// The import page shown whole on the screen, as the main window places it, with the
// home folder opened from the keyboard; the home folder's row, else null.
QTreeWidgetItem* OpenImportPageAtHome(TFormCC& window, const QString& home) {
    window.move(0, 0);
    // Gives the controls room to be seen, since ClickVisible is meant for what is on the screen;
    // the events let the new layout take effect.
    window.resize(1200, 800);
    QCoreApplication::processEvents();
    if (!testsupport::ClickVisible(Find<QPushButton>(window, "BtnCCImportS57"))) return nullptr;
    QTreeWidget* tree = Find<QTreeWidget>(window, "DirAx1");
    QTreeWidgetItem* folder = tree->currentItem();
    if (folder == nullptr || folder->data(0, Qt::UserRole).toString() != home) return nullptr;
    // The key goes to the current row, and Right opens a collapsed one. The page has made the home
    // folder current already, as checked just above.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);
    return folder;
}

}  // namespace

// The import page's folder tree shows the folders made after it was first read; one
// holding an exchange set offers Start.
TEST_F(TFormCCTest, FolderTreeShowsFoldersMadeAfterItWasFirstOpened) {
    TemporaryHome home;
    ASSERT_TRUE(home.dir.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Charts")));

    Open();
    QTreeWidget* tree = Find<QTreeWidget>(*window, "DirAx1");
    QTreeWidgetItem* folder = OpenImportPageAtHome(*window, home.path());
    ASSERT_NE(folder, nullptr);
    // Reads the rows afresh on each call, so the waiting loop below sees the tree as it changes.
    // It relies on the home folder's item staying the same object throughout.
    const auto names = [folder] {
        QStringList out;
        for (int i = 0; i < folder->childCount(); ++i) out << folder->child(i)->text(0);
        return out;
    };
    ASSERT_EQ(names(), QStringList{QStringLiteral("Charts")});

    // An exchange set copied in while the page is shown.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Bay/ENC_ROOT")));
    // An empty file is enough here: Start is offered without anything in the catalogue.
    QFile catalogue(home.filePath(QStringLiteral("Bay/ENC_ROOT/CATALOG.031")));
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    catalogue.close();
    QElapsedTimer waited;
    waited.start();
    while (names().size() < 2 && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The rows are sorted by name, so Bay comes in above Charts and becomes child 0, the row
    // clicked next.
    ASSERT_EQ(names(), (QStringList{QStringLiteral("Bay"), QStringLiteral("Charts")}));
    // Other programs' folders may come and go above it while the pointer travels.
    ASSERT_TRUE(testsupport::ClickVisibleAtRest(tree->viewport(), [tree, folder] {
        // The place is worked out again whenever it is asked for, since rows may move before the
        // click.
        tree->scrollToItem(folder->child(0));
        return tree->visualItemRect(folder->child(0)).center();
    }));
    EXPECT_EQ(tree->currentItem(), folder->child(0));
    EXPECT_TRUE(Find<QPushButton>(*window, "BtnCCS57Execute")->isEnabled());
}

// A folder made above the row the pointer rests on (a stick copied in, another program's
// folder) leaves that row under the pointer: the click goes to the folder aimed at.
TEST_F(TFormCCTest, FolderMadeAboveThePointerLeavesItsRowUnderIt) {
    TemporaryHome home;
    ASSERT_TRUE(home.dir.isValid());
    // More folders than the tree shows at once.
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Chart %1").arg(i, 2, 10, QLatin1Char('0'))));

    Open();
    QTreeWidget* tree = Find<QTreeWidget>(*window, "DirAx1");
    QTreeWidgetItem* folder = OpenImportPageAtHome(*window, home.path());
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->childCount(), 60);
    // The numbers are padded to two digits, so sorting by text is sorting by number and row 29,
    // counted from 0, is "Chart 30".
    QTreeWidgetItem* aimed = folder->child(29);
    ASSERT_EQ(aimed->text(0), QStringLiteral("Chart 30"));
    tree->scrollToItem(aimed, QAbstractItemView::PositionAtCenter);
    const QPoint at = tree->visualItemRect(aimed).center();
    // A tree with nothing to scroll could not make up for a row put in above.
    ASSERT_GT(tree->verticalScrollBar()->maximum(), 0) << "the rows must be able to scroll";
    ASSERT_TRUE(testsupport::SeenAt(tree->viewport(), at));
    QTest::mouseMove(tree->viewport(), at);

    // "Bay" sorts before "Chart 01", so it goes in at the top and pushes the other rows down by
    // one.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Bay")));
    QElapsedTimer waited;
    waited.start();
    while (folder->child(0)->text(0) != QStringLiteral("Bay") && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(folder->child(0)->text(0), QStringLiteral("Bay"));
    // The point is the one measured before Bay was made. Without a scroll by one row it would now
    // lie on "Chart 29".
    ASSERT_TRUE(testsupport::ClickVisibleAt(tree->viewport(), at));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "Chart 30");
}

// A group is named by whichever member carries the name; the navigator's own updates
// are listed apart.
TEST(ChartCatalogTree, GroupNamesAndTheManualUpdatesGroup) {
    Directory d("(S57 TEST)");
    // The first member of group 7 has no name and the second has one, so the name has to be taken
    // from a later member.
    d.Put("AAA00001", 7, "");
    d.Put("BBB00001", 7, "Agency Seven");
    d.Put("Extrascl", 0, "");
    // Put has no argument for this flag, so it is set in the map afterwards. Extrascl and ZZZ00001
    // are both in group 0, and the flag is what keeps them apart.
    d.datasets["Extrascl"].manualUpdates = true;
    d.Put("ZZZ00001", 0, "Demo chart, not for navigation");
    const DatasetTree tree = BuildDatasetTree(d);
    ASSERT_EQ(tree.groups.size(), 3u);
    EXPECT_EQ(tree.groups[0].node.text, "Agency Seven");
    EXPECT_EQ(tree.groups[0].datasets.size(), 2u);
    EXPECT_EQ(tree.groups[1].node.text, "Demo chart, not for navigation");
    ASSERT_EQ(tree.groups[1].datasets.size(), 1u);
    EXPECT_EQ(tree.groups[1].datasets[0].code, "ZZZ00001");
    // Comes last although Extrascl is listed before ZZZ00001 in code order.
    EXPECT_EQ(tree.groups[2].node.text, "Manual updates");
    ASSERT_EQ(tree.groups[2].datasets.size(), 1u);
    EXPECT_EQ(tree.groups[2].datasets[0].code, "Extrascl");
    // Find still reaches it.
    EXPECT_GE(FindPrefix(tree.texts, "extra"), 0);
}

// The library opened in Norwegian shows its words from the language file; with no file
// it keeps its English ones.
TEST_F(TFormCCTest, WordsComeFromTheLanguageInUse) {
    // The destructor brings back English even when an ASSERT leaves the test early, so later tests
    // do not inherit the Norwegian words.
    struct English {
        ~English() { SetAlarmTextFile({}); }
    } english;
    const std::filesystem::path norsk = std::filesystem::path(ZAVIVU_SOURCE_DIR) / "assets" / "norsk.lng";
    const struct {
        std::filesystem::path file;
        const char *title, *importS57, *markAll, *boundaries;
    } cases[] = {{{}, "Chart Library", "Import S57", "Mark All", "Chart Boundaries"},
                 {norsk, "Kartbibliotek", "Importer S57", "Merk alle", "Kartgrenser"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // Set before the window is shown. The same window serves both cases, so its words must be
        // renewed on showing and not just when it is made.
        SetAlarmTextFile(c.file);
        Open();
        EXPECT_EQ(window->windowTitle().toStdString(), c.title);
        EXPECT_EQ(Find<QPushButton>(*window, "BtnCCImportS57")->text().toStdString(), c.importS57);
        EXPECT_EQ(Find<QPushButton>(*window, "BtnCCBMarkAll")->text().toStdString(), c.markAll);
        EXPECT_EQ(Find<QGroupBox>(*window, "GroupCCBoundaries")->title().toStdString(), c.boundaries);
        window->hide();
    }
}
