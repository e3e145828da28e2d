#include "chartdisplay/ControlKeyboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "chartdisplay/KeyShortcuts.h"

std::uint32_t SimulatedControlKeyboard::GetCommand() {
    if (commands.empty()) return 0;
    const std::uint32_t word = commands.front();
    commands.pop_front();
    return word;
}

void SimulatedControlKeyboard::Press(int code, int value) { commands.push_back(EncodeControlCommand(code, value)); }

ControlCommand DecodeControlCommand(std::uint32_t word) {
    ControlCommand c;
    c.code = static_cast<int>(word >> 16);
    c.value = static_cast<int>(word & 0xFFFFu);
    c.step = static_cast<int>(static_cast<std::int8_t>(word & 0xFFu));
    return c;
}

std::uint32_t EncodeControlCommand(int code, int value) {
    return (static_cast<std::uint32_t>(code) << 16) | (static_cast<std::uint32_t>(value) & 0xFFFFu);
}

double RotaryBearingStep(int step) { return step * std::abs(step) * 0.1; }

double WrapBearing(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    // fmod of a tiny negative value plus 360 rounds to 360 itself.
    return wrapped >= 360.0 ? 0.0 : wrapped;
}

int NextBacklightLevel(int level, int step) { return std::clamp(level + step * 10, 0, 255); }

std::string BacklightCommand(int level) {
    char text[16];
    std::snprintf(text, sizeof text, "A01,%03d", std::clamp(level, 0, 255));
    return text;
}

TargetLayers TargetLayersAfterKey(TargetLayers now) {
    if (now.radar && !now.ais) return {true, true};
    if (now.ais && !now.radar) return {true, true};
    return {!now.radar, !now.ais};
}

int ScrollDirectionOfKey(int code) {
    switch (code) {
        case 18:
            return 7;  // 1: NW
        case 19:
            return 0;  // 2: N
        case 20:
            return 1;  // 3: NE
        case 21:
            return 6;  // 4: W
        case 23:
            return 2;  // 6: E
        case 24:
            return 5;  // 7: SW
        case 25:
            return 4;  // 8: S
        case 26:
            return 3;  // 9: SE
        default:
            return -1;
    }
}

int MultiTapCharacter(int index) {
    static constexpr std::array<int, 38> kTable = [] {
        std::array<int, 38> t{};
        for (int i = 0; i <= 9; ++i) t[static_cast<std::size_t>(i)] = '0' + i;
        for (int i = 0; i < 9; ++i) t[static_cast<std::size_t>(10 + i)] = 'A' + i;
        t[19] = 0;  // never reached
        for (int i = 0; i < 16; ++i) t[static_cast<std::size_t>(20 + i)] = 'J' + i;
        t[36] = vk::kNumpad0;
        t[37] = vk::kSpace;
        return t;
    }();
    if (index < 0 || index >= static_cast<int>(kTable.size())) return 0;
    return kTable[static_cast<std::size_t>(index)];
}

namespace {

// The digit of a typing key and the base of its letters (-1 none: the digit only).
struct TypingKey {
    int digit;
    int base;
};

bool TypingKeyOf(int code, TypingKey* key) {
    switch (code) {
        case keycmd::kKey1:
            *key = {1, -1};
            return true;
        case 19:
            *key = {2, 9};
            return true;
        case 20:
            *key = {3, 12};
            return true;
        case 21:
            *key = {4, 15};
            return true;
        case keycmd::kKey5:
            *key = {5, 19};
            return true;
        case 23:
            *key = {6, 22};
            return true;
        case keycmd::kKey7:
            *key = {7, 25};
            return true;
        case 25:
            *key = {8, 29};
            return true;
        case keycmd::kKey9:
            *key = {9, 32};
            return true;
        case keycmd::kKey0:
            *key = {0, 36};
            return true;
        default:
            return false;
    }
}

// Letters in a key's cycle after its digit.
int CycleLength(int code) {
    if (code == keycmd::kKey7 || code == keycmd::kKey9) return 4;
    if (code == keycmd::kKey0) return 1;
    return 3;
}

}  // namespace

void MultiTapKeypad::Tick() {
    if (RepeatCountdown > 0) {
        --RepeatCountdown;
        MultiTapWindow = kWindowTicks;
        if (RepeatCountdown == 0) {
            if (KeypadMode == 2) ++MultiTapCount;
            if (KeypadMode == 3) MultiTapCount = 2;
        }
    }
    if (MultiTapWindow > 0) {
        --MultiTapWindow;
        if (MultiTapWindow == 0) MultiTapCount = 0;
    }
}

void MultiTapKeypad::Elapse(int milliseconds) {
    carriedMs_ += std::max(0, milliseconds);
    while (carriedMs_ >= kTickMs) {
        carriedMs_ -= kTickMs;
        Tick();
    }
}

bool MultiTapKeypad::BeginCommand(int code, bool* cycleEnded) {
    if (cycleEnded != nullptr) *cycleEnded = false;
    if (code == LastKeyboardCode && RepeatCountdown > 0) return false;
    if (code != LastKeyboardCode) MultiTapCount = 0;
    LastKeyboardCode = code;
    RepeatCountdown = kRepeatTicks;
    if (KeypadMode < 2) {
        MultiTapCount = 0;
    } else if (MultiTapCount > CycleLength(code)) {
        // Mode 3 never reaches here with a key that types (its count is 2 at most); the
        // Backspace is still what the dialogs expect for the others.
        if (cycleEnded != nullptr) *cycleEnded = true;
        MultiTapCount = 0;
    }
    return true;
}

std::vector<int> MultiTapKeypad::TypedKeys(int code) const {
    TypingKey key{};
    if (KeypadMode < 1 || !TypingKeyOf(code, &key)) return {};
    const int digit = '0' + key.digit;
    // A key without letters, digits-only mode, and the first press all type the digit.
    if (KeypadMode == 1 || key.base < 0 || MultiTapCount < 1) return {digit};
    int base = key.base;
    std::vector<int> keys;
    if (KeypadMode == 3) {
        // The route table appends the letter (E, N, S, W of a position) instead of
        // replacing the digit.
        if (base == 25) base = 27;
        if (base == 32) base = 31;
    } else {
        keys.push_back(vk::kBackspace);
    }
    const int character = MultiTapCharacter(base + MultiTapCount);
    if (character == 0) return {digit};
    keys.push_back(character);
    return keys;
}
