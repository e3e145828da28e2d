/*
 * Checks how key codes and command words of a control keyboard turn into typed characters, bearing
 * steps, backlight commands and layer switches. The multi-tap cases go through TypeWithPauses,
 * which moves the keypad's clock by hand, so limits can be tested to the millisecond without
 * waiting. The other tests compare decoded words and computed steps with fixed values, and the
 * last one sends a press through the simulated keyboard's queue and decodes it again.
 */
#include "chartdisplay/ControlKeyboard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chartdisplay/KeyShortcuts.h"

namespace {

// The keys pressed one after the other with pauses (ms) before each press but the first;
// what they type, Backspace written as '<'.
std::string TypeWithPauses(MultiTapKeypad& keypad, const std::vector<int>& codes, const std::vector<int>& pauses) {
    std::string typed;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // There is one pause fewer than there are codes, so the pause before press i is at i - 1;
        // a shorter list would be read past its end.
        if (i > 0) keypad.Elapse(pauses[i - 1]);
        bool cycleEnded = false;
        // BeginCommand comes first because a press it refuses must type nothing; the dot keeps
        // that press visible in the result.
        if (!keypad.BeginCommand(codes[i], &cycleEnded)) {
            typed += '.';  // ignored as a key repeat
            continue;
        }
        // An ended cycle writes its '<' before the keys of the new press, and looks the same in
        // the result as a Backspace from TypedKeys.
        if (cycleEnded) typed += '<';
        for (int key : keypad.TypedKeys(codes[i])) {
            if (key == vk::kBackspace)
                typed += '<';
            else if (key == vk::kSpace)
                typed += '_';
            else if (key == vk::kNumpad0)
                typed += '#';
            else
                typed += static_cast<char>(key);
        }
    }
    return typed;
}

TEST(ControlKeyboard, MultiTapTyping) {
    struct Case {
        const char* name;
        int mode;
        std::vector<int> codes;
        std::vector<int> pauses;
        std::string typed;
    };
    const std::vector<int> five2(5, 19);
    // In mode 2 a key with letters replaces its last character, hence the '<' before each new one.
    // The limits are met from both sides: 374 ms is refused and 375 ms accepted; 974 ms still
    // continues the cycle, while 1000 ms starts a new one and leaves the old character standing
    // ("2<A2").
    const Case cases[] = {
        {"key 2 five times: 2 A B C 2", 2, five2, {375, 500, 700, 1000 - 25 - 1}, "2<A<B<C<2"},
        {"a pause of a second starts again", 2, {19, 19, 19}, {500, 1000}, "2<A2"},
        {"a repeat within 375 ms is ignored", 2, {19, 19, 19}, {374, 400}, "2.<A"},
        {"key 0: 0, space, 0", 2, {28, 28, 28}, {400, 400}, "0<_<0"},
        {"key 7 has four letters", 2, std::vector<int>(6, 24), {400, 400, 400, 400, 400}, "7<P<Q<R<S<7"},
        {"key 9 ends in the keypad 0", 2, std::vector<int>(5, 26), {400, 400, 400, 400}, "9<W<X<Y<#"},
        {"key 1 types only its digit", 2, {18, 18}, {400}, "11"},
        {"another key starts its own cycle", 2, {19, 20, 20}, {400, 400}, "23<D"},
        {"digits mode never cycles", 1, {19, 19, 19}, {400, 400}, "222"},
        {"position entry appends E to 3", 3, {20, 20}, {400}, "3E"},
        {"position entry appends N to 6", 3, {23, 23}, {400}, "6N"},
        {"position entry appends S to 7", 3, {24, 24}, {400}, "7S"},
        {"position entry appends W to 9", 3, {26, 26}, {400}, "9W"},
        {"chart mode types nothing", 0, {19, 19}, {400}, ""},
    };
    for (const Case& c : cases) {
        // A new keypad for each case, so that no unfinished cycle carries over into the next.
        MultiTapKeypad keypad;
        keypad.KeypadMode = c.mode;
        EXPECT_EQ(TypeWithPauses(keypad, c.codes, c.pauses), c.typed) << c.name;
    }
}

TEST(ControlKeyboard, CommandWordsDecodeWithASignedStep) {
    struct Case {
        std::uint32_t word;
        int code, value, step;
    };
    // The code is the upper 16 bits, the value the lower 16, and the step the lowest byte read as
    // signed. 0xFD is 253 as a value but 253 - 256 = -3 as a step; 0x180 stays 384 as a value
    // while its low byte 0x80 gives -128.
    const Case cases[] = {{0x0028000Au, 40, 10, 10},
                          {0x002800FDu, 40, 0xFD, -3},
                          {0x00130000u, 19, 0, 0},
                          {0x002D0180u, 45, 0x180, -128}};
    for (const Case& c : cases) {
        const ControlCommand d = DecodeControlCommand(c.word);
        EXPECT_EQ(d.code, c.code) << std::hex << c.word;
        EXPECT_EQ(d.value, c.value) << std::hex << c.word;
        EXPECT_EQ(d.step, c.step) << std::hex << c.word;
    }
}

TEST(ControlKeyboard, RotaryAndBacklightSteps) {
    // The three results fit the step squared over ten with its sign kept: 10 * 10 / 10 = 10
    // degrees, 3 * 3 / 10 = 0.9 and 1 * 1 / 10 = 0.1.
    EXPECT_DOUBLE_EQ(RotaryBearingStep(10), 10.0);
    EXPECT_NEAR(RotaryBearingStep(-3), -0.9, 1e-12);
    EXPECT_NEAR(RotaryBearingStep(1), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(WrapBearing(355.0 + 10.0), 5.0);
    EXPECT_NEAR(WrapBearing(0.5 - 0.9), 359.6, 1e-9);
    // Adding 360 to so small a negative number rounds to exactly 360 in a double, which is no
    // longer a wrapped bearing; 0 is expected instead.
    EXPECT_EQ(WrapBearing(-1e-15), 0.0);

    struct Case {
        int level, step, next;
        const char* text;
    };
    // One step is ten levels, held to 0..255: 100 + 2 * 10 = 120, 5 - 10 ends at 0 and 250 + 10 at
    // 255. The command pads the level to three digits.
    const Case cases[] = {{5, -1, 0, "A01,000"},
                          {0, -3, 0, "A01,000"},
                          {250, 1, 255, "A01,255"},
                          {255, 12, 255, "A01,255"},
                          {100, 2, 120, "A01,120"}};
    for (const Case& c : cases) {
        const int next = NextBacklightLevel(c.level, c.step);
        EXPECT_EQ(next, c.next) << c.level << " " << c.step;
        EXPECT_EQ(BacklightCommand(next), c.text);
    }
}

TEST(ControlKeyboard, TargetKeySwitchesBothLayers) {
    // The key switches both layers off only when both are on; a mixed state goes to both on, so
    // one press brings the two in line.
    EXPECT_EQ(TargetLayersAfterKey({false, false}), (TargetLayers{true, true}));
    EXPECT_EQ(TargetLayersAfterKey({true, true}), (TargetLayers{false, false}));
    EXPECT_EQ(TargetLayersAfterKey({true, false}), (TargetLayers{true, true}));
    EXPECT_EQ(TargetLayersAfterKey({false, true}), (TargetLayers{true, true}));
}

TEST(ControlKeyboard, SimulatedKeyboardQueuesCommandWords) {
    SimulatedControlKeyboard keyboard;
    keyboard.Press(40, -3);
    const ControlCommand c = DecodeControlCommand(keyboard.GetCommand());
    EXPECT_EQ(c.code, 40);
    EXPECT_EQ(c.step, -3);
    // An empty queue gives 0, which therefore means that no command is waiting.
    EXPECT_EQ(keyboard.GetCommand(), 0u);
}

}  // namespace
