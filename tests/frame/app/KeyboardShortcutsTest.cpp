// The main window's keys on recording views: drop-downs and the bearing entry keep their
// keys, event marks need the ship under way, forwarded keys leave the focus alone, the
// wheel steps only a focused up-down box, the replication marker and the place-name
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "FakeDisplayViews.h"
#include "FakeMarinerStore.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/KeyShortcuts.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TUpDown.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/IniFile.h"
#include "platform/win/MountTableWatcher.h"

namespace {

// A key pressed and released on a widget, as the window system delivers it.
void KeyClick(QWidget* widget, Qt::Key key) {
    // Qt's codes for the digit keys equal their characters, so Qt::Key_5 (0x35) gives the text
    // "5", which a line edit inserts. Other keys, such as Backspace or Down, go with an empty text
    // and act by their code alone.
    const QString text = key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key)) : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers before it returns and does not take the event over, so the event can live
    // on the stack and a test can check the result on its next line.
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Keys take two ways in these tests. Press calls the form's handler directly and shows whether the
// key was consumed; KeyClick sends real events to a widget, so that focus, event filters and
// parents take part as well.
class KeyboardShortcutsTest : public RecordingViewsFixture {
protected:
    void SetUp() override {
        RecordingViewsFixture::SetUp();
        store = InstallFakeMarinerStore();
        form->show();
        form->activateWindow();
        // Activation comes from the window system some time after the request, and a widget
        // reports hasFocus() only in an active window. Without this wait the focus checks of the
        // tests would depend on timing.
        ASSERT_TRUE(WaitFor([&] { return (form.get())->isActiveWindow(); }));
        // Each test starts with the ship stopped; a test that needs way on the ship sets the speed
        // itself.
        OwnShipState.sog1 = 0.0f;
    }
    void TearDown() override {
        // The store is taken out before the base fixture ends, the reverse of the order in SetUp.
        SetMarinerStore(nullptr);
        RecordingViewsFixture::TearDown();
    }
    // The key as the window's handler gets it with a sender; the key left afterwards.
    int Press(int key) {
        // The handler takes the key by reference and sets it to 0 when it consumes it. Press
        // therefore returns 0 for a consumed key and the unchanged code for one left to the
        // focused widget.
        form->FormKeyDown(form.get(), key, Qt::NoModifier);
        return key;
    }
    FakeMarinerStore* store = nullptr;
};

// The same key is pressed with the list open and then closed; only the second press may reach the
// chart.
TEST_F(KeyboardShortcutsTest, ArrowsMoveAnOpenDropDownNotTheChart) {
    QComboBox* box = form->Daylight;
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    const int before = box->view()->currentIndex().row();
    EXPECT_EQ(Press(vk::kDown), vk::kDown);  // not consumed
    // Press only asks the window's handler. The refused key has to be sent to the list itself to
    // show that it still moves the selection there.
    KeyClick(box->view(), Qt::Key_Down);
    EXPECT_NE(box->view()->currentIndex().row(), before);
    EXPECT_TRUE(main.centredOnPixel.empty());

    box->hidePopup();
    EXPECT_EQ(Press(vk::kDown), 0);
    ASSERT_EQ(main.centredOnPixel.size(), 1u);
    const IntPoint centre = form->ChartCentrePixel();
    EXPECT_EQ(main.centredOnPixel[0].x, centre.x);
    // Pixel rows count downwards, so a larger y than the centre's means that the chart moved
    // towards the lower edge.
    EXPECT_GT(main.centredOnPixel[0].y, centre.y);
}

TEST_F(KeyboardShortcutsTest, DigitsGoToTheBearingEntryWhileItIsShown) {
    QToolButton* bearing = ShownButton("BearingBtn");
    form->CrossPanel->show();
    form->edCross->clear();
    // The button's state is compared with what it was before and not with a fixed value: it must
    // be the same after the digits typed into the entry, and the opposite after the digit pressed
    // without the entry.
    const bool down = bearing->isChecked();
    // The keys go to the window and not to the edit, so the text can only arrive there if the
    // window passes them on.
    KeyClick(form.get(), Qt::Key_5);
    KeyClick(form.get(), Qt::Key_7);
    EXPECT_EQ(form->edCross->text(), QStringLiteral("57"));
    KeyClick(form.get(), Qt::Key_Backspace);
    EXPECT_EQ(form->edCross->text(), QStringLiteral("5"));
    EXPECT_EQ(bearing->isChecked(), down);

    // Without the entry the digit is the bearing tool's key.
    form->CrossPanel->hide();
    KeyClick(form.get(), Qt::Key_5);
    EXPECT_NE(bearing->isChecked(), down);
}

TEST_F(KeyboardShortcutsTest, EventMarkKeysNeedOneKnotButF6ClosesAtAnySpeed) {
    OwnPositionKnown = true;
    // kF1 + n is the key F(n+1), so these are Q, F5, F9, F10, F11 and F12. F6 (kF1 + 5) is left
    // out because it toggles an event; it is tested on its own below.
    const int keys[] = {'Q', vk::kF1 + 4, vk::kF1 + 8, vk::kF1 + 9, vk::kF1 + 10, vk::kF12};
    struct Case {
        const char* name;
        float sog;
        std::size_t marks;
    };
    // F5 marks the marked cursor position: with no position marked it stores nothing.
    const Case cases[] = {{"0.99 kn", 0.99f, 0}, {"1.0 kn", 1.0f, std::size(keys) - 1}};
    for (const Case& c : cases) {
        store->headers.clear();
        OwnShipState.sog1 = c.sog;
        // The keys are consumed at both speeds, so the return value does not tell whether a mark
        // was made; the number of stored headers does.
        for (int key : keys) EXPECT_EQ(Press(key), 0) << c.name << " " << key;
        EXPECT_EQ(store->headers.size(), c.marks) << c.name;
    }

    // Stopped, F6 opens nothing but closes an open event with its mark.
    OwnShipState.sog1 = 0.0f;
    store->headers.clear();
    form->EventMarkToggle = false;
    // With no event open the key is consumed, but the toggle stays off and nothing is stored.
    EXPECT_EQ(Press(vk::kF1 + 5), 0);
    EXPECT_FALSE(form->EventMarkToggle);
    EXPECT_TRUE(store->headers.empty());
    form->EventMarkToggle = true;
    Press(vk::kF1 + 5);
    EXPECT_FALSE(form->EventMarkToggle);
    ASSERT_EQ(store->headers.size(), 1u);
    EXPECT_EQ(+store->headers.begin()->second.count, 118);
    // The symbol chosen on the bar is back after the mark.
    EXPECT_NE(SettingsRecord.SymbolNumber, 118);
}

TEST_F(KeyboardShortcutsTest, ForwardedKeysNeverTakeTheFocus) {
    // The tool window has to be the active one, or the slider could not report the focus.
    form->tbBoatOff->window()->activateWindow();
    form->ToolDlg->show();
    form->ToolDlg->setCurrentWidget(form->TabBoat);
    form->tbBoatOff->setFocus();
    ASSERT_TRUE(form->tbBoatOff->hasFocus());
    QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    // The forwarded key has to be tried first, because the direct press below takes the focus away
    // from the slider.
    ChartWindowHost().ForwardKey(&z);
    EXPECT_TRUE(form->tbBoatOff->hasFocus());

    // With a sender (the window's own key) the focus goes back to the window.
    EXPECT_EQ(Press('Z'), 0);
    EXPECT_FALSE(form->tbBoatOff->hasFocus());
}

TEST_F(KeyboardShortcutsTest, GuardsAndTheCommonEnd) {
    struct Case {
        const char* name;
        bool startup;
        QLineEdit* focused;
        int key;
        bool consumed;
    };
    // The first two rows press the same key and differ only in the start-up flag, so the flag
    // alone decides between them. The third shows that a focused edit keeps a key after the
    // start-up.
    const Case cases[] = {
        {"an unlisted key is consumed", true, nullptr, 'Z', true},
        {"before the start-up nothing is", false, nullptr, 'Z', false},
        {"the DR course box keeps its keys", true, form->edDRcrs, 'A', false},
    };
    for (const Case& c : cases) {
        StartupComplete = c.startup;
        if (c.focused != nullptr) {
            // A hidden box cannot take the focus, so its panel is shown first. It is hidden again
            // after each case, so that the next one does not start with the box focused.
            form->pnDR->show();
            c.focused->setFocus();
        }
        EXPECT_EQ(Press(c.key) == 0, c.consumed) << c.name;
        form->pnDR->hide();
    }
    // The flag is a global that the second case switches off.
    StartupComplete = true;
}

TEST_F(KeyboardShortcutsTest, WheelStepsOnlyTheFocusedBox) {
    form->ToolDlg->show();
    struct Box {
        QWidget* page;
        QLineEdit* edit;
        TUpDown* upDown;
    };
    const Box boxes[] = {{form->TabSetup, form->edTimeZone, form->udTimeZone},
                         {form->TabBoat, form->edWheelover, form->udWheelover},
                         {form->TabChart, form->edXfact, form->udXfact}};
    // Reads all three boxes at once, so that a step in the wrong box is noticed as well as a
    // missing one.
    auto positions = [&] {
        std::vector<int> p;
        for (const Box& b : boxes) p.push_back(b.upDown->Position());
        return p;
    };
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        // The box's page must be the current one before its edit can take the focus.
        form->ToolDlg->setCurrentWidget(boxes[i].page);
        boxes[i].edit->setFocus();
        ASSERT_TRUE(boxes[i].edit->hasFocus()) << i;
        std::vector<int> expected = positions();
        bool handled = false;
        // A delta of 120 is one notch of a usual wheel. The test asks for a change of the focused
        // box, whichever its direction.
        form->FormMouseWheel(nullptr, Qt::NoModifier, -120, {}, handled);
        EXPECT_TRUE(handled);
        const std::vector<int> after = positions();
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (j == i)
                EXPECT_NE(after[j], expected[j]) << i;
            else
                EXPECT_EQ(after[j], expected[j]) << i << " moved " << j;
        }
    }

    // Over the chart with no box focused: nothing steps and the chart does not zoom.
    form->ToolDlg->setCurrentWidget(form->TabBoat);
    // The slider holds the focus but belongs to none of the three boxes.
    form->tbBoatOff->setFocus();
    const std::vector<int> before = positions();
    const int step = form->Scale.scaleStep;
    // What the start-up's own timers asked of the view while the window was activated
    // is not the wheel's.
    main.Clear();
    // This wheel turn goes through the event system to the chart widget, unlike the direct calls
    // above, and so covers the way a real one takes.
    QWheelEvent wheel(QPointF(50, 50), form->MapBox->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form->MapBox, &wheel);
    EXPECT_EQ(positions(), before);
    EXPECT_EQ(form->Scale.scaleStep, step);
    EXPECT_TRUE(main.scales.empty());
}

TEST_F(KeyboardShortcutsTest, KeysReachTheirCommands) {
    struct Click {
        Qt::MouseButton button = Qt::NoButton;
        IntPoint pixel;
        bool withSender = false;
    } click;
    // The hook takes the place of the chart's click handling and keeps the last click, with its
    // button, pixel and sender flag, for the checks below.
    form->SimulatedChartClick = [&click](Qt::MouseButton b, IntPoint p, bool s, Qt::KeyboardModifiers) {
        click = {b, p, s};
    };
    CursorPixel = {123, 45};
    const IntPoint centre = form->ChartCentrePixel();
    struct Case {
        const char* name;
        int key;
        std::function<void()> before;
        std::function<void()> check;
    };
    // Each row first sets a state that the key has to change, so a key that does nothing fails its
    // check. The exception is numeric /, which starts at the last item, 2, and has to stay there.
    const Case cases[] = {
        {"Enter clicks at the cursor without a sender", vk::kEnter, [] {},
         [&] {
             EXPECT_EQ(click.button, Qt::LeftButton);
             EXPECT_EQ(click.pixel, (IntPoint{123, 45}));
             EXPECT_FALSE(click.withSender);
         }},
        {"numeric - right-clicks the centre with the sender", vk::kSubtract, [] {},
         [&] {
             EXPECT_EQ(click.button, Qt::RightButton);
             EXPECT_EQ(click.pixel, centre);
             EXPECT_TRUE(click.withSender);
         }},
        {"Page Up zooms out a step", vk::kPageUp, [&] { form->Scale.scaleStep = 9; },
         [&] { EXPECT_EQ(form->Scale.scaleStep, 10); }},
        {"Page Down zooms in a step", vk::kPageDown, [&] { form->Scale.scaleStep = 9; },
         [&] { EXPECT_EQ(form->Scale.scaleStep, 8); }},
        {"Home presses Auto", vk::kHome, [&] { ShownButton("AutoBtn")->setChecked(false); },
         [&] { EXPECT_TRUE(ShownButton("AutoBtn")->isChecked()); }},
        {"an arrow releases Auto", vk::kLeft, [&] { ShownButton("AutoBtn")->setChecked(true); },
         [&] { EXPECT_FALSE(ShownButton("AutoBtn")->isChecked()); }},
        {"T wraps the track colour after 6", 'T', [] { SettingsRecord.TrackColour = 6; },
         [] { EXPECT_EQ(+SettingsRecord.TrackColour, 1); }},
        {"X wraps the 3D depth box after the fourth item", 'X', [&] { form->cmbDepthSave->setCurrentIndex(3); },
         [&] { EXPECT_EQ(form->cmbDepthSave->currentIndex(), 0); }},
        {"numeric * brightens", vk::kMultiply, [&] { form->Daylight->setCurrentIndex(1); },
         [&] { EXPECT_EQ(form->Daylight->currentIndex(), 0); }},
        {"numeric / stops at night", vk::kDivide, [&] { form->Daylight->setCurrentIndex(2); },
         [&] { EXPECT_EQ(form->Daylight->currentIndex(), 2); }},
        {"F1 shows the help", vk::kF1, [&] { form->F1Panel->hide(); },
         [&] { EXPECT_FALSE(form->F1Panel->isHidden()); }},
        {"C chooses Crossing", 'C', [&] { form->PresetIndex = 0; }, [&] { EXPECT_EQ(form->PresetIndex, 3); }},
        {"W chooses Global", 'W', [&] { form->PresetIndex = 5; }, [&] { EXPECT_EQ(form->PresetIndex, 0); }},
        {"Esc ends the route bar", vk::kEscape, [&] { form->RouteBar->show(); },
         [&] { EXPECT_TRUE(form->RouteBar->isHidden()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so that a click from an earlier one cannot satisfy a later check.
        click = {};
        c.before();
        EXPECT_EQ(Press(c.key), 0);
        c.check();
    }
}

TEST_F(KeyboardShortcutsTest, KeysTheWindowRefusesReachTheirWidgetOnce) {
    form->ToolDlg->show();
    form->ToolDlg->setCurrentWidget(form->TabBoat);
    QSlider* slider = form->tbBoatOff;
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    // From the middle the slider can move either way; at an end the arrow might leave the value as
    // it was.
    slider->setValue((slider->minimum() + slider->maximum()) / 2);
    const int value = slider->value();
    KeyClick(slider, Qt::Key_Left);
    EXPECT_NE(slider->value(), value);
    EXPECT_TRUE(main.centredOnPixel.empty());

    // "<" is no key of the table: it passes the slider and its parents, and steps the
    // day/dusk/night box once.
    form->Daylight->setCurrentIndex(0);
    // An event that a widget does not accept goes on to its parent, so the window could see this
    // key more than once on its way up. Starting from 0, one step gives 1, while a second would
    // give 2.
    QKeyEvent less(QEvent::KeyPress, Qt::Key_Less, Qt::ShiftModifier, QStringLiteral("<"));
    QCoreApplication::sendEvent(slider, &less);
    EXPECT_EQ(form->Daylight->currentIndex(), 1);
}

TEST_F(KeyboardShortcutsTest, VolumeChangesCheckTheReplicationMarker) {
    ServiceMode = false;
    // Both states are tried, because without the marker a volume change must neither switch
    // replication on nor off.
    for (bool was : {false, true}) {
        ReplicationActive = was;
        form->HandleDeviceChange();  // a stick without the marker
        EXPECT_EQ(ReplicationActive, was);
    }
    ReplicationActive = false;
    // The marker is empty: that it exists is enough.
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "";
    form->HandleDeviceChange();
    EXPECT_TRUE(ReplicationActive);
    // The marker switches replication on, never the service functions.
    EXPECT_FALSE(ServiceMode);
    // A removed marker does not switch replication off.
    std::filesystem::remove(folder.Path() / "SetRtReplicateActive.txt");
    form->HandleDeviceChange();
    EXPECT_TRUE(ReplicationActive);

    // Only the opening of the table is tested here, so the callback is empty. A table that cannot
    // be opened leaves the watcher not watching.
    EXPECT_TRUE(platform::MountTableWatcher([] {}).Watching());
    EXPECT_FALSE(platform::MountTableWatcher([] {}, (folder.Path() / "no-such-table").string()).Watching());
}

TEST_F(KeyboardShortcutsTest, F3StartsTheConfiguredPlaceNameProgramWithoutAShell) {
    const std::filesystem::path script = folder.Path() / "placenames.sh";
    const std::filesystem::path out = folder.Path() / "started.txt";
    // The script writes the number of its arguments and the second one, each on a line, to the
    // file named by the first.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$2\" > \"$1\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    {
        // The inner block closes the stream, so the settings are on disk before they are read
        // back. The "|" parts the arguments: the output path is the first, and everything after
        // it, with its spaces and shell signs, is the second.
        std::ofstream ini(folder.Path() / "Zavivu.ini");
        ini << "[Setup]\nplace_name_program=" << script.string() << "\nplace_name_args=" << out.string()
            << "|two words; $(touch x)\n";
    }
    ReadSettingsFile(platform::IniFile(folder.Path() / "Zavivu.ini"));
    ASSERT_EQ(PlaceNameProgram, script.string());
    Options.placeNames = true;

    EXPECT_EQ(Press(vk::kF1 + 2), 0);
    std::string count, second;
    // The script writes both lines at once; wait until they are there.
    ASSERT_TRUE(WaitFor([&] {
        // The program runs on its own, so the file may not be there yet. It is opened anew on each
        // try, and both lines must be read before the wait ends.
        std::ifstream in(out);
        return std::getline(in, count) && std::getline(in, second);
    }));
    EXPECT_EQ(count, "2");
    // The argument reached the program as one, unexpanded.
    EXPECT_EQ(second, "two words; $(touch x)");

    // None configured: F3 starts nothing (and is still consumed).
    PlaceNameProgram.clear();
    EXPECT_EQ(Press(vk::kF1 + 2), 0);
    EXPECT_GE(traces.IndexOf("No place-name program configured"), 0);
}

}  // namespace
