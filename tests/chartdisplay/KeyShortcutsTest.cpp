/*
 * Checks which action a key press leads to in a given state of the program, and whether the press
 * is taken at all. DecideKey gets a virtual key code and a KeyContext; in its answer `consumed`
 * tells whether the key is kept from the focused control, `action` what to do, and `param` or
 * `target` the details. Tests start from Running(), a program that has finished starting up, and
 * change the fields they are about. The last test covers the mapping between Qt keys and virtual
 * key codes.
 */
#include "chartdisplay/KeyShortcuts.h"

#include <initializer_list>

#include <gtest/gtest.h>

namespace {

KeyContext Running() {
    KeyContext c;
    c.startupComplete = true;
    // With odd sizes both the halving and the factor 0.7 leave a fraction, so the pan test sees
    // how they are cut.
    c.clientRight = 1001;
    c.clientBottom = 701;
    return c;
}

TEST(KeyShortcuts, GuardsLeaveTheKeyToItsOwner) {
    struct Case {
        const char* name;
        KeyContext context;
        int key;
        bool consumed;
        KeyAction action;
    };
    KeyContext entry = Running();
    entry.entryFocused = true;
    KeyContext starting = Running();
    starting.startupComplete = false;
    KeyContext cross = Running();
    cross.crossPanelShown = true;
    // The action None has two meanings, told apart by `consumed`: false leaves the key to the
    // control that owns it, true swallows it without effect, as for 'Z'. Entry focus outranks even
    // Esc, while the cross panel holds back digits and Backspace but lets 'B' choose a scale. '5'
    // and Backspace appear with and without the panel to show the difference.
    const Case cases[] = {
        {"entry edit focused", entry, 'A', false, KeyAction::None},
        {"entry edit focused, Esc too", entry, vk::kEscape, false, KeyAction::None},
        {"before the start-up", starting, vk::kSpace, false, KeyAction::None},
        {"bearing entry takes digits", cross, '5', false, KeyAction::None},
        {"bearing entry takes Backspace", cross, vk::kBackspace, false, KeyAction::None},
        {"bearing entry leaves letters", cross, 'B', true, KeyAction::ScalePreset},
        {"unlisted key is consumed", Running(), 'Z', true, KeyAction::None},
        {"Backspace without the bearing entry is consumed", Running(), vk::kBackspace, true, KeyAction::None},
        {"digit 5 is the bearing tool", Running(), '5', true, KeyAction::Bearing},
        {"1 without the 3D link does nothing", Running(), '1', true, KeyAction::None},
        {"6 without the ARPA button does nothing", Running(), '6', true, KeyAction::None},
    };
    for (const Case& c : cases) {
        const KeyDecision d = DecideKey(c.key, c.context);
        EXPECT_EQ(d.consumed, c.consumed) << c.name;
        EXPECT_EQ(d.action, c.action) << c.name;
    }
}

TEST(KeyShortcuts, OpenDropDownsKeepTheirKeys) {
    struct Case {
        const char* name;
        bool box, logDate, trackBar;
        int key;
        bool consumed;
    };
    // A control keeps only the keys it uses itself. An open box holds up and down but not left, a
    // track bar left but not up, and the open calendar all four keys tried here. The last case
    // shows that page down is taken again once nothing is open.
    const Case cases[] = {
        {"up with a box open", true, false, false, vk::kUp, false},
        {"down with a box open", true, false, false, vk::kDown, false},
        {"left with a box open pans", true, false, false, vk::kLeft, true},
        {"left on a track bar", false, false, true, vk::kLeft, false},
        {"up on a track bar pans", false, false, true, vk::kUp, true},
        {"page up with the calendar open", false, true, false, vk::kPageUp, false},
        {"page down with the calendar open", false, true, false, vk::kPageDown, false},
        {"right with the calendar open", false, true, false, vk::kRight, false},
        {"down with the calendar open", false, true, false, vk::kDown, false},
        {"page down otherwise", false, false, false, vk::kPageDown, true},
    };
    for (const Case& c : cases) {
        KeyContext context = Running();
        context.boxDropped = c.box;
        context.logDateDropped = c.logDate;
        context.trackBarFocused = c.trackBar;
        EXPECT_EQ(DecideKey(c.key, context).consumed, c.consumed) << c.name;
    }
}

TEST(KeyShortcuts, ArrowsPanBySevenTenthsOfTheChart) {
    // 1001 x 701: centre (500, 350), steps 700 and 490 (truncated).
    struct Case {
        int key;
        IntPoint target;
    };
    // Left is 500 - 700 = -200 and up is 350 - 490 = -140. A target is a pixel position and not an
    // offset, and it may be negative or beyond the client area.
    const Case cases[] = {
        {vk::kLeft, {-200, 350}}, {vk::kRight, {1200, 350}}, {vk::kUp, {500, -140}}, {vk::kDown, {500, 840}}};
    for (const Case& c : cases) {
        const KeyDecision d = DecideKey(c.key, Running());
        EXPECT_EQ(d.action, KeyAction::Pan) << c.key;
        EXPECT_EQ(d.target, c.target) << c.key;
    }
}

TEST(KeyShortcuts, EventMarksNeedTheShipUnderWay) {
    struct Case {
        const char* name;
        int key;
        double sog;
        bool eventOpen;
        KeyAction action;
    };
    // The limit of 1.0 kn is inclusive: 0.99 marks nothing, 1.0 does. F6 and F7 open or close an
    // event, so below the limit they work only while one is open, which lets it be closed after
    // the ship has slowed down. F9 gains nothing from an open event, and F8 ignores the speed.
    // Function key codes follow one another, so kF1 + 4 is F5.
    const Case cases[] = {
        {"Q slow", 'Q', 0.99, false, KeyAction::None},
        {"F5 slow", vk::kF1 + 4, 0.5, false, KeyAction::None},
        {"F9 slow", vk::kF1 + 8, 0.0, true, KeyAction::None},
        {"F12 slow", vk::kF12, 0.9, false, KeyAction::None},
        {"Q at 1.0 kn", 'Q', 1.0, false, KeyAction::EventMark},
        {"F11 under way", vk::kF1 + 10, 6.0, false, KeyAction::EventMark},
        {"F6 slow with nothing open", vk::kF1 + 5, 0.2, false, KeyAction::None},
        {"F6 slow closes an open event", vk::kF1 + 5, 0.2, true, KeyAction::EventToggle},
        {"F7 slow closes an open event", vk::kF1 + 6, 0.0, true, KeyAction::EventToggle},
        {"F7 under way opens one", vk::kF1 + 6, 3.0, false, KeyAction::EventToggle},
        {"F8 at any speed", vk::kF1 + 7, 0.0, false, KeyAction::EventMarkNoSender},
    };
    for (const Case& c : cases) {
        KeyContext context = Running();
        context.sogKnots = c.sog;
        context.eventOpen = c.eventOpen;
        const KeyDecision d = DecideKey(c.key, context);
        // Low speed drops the action but not the hold on the key: it is still consumed and does
        // not reach another control.
        EXPECT_TRUE(d.consumed) << c.name;
        EXPECT_EQ(d.action, c.action) << c.name;
        // The mark carries the code of the pressed key, which tells the marks of 'Q' and the
        // function keys apart.
        if (d.action == KeyAction::EventMark) {
            EXPECT_EQ(d.param, c.key) << c.name;
        }
    }
}

TEST(KeyShortcuts, LettersChooseTheScalePresets) {
    // The letters from A count up from 1, so 'D' is 'D' - 'A' + 1 = 4 and 'G' is 7. 'W' stands
    // outside that row as preset 0, and 'H', just past the end, must choose nothing.
    const struct {
        int key;
        int preset;
    } cases[] = {{'W', 0}, {'A', 1}, {'D', 4}, {'G', 7}};
    for (const auto& c : cases) {
        const KeyDecision d = DecideKey(c.key, Running());
        EXPECT_EQ(d.action, KeyAction::ScalePreset) << c.key;
        EXPECT_EQ(d.param, c.preset) << c.key;
    }
    EXPECT_EQ(DecideKey('H', Running()).action, KeyAction::None);
}

TEST(KeyShortcuts, QtKeysMapToVirtualKeysAndBack) {
    struct Case {
        const char* name;
        int qt;
        Qt::KeyboardModifiers modifiers;
        int code;
    };
    // The keypad modifier decides between two codes for one Qt key: Key_7 gives '7' without it and
    // kNumpad0 + 7 with it. A result of 0 means that the key has no code, as for the star of the
    // main block, so callers must not take 0 for a key.
    const Case cases[] = {
        {"digit", Qt::Key_7, Qt::NoModifier, '7'},
        {"keypad digit is not the digit", Qt::Key_7, Qt::KeypadModifier, vk::kNumpad0 + 7},
        {"letter with shift", Qt::Key_Q, Qt::ShiftModifier, 'Q'},
        {"keypad star", Qt::Key_Asterisk, Qt::KeypadModifier, vk::kMultiply},
        {"star of the main block has no code", Qt::Key_Asterisk, Qt::NoModifier, 0},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, vk::kAdd},
        {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, vk::kSubtract},
        {"keypad slash", Qt::Key_Slash, Qt::KeypadModifier, vk::kDivide},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, vk::kEnter},
        {"F12", Qt::Key_F12, Qt::NoModifier, vk::kF12},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, vk::kPageUp},
        {"less-than", Qt::Key_Less, Qt::ShiftModifier, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.qt, c.modifiers), c.code) << c.name;
    // The keys the control keyboard types come back as the same codes.
    for (int code : std::initializer_list<int>{'0', '9', 'A', 'Y', vk::kNumpad0, vk::kSpace, vk::kBackspace, vk::kTab,
                                               vk::kEnter, vk::kF1 + 9}) {
        // Key and modifiers have to travel together: without the keypad modifier the stroke for
        // kNumpad0 would come back as '0'.
        const QtKeyStroke stroke = QtKeyOf(code);
        EXPECT_EQ(VirtualKeyOf(stroke.key, stroke.modifiers), code) << code;
    }
}

}  // namespace
