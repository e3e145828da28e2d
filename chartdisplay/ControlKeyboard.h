#pragma once
// The bridge control keyboard: where its commands come from, how a command word is
// decoded, and the pure rules of its keys (multi-tap typing, the rotary steps, the
// backlight, the target-layer key). GUI thread only: the 25 ms tick polls and ages the
// counters there.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Source of the keyboard's commands and sink of its command texts.
class IControlKeyboard {
public:
    virtual ~IControlKeyboard() = default;
    // The next command word, 0 when none is waiting.
    virtual std::uint32_t GetCommand() = 0;
    // Sends a command text (e.g. "A01,200", the backlight level) to the keyboard.
    virtual void PutString(const std::string& text) = 0;
};

// A keyboard driven by a test or a demonstration: commands are queued by hand and the
// texts sent are kept.
class SimulatedControlKeyboard : public IControlKeyboard {
public:
    std::uint32_t GetCommand() override;
    void PutString(const std::string& text) override { sent.push_back(text); }
    // Queues a command code with its value (the rotary's signed step in the low byte).
    void Press(int code, int value = 0);
    std::deque<std::uint32_t> commands;
    std::vector<std::string> sent;
};

// A command word: code in the upper 16 bits, value in the lower 16, whose low byte is
// the rotary's signed step (positive clockwise).
struct ControlCommand {
    int code = 0;
    int value = 0;
    int step = 0;
};
ControlCommand DecodeControlCommand(std::uint32_t word);
std::uint32_t EncodeControlCommand(int code, int value);

// Command codes the poll handles itself.
namespace keycmd {
constexpr int kEblRotary = 40;
constexpr int kBacklightFirst = 41;
constexpr int kBacklightLast = 43;
constexpr int kRadarTransparency = 44;
constexpr int kVrmRotary = 45;
constexpr int kKey1 = 18;
constexpr int kKey5 = 22;
constexpr int kKey7 = 24;
constexpr int kKey9 = 26;
constexpr int kKey0 = 28;
}  // namespace keycmd

// Rotary step of an EBL (degrees): step x |step| x 0.1, so slow turns are fine and fast
// turns coarse.
double RotaryBearingStep(int step);
// A bearing wrapped into [0, 360) degrees.
double WrapBearing(double degrees);
// The backlight after a step of the backlight keys: level + 10 x step, within 0..255.
int NextBacklightLevel(int level, int step);
// The keyboard's backlight command, "A01,%03d".
std::string BacklightCommand(int level);

// The target layers after the targets key: one on and the other off switches the other
// on; both alike toggles both.
struct TargetLayers {
    bool radar = false;
    bool ais = false;
    friend bool operator==(const TargetLayers&, const TargetLayers&) = default;
};
TargetLayers TargetLayersAfterKey(TargetLayers now);

// Scroll direction (0 N, 1 NE .. 7 NW) of the keys 1 to 4 and 6 to 9 while the scroll
// panel is shown; -1 for other codes.
int ScrollDirectionOfKey(int code);

// The keypad as a typing keyboard. Modes: 0 chart functions, 1 digits, 2 letters and
// digits by multi-tap, 3 position entry in the route table.
class MultiTapKeypad {
public:
    int KeypadMode = 0;
    int MultiTapCount = 0;
    int LastKeyboardCode = 0;
    int RepeatCountdown = 0;  // ticks in which a repeat of the last code is ignored
    int MultiTapWindow = 0;   // ticks in which a further press continues the cycle

    static constexpr int kRepeatTicks = 15;
    static constexpr int kWindowTicks = 25;
    static constexpr int kTickMs = 25;

    // Ages the counters by one 25 ms tick.
    void Tick();
    // Ages the counters by the time passed (milliseconds; the remainder is carried).
    void Elapse(int milliseconds);

    // The start of every command. False when the command is a key repeat and is ignored.
    // Otherwise `cycleEnded` tells that a letter cycle ran out: a Backspace removes the
    // last letter and the count starts again.
    bool BeginCommand(int code, bool* cycleEnded);

    // The keys (virtual-key codes) a typing key sends in the current mode and count:
    // Backspace first when it replaces the previous character of its cycle. Empty for
    // codes that do not type.
    std::vector<int> TypedKeys(int code) const;

private:
    int carriedMs_ = 0;
};

// The multi-tap character table: 0..9 digits, 10..18 A..I, 19 never reached, 20..35
// J..Y, 36 the numeric-pad 0 key, 37 the space bar (virtual-key codes).
int MultiTapCharacter(int index);
