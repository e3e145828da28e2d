// The route-draft planning window offscreen over a scripted engine: the port type-ahead,
// the stop colours and CREATE ROUTE by depth and draught, the Set caption from a chart
// position, restriction lines and what hiding the window empties.
#include "routes/TCRoutesDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ScriptedRouteEngine.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "platform/libs/MessageBox.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WidgetApplication.h"

namespace {

using testsupport::ScriptedEngine;

// Drives a real route window through its named child widgets and compares what it shows with the
// global RoutesManager behind it. SetUp writes a small port list, puts a scripted engine behind
// the manager and only then creates the window, while TearDown takes these apart in the opposite
// order. The tests reach widgets by object name, feed ports in through typed keys and read results
// back from the window, the manager and the pick state. These globals are shared by the whole
// process, so each test depends on the fixture having set them first.
class TCRoutesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body but still runs TearDown, which copes with a
        // window and a manager that were not created yet.
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        const auto routing = folder_.Path() / "TestRouting";
        std::filesystem::create_directories(routing);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the engine is given the folder. The three depths matter: 8 lies below
        // the draught of 12 set further down, 20 lies above it, and 0 is a port without a depth.
        std::ofstream(routing / "Ports.txt") << "# name|country|lat|lon|max depth|size|flags|web|mail\n"
                                                "Portus|Testland|59.0|10.0|8|4|1|<b>web</b>|\n"
                                                "Porto Deep|Testland|59.1|10.1|20|8|3||\n"
                                                "Quay|Otherland|58.0|11.0|0|0|1||\n";
        std::ofstream(routing / "Passages.txt") << "Narrows|0|59.0 10.0;59.0 10.1;59.1 10.1\n";
        engine_ = std::make_shared<ScriptedEngine>(routing);
        // The factory hands out the engine the fixture already holds, so it has to be in place
        // before Init. It captures this, which is why TearDown replaces it with an empty one
        // before the fixture goes away.
        CRoutesManager::SetEngineFactory([this] { return std::pair<HRESULT, routing::RouteEnginePtr>{S_OK, engine_}; });
        RoutesManager = new CRoutesManager();
        ASSERT_EQ(RoutesManager->Init(std::make_shared<routing::RouteCatalogue>()), S_OK);
        // The own-ship tests use the same 58.5 and 10.5 as their specified position, so a change
        // here has to be made in their table as well.
        OwnShipState.position1Lat = 58.5;
        OwnShipState.position1Lon = 10.5;
        SettingsRecord.draught = 12;
        // -1 is the state with no restriction pick under way; pressing Add turns it to 1.
        RestrictionPickState = -1;
        dlg_ = std::make_unique<TCRoutesDlg>();
        dlg_->show();
    }
    void TearDown() override {
        // The window goes first, because it works on the global manager that the next line
        // deletes.
        dlg_.reset();
        delete RoutesManager;
        RoutesManager = nullptr;
        CRoutesManager::SetEngineFactory({});
        OwnShipState = OwnShipStateRecord{};
    }
    template <typename W>
    W* Find(const char* name) {
        // findChild searches the whole tree below the window, so a widget may move to another
        // panel without breaking a test, but a changed object name does. The check is EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        W* w = dlg_->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Keys as they reach the port box: the window looks at each before the box takes it.
    void Type(const QString& keys) {
        QComboBox* box = Find<QComboBox>("ComboBoxToPort");
        for (const QChar c : keys) {
            // The key code comes from the capital letter, as Qt numbers its letter keys: 'p' gives
            // 0x50, which is Qt::Key_P, while the event text keeps the small letter. A '\b' in the
            // string stands for Backspace and carries no text.
            const int key = c == QLatin1Char('\b') ? static_cast<int>(Qt::Key_Backspace) : c.toUpper().unicode();
            const QString text = c == QLatin1Char('\b') ? QString() : QString(c);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            // sendEvent delivers at once, so the window has dealt with each key before the next
            // one is sent and the tests need no event loop here.
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(box, &release);
        }
    }
    std::vector<std::string> PortNames() const {
        std::vector<std::string> names;
        // Reads the window's own port records, not the entries of the box, so that the tests can
        // compare the two.
        for (const TCRoutesPort& p : dlg_->Ports()) names.push_back(p.name);
        return names;
    }
    void AddPort(const char* name) {
        QComboBox* box = Find<QComboBox>("ComboBoxToPort");
        // The box may still hold the name of the port added before. Without the clear, the three
        // letters would be added to that text.
        box->lineEdit()->clear();
        // Three letters are what makes the window fetch ports: "Portus" is typed as "Por", and the
        // full name is then looked up in the list that results.
        Type(QString::fromLatin1(name).left(3));
        const int index = box->findText(QString::fromLatin1(name));
        ASSERT_GE(index, 0) << name;
        box->setCurrentIndex(index);
        // QComboBox sends its activated signal only for a choice made by the user, not for
        // setCurrentIndex, so the select handler is called by hand before the stop is added.
        dlg_->ComboBoxToPortSelect();
        Find<QPushButton>("ButtonAddWP")->click();
    }
    // The depth mark of a stop is kept in column 1 under Qt::UserRole + 1. The tests meet 0 for
    // deep enough, 1 for unknown or not checked, and 2 for too shallow.
    int RowMark(int row) { return Find<QTableWidget>("StringGridStops")->item(row, 1)->data(Qt::UserRole + 1).toInt(); }

    // Members are destroyed in reverse order, so the folder outlives the engine that was built on
    // it.
    testsupport::TempProgramFolder folder_{"zavivu-croutesdlg"};
    std::shared_ptr<ScriptedEngine> engine_;
    std::unique_ptr<TCRoutesDlg> dlg_;
};

TEST_F(TCRoutesDlgTest, PortTypeAheadFetchesForThreeLetters) {
    struct Step {
        const char* keys;
        std::vector<std::string> ports;
    };
    // The steps build on each other in one box. Its text runs "po", "por", "port", "p", "por", so
    // a step cannot be moved or removed without changing those after it. The ports are expected by
    // name, with Porto Deep before Portus, although the file lists them the other way round.
    const Step steps[] = {
        {"po", {}},                        // two letters: no ports yet
        {"r", {"Porto Deep", "Portus"}},   // the third letter fetches them
        {"t", {"Porto Deep", "Portus"}},   // a fourth fetches nothing new
        {"\b\b\b", {}},                    // back to one letter: the list is empty
        {"or", {"Porto Deep", "Portus"}},  // three again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        Type(QString::fromLatin1(s.keys));
        EXPECT_EQ(PortNames(), s.ports);
        // The box and the window's port records have to agree at each step, also when both are
        // empty.
        EXPECT_EQ(Find<QComboBox>("ComboBoxToPort")->count(), static_cast<int>(s.ports.size()));
    }
    // A country lists its ports at once.
    QComboBox* country = Find<QComboBox>("ComboBoxToCountry");
    ASSERT_EQ(country->itemText(0), "ALL");
    // The last keys typed were "por", yet Quay is expected: choosing a country does not need three
    // letters, nor a name that matches them.
    country->setCurrentIndex(country->findText(QStringLiteral("Otherland")));
    EXPECT_EQ(PortNames(), (std::vector<std::string>{"Quay"}));
}

// Keys typed into the port box while its list shows ports: a selection made with the keys
// is what the next key deletes or replaces, and a command (Ctrl+A) is no letter of the
// name.
TEST_F(TCRoutesDlgTest, TheNextKeyActsOnTheSelectionInThePortBox) {
    using Key = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    // Ctrl+A still arrives as the key A. Taken for a letter after "QU" it would make "QUA", three
    // letters that match Quay, which is what the last case guards against.
    const Key selectAll{Qt::Key_A, Qt::ControlModifier};
    const Key shiftLeft{Qt::Key_Left, Qt::ShiftModifier};
    struct Case {
        const char* name;
        const char* typed;
        std::vector<Key> keys;
        const char* text;
        std::vector<std::string> ports;
    };
    // The list follows the text that remains after the key. Two steps of Shift+Left in "PORT"
    // select "RT", Backspace leaves "PO", and two letters are too few for a list. End only drops
    // the selection, so "POR" and its two ports stay.
    const Case cases[] = {
        {"select all, Backspace", "POR", {selectAll, {Qt::Key_Backspace, {}}}, "", {}},
        {"select all, Delete", "PORT", {selectAll, {Qt::Key_Delete, {}}}, "", {}},
        {"select all, a letter", "PORT", {selectAll, {Qt::Key_Q, {}}}, "Q", {}},
        {"the last two selected backwards, Backspace",
         "PORT",
         {shiftLeft, shiftLeft, {Qt::Key_Backspace, {}}},
         "PO",
         {}},
        {"select all, End: the list stays", "POR", {selectAll, {Qt::Key_End, {}}}, "POR", {"Porto Deep", "Portus"}},
        {"Ctrl+A after two letters fetches no ports", "QU", {selectAll}, "QU", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window. Hiding and showing it, then clearing the edit, keeps one
        // case from starting with the text of the one before.
        dlg_->hide();
        dlg_->show();
        QComboBox* box = Find<QComboBox>("ComboBoxToPort");
        box->lineEdit()->clear();
        box->setFocus();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        // An editable QComboBox completes inline by default, which could turn "POR" into a longer
        // name. This makes sure that the typed letters alone stand in the box before the keys
        // under test.
        ASSERT_EQ(box->currentText().toStdString(), c.typed);
        for (const Key& k : c.keys) QTest::keyClick(box, k.first, k.second);
        EXPECT_EQ(box->currentText().toStdString(), c.text);
        EXPECT_EQ(PortNames(), c.ports);
        EXPECT_EQ(box->count(), static_cast<int>(c.ports.size()));
    }
}

TEST_F(TCRoutesDlgTest, ShallowPortColourAndCreateRoute) {
    QPushButton* create = Find<QPushButton>("ButtonGenerate");
    AddPort("Portus");  // 8 m with a draught of 12 m
    ASSERT_EQ(dlg_->Stops().size(), 1u);
    EXPECT_EQ(dlg_->Stops()[0].maxDepth, 8.0);
    // With the draught checked, 8 m against 12 m gives mark 2, which is colour code 10 and blocks
    // the button. Mark 1 is code 12 and does not block.
    EXPECT_EQ(RowMark(0), 2);
    EXPECT_EQ(TCRoutesDlg::MarkColourCode(RowMark(0)), 10);
    EXPECT_FALSE(create->isEnabled());

    Find<QCheckBox>("CheckBoxIgnoreDraft")->click();
    EXPECT_TRUE(RoutesManager->IgnoreDraft());
    EXPECT_EQ(RowMark(0), 1);
    EXPECT_EQ(TCRoutesDlg::MarkColourCode(RowMark(0)), 12);
    EXPECT_TRUE(create->isEnabled());
    // A second click turns the draught check on again, so that Portus counts as too shallow for
    // the steps below.
    Find<QCheckBox>("CheckBoxIgnoreDraft")->click();

    // A deep port: colour 14; a port without a depth: 12.
    AddPort("Porto Deep");
    // 20 m is more than the draught of 12 m, so the new second row is clear while row 0 keeps its
    // mark. One shallow stop is enough to hold the button back.
    EXPECT_EQ(TCRoutesDlg::MarkColourCode(RowMark(1)), 14);
    EXPECT_FALSE(create->isEnabled()) << "the shallow stop still blocks";
    ASSERT_FALSE(RoutesManager->Legs().empty()) << "each stop regenerates the preview";
    EXPECT_TRUE(RoutesManager->Legs().front().computed);
    // Deleting the shallow stop leaves the deep one alone: enabled.
    Find<QTableWidget>("StringGridStops")->setCurrentCell(0, 1);
    Find<QPushButton>("ButtonSelDel")->click();
    ASSERT_EQ(dlg_->Stops().size(), 1u);
    EXPECT_EQ(dlg_->Stops()[0].displayName, "Porto Deep");
    EXPECT_TRUE(create->isEnabled());
}

TEST_F(TCRoutesDlgTest, OwnShipStopsNeverEnableCreateRoute) {
    struct Case {
        const char* name;
        int kind;
        double lat, lon;
    };
    // The kind is both the way the stop is entered and the value expected back in the stop: 0 for
    // the present position, 1 for a specified one. The coordinates are used only for kind 1 and
    // equal the own-ship position from SetUp.
    const Case cases[] = {
        {"present vessel position", 0, 58.5, 10.5},
        {"a specified position at own ship", 1, 58.5, 10.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding empties the stops, so the second case again finds exactly one after its own Add.
        dlg_->hide();
        dlg_->show();
        if (c.kind == 0) {
            Find<QRadioButton>("RadioButtonToCurrent")->click();
        } else {
            // Set has to be down before the position is handed over, otherwise the window ignores
            // it.
            Find<QToolButton>("SpeedButtonToPosSet")->click();
            dlg_->SetSpecifiedPosition(geodesy::ToUnits({c.lat, c.lon}));
        }
        Find<QPushButton>("ButtonAddWP")->click();
        ASSERT_EQ(dlg_->Stops().size(), 1u);
        EXPECT_EQ(dlg_->Stops()[0].kind, c.kind);
        EXPECT_FALSE(Find<QPushButton>("ButtonGenerate")->isEnabled());
    }
}

TEST_F(TCRoutesDlgTest, SetTakesTheChartPositionAsItsCaption) {
    QToolButton* set = Find<QToolButton>("SpeedButtonToPosSet");
    QRadioButton* specified = Find<QRadioButton>("RadioButtonToSpecified");
    // Without Set down a chart position is not taken.
    dlg_->SetSpecifiedPosition(geodesy::ToUnits({1.0, 1.0}));
    // The latitude is still 0 and not 1, so the position offered without Set was dropped.
    EXPECT_EQ(dlg_->SpecifiedPosition().lat, 0);

    set->click();
    EXPECT_EQ(specified->text(), "--Left click in chart--");
    // The stop table is locked while the window waits for the chart click and is released once a
    // position has come in.
    EXPECT_FALSE(Find<QTableWidget>("StringGridStops")->isEnabled());
    // South and west are negative, so the sign has to cover degrees and minutes together: 12°
    // 30.5' S is -(12 + 0.508333), or -12.508333.
    const double lat = -(12 + 30.5 / 60.0), lon = -(45 + 5.0 / 60.0);
    dlg_->SetSpecifiedPosition(geodesy::ToUnits({lat, lon}));
    EXPECT_FALSE(set->isChecked());
    EXPECT_EQ(specified->text().toStdString(), " 12\u00b0 30.5' S  045\u00b0 05.0' W");
    EXPECT_TRUE(Find<QTableWidget>("StringGridStops")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("ButtonAddWP")->isEnabled());
    Find<QPushButton>("ButtonAddWP")->click();
    ASSERT_EQ(dlg_->Stops().size(), 1u);
    // The short name holds whole minutes padded with blanks, not zeros: 30.5' appears as 30 and
    // 5.0' as a blank and 5.
    EXPECT_EQ(dlg_->Stops()[0].shortName, "12 30S  45  5W");
}

TEST_F(TCRoutesDlgTest, RestrictionsAndHiding) {
    QToolButton* add = Find<QToolButton>("SpdBtnNewRestrict");
    QPushButton* del = Find<QPushButton>("BtnDelRestriction");
    add->click();
    // Pressing Add starts the pick on the chart. The two lines below are handed over directly, as
    // the ends of a finished pick.
    EXPECT_EQ(RestrictionPickState, 1);
    const geodesy::UnitPoint a = geodesy::ToUnits({58.9, 10.0}), b = geodesy::ToUnits({58.9, 10.2});
    dlg_->AddRestrictionLine(a, b);
    dlg_->AddRestrictionLine(a, a);  // one point is no line
    EXPECT_EQ(RoutesManager->Restrictions().size(), 1u);
    EXPECT_TRUE(del->isEnabled());
    // Another group button releases Add and ends the pick.
    Find<QToolButton>("SpeedButtonMore")->click();
    EXPECT_FALSE(add->isChecked());
    EXPECT_EQ(RestrictionPickState, -1);
    // The designed height, or more where the page's options need it in the face in use:
    // each of them whole inside the window.
    EXPECT_EQ(dlg_->height(), std::max(TCRoutesDlg::kFullHeight, dlg_->layout()->minimumSize().height()));
    for (const char* name :
         {"CheckBoxInshore", "CheckBoxRivers", "CheckBoxDeepwater", "CheckBoxDefaultDev", "CheckBoxIgnoreDraft"}) {
        QWidget* box = Find<QWidget>(name);
        // The box's rectangle is mapped from its own coordinates to those of the window, since its
        // position alone is relative to its parent.
        EXPECT_TRUE(dlg_->rect().contains(QRect(box->mapTo(dlg_.get(), QPoint(0, 0)), box->size()))) << name;
    }
    // The same button folds the page away again, which brings the window back to its short height.
    Find<QToolButton>("SpeedButtonMore")->click();
    EXPECT_EQ(dlg_->height(), TCRoutesDlg::kTopHeight);
    // With its only line gone, the delete button has nothing left to act on and goes grey.
    del->click();
    EXPECT_TRUE(RoutesManager->Restrictions().empty());
    EXPECT_FALSE(del->isEnabled());

    AddPort("Portus");
    AddPort("Quay");
    dlg_->AddRestrictionLine(a, b);
    // Makes sure there are legs before hiding, so that the empty list checked afterwards is the
    // work of hide().
    EXPECT_FALSE(RoutesManager->Legs().empty());
    dlg_->hide();
    EXPECT_TRUE(dlg_->Stops().empty());
    EXPECT_TRUE(RoutesManager->Legs().empty());
    EXPECT_TRUE(RoutesManager->Restrictions().empty());
    EXPECT_EQ(RestrictionPickState, -1);
}

// The option is pressed where the officer sees it: the window must show the box there.
void PressAtCentre(QWidget* window, QWidget* target) {
    // An ASSERT in this helper leaves only the helper, so the calling test goes on after a
    // failure, without the press.
    ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
    const QPoint centre = target->rect().center();
    // The events below are sent straight to the target and would reach it even if another widget
    // lay on top. childAt finds the widget that is really at that point, so a covered or cut-off
    // option fails here.
    ASSERT_EQ(window->childAt(target->mapTo(window, centre)), target)
        << "covered: " << target->objectName().toStdString();
    const QPointF local(centre), global(target->mapToGlobal(centre));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // In a release event the buttons argument gives those still held afterwards, so it is NoButton
    // where the press had LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST_F(TCRoutesDlgTest, AnOptionThatCannotBeSavedIsReported) {
    // A folder where the options file should be: it can be neither read nor written.
    std::filesystem::remove(CRoutesManager::IniPath());
    // Any file at this path has to be gone first, because a directory cannot be created over it.
    std::filesystem::create_directories(CRoutesManager::IniPath());
    std::vector<std::string> traces;
    const platform::TraceSink previousSink =
        platform::SetTraceSink([&](std::string_view t) { traces.emplace_back(t); });
    std::vector<MessageBoxRequest> boxes;
    // The handler answers Ok itself and keeps the request, so no box waits for a user and the test
    // can read what was said.
    const MessageBoxHandler previousHandler = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return BoxAnswer::Ok;
    });
    // The option lies in the lower part of the window, which this button opens. PressAtCentre
    // needs its target visible, so the order matters.
    PressAtCentre(dlg_.get(), Find<QToolButton>("SpeedButtonMore"));
    QCheckBox* ignoreDraft = Find<QCheckBox>("CheckBoxIgnoreDraft");
    PressAtCentre(dlg_.get(), ignoreDraft);
    // Both handlers refer to local vectors. They are put back before the checks, because a failing
    // ASSERT leaves the test at once and would leave them installed with nothing behind them.
    SetMessageBoxHandler(previousHandler);
    platform::SetTraceSink(previousSink);

    // In force for this session, and the navigator is told that it will not last.
    EXPECT_TRUE(ignoreDraft->isChecked());
    EXPECT_TRUE(RoutesManager->IgnoreDraft());
    EXPECT_TRUE(RoutesManager->SaveFailed());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    EXPECT_NE(boxes[0].text.find("CRoutes.ini"), std::string::npos) << boxes[0].text;
    // Other traces may be written in the same time, so one matching entry is enough.
    EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const std::string& t) {
        return t.find("<CRoutesManager::SaveOptions> Cannot write") != std::string::npos;
    }));

    // Once the file can be written again, the next option is saved without a word.
    std::filesystem::remove(CRoutesManager::IniPath());
    boxes.clear();
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return BoxAnswer::Ok;
    });
    PressAtCentre(dlg_.get(), ignoreDraft);
    SetMessageBoxHandler(previousHandler);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(RoutesManager->SaveFailed());
    EXPECT_EQ(platform::IniFile(CRoutesManager::IniPath()).ReadString("Config", "IgnoreDraft", "<none>"), "0");
}

TEST(TCRoutesDlgTexts, PositionTextsAndColours) {
    struct Case {
        const char* name;
        double lat, lon;
        const char* text;
    };
    // Degrees are padded to three places, latitude with a blank in front and longitude with zeros.
    // Zero counts as north and east.
    const Case cases[] = {
        {"south-west", -(12 + 30.5 / 60.0), -(45 + 5.0 / 60.0), " 12\u00b0 30.5' S  045\u00b0 05.0' W"},
        {"north-east", 59 + 59.9 / 60.0, 179 + 0.1 / 60.0, " 59\u00b0 59.9' N  179\u00b0 00.1' E"},
        {"zero", 0, 0, " 00\u00b0 00.0' N  000\u00b0 00.0' E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCRoutesDlg::PositionText(geodesy::ToUnits({c.lat, c.lon})), c.text);
    }
    // A negative depth means unknown and gives 1. A depth equal to the draught is enough and gives
    // 0, so only less than 12 gives 2. With the last argument false the draught is not checked and
    // 8 m gives 1.
    EXPECT_EQ(TCRoutesDlg::DepthMark(-1.0, 12, true), 1);
    EXPECT_EQ(TCRoutesDlg::DepthMark(12.0, 12, true), 0);
    EXPECT_EQ(TCRoutesDlg::DepthMark(8.0, 12, true), 2);
    EXPECT_EQ(TCRoutesDlg::DepthMark(8.0, 12, false), 1);
    // Selected rows darken by half the range and write in the row's colour.
    QPalette palette;
    const auto sel = TCRoutesDlg::StopCellColours(0, true, 0, palette);
    const auto plain = TCRoutesDlg::StopCellColours(0, false, 0, palette);
    EXPECT_EQ(sel.text, plain.brush);
    // Each colour part stops at 0: a red of 255 becomes 127, while one of 100 becomes 0 and not
    // -28.
    EXPECT_EQ(sel.brush.red(), std::max(0, plain.brush.red() - 128));
    // The third argument is the row. Odd rows are a little darker than even ones, by 13 in green
    // here, so 255 would become 242.
    const auto odd = TCRoutesDlg::StopCellColours(0, false, 1, palette);
    EXPECT_EQ(odd.brush.green(), std::max(0, plain.brush.green() - 13));
}

// Keyboard down, in English and in Norwegian: the window grows to hold the keys, so that
// every button of the top part and every key is what lies at its centre, and a key
// clicked there types into the port box.
TEST_F(TCRoutesDlgTest, TheKeyboardLeavesEveryButtonInSightAndItsKeysType) {
    // Answers only for the language, which decides which of the two keyboards the window shows.
    struct Language : RouteDraftWindowHost {
        std::string name;
        std::string LanguageName() const override { return name; }
    };
    for (const char* language : {"english", "norsk"}) {
        SCOPED_TRACE(language);
        Language host;
        host.name = language;
        dlg_->SetHost(&host);
        dlg_->move(0, 0);
        QToolButton* keyboard = Find<QToolButton>("SpeedButtonKey");
        ASSERT_TRUE(testsupport::ClickVisible(keyboard));
        ASSERT_TRUE(keyboard->isChecked());
        // Lets the window finish growing and laying itself out. Hit tests made before that could
        // use the old places of the buttons.
        QApplication::processEvents();
        for (const char* name : {"SpdBtnNewRestrict", "BtnDelRestriction", "SpeedButtonMore", "SpeedButtonKey",
                                 "ButtonGenerate", "ButtonCancel", "LabelRestrictions", "StringGridStops"}) {
            QWidget* w = Find<QWidget>(name);
            EXPECT_TRUE(testsupport::SeenAt(w, w->rect().center())) << name;
        }
        // Each language has its own keyboard widget, and the visibility check shows that the right
        // one came up.
        auto* keys = Find<platform::OnScreenKeyboard>(std::string(language) == "norsk" ? "iKeyBoard2" : "iKeyBoard1");
        ASSERT_TRUE(keys->isVisible());
        for (QPushButton* key : keys->Keys()) EXPECT_TRUE(testsupport::SeenAt(key, key->rect().center()));
        QComboBox* port = Find<QComboBox>("ComboBoxToPort");
        port->lineEdit()->clear();
        // The keyboard types into the widget that has the focus, so the port box needs it before a
        // key is clicked.
        port->setFocus();
        auto* keyA = keys->findChild<QPushButton*>(QStringLiteral("key_A"));
        ASSERT_NE(keyA, nullptr);
        ASSERT_TRUE(testsupport::ClickVisible(keyA));
        // The key reaches the box as a real key would: once the click has been handled.
        QApplication::processEvents();
        EXPECT_EQ(port->currentText(), QStringLiteral("A"));
        // A second click puts the keyboard away and shrinks the window, so the next language
        // starts from the same state.
        ASSERT_TRUE(testsupport::ClickVisible(keyboard));
        EXPECT_EQ(dlg_->height(), TCRoutesDlg::kTopHeight);
        // The host lives only for one pass of the loop, so the window has to let go of it before
        // the pass ends.
        dlg_->SetHost(nullptr);
    }
}

}  // namespace
