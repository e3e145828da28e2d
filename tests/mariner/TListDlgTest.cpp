// The position list on a real store: typed positions as stored values (hemispheres
// kept), a new line created from its first typed point, zeros ignored, an arrow after
// typing storing the cell first, a point rewritten in place, and the nudging of a taken
// start position ending.
#include "mariner/TListDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MarinerStoreTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/TypedPosition.h"
#include "mariner/MarinerStoreAccess.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Clears the whole global route before and after each test, so no test sees another's route.
void EmptyRoute() {
    static const R_typ empty{};
    PrimaryRoute = empty;
}

// The chart's view of the fixture's store, as the program installs its own.
class ForwardingStore : public IMarinerStore {
public:
    // Holds a reference only, so the fixture's store must outlive this object; TearDown uninstalls
    // it before the base fixture ends.
    explicit ForwardingStore(MarinerObjectStore& s) : s_(s) {}
    bool ReadHeader(std::uint32_t id, MarinerObjectHeader& h) override { return s_.ReadHeader(id, h); }
    bool RewriteHeader(const MarinerObjectHeader& h) override { return s_.RewriteHeader(h); }
    // Refused attempts are counted too, which makes the repeated tries at a taken position
    // visible. With refuseAll set the real store is not touched.
    AddResult AddHeader(const MarinerObjectHeader& h) override {
        ++adds;
        return refuseAll ? AddResult::KeyExists : s_.AddHeader(h);
    }
    bool ReadPoint(std::uint32_t id, std::uint16_t n, MarinerObjectPoint& p) override { return s_.ReadPoint(id, n, p); }
    bool WritePoint(const MarinerObjectPoint& p) override { return s_.WritePoint(p); }
    void DeleteObject(int type, std::uint32_t id) override { s_.DeleteObject(type, id); }
    std::uint32_t AllocateObjectId(int c) override { return s_.AllocateObjectId(c); }
    void DrawObject(QPainter* c, int code, std::uint32_t id) override { s_.DrawObject(c, code, id); }
    void DrawObjectsOfType(QPainter* c, int code) override { s_.DrawObjectsOfType(c, code); }
    void DrawFolderObjectsOfType(int f, QPainter* c, int code) override { s_.DrawFolderObjectsOfType(f, c, code); }
    int adds = 0;
    bool refuseAll = false;  // every start position taken

private:
    MarinerObjectStore& s_;
};

// A line edit inserts the text carried by the event, not the key code, so typed characters need
// both; keys such as Return or Down go without text.
void SendKey(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
}

class TListDlgTest : public MarinerStoreFixture {
protected:
    // Installs the stores the window reaches through globals, then replaces its clock and
    // callbacks, so that no other window opens and refusals can be read back as text.
    void SetUp() override {
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        MarinerStoreFixture::SetUp();
        ResetChartToolState();
        EmptyRoute();
        CurrentRoute = &PrimaryRoute;
        auto owned = std::make_unique<ForwardingStore>(store);
        // The raw pointer is taken before ownership moves to the global, and is good until
        // TearDown installs nullptr. Tests use it for the counter and the refuse switch.
        chartStore = owned.get();
        SetMarinerStore(std::move(owned));
        SetMarinerObjectReader(std::make_unique<StoreObjectReader>(store));
        window.now = [] { return 1700000000u; };
        window.showObjectInformation = [this](const MarinerObjectHeader& h) { informed.push_back(+h.id); };
        SettingsRecord.LineColour = 3;
        // A new line is being drawn.
        LineEditState = kLineDrawing;
        window.refuse = [this](const std::string& text) { said.push_back(text); };
    }
    // The global store and reader both refer to the fixture's store, so they are removed before
    // the base fixture's TearDown.
    void TearDown() override {
        window.hide();
        SetMarinerStore(nullptr);
        SetMarinerObjectReader(nullptr);
        ResetChartToolState();
        EmptyRoute();
        MarinerStoreFixture::TearDown();
    }

    // Types into cell (row, column) as the navigator does and ends with `endKey`.
    void Type(int row, int column, const QString& keys, int endKey = Qt::Key_Return) {
        // Editing must start on the current cell, since the end key moves or stores relative to
        // it. The editors are found by object name: column 1 holds the latitude, column 2 the
        // longitude.
        window.Grid->setCurrentCell(row, column);
        window.Grid->edit(window.Grid->model()->index(row, column));
        auto* editor =
            window.Grid->findChild<QLineEdit*>(column == 1 ? QStringLiteral("edLat") : QStringLiteral("edLon"));
        ASSERT_NE(editor, nullptr) << "row " << row << " column " << column;
        // Qt's key codes for digits run on from Key_0, and those for letters equal the capital's
        // character code, so "5" becomes Key_5 and "s" becomes Key_S.
        for (const QChar c : keys) SendKey(editor, c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode(), c);
        SendKey(editor, endKey);
        // A closed cell editor is only marked for deletion. Flushing that here keeps the next
        // findChild from returning the old editor of the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A cell without an item reads the same as an empty one.
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = window.Grid->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    // The application first: the window below is a widget.
    const bool applicationReady = testsupport::EnsureWidgetApplication();
    TListDlg window;
    ForwardingStore* chartStore = nullptr;
    std::vector<std::uint32_t> informed;
    std::vector<std::string> said;  // the refusals
};

// Values are in ten-thousandths of a minute, 600000 to the degree: 59° 30.000' is 59 * 600000 +
// 300000 = 35700000. South and west are negative. Text without digits counts as zero, not as an
// error, while digits that make no position are bad; 180 itself is still accepted.
TEST(TListDlgParse, TypedCellsAsStoreValues) {
    struct Case {
        const char* name;
        const char* text;
        bool longitude;
        TypedPositionKind kind;
        std::int32_t value;
    };
    const Case cases[] = {
        {"north", " 59\u00B0 30.000' N", false, TypedPositionKind::Position, 35700000},
        {"south is negative", " 33\u00B0 52.500' S", false, TypedPositionKind::Position, -(33 * 600000 + 525000)},
        {"east", "010\u00B0 30.000' E", true, TypedPositionKind::Position, 6300000},
        {"west is negative", "070\u00B0 15.250' W", true, TypedPositionKind::Position, -(70 * 600000 + 152500)},
        {"no letter is north", " 12\u00B0 00.001' ", false, TypedPositionKind::Position, 12 * 600000 + 10},
        {"a fraction typed short", " 12\u00B0 00.5' N", false, TypedPositionKind::Position, 12 * 600000 + 5000},
        {"180 west", "180\u00B0 00.000' W", true, TypedPositionKind::Position, -180 * 600000},
        {"zeros", " 00\u00B0 00.000' N", false, TypedPositionKind::Zero, 0},
        {"empty mask", "   \u00B0   .   '  ", true, TypedPositionKind::Zero, 0},
        {"beyond 90", " 91\u00B0 00.000' N", false, TypedPositionKind::Bad, 0},
        {"beyond 180", "181\u00B0 00.000' E", true, TypedPositionKind::Bad, 0},
        {"60 minutes", " 10\u00B0 60.000' N", false, TypedPositionKind::Bad, 0},
        {"a longitude letter on a latitude", " 10\u00B0 00.000' E", false, TypedPositionKind::Bad, 0},
        {"text", "reef", false, TypedPositionKind::Zero, 0},
        {"text with digits", "pier 4", false, TypedPositionKind::Bad, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so the parser must write the result itself, including 0 for zero and bad
        // input.
        std::int32_t value = -1;
        EXPECT_EQ(ParseTypedPosition(QString::fromUtf8(c.text), c.longitude, value), c.kind) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// A line needs both coordinates before it exists. The latitude alone is only held in the window;
// the longitude completes the point, and then header and first point are stored together.
TEST_F(TListDlgTest, TheFirstTypedPointCreatesTheLineAndKeepsItsHemispheres) {
    window.show();
    EXPECT_EQ(window.Grid->rowCount(), 1) << "one empty row for the first point";
    // The mask supplies the signs between the digits: 33, 52 and 500 with S become 33° 52.500' S,
    // stored as -20325000.
    Type(0, 1, QStringLiteral("3352500S"));
    EXPECT_EQ(chartStore->adds, 0) << "no longitude yet";
    Type(0, 2, QStringLiteral("07015250W"));

    // The later checks read the store by this id, so the test stops here if no line was made.
    ASSERT_EQ(EditedLineId, 10001u);
    EXPECT_EQ(informed, std::vector<std::uint32_t>{10001u}) << "the information window names it";
    MarinerObjectHeader h{};
    ASSERT_TRUE(store.ReadHeader(10001, h));
    EXPECT_EQ(+h.type, kObjectLine);
    EXPECT_EQ(+h.colour, 3);
    EXPECT_EQ(+h.startLat, -(33 * 600000 + 525000));
    EXPECT_EQ(+h.startLon, -(70 * 600000 + 152500));
    MarinerObjectPoint p{};
    ASSERT_TRUE(store.ReadPoint(10001, 1, p));
    // The header's start and point 1 must be the same position.
    EXPECT_EQ(+p.lat, +h.startLat);
    EXPECT_EQ(+p.lon, +h.startLon);
    EXPECT_EQ(EditPointCount, 1);

    // The grid shows it back with its letters and leaves a row for the next point.
    EXPECT_EQ(window.Grid->rowCount(), 2);
    EXPECT_EQ(Cell(0, 1), QString::fromUtf8(" 33\u00B0 52.500' S"));
    EXPECT_EQ(Cell(0, 2), QString::fromUtf8("070\u00B0 15.250' W"));

    // The second point goes to the same line.
    Type(1, 1, QStringLiteral("3353000S"));
    Type(1, 2, QStringLiteral("07016000W"));
    EXPECT_TRUE(store.ReadPoint(10001, 2, p));
    EXPECT_EQ(EditPointCount, 2);
    EXPECT_EQ(chartStore->adds, 1) << "one object";
}

// A position of zeros is ignored without a word; a latitude of zeros beside a longitude is
// said to be missing. Nothing is stored.
TEST_F(TListDlgTest, ZerosAreIgnored) {
    // Zero is what an empty mask parses to, so it stands for "not typed". Both zero means no point
    // at all; zero latitude beside 010° 30.000' E is half a point and is refused with a message.
    const struct {
        const char* lon;
        const char* said;  // nullptr: nothing
    } cases[] = {{"00000000E", nullptr}, {"01030000E", "Point 1 has no latitude"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lon);
        // The window and its list of refusals live through both cases, so the first must not leave
        // text for the second.
        said.clear();
        window.show();
        Type(0, 1, QStringLiteral("0000000N"));
        Type(0, 2, QString::fromLatin1(c.lon));
        EXPECT_EQ(chartStore->adds, 0);
        EXPECT_EQ(EditedLineId, 0u);
        EXPECT_EQ(EditPointCount, 0);
        if (c.said == nullptr) {
            EXPECT_TRUE(said.empty());
        } else {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
        }
        window.hide();
    }
}

// The down arrow ends the editing in place of Return. The pending cell has to be stored before the
// cursor moves, or the typed longitude would be lost.
TEST_F(TListDlgTest, DownAfterTypingStoresTheCellFirst) {
    window.show();
    Type(0, 1, QStringLiteral("5930000N"));
    Type(0, 2, QStringLiteral("01030000E"), Qt::Key_Down);
    MarinerObjectPoint p{};
    // The id is read from the global, as the line was only created by the key press above.
    ASSERT_TRUE(store.ReadPoint(EditedLineId, 1, p));
    EXPECT_EQ(+p.lat, 35700000);
    EXPECT_EQ(+p.lon, 6300000);
    EXPECT_FALSE(window.Typed()) << "the store step starts the next cell afresh";
}

TEST_F(TListDlgTest, EditingARowRewritesThatPointOfTheEditedLine) {
    MarinerObjectHeader h = Header(kObjectLine, 10007, 100, 100);
    ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
    for (std::uint16_t n = 1; n <= 2; ++n) {
        MarinerObjectPoint p{};
        p.id = 10007;
        p.number = n;
        p.lat = 100 * n;
        p.lon = 100;
        // A value the grid does not show. It survives only if the window reads the stored point
        // and changes the position in it, instead of writing a new record.
        p.values[8] = 9999;
        ASSERT_TRUE(store.WritePoint(p));
    }
    LineEditState = kLineEditing;
    EditedLineId = 10007;
    EditPointCount = 0;  // a stored line under edit is not new
    window.show();
    EXPECT_EQ(window.Grid->horizontalHeaderItem(0)->text(), QStringLiteral("Pt."));
    // Two stored points and one empty row for the next.
    ASSERT_EQ(window.Grid->rowCount(), 3);
    // Only the latitude is typed; row 1 is point 2, whose latitude goes from 200 to 35700000.
    Type(1, 1, QStringLiteral("5930000N"));
    MarinerObjectPoint p{};
    ASSERT_TRUE(store.ReadPoint(10007, 2, p));
    EXPECT_EQ(+p.lat, 35700000);
    EXPECT_EQ(+p.values[8], 9999) << "the point keeps its other values";
    EXPECT_EQ(chartStore->adds, 0) << "no new object";
    EXPECT_EQ(EditPointCount, 0) << "nothing was added";
}

// When a start position is taken the window tries again, up to a limit. With every try refused, no
// line may be left half made: the edited id stays 0, the information window is not called and one
// message is given.
TEST_F(TListDlgTest, ANewObjectWhoseStartStaysTakenIsGivenUp) {
    chartStore->refuseAll = true;
    window.show();
    Type(0, 1, QStringLiteral("5930000N"));
    Type(0, 2, QStringLiteral("01030000E"));
    // The first attempt and 1000 more.
    EXPECT_EQ(chartStore->adds, 1001) << "the nudging ends";
    EXPECT_EQ(EditedLineId, 0u);
    EXPECT_TRUE(informed.empty());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Point 1 was not stored.");
}

}  // namespace
