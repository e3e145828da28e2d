/*
 * Translates keys between Qt and 16-bit virtual-key codes and decides what a key does in the main
 * window. VirtualKeyOf turns a Qt key and its modifiers into a code, DecideKey maps a code and a
 * snapshot of the window's state to a decision, and QtKeyOf goes back from a code to a keystroke.
 * Nothing here keeps state or carries out an action, so equal inputs give equal answers.
 */
#include "chartdisplay/KeyShortcuts.h"

#include <cstddef>

namespace {

struct KeyPair {
    int qt;
    int code;
};

// Keys outside the digit and letter ranges (whose Qt codes equal their virtual keys).
constexpr KeyPair kNamedKeys[] = {
    {Qt::Key_Backspace, vk::kBackspace}, {Qt::Key_Tab, vk::kTab},           {Qt::Key_Return, vk::kEnter},
    {Qt::Key_Enter, vk::kEnter},         {Qt::Key_CapsLock, vk::kCapsLock}, {Qt::Key_Escape, vk::kEscape},
    {Qt::Key_Space, vk::kSpace},         {Qt::Key_PageUp, vk::kPageUp},     {Qt::Key_PageDown, vk::kPageDown},
    {Qt::Key_Home, vk::kHome},           {Qt::Key_Left, vk::kLeft},         {Qt::Key_Up, vk::kUp},
    {Qt::Key_Right, vk::kRight},         {Qt::Key_Down, vk::kDown},         {Qt::Key_Insert, vk::kInsert},
};

// Keypad keys that have their own codes.
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, vk::kMultiply},
    {Qt::Key_Plus, vk::kAdd},
    {Qt::Key_Minus, vk::kSubtract},
    {Qt::Key_Slash, vk::kDivide},
};

}  // namespace

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // The keypad goes first because its digits share their Qt codes with the top row: Key_5 gives
    // 96 + 5 = 101 with the flag and 53 without. A keypad key that matches nothing in this block
    // falls through, so keypad Enter still gives 13.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::kNumpad0 + (qtKey - Qt::Key_0);
        for (const KeyPair& k : kKeypadKeys) {
            if (k.qt == qtKey) return k.code;
        }
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return vk::kF1 + (qtKey - Qt::Key_F1);
    for (const KeyPair& k : kNamedKeys) {
        if (k.qt == qtKey) return k.code;
    }
    return 0;
}

QtKeyStroke QtKeyOf(int virtualKey) {
    if (virtualKey >= vk::kDigit0 && virtualKey <= vk::kDigit9)
        return {virtualKey, Qt::NoModifier, static_cast<char16_t>(virtualKey)};
    if (virtualKey >= vk::kLetterA && virtualKey <= vk::kLetterZ)
        return {virtualKey, Qt::NoModifier, static_cast<char16_t>(virtualKey)};
    // The keypad flag is what lets VirtualKeyOf tell these from the top row: 101 becomes Key_5
    // with KeypadModifier and translates back to 101.
    if (virtualKey >= vk::kNumpad0 && virtualKey <= vk::kNumpad9)
        return {Qt::Key_0 + (virtualKey - vk::kNumpad0), Qt::KeypadModifier,
                static_cast<char16_t>(u'0' + (virtualKey - vk::kNumpad0))};
    if (virtualKey >= vk::kF1 && virtualKey <= vk::kF12)
        return {Qt::Key_F1 + (virtualKey - vk::kF1), Qt::NoModifier, 0};
    // These keys carry a text, which the table has no column for. Enter stands twice in the table;
    // here it settles on Key_Return.
    switch (virtualKey) {
        case vk::kSpace:
            return {Qt::Key_Space, Qt::NoModifier, u' '};
        case vk::kEnter:
            return {Qt::Key_Return, Qt::NoModifier, u'\r'};
        case vk::kTab:
            return {Qt::Key_Tab, Qt::NoModifier, u'\t'};
        case vk::kBackspace:
            return {Qt::Key_Backspace, Qt::NoModifier, u'\b'};
        case vk::kEscape:
            return {Qt::Key_Escape, Qt::NoModifier, 0x1b};
        default:
            break;
    }
    // What is left, such as the arrows, Insert and Caps Lock, types no character, so the text
    // stays 0.
    for (const KeyPair& k : kNamedKeys) {
        if (k.code == virtualKey) return {k.qt, Qt::NoModifier, 0};
    }
    return {};
}

// A guard returns the default decision, neither consumed nor acted on. Past the guards the key
// counts as consumed, and a case ends in act, which keeps that, or in refuse, which takes it back.
KeyDecision DecideKey(int key, const KeyContext& c) {
    KeyDecision d;
    // Guards: the key belongs to the focused entry or the start-up has not finished.
    if (c.entryFocused || !c.startupComplete) return d;
    if (c.crossPanelShown && ((key >= vk::kDigit0 && key <= vk::kDigit9) || key == vk::kBackspace)) return d;

    // The arrows pan by 70 % of the client size from its centre. With clientRight 800 the centre
    // is 400 and the step 560, so Left targets x = -160 and Right x = 960, both outside the
    // picture.
    const IntPoint centre{c.clientRight / 2, c.clientBottom / 2};
    const int stepX = static_cast<int>(0.7 * c.clientRight);
    const int stepY = static_cast<int>(0.7 * c.clientBottom);
    const bool underWay = c.sogKnots >= kEventMarkMinSpeedKnots;

    d.consumed = true;
    // Leaves the target alone, so the pan cases must fill it in before they call this.
    auto act = [&d](KeyAction a, int param = 0) {
        d.action = a;
        d.param = param;
        return d;
    };
    auto refuse = [&d] {
        d.consumed = false;
        return d;
    };
    switch (key) {
        case vk::kEnter:
            return act(KeyAction::ClickAtCursor);
        case vk::kEscape:
            return act(KeyAction::Escape);
        case vk::kSpace:
            return act(KeyAction::Acknowledge);
        case vk::kPageUp:
        case vk::kPageDown:
            if (c.logDateDropped) return refuse();
            return act(key == vk::kPageUp ? KeyAction::ZoomOut : KeyAction::ZoomIn);
        case vk::kHome:
            return act(KeyAction::Auto);
        case vk::kLeft:
        case vk::kRight:
            // An open calendar or a focused track bar works with these keys itself, so they are
            // handed back.
            if (c.trackBarFocused || c.logDateDropped) return refuse();
            d.target = {key == vk::kLeft ? centre.x - stepX : centre.x + stepX, centre.y};
            return act(KeyAction::Pan);
        case vk::kUp:
        case vk::kDown:
            if (c.boxDropped || c.logDateDropped) return refuse();
            d.target = {centre.x, key == vk::kUp ? centre.y - stepY : centre.y + stepY};
            return act(KeyAction::Pan);
        case vk::kInsert:
            return act(KeyAction::PositionDialog);
        case '0':
            return act(KeyAction::SymbolButton);
        case '1':
            // An unavailable function gives None, yet the key stays consumed, unlike a refused
            // one.
            return act(c.link3DAvailable ? KeyAction::View2D3D : KeyAction::None);
        case '2':
            return act(KeyAction::Weather);
        case '3':
            return act(KeyAction::Radar);
        case '4':
            return act(KeyAction::Query);
        case '5':
            return act(KeyAction::Bearing);
        case '6':
            return act(c.arpaButtonShown ? KeyAction::ArpaTargets : KeyAction::None);
        case '7':
            return act(KeyAction::AisTargets);
        case '8':
            return act(KeyAction::Route);
        case '9':
            return act(KeyAction::Track);
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G':
            // A to G give presets 1 to 7, for example C gives 1 + 2 = 3; preset 0 is on W.
            return act(KeyAction::ScalePreset, 1 + (key - 'A'));
        case 'W':
            return act(KeyAction::ScalePreset, 0);
        case 'S':
            return act(KeyAction::DeadReckoning);
        case 'T':
            return act(KeyAction::TrackColour);
        case 'X':
            return act(KeyAction::DepthRecording);
        case vk::kMultiply:
            return act(KeyAction::Brighter);
        case vk::kAdd:
            return act(KeyAction::CentreLeftClick);
        case vk::kSubtract:
            return act(KeyAction::CentreRightClick);
        case vk::kDivide:
            return act(KeyAction::Darker);
        case vk::kF1:
            return act(KeyAction::HelpPanel);
        case vk::kF1 + 1:
            return act(KeyAction::Query);
        case vk::kF1 + 2:
            return act(KeyAction::PlaceNameProgram);
        case vk::kF1 + 3:
            return act(KeyAction::TrackRecording);
        case 'Q':
        case vk::kF1 + 4:
        case vk::kF1 + 8:
        case vk::kF1 + 9:
        case vk::kF1 + 10:
        case vk::kF1 + 11:
            // The param is the key's own code, 81 for Q and 116 for F5, and is set even when the
            // speed turns the action into None.
            return act(underWay ? KeyAction::EventMark : KeyAction::None, key);
        case vk::kF1 + 5:
        case vk::kF1 + 6:
            // An event that is already open keeps F6 and F7 working below the speed limit, so it
            // can still be toggled after the ship has stopped.
            return act(c.eventOpen || underWay ? KeyAction::EventToggle : KeyAction::None, key);
        case vk::kF1 + 7:
            return act(KeyAction::EventMarkNoSender);
        // A code without a binding, 0 included, does nothing but is still consumed.
        default:
            return act(KeyAction::None);
    }
}
