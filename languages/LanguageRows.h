#pragma once
// The rows of the language switch: which key of which section goes to which property of
// which control. Windows and controls are named by object name, so this library needs
// no window header; the caller hands over the windows by the names used here.
#include <cstddef>
#include <span>

namespace languages {

// What a lookup returns when the file lacks the key.
enum class TextDefault : unsigned char {
    Current,  // the text the target holds now: a missing key leaves it as it is
    Bang,     // the one-character text "!"
};

enum class RowTarget : unsigned char {
    Caption,         // visible text; on a window row (no control) the window title
    Hint,            // tool tip
    Item,            // the text of list entry `index`, replaced in place
    Column,          // the header text of table column `index`
    Message,         // entry `index` of LanguageTexts
    Field,           // a text property of the window object (named by `control`)
    Rebuilt,         // the list is cleared and refilled from the comma-separated keys
    PickRouteHint,   // key "11b" while track-to-route is allowed, else "11"
    SetupPortTitle,  // the key's text, " (own IP:", the station's address, ")"
};

struct LanguageRow {
    const char* section;
    const char* key;
    TextDefault fallback;
    const char* window;   // window name, or "LanguageTexts"
    const char* control;  // object name inside the window; nullptr for the window itself
    RowTarget target;
    int index;
};

// Every row, in the order the switch applies them (sections in file order, rows in
// table order). Section "Notice", "AuxText" and "F1Text" are applied by code after these.
std::span<const LanguageRow> LanguageRowTable();

// The window names the rows use, each once, in first-use order.
std::span<const char* const> LanguageWindowNames();

}  // namespace languages
