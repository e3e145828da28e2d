// The AIS data window over a real station file: typed and stepped searches by each
// index, the field keys, the stored time on the button, a search that finds nothing,
// the hand-over to the replay, its placement; and the main window's "Query ais
// database" button opening it with the station file connected to the target table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include "AppTestSupport.h"
#include "frame/app/AppWindows.h"
#include "sensors/AisFiles.h"
#include "sensors/AisStationFile.h"
#include "sensors/TAisDbDlg.h"
#include "sensors/TargetUpdate.h"
#include "tests/sensors/AisStationFileFixture.h"

namespace {

// The clock handed to the window is fixed at this second, and the stored times of the stations are
// set relative to it.
constexpr std::int32_t kNow = 1'800'000'000;

// sendEvent delivers at once, so the window has finished handling the key when this returns and a
// test can check the result on its next line. Cursor and Enter keys are sent without text.
void Press(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Types into a field as the navigator does, key by key.
void Type(QLineEdit* field, const char* text) {
    // Qt's key codes for letters are the upper-case character codes, so 'b' is sent as key 66
    // while its text stays "b". Turning the text into capitals is thus left to the window.
    for (const char* c = text; *c != 0; ++c)
        Press(field, QChar(QLatin1Char(*c)).toUpper().unicode(), QString(QLatin1Char(*c)));
}

// The release event carries no held buttons, since Qt lists there what is still down after the
// event.
void Click(QWidget* w) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Gives each test a window over a station file with four known stations. The hooks that the window
// calls record into the fixture, so tests can check what was handed over without a main window or
// a replay.
class AisDataWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        AisDataWindowHooks = {};
        // A skip in SetUp leaves out the test body, but TearDown still runs, then with no window
        // created.
        if (!stationFile.file.IsOpen()) GTEST_SKIP() << "the keyed record store is not available";
        // The stations sort differently by index, so a search in the wrong one tends to show
        // another name. By name: ALPHA, BRAKE, BREMEN, CELTIC. By MMSI and IMO: BREMEN, ALPHA,
        // CELTIC, BRAKE. By call sign: BRAKE, BREMEN, CELTIC, ALPHA.
        Put(244000001, "BREMEN", 9000001, "DABC", kNow - 3 * 3600);
        Put(244000004, "BRAKE", 9000004, "DAAA", kNow - 7200);
        Put(244000003, "CELTIC", 9000003, "EIXY", kNow - 60);
        Put(244000002, "ALPHA", 9000002, "PBXY", kNow - 86400);
        AisDataWindowHooks.now = [] { return kNow; };
        AisDataWindowHooks.stationForReplay = [this](std::int32_t mmsi) { handed.push_back(mmsi); };
        AisDataWindowHooks.startReplay = [this](const QDateTime& time, std::int32_t mmsi) {
            replays.push_back({time, mmsi});
        };
        AisDataWindowHooks.windowHidden = [this] { ++hidden; };
        // The hooks are in place before the window is built and shown, so calls made while it
        // opens already reach the fixture.
        window = std::make_unique<TAisDbDlg>();
        window->show();
    }
    // The hooks hold a pointer to this fixture and are global, so they must be cleared before it
    // goes; the window, which calls them, is destroyed first.
    void TearDown() override {
        window.reset();
        AisDataWindowHooks = {};
    }
    void Put(std::int32_t mmsi, const char* name, std::int32_t imo, const char* callSign, std::int32_t stored) {
        AisStaticRecord r = StationRecord(mmsi, name, imo, callSign);
        r.stat.storedTime = stored;
        stations.Write(r);
    }
    QString Shown() const { return window->edName->text(); }

    struct Replay {
        QDateTime time;
        std::int32_t mmsi;
    };
    // Declared before the window and so destroyed after it. It is built before SetUp runs, which
    // is why SetUp can ask whether the file opened.
    StationFileFixture stationFile{false};
    AisStationFile stations;
    std::vector<std::int32_t> handed;
    std::vector<Replay> replays;
    int hidden = 0;
    std::unique_ptr<TAisDbDlg> window;
};

// BRE is no station's name but falls between BRAKE and BREMEN, so Up must land on BREMEN and, when
// typed again later, Down on BRAKE. The steps in between run BREMEN, CELTIC, back to BREMEN, then
// BRAKE.
TEST_F(AisDataWindowTest, TypedNameThenStepsThroughTheNames) {
    Type(window->edName, "bre");
    EXPECT_EQ(Shown(), QStringLiteral("BRE")) << "names are typed upper-case";
    EXPECT_TRUE(window->Typed());
    Press(window->edName, Qt::Key_Up);
    EXPECT_EQ(Shown(), QStringLiteral("BREMEN")) << "the first name after BRE";
    EXPECT_EQ(window->edMmsi->text(), QStringLiteral("244000001"));
    // The IMO number is shown with nine digits: 9000001 gains two leading zeros.
    EXPECT_EQ(window->edImo->text(), QStringLiteral("009000001"));
    EXPECT_EQ(window->edCall->text(), QStringLiteral("DABC"));
    // A found station ends the typed state, so the next step starts from the station shown instead
    // of reading the field as a new key.
    EXPECT_FALSE(window->Typed());
    EXPECT_EQ(window->udSeek->value(), 1) << "Up moves the arrows by one and searches once";
    // One entry shows that the key press led to a single search; a second search by the arrow
    // control would hand over another station.
    EXPECT_EQ(handed, (std::vector<std::int32_t>{244000001}));

    // Untyped, the search goes on from the shown station in the name index.
    Press(window->edName, Qt::Key_Up);
    EXPECT_EQ(Shown(), QStringLiteral("CELTIC"));
    Press(window->edName, Qt::Key_Down);
    Press(window->edName, Qt::Key_Down);
    EXPECT_EQ(Shown(), QStringLiteral("BRAKE"));
    // The arrows of the window search too.
    window->udSeek->stepUp();
    EXPECT_EQ(Shown(), QStringLiteral("BREMEN"));
    window->udSeek->stepDown();
    EXPECT_EQ(Shown(), QStringLiteral("BRAKE"));

    // Typed again: the key comes from the field, below it for Down.
    window->edName->clear();
    Type(window->edName, "BRE");
    Press(window->edName, Qt::Key_Down);
    EXPECT_EQ(Shown(), QStringLiteral("BRAKE"));
}

// The search leaves out the typed key itself: 244000002 is ALPHA, yet Up gives CELTIC (244000003)
// and Down gives BREMEN (244000001). A partial key works as a position, so Down from call sign E
// finds DABC, the last one before it.
TEST_F(AisDataWindowTest, TypedKeysOfTheOtherIndexes) {
    struct Case {
        const char* name;
        QLineEdit* TAisDbDlg::*field;
        const char* typed;
        int key;
        const char* expected;
    } cases[] = {
        {"MMSI above", &TAisDbDlg::edMmsi, "244000002", Qt::Key_Up, "CELTIC"},
        {"MMSI below", &TAisDbDlg::edMmsi, "244000002", Qt::Key_Down, "BREMEN"},
        {"IMO above", &TAisDbDlg::edImo, "9000003", Qt::Key_Up, "BRAKE"},
        {"call sign below", &TAisDbDlg::edCall, "E", Qt::Key_Down, "BREMEN"},
        {"call sign typed in lower case", &TAisDbDlg::edCall, "p", Qt::Key_Up, "ALPHA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds pointers to members because the window is created anew for each test;
        // the field is looked up in the current window here.
        QLineEdit* field = (*window).*c.field;
        // The click makes this field's index the current one, which the search keys then use.
        Click(field);
        EXPECT_EQ(window->SearchField(), field);
        field->clear();
        Type(field, c.typed);
        Press(field, c.key);
        EXPECT_EQ(Shown(), QString::fromLatin1(c.expected));
    }
    // Typing in a field that is not the current one still searches the current index.
    Click(window->edName);
    window->edMmsi->clear();
    Type(window->edMmsi, "1");
    // Up from C in the name index gives CELTIC. Had the 1 in the MMSI field been used as the key,
    // the lowest MMSI would have come up, which is BREMEN.
    window->edName->setText(QStringLiteral("C"));
    Press(window->edName, Qt::Key_Up);
    EXPECT_EQ(Shown(), QStringLiteral("CELTIC"));
}

TEST_F(AisDataWindowTest, LeftAndRightMoveTheSearchFieldAndWrap) {
    struct Case {
        const char* name;
        int from;
        int key;
        int to;
        QLineEdit* TAisDbDlg::*field;
    } cases[] = {
        {"left from name wraps to call sign", kAisNameIndex, Qt::Key_Left, kAisCallSignIndex, &TAisDbDlg::edCall},
        {"right from call sign wraps to name", kAisCallSignIndex, Qt::Key_Right, kAisNameIndex, &TAisDbDlg::edName},
        {"right from name to MMSI", kAisNameIndex, Qt::Key_Right, kAisMmsiIndex, &TAisDbDlg::edMmsi},
        {"left from IMO to MMSI", kAisImoIndex, Qt::Key_Left, kAisMmsiIndex, &TAisDbDlg::edMmsi},
    };
    // Listed in the order of the index constants, starting with the name, so that an index minus
    // kAisNameIndex is the position in this array.
    QLineEdit* TAisDbDlg::*const fields[] = {&TAisDbDlg::edName, &TAisDbDlg::edMmsi, &TAisDbDlg::edImo,
                                             &TAisDbDlg::edCall};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* start = (*window).*fields[c.from - kAisNameIndex];
        Click(start);
        // The click chooses the search field; the focus is set explicitly so that its move with
        // the arrow key starts from a known field.
        start->setFocus();
        ASSERT_EQ(window->SearchIndex(), c.from);
        Press(start, c.key);
        EXPECT_EQ(window->SearchIndex(), c.to);
        QLineEdit* expected = (*window).*c.field;
        EXPECT_EQ(window->SearchField(), expected);
        // focusWidget gives the child last focused within the window, even when the window itself
        // is not active, so the check does not depend on the desktop.
        EXPECT_EQ(window->focusWidget(), expected);
        // Only the current field is painted in the highlight colour.
        for (QLineEdit* TAisDbDlg::*f : fields) {
            QLineEdit* e = (*window).*f;
            // The highlight is compared with the window's own palette, not a fixed colour, so the
            // test holds under different styles.
            const bool highlighted = e->palette().color(QPalette::Base) == window->palette().color(QPalette::Highlight);
            EXPECT_EQ(highlighted, e == expected) << e->objectName().toStdString();
        }
    }
}

// The window's clock hook says kNow and BREMEN was stored 3 * 3600 seconds before that, yet the
// shown time is expected three hours before the system clock. The age is thus taken from the
// hook's clock and subtracted from the real one. Times taken before and after the search enclose
// the result.
TEST_F(AisDataWindowTest, ButtonShowsWhenTheStationWasStored) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-3 * 3600);
    Type(window->edName, "BRE");
    Press(window->edName, Qt::Key_Up);
    const QDateTime after = QDateTime::currentDateTime().addSecs(-3 * 3600);
    ASSERT_EQ(Shown(), QStringLiteral("BREMEN"));
    EXPECT_GE(window->ShownTime(), before);
    EXPECT_LE(window->ShownTime(), after);
    const QString caption = window->btnShow->text();
    // The caption goes down to minutes, and a minute may change between the two readings, so
    // either one is accepted.
    EXPECT_TRUE(caption == StoredTimeCaption(before) || caption == StoredTimeCaption(after)) << caption.toStdString();
    // The date and the time in numbers, two blanks between them.
    EXPECT_TRUE(caption.startsWith(before.date().toString(QStringLiteral("dd.MM.yyyy  "))) ||
                caption.startsWith(after.date().toString(QStringLiteral("dd.MM.yyyy  "))))
        << caption.toStdString();
    // Checks the end of the caption separately from the date, again allowing for a change of
    // minute during the search.
    EXPECT_TRUE(caption.endsWith(before.time().toString(QStringLiteral("  HH:mm"))) ||
                caption.endsWith(after.time().toString(QStringLiteral("  HH:mm"))))
        << caption.toStdString();
    // Three hours back from after 03:00 is still today.
    if (QTime::currentTime().hour() >= 3) {
        EXPECT_TRUE(caption.startsWith(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    }
}

// The names run from ALPHA to CELTIC. Nothing follows CELTIC or ZZZ, and A sorts before ALPHA, so
// each of the three searches runs off an end of the index.
TEST_F(AisDataWindowTest, SearchThatFindsNothingSaysSoAndHandsNothingOver) {
    struct Case {
        const char* name;
        const char* typed;  // nullptr: step from the shown station
        int key;
    } cases[] = {
        {"nothing after the last name", nullptr, Qt::Key_Up},
        {"no name after ZZZ", "ZZZ", Qt::Key_Up},
        {"no name before A", "A", Qt::Key_Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the fields directly to stand for CELTIC, the last name, being shown. This also
        // restores them after the previous case.
        window->edName->setText(QStringLiteral("CELTIC"));
        window->edMmsi->setText(QStringLiteral("244000003"));
        if (c.typed != nullptr) {
            window->edName->clear();
            Type(window->edName, c.typed);
        }
        // Emptied right before the key press, so that an entry found below can come from this
        // search alone.
        handed.clear();
        Press(window->edName, c.key);
        EXPECT_EQ(window->btnShow->text(), QStringLiteral("not found"));
        EXPECT_TRUE(handed.empty());
        // An MMSI of 0 means that no station is shown; it is this value, not the text of the MMSI
        // field, that shows there is nothing to replay.
        EXPECT_EQ(window->ShownMmsi(), 0);
        EXPECT_FALSE(window->Typed());
        // The MMSI field still holds a number, but there is no station to replay.
        window->btnShow->click();
        Press(window->edName, Qt::Key_Return);
        EXPECT_TRUE(replays.empty());
        EXPECT_TRUE(window->isVisible());
    }

    // A station file that is not open finds nothing either.
    AisFiles.stationFile = nullptr;
    // Enter searches when the MMSI field is empty, so it is cleared to make Enter try the closed
    // file.
    window->edMmsi->clear();
    Press(window->edName, Qt::Key_Return);
    EXPECT_EQ(window->btnShow->text(), QStringLiteral("not found"));
    EXPECT_TRUE(handed.empty());
}

// Enter has two roles: with an empty MMSI field it searches, and with a station shown it starts
// the replay. The first press must therefore leave the replay list empty and the second must add
// one entry.
TEST_F(AisDataWindowTest, EnterSearchesThenStartsTheReplayOfTheShownStation) {
    // Empty MMSI field: Enter searches up from the lowest MMSI.
    Press(window->edName, Qt::Key_Return);
    ASSERT_EQ(window->edMmsi->text(), QStringLiteral("244000001"));
    EXPECT_TRUE(replays.empty());
    // Kept before the second Enter, which hides the window, to compare with the time the replay
    // receives.
    const QDateTime shown = window->ShownTime();

    Press(window->edName, Qt::Key_Return);
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].mmsi, 244000001);
    EXPECT_EQ(replays[0].time, shown);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(hidden, 1) << "hiding releases the main window's button";

    // Without a replay to start the button does nothing.
    window->show();
    // The replay hid the window, so it is shown again first. With the hook empty, neither Enter
    // nor the button may call it or hide the window.
    AisDataWindowHooks.startReplay = nullptr;
    Press(window->edName, Qt::Key_Return);
    window->btnShow->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(replays.size(), 1u);
}

// Leaves a found station and the call sign as search field before hiding, so the checks after the
// second show prove that opening resets both the contents and the search index.
TEST_F(AisDataWindowTest, OpensAtTheBottomLeftOfTheMainPanelWithEmptyFields) {
    Type(window->edName, "BRE");
    Press(window->edName, Qt::Key_Up);
    Click(window->edCall);
    window->hide();
    // The hook fills in the main window's frame and the panel width, and returns true to say that
    // they are valid. The numbers put the panel's left edge at 1600 - 262 = 1338.
    AisDataWindowHooks.mainWindowFrame = [](QRect& main, int& panelWidth) {
        main = QRect(0, 0, 1600, 1000);
        panelWidth = 262;
        return true;
    };
    window->show();
    // The whole window, its frame too, left of the panel and above the screen's bottom.
    const QSize outer = window->frameGeometry().size();
    // The window's right edge meets the panel and its lower edge the bottom of the frame. An outer
    // size of 300 by 400, for example, would give the position (1038, 600).
    EXPECT_EQ(window->pos(), QPoint(1600 - 262 - outer.width(), 1000 - outer.height()));
    for (QLineEdit* e : {window->edName, window->edMmsi, window->edImo, window->edCall})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_TRUE(window->btnShow->text().isEmpty());
    EXPECT_EQ(window->SearchIndex(), kAisNameIndex);
    EXPECT_EQ(window->focusWidget(), window->edName);
    EXPECT_EQ(window->ShownMmsi(), 0);
}

// The main window's "Query ais database" button opens the window beside the main panel,
// and hiding it releases the button; the target table has the station file.
class AisDataWindowWiringTest : public ::testing::Test {
protected:
    // The order matters: widgets need the application object, the app windows are created from the
    // form, and the target table is connected once both exist.
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ConnectTargetTable();
    }
    // Takes things down in reverse: the app windows go before the form they were created from, and
    // then the global links and hooks are emptied so the next test starts without pointers to
    // them.
    void TearDown() override {
        DestroyAppWindows();
        form.reset();
        AisDataWindowHooks = {};
        TargetLinks = TargetTableLinks{};
        ResetAppGlobals();
    }
    // Declared before the form, so the program folder is still there while the form is destroyed.
    TempProgramFolder folder;
    std::unique_ptr<TForm1> form;
};

TEST_F(AisDataWindowWiringTest, ButtonOpensAndHidingReleasesIt) {
    ASSERT_NE(AisDbDlg, nullptr);
    // The link is held as a pointer to a more general type; the cast gives null both for a missing
    // link and for a different kind of station source.
    EXPECT_NE(dynamic_cast<AisStationFile*>(TargetLinks.stations), nullptr);
    auto* button = FindControl<QPushButton>(form.get(), "btnAisDb");
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(AisDbDlg->isVisible());
    EXPECT_TRUE(button->isChecked());
    const QRect main = form->geometry();
    const QSize outer = AisDbDlg->frameGeometry().size();
    // Adds x and width instead of calling QRect::right(), which for historical reasons gives one
    // pixel less than the true edge.
    EXPECT_EQ(AisDbDlg->pos(), QPoint(main.x() + main.width() - form->MainPanel->width() - outer.width(),
                                      main.y() + main.height() - outer.height()));
    // Hides the window directly, not through its button, to check that the button follows. If it
    // stayed checked, the next click would release it instead of opening the window.
    AisDbDlg->hide();
    EXPECT_FALSE(button->isChecked());
    button->click();
    EXPECT_TRUE(AisDbDlg->isVisible());
    // A click while the window is open closes it, so the button works as a switch.
    button->click();
    EXPECT_FALSE(AisDbDlg->isVisible());
}

}  // namespace
