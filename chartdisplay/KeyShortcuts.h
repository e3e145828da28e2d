#pragma once
// The main window's key table: which key does what under which state, as a pure rule.
// Keys are 16-bit virtual-key codes (the codes the control keyboard and the key table
// are written in); VirtualKeyOf translates a Qt key. The window runs the action the
// decision names and consumes the key when the decision says so.
#include <Qt>

#include "frame/core/PlaneGeometry.h"

namespace vk {
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kCapsLock = 20;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kInsert = 45;
constexpr int kDigit0 = 48;
constexpr int kDigit9 = 57;
constexpr int kLetterA = 65;
constexpr int kLetterZ = 90;
constexpr int kNumpad0 = 0x60;
constexpr int kNumpad9 = 0x69;
constexpr int kMultiply = 106;
constexpr int kAdd = 107;
constexpr int kSubtract = 109;
constexpr int kDivide = 111;
constexpr int kF1 = 112;
constexpr int kF12 = 123;
}  // namespace vk

// Virtual-key code of a Qt key; keypad keys (KeypadModifier) give the numeric-pad codes.
// 0 for keys without a code here.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key and modifiers that produce a virtual-key code (the control keyboard types
// through them); key 0 for codes without a Qt key.
struct QtKeyStroke {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    char16_t text = 0;  // the character typed, 0 none
};
QtKeyStroke QtKeyOf(int virtualKey);

enum class KeyAction {
    None,               // no action (the key is still consumed when `consumed`)
    ClickAtCursor,      // Enter: a left click at the chart pointer, no sender
    Escape,             // close the help panel and the open drawing bar, acknowledge with list
    Acknowledge,        // Space
    ZoomOut,            // Page Up
    ZoomIn,             // Page Down
    Auto,               // Home: follow the own ship
    Pan,                // arrows: `target` is the pixel to centre on
    PositionDialog,     // Insert
    SymbolButton,       // 0
    View2D3D,           // 1
    Weather,            // 2
    Radar,              // 3
    Query,              // 4, F2
    Bearing,            // 5
    ArpaTargets,        // 6
    AisTargets,         // 7
    Route,              // 8
    Track,              // 9
    ScalePreset,        // A..G, W: `param` is the preset 0 Global .. 7 Plan
    DeadReckoning,      // S
    TrackColour,        // T
    DepthRecording,     // X
    Brighter,           // numeric *
    CentreLeftClick,    // numeric +
    CentreRightClick,   // numeric -
    Darker,             // numeric /
    HelpPanel,          // F1
    PlaceNameProgram,   // F3
    TrackRecording,     // F4
    EventMark,          // F5, Q, F9..F12: `param` is the symbol code
    EventToggle,        // F6, F7: `param` is the key
    EventMarkNoSender,  // F8
};

// What the key table reads of the window.
struct KeyContext {
    bool entryFocused = false;     // one of the position-offset, DR and bearing entry edits
    bool startupComplete = false;  // the deferred start-up has run
    bool crossPanelShown = false;  // the bearing entry panel is visible
    bool logDateDropped = false;   // the log date picker shows its calendar
    bool trackBarFocused = false;  // a boat-offset track bar has the focus
    bool boxDropped = false;       // one of the ten drop-down boxes is open
    bool link3DAvailable = false;
    bool arpaButtonShown = false;
    bool eventOpen = false;  // an event was opened by F6 or F7
    double sogKnots = 0.0;   // own speed over ground
    // The chart paint box's client rectangle (right and bottom, pixels): the pan steps.
    int clientRight = 0;
    int clientBottom = 0;
};

struct KeyDecision {
    // Set when the key passed the guards and was not refused: it reaches the common end
    // (drop-downs closed, focus back to the window) and is consumed.
    bool consumed = false;
    KeyAction action = KeyAction::None;
    int param = 0;
    IntPoint target;  // Pan: the pixel the chart is centred on
};

// Event marks need the ship under way: below this speed (knots) they are refused.
constexpr double kEventMarkMinSpeedKnots = 1.0;

KeyDecision DecideKey(int virtualKey, const KeyContext& context);
