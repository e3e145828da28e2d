// "Replace ?" and the depth value popup: the question's texts, each button's answer,
// "Yes to all" holding for one copy run and no further, names shown as plain text, and
// "Del" deleting a stored sounding.
#include "mariner/TDlgCopy.h"
#include "mariner/TDptEdit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QCursor>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "FakeMarinerObjects.h"
#include "MarinerStoreTestSupport.h"
#include "mariner/MarinerStoreAccess.h"
#include "mariner/records/BackupArchive.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Presses a button of the next modal window once its loop runs.
void PressWhenShown(QPushButton* button) {
    // A zero timer fires only when an event loop runs, so this must be called before the blocking
    // Ask or ProcessDepthGrid, not after. The button is the timer's context object: if it is
    // destroyed first, the click is dropped.
    QTimer::singleShot(0, button, [button] { button->click(); });
}

// The start latitude is derived from the id, 42 giving 42000, so two headers with the same id also
// lie at the same place. Since h starts zeroed and strncpy copies at most size - 1 bytes, a name
// that is too long is cut but still ends in a zero.
MarinerObjectHeader Object(std::uint16_t type, std::uint32_t id, std::uint32_t time, const char* name = "") {
    MarinerObjectHeader h{};
    h.type = type;
    h.id = id;
    h.time = time;
    h.startLat = static_cast<std::int32_t>(id) * 1000;
    h.startLon = 5000;
    std::strncpy(h.name, name, sizeof h.name - 1);
    return h;
}

// Runs the dialog against a scratch store with the time zone fixed at UTC, since the dates in the
// window are compared as text. Members are built before SetUp runs, so the dialog already exists
// when TZ changes; the tests format times later, in FormShow or Ask.
class ReplaceDialogTest : public MarinerStoreFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        const char* tz = std::getenv("TZ");
        savedTz = tz != nullptr ? tz : "";
        hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // The C library takes over the changed TZ here; setenv alone need not affect local time
        // conversions already set up.
        tzset();
        MarinerStoreFixture::SetUp();
    }
    void TearDown() override {
        MarinerStoreFixture::TearDown();
        // An unset TZ and an empty one both leave savedTz empty, so hadTz tells them apart and the
        // environment goes back exactly as it was.
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string savedTz;
    bool hadTz = false;
    // The application first: the window below is a widget.
    const bool applicationReady = testsupport::EnsureWidgetApplication();
    // Members are initialised in declaration order, so this must stay below applicationReady: Qt
    // aborts when a widget is created without an application. The check in SetUp comes too late
    // for that and serves to report a failure.
    TDlgCopy dialog;
};

TEST_F(ReplaceDialogTest, TheQuestionNamesBothObjectsAndTheirTimes) {
    struct Case {
        std::uint16_t type;
        const char* caption;
    };
    // Zones and fields share the word "area", and a position line gets the general word "object".
    // The number in the caption is the header's id.
    const Case cases[] = {{kObjectTrack, "Replace track 42"},        {kObjectRoute, "Replace route 42"},
                          {kObjectLine, "Replace line 42"},          {kObjectSymbol, "Replace symbol 42"},
                          {kObjectZone, "Replace area 42"},          {kObjectField, "Replace area 42"},
                          {kObjectPositionLine, "Replace object 42"}};
    for (const Case& c : cases) EXPECT_EQ(TDlgCopy::Caption(Object(c.type, 42, 0)), QString::fromLatin1(c.caption));

    // 1700000000 is 14 November 2023 22:13:20 UTC. The question comes when the stored
    // object is the newer: the received one is older, and is called so.
    dialog.FormShow(Object(kObjectRoute, 9, 1700000000, "Sound"), Object(kObjectRoute, 42, 1600000000, "<b>Fjord</b>"));
    // The title takes its number from the second argument, the received object: 42 and not the
    // stored 9.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Replace route 42"));
    EXPECT_EQ(dialog.Text->text(),
              QStringLiteral("Replace the stored route \"Sound\" (newer) with the received \"<b>Fjord</b>\" (older)?"));
    EXPECT_EQ(dialog.Text->textFormat(), Qt::PlainText) << "a name is never markup";
    // 1600000000 is 13 September 2020 12:26:40 UTC. The text is day/month-year and hours:minutes,
    // with the seconds dropped rather than rounded.
    EXPECT_EQ(dialog.lblDated->text() + " " + dialog.TxtDated->text(),
              QStringLiteral("received, dated 13/09-20 12:26"));
    EXPECT_EQ(dialog.lblOlder->text() + " " + dialog.TxtOlder->text(), QStringLiteral("stored, dated 14/11-23 22:13"));
    // Filling the window chooses nothing: answer stays 0 until a reply is given, and the replies
    // count from 1.
    EXPECT_EQ(dialog.answer, 0);
}

TEST_F(ReplaceDialogTest, EachButtonAnswersAndClosesTheWindow) {
    struct Case {
        QPushButton* button;
        ReplaceAnswer expected;
        int answer;
    };
    const Case cases[] = {{dialog.btnYes, ReplaceAnswer::Yes, 1},
                          {dialog.btnNo, ReplaceAnswer::No, 2},
                          {dialog.btnYesAll, ReplaceAnswer::YesToAll, 3},
                          {dialog.btnNoAll, ReplaceAnswer::NoToAll, 4}};
    for (const Case& c : cases) {
        // Ask does not return until the window closes, so the press has to be waiting beforehand.
        // The same dialog serves all four passes, which also shows that an earlier answer does not
        // stick.
        PressWhenShown(c.button);
        EXPECT_EQ(dialog.Ask(Object(kObjectTrack, 1, 10), Object(kObjectTrack, 2, 5)), c.expected)
            << c.button->text().toStdString();
        EXPECT_EQ(dialog.answer, c.answer);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Closed without a button: No.
    QTimer::singleShot(0, &dialog, [this] { dialog.reject(); });
    // The last pass of the loop left NoToAll behind, so getting No here proves that closing the
    // window sets its own answer.
    EXPECT_EQ(dialog.Ask(Object(kObjectTrack, 1, 10), Object(kObjectTrack, 2, 5)), ReplaceAnswer::No);
}

TEST_F(ReplaceDialogTest, YesToAllHoldsForOneCopyRun) {
    // Two stored symbols newer than the two that come in at their places.
    for (std::uint32_t id : {20001u, 20002u})
        ASSERT_EQ(store.AddHeader(Object(kObjectSymbol, id, 2000)), IMarinerStore::AddResult::Added);
    int asked = 0;
    // One copy run: its "to all" answers are its own.
    const auto run = [&] {
        // Both flags live as long as one run and are handed to StoreImportedObject for both
        // objects. That carries "Yes to all" from the first object to the second, while the next
        // run starts with both false.
        bool yesToAll = false, noToAll = false;
        DataCopyInputs inputs;
        DataCopyHost host;
        host.askReplace = [&](const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming) {
            ++asked;
            // The press is queued inside the callback, so a click exists only for a question
            // really asked and none is left over for a later window.
            PressWhenShown(dialog.btnYesAll);
            return dialog.Ask(stored, incoming);
        };
        int stored = 0;
        for (std::uint32_t id : {20001u, 20002u}) {
            // Time 1000 is older than the stored 2000, and the equal id gives the same position,
            // so the incoming symbol meets a newer stored one and the question comes up.
            MarinerObjectHeader incoming = Object(kObjectSymbol, id, 1000);
            if (StoreImportedObject(store, incoming, kObjectSymbol, inputs, host, yesToAll, noToAll)) ++stored;
        }
        return stored;
    };
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(asked, 1) << "the second object was replaced without asking";
    // The replacements are older now; make them newer again for the second run.
    for (MarinerObjectHeader h : StoreObjectReader(store).HeadersOfType(kObjectSymbol)) {
        h.time = 3000;
        // h is a copy of the stored header, so the new time counts only once it is written back.
        // At 3000 the stored symbols are again newer than the incoming 1000.
        ASSERT_TRUE(store.RewriteHeader(h));
    }
    EXPECT_EQ(run(), 2);
    // The counter is shared by both runs: one question from the first and one from the second.
    EXPECT_EQ(asked, 2) << "the next run asks again";
}

TEST_F(ReplaceDialogTest, AnInjectedAnswerIsGivenWithoutTheWindow) {
    // No button press is queued in this test. If Ask opened the window in spite of the injected
    // answer, it would wait for a click that never comes.
    dialog.injectedAnswer = [](const MarinerObjectHeader&, const MarinerObjectHeader&) {
        return std::optional<ReplaceAnswer>(ReplaceAnswer::NoToAll);
    };
    EXPECT_EQ(dialog.Ask(Object(kObjectLine, 1, 10), Object(kObjectLine, 10003, 5, "Reef")), ReplaceAnswer::NoToAll);
    EXPECT_EQ(dialog.answer, 4);
    EXPECT_TRUE(dialog.Text->text().contains(QStringLiteral("\"Reef\""))) << "the window is filled all the same";
    EXPECT_FALSE(dialog.isVisible());
}

// 256 cells of 1000 units to a tile of 256000 units.
constexpr DepthGridGeometry kGeometry{256000, 1000};
const DepthTileNumber kTile{40, 30};

// Puts a depth store over the fixture's scratch store in place of the global one, and lets
// ProcessDepthGrid open the real popup on a simulated click. The tests then read the tile back
// from the file to see what the answer did.
class DepthPopupTest : public MarinerStoreFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        MarinerStoreFixture::SetUp();
        ResetDepthRecording();
        DepthGrid.gridUnit = kGeometry.tileSide;
        // The fixture and the DepthTileStore share this one object, so Stored() reads the same
        // file that the installed store works on.
        file = std::make_shared<StoreDepthTileFile>(store);
        previous = SetDepthStore(std::make_unique<DepthTileStore>(file));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the replacement store rests on the fixture's
        // store, so it has to leave the global slot before the base class tears that store down.
        SetDepthStore(std::move(previous));
        ResetDepthRecording();
        MarinerStoreFixture::TearDown();
    }
    // Column and row are narrowed to a byte, which fits the 256 cells of a tile side, 0 to 255.
    // The depth is in tenths: 125 stands for 12.5.
    DepthTileCell Sounding(int column, int row, std::uint16_t depth10) {
        DepthTileCell c{};
        c.column = static_cast<std::uint8_t>(column);
        c.row = static_cast<std::uint8_t>(row);
        c.depth10 = depth10;
        c.count = 3;
        return c;
    }
    // A click on cell (7, 8) answered by pressing `button` in the popup.
    DepthWalkResult ClickSounding(QPushButton* button) {
        const LinearMiniView view(0.6, 3.0, 100.0);
        DepthWalkContext context;
        context.view = &view;
        context.windowRight = 2000;
        context.windowBottom = 2000;
        context.popup = popup.Popup();
        context.pendingSoundings = &pending;
        // The cursor is computed by the same view the walk uses, so the click falls on cell (7, 8)
        // without any pixel numbers written by hand.
        EXPECT_TRUE(view.PositionToPixel(CellCentre(kTile, 7, 8, kGeometry), context.cursor));
        const geodesy::UnitPoint sw = CellCentre(kTile, 0, 0, kGeometry);
        const geodesy::UnitPoint ne = CellCentre(kTile, 255, 255, kGeometry);
        PressWhenShown(button);
        // The extent runs from the first cell's centre to the last one's, widened by 5000 units or
        // five cells on all sides, so the whole tile lies in view. The call blocks while the popup
        // is open, which is why the press is queued just before it.
        return ProcessDepthGrid(*file, kGeometry,
                                ViewExtent{sw.lon - 5000, sw.lat - 5000, ne.lon + 5000, ne.lat + 5000},
                                DepthWalkMode::Edit, DepthWalkSettings{}, context);
    }
    std::vector<DepthTileCell> Stored() {
        std::vector<DepthTileCell> cells;
        file->Read(KeyOf(kTile), cells);
        return cells;
    }

    std::shared_ptr<StoreDepthTileFile> file;
    std::unique_ptr<IDepthStore> previous;
    // The application first: the window below is a widget.
    const bool applicationReady = testsupport::EnsureWidgetApplication();
    TDptEdit popup;
    bool pending = false;
};

TEST_F(DepthPopupTest, DelDeletesTheSoundingAndOkStoresTheValue) {
    EXPECT_EQ(popup.edRough->text(), QStringLiteral("0.979"));
    EXPECT_EQ(popup.edHard->text(), QStringLiteral("1.627"));
    EXPECT_TRUE(popup.edRough->isReadOnly());

    // The second sounding at (100, 100) is a bystander: it must survive both the change and the
    // deletion of the one at (7, 8).
    ASSERT_TRUE(file->Write(KeyOf(kTile), {Sounding(7, 8, 125), Sounding(100, 100, 300)}));
    // Queued ahead of the OK press inside ClickSounding, so the spin box holds 20 by the time OK
    // is clicked. Swapping the two would store the old value.
    QTimer::singleShot(0, popup.csDpt, [this] { popup.csDpt->setValue(20); });
    const DepthWalkResult ok = ClickSounding(popup.btnOK);
    EXPECT_TRUE(ok.edited);
    EXPECT_EQ(popup.result, 20);
    std::vector<DepthTileCell> cells = Stored();
    ASSERT_EQ(cells.size(), 2u);
    // The popup works in whole units and the tile in tenths, so 20 is stored as 200. The unary
    // plus makes an int copy, so that EXPECT_EQ binds no reference to the field itself.
    EXPECT_EQ(+cells.front().depth10, 200);

    const DepthWalkResult del = ClickSounding(popup.btnDel);
    EXPECT_TRUE(del.edited);
    // Del reports 0 as its result, and the walk turns that into removing the cell instead of
    // storing a depth of zero.
    EXPECT_EQ(popup.result, 0);
    cells = Stored();
    ASSERT_EQ(cells.size(), 1u) << "the sounding is gone";
    EXPECT_EQ(cells.front().column, 100);
}

// A click on a sounding brings the pointer onto the popup that opens beside it; OK, clicked
// where it is seen, puts the pointer back on the popup's corner, 29 pixels below the
// sounding (the chart window here is the screen).
TEST_F(DepthPopupTest, ThePointerComesOntoThePopupAndOkPutsItBesideTheSounding) {
    ASSERT_TRUE(file->Write(KeyOf(kTile), {Sounding(7, 8, 125)}));
    // The chart centred on the sounding: it lies at (500, 500) of the screen.
    const geodesy::UnitPoint centre = CellCentre(kTile, 7, 8, kGeometry);
    const LinearMiniView view(geodesy::UnitsToDegrees(centre.lat), geodesy::UnitsToDegrees(centre.lon), 100.0);
    IntPoint sounding{};
    ASSERT_TRUE(view.PositionToPixel(centre, sounding));
    // The two deviations are added and may reach 3 pixels together, which leaves room for rounding
    // positions to whole units and pixels.
    ASSERT_LT(std::abs(sounding.x - 500) + std::abs(sounding.y - 500), 4);
    // Parked in the screen's corner, far from the sounding, so that finding the pointer on the
    // popup later means it was moved there.
    QCursor::setPos(0, 0);
    bool onPopup = false;
    bool clicked = false;
    QTimer::singleShot(0, &popup, [&] {
        // Has to be sampled before the click, because OK moves the pointer away again.
        onPopup = popup.frameGeometry().contains(QCursor::pos());
        const ::testing::AssertionResult click = testsupport::ClickVisible(popup.btnOK);
        clicked = click;
        if (!click) {
            ADD_FAILURE() << click.message();
            // Without this a failed click would leave the popup open, and ProcessDepthGrid would
            // never return.
            popup.reject();
        }
    });
    DepthWalkContext context;
    context.view = &view;
    context.windowRight = 2000;
    context.windowBottom = 2000;
    context.popup = popup.Popup();
    context.pendingSoundings = &pending;
    context.cursor = sounding;
    const geodesy::UnitPoint sw = CellCentre(kTile, 0, 0, kGeometry);
    const geodesy::UnitPoint ne = CellCentre(kTile, 255, 255, kGeometry);
    const DepthWalkResult r =
        ProcessDepthGrid(*file, kGeometry, ViewExtent{sw.lon - 5000, sw.lat - 5000, ne.lon + 5000, ne.lat + 5000},
                         DepthWalkMode::Edit, DepthWalkSettings{}, context);
    EXPECT_TRUE(r.edited);
    EXPECT_TRUE(onPopup) << "pointer at " << QCursor::pos().x() << "," << QCursor::pos().y();
    EXPECT_TRUE(clicked);
    // For a sounding at (500, 500) the pointer ends at (502, 529).
    EXPECT_EQ(QCursor::pos(), QPoint(sounding.x + 2, sounding.y + 29));
}

TEST_F(DepthPopupTest, ClosedWithoutAButtonChangesNothing) {
    ASSERT_TRUE(file->Write(KeyOf(kTile), {Sounding(7, 8, 125)}));
    QTimer::singleShot(0, &popup, [this] { popup.reject(); });
    // Ask is called directly here, without the grid walk. Dismissing the popup hands back the
    // depth that was passed in, 12, so a caller sees no change.
    EXPECT_EQ(popup.Ask(12, IntPoint{10, 10}, 54), 12);
    EXPECT_EQ(+Stored().front().depth10, 125);
}

}  // namespace
