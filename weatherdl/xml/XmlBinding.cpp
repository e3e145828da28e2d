/*
 * Holds the hand-written XML reader and writer beneath the element classes. The context moves a
 * cursor over the text with small match, skip and read methods; ReadAttributes and the content
 * helpers build on these to take in a tag, its attributes and its end. Errors are not thrown: the
 * first one is kept in the context, and callers must test Failed() before they trust a result. The
 * writing side escapes values so that DecodeXmlAttribute gives them back. The xmlBBase part keeps
 * the parent and sibling links of the elements, which own nothing.
 */
#include "weatherdl/xml/XmlBinding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace {

// Exponents beyond this size are no number any document writes; refusing them keeps a
// crafted value from costing anything.
constexpr int kMaxExponent = 400;

// The character a reference at the start of `text` (which begins with '&') stands for,
// and its length; nothing when it is no reference we decode.
bool DecodeReference(std::string_view text, std::string& out, std::size_t& length) {
    const std::size_t semicolon = text.find(';');
    // At least one character must stand between '&' and ';', which also makes name[0] below valid.
    // "&lt;" has its semicolon at 3, giving the name "lt" and the length 4.
    if (semicolon == std::string_view::npos || semicolon < 2 || semicolon > 12) return false;
    const std::string_view name = text.substr(1, semicolon - 1);
    length = semicolon + 1;
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, ch] : kNamed) {
        if (name == entity) {
            out.push_back(ch);
            return true;
        }
    }
    if (name[0] != '#' || name.size() < 2) return false;
    std::uint32_t cp = 0;
    const bool hex = name[1] == 'x';
    // Only a small x marks hexadecimal. "&#X41;" leaves "X41" to be read as decimal, which fails,
    // so the reference stays plain text.
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    // The number must use up all the digits: "&#12a;" stops at the a and is refused, as is a value
    // too large for 32 bits.
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    // Zero, values above the Unicode range and surrogate halves are no characters that could be
    // written as UTF-8.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    platform::AppendUtf8(out, cp);
    return true;
}

}  // namespace

std::string XmlDoubleText(double value) {
    // Values that are no number cannot be written readably.
    if (!std::isfinite(value)) value = 0.0;
    // Enough for the largest double: 309 digits before the point, a sign, the point and 20
    // decimals make 331 characters.
    char text[400];
    // Fixed notation never writes an exponent. The zeros at the end are then cut except one behind
    // the point, so 2 becomes "2.0" and 1.5 stays "1.5"; a value as small as 1e-21 comes out as
    // "0.0".
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 20);
    if (ec != std::errc()) return "0.0";
    std::string result(text, end);
    while (result.size() > 2 && result.back() == '0' && result[result.size() - 2] != '.') result.pop_back();
    return result;
}

void WriteXmlDouble(xmlBBuffer& buffer, double value) { buffer.PutString(XmlDoubleText(value)); }

// Both kinds of quote are escaped, so the result fits between either. Bytes of multi-byte UTF-8
// characters match no case and pass unchanged.
std::string EscapeXmlAttribute(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // Line breaks and tabs would be normalised to blanks by other readers, and the
            // file layouts add line breaks only after tags.
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out.push_back(ch);
        }
    }
    return out;
}

// One pass, and decoded text is not looked at again: "&amp;lt;" gives "&lt;", not "<". An
// ampersand that begins no known reference is kept as it stands, so "A&B" survives.
std::string DecodeXmlAttribute(std::string_view value) {
    if (value.find('&') == std::string_view::npos) return std::string(value);
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        std::size_t length = 0;
        if (value[i] == '&' && DecodeReference(value.substr(i), out, length)) {
            i += length;
        } else {
            out.push_back(value[i]);
            ++i;
        }
    }
    return out;
}

// Expects the raw value; one that is already escaped would be escaped twice. The name is written
// as given.
void WriteXmlAttribute(xmlBBuffer& buffer, std::string_view name, std::string_view value) {
    buffer.PutChar(' ');
    buffer.PutString(name);
    buffer.PutString("=\"");
    buffer.PutString(EscapeXmlAttribute(value));
    buffer.PutChar('"');
}

void xmlBContext::CheckEnd() {
    if (!IsValidPosition(GetPosition())) ReportError(xmlb::kEndOfFile);
}

// Stops on the character without passing it, and does not move when already there. Reaching the
// end first is an error, so the caller has to test Failed().
void xmlBContext::SkipTo(char ch) {
    // The cast matches the unsigned bytes of CharAt; with a signed char, a byte above 127 would
    // compare as negative and not be found.
    while (Current() != static_cast<unsigned char>(ch)) {
        Advance();
        CheckEnd();
        if (Failed()) return;
    }
}

// Moves the cursor only when both characters fit, so a caller can try one pattern after another.
bool xmlBContext::Match2(char a, char b) {
    const int p = GetPosition();
    if (CharAt(p) == static_cast<unsigned char>(a) && CharAt(p + 1) == static_cast<unsigned char>(b)) {
        SetPosition(p + 2);
        return true;
    }
    return false;
}

bool xmlBContext::Match3(char a, char b, char c) {
    const int p = GetPosition();
    if (CharAt(p) == static_cast<unsigned char>(a) && CharAt(p + 1) == static_cast<unsigned char>(b) &&
        CharAt(p + 2) == static_cast<unsigned char>(c)) {
        SetPosition(p + 3);
        return true;
    }
    return false;
}

// On a mismatch the cursor returns to where it began and no error is reported; that decision is
// the caller's.
bool xmlBContext::MatchString(std::string_view text) {
    const int start = GetPosition();
    for (const char ch : text) {
        if (Current() != static_cast<unsigned char>(ch)) {
            SetPosition(start);
            return false;
        }
        Advance();
    }
    return true;
}

void xmlBContext::ReportError(std::string_view text) {
    // Later errors are mostly consequences of the first, so they must not replace its message and
    // position.
    if (ErrorFlag) return;
    const std::string message(text.substr(0, 256));
    ErrorPosition = GetPosition();
    ErrorFlag = 1;
    ErrorMessage = message;
    if (HideInputInErrors) {
        // The text around the error may hold a password.
        ErrorMessage += " (position " + std::to_string(ErrorPosition) + ")";
        return;
    }
    const int from = std::max(0, ErrorPosition - 40);
    int to = ErrorPosition + 40;
    while (to > from && !IsValidPosition(to)) --to;
    const int length = static_cast<int>(message.size());
    // Message and excerpt share 256 characters, the mark not counted. A message of 200 at position
    // 100 starts with 60 to 140; 140 + 200 - 60 is 280, so the end moves to 60 + 256 - 200 = 116.
    if (to + length - from > 256) to = from + 256 - length;
    for (int i = from; i < to; ++i) {
        if (i == ErrorPosition) ErrorMessage.push_back('^');
        ErrorMessage.push_back(static_cast<char>(CharAt(i)));
    }
}

void xmlBContext::SkipBlanks() {
    while (!Failed()) {
        // As signed char, bytes from 128 up are negative and count as blanks too, so a UTF-8 byte
        // order mark in front of the document is skipped.
        while (static_cast<signed char>(Current()) <= 32) {
            Step();
            if (Failed()) return;
        }
        // Must be tried before "<!", which would match as well: counting brackets would end the
        // comment "<!-- a > b -->" at its first '>'.
        if (MatchString("<!--")) {
            ReadUntil("-->", false);
            CheckEnd();
        } else if (Match2('<', '?') || Match2('<', '!')) {
            // Declarations and a DOCTYPE with its internal subset: skipped, never expanded.
            int depth = 1;
            // The opening bracket is already consumed, hence the start at 1. In "<!DOCTYPE a
            // [<!ELEMENT b ANY>]>" the depth goes to 2, back to 1 and to 0 at the last bracket.
            while (depth > 0) {
                const int ch = Current();
                if (ch == '<') ++depth;
                if (ch == '>') --depth;
                Step();
                if (Failed()) return;
            }
        } else {
            return;
        }
    }
}

// Leaves the cursor behind the terminator. No value may mean an error, an empty text or a text not
// wanted, so only Failed() tells whether it worked.
std::optional<std::string> xmlBContext::ReadUntil(std::string_view terminator, bool wantText) {
    const int start = GetPosition();
    int end = start;
    if (terminator.empty()) return std::nullopt;
    for (;;) {
        SkipTo(terminator[0]);
        if (Failed()) return std::nullopt;
        end = GetPosition();
        if (MatchString(terminator)) break;
        // Goes on by a single character, because matches can overlap: in "--->" the search for
        // "-->" fails at 0 and succeeds at 1.
        Advance();
    }
    if (wantText && start < end) return Substring(start, end - start);
    return std::nullopt;
}

// Gathers the digits as text and leaves the conversion to from_chars, which ignores the locale. A
// text without digits reads as 0; in ReadAttributes the test for the closing quote then catches
// anything left over.
double xmlBContext::ReadDouble() {
    if (Failed()) return 0.0;
    bool negative = false;
    if (Current() == '-') {
        negative = true;
        Advance();
    } else if (Current() == '+') {
        Advance();
    }
    std::string mantissa;
    // These counts serve only to tell too small from too large later on: "0012.5" has 2
    // significant integer digits, "0.00123" has 2 leading fraction zeros.
    int significantIntegerDigits = 0;
    int leadingFractionZeros = 0;
    bool nonZeroSeen = false;
    while (Current() >= '0' && Current() <= '9') {
        if (Current() != '0' || nonZeroSeen) {
            nonZeroSeen = true;
            ++significantIntegerDigits;
        }
        mantissa.push_back(static_cast<char>(Current()));
        Advance();
    }
    if (mantissa.empty()) mantissa = "0";
    if (Current() == '.') {
        Advance();
        mantissa.push_back('.');
        while (Current() >= '0' && Current() <= '9') {
            if (!nonZeroSeen && Current() == '0') ++leadingFractionZeros;
            if (Current() != '0') nonZeroSeen = true;
            mantissa.push_back(static_cast<char>(Current()));
            Advance();
        }
    }
    int exponent = 0;
    if (Current() == 'e' || Current() == 'E') {
        Advance();
        // ReadInt saturates, so an endless exponent arrives as a huge number and is refused below
        // instead of wrapping to a small one.
        const std::int32_t read = ReadInt();
        if (Failed()) return 0.0;
        if (read > kMaxExponent || read < -kMaxExponent) {
            ReportError("Malformed number");
            return 0.0;
        }
        exponent = read;
    }
    // Zero needs no conversion whatever its exponent; the sign is kept.
    if (!nonZeroSeen) return negative ? -0.0 : 0.0;
    const std::string text = mantissa + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Tiny values become 0; too large ones are an error.
        const int magnitude =
            significantIntegerDigits > 0 ? significantIntegerDigits + exponent : exponent - leadingFractionZeros;
        // from_chars reports both directions alike. For "1e-400" the magnitude is 1 - 400 = -399,
        // so the result is 0; for "1e400" it is 401, an error.
        if (magnitude <= 0) return negative ? -0.0 : 0.0;
        ReportError("Malformed number");
        return 0.0;
    }
    if (ec != std::errc() || !std::isfinite(value)) {
        ReportError("Malformed number");
        return 0.0;
    }
    return negative ? -value : value;
}

std::int32_t xmlBContext::ReadInt() {
    if (Failed()) return 0;
    bool negative = false;
    if (Current() == '-') {
        negative = true;
        Step();
    } else if (Current() == '+') {
        Step();
    }
    // Saturates instead of overflowing: a long digit string reads as the limit.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t value = 0;
    while (Current() >= '0' && Current() <= '9') {
        value = std::min(kLimit, value * 10 + (Current() - '0'));
        Advance();
    }
    // The value can reach 2147483648, which fits only when negated; the positive case is cut to
    // 2147483647. "9999999999" therefore reads as 2147483647.
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

// Leaves the cursor on the closing quote, which ReadAttributes still checks and passes.
std::string xmlBContext::ReadString(int maximum, char quote) {
    const int start = GetPosition();
    while (Current() != static_cast<unsigned char>(quote)) {
        Step();
        if (Failed()) return {};
    }
    const int length = GetPosition() - start;
    // The limit counts bytes before references are decoded; zero or less means no limit.
    if (maximum > 0 && length > maximum) {
        ReportError("Maximum attribute length exceeded:  " + std::to_string(length) + " > " + std::to_string(maximum) +
                    "\n");
        return {};
    }
    return Substring(start, length);
}

// Like MatchString, but the name must end there: "<Object" does not match "<Objects". ParseRepeat
// relies on a quiet false with the cursor unmoved to end its list.
bool xmlBContext::MatchTag(std::string_view tag) {
    const int start = GetPosition();
    if (MatchString(tag)) {
        const int ch = Current();
        if (static_cast<signed char>(ch) <= 32 || ch == '/' || ch == '<' || ch == '>') return true;
    }
    SetPosition(start);
    return false;
}

// Empties the text as well, so a new one is needed before the next parse. HideInputInErrors keeps
// its value.
void xmlBStringContext::Reset() {
    Text.clear();
    ErrorFlag = 0;
    ErrorPosition = -1;
    ErrorMessage.clear();
    Depth = 0;
    SetPosition(0);
}

int xmlBStringContext::CharAt(int index) const {
    // Answering 0 outside the text lets Match2 and Match3 look ahead without checking the bounds.
    if (index < 0 || index >= static_cast<int>(Text.size())) return 0;
    return static_cast<unsigned char>(Text[static_cast<std::size_t>(index)]);
}

std::string xmlBStringContext::Substring(int start, int count) const {
    // A start beyond the end would make substr throw; a count that is too long is simply cut at
    // the end.
    if (start < 0 || count <= 0 || start >= static_cast<int>(Text.size())) return {};
    return Text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

// Unlinks the object from its parent and lets its children go without deleting them.
xmlBBase::~xmlBBase() { ClearLinksForCopy(); }

void xmlBBase::DetachChildren() {
    for (xmlBBase* child = FirstChild; child;) {
        // Read first, because the child's link is cleared before the loop moves on.
        xmlBBase* next = child->NextSibling;
        child->Parent = nullptr;
        child->NextSibling = nullptr;
        child = next;
    }
    FirstChild = nullptr;
}

xmlBBase* xmlBBase::DeepClone(xmlBBase* target) const {
    if (!target) {
        // A copy of the abstract base cannot be made; the caller gets none.
        platform::Trace("<xmlBBase::DeepClone> Error in Deep clone for abstract xmlBBase");
        return nullptr;
    }
    // Copies no fields; it only takes the target out of its old tree.
    target->ClearLinksForCopy();
    return target;
}

void xmlBBase::ClearLinksForCopy() {
    if (Parent) {
        // Following the address of each link makes removing the first child the same as removing a
        // later one. This must happen before Parent and NextSibling are cleared, as both are
        // needed here.
        xmlBBase** link = &Parent->FirstChild;
        while (*link && *link != this) link = &(*link)->NextSibling;
        if (*link) *link = NextSibling;
    }
    Parent = nullptr;
    NextSibling = nullptr;
    ChainNext = nullptr;
    DetachChildren();
}

void xmlBBase::Adopt(xmlBBase* parent, xmlBBase* child) {
    // An object with ChainNext set is left where it is, without a message.
    if (!parent || !child || child->ChainNext || child == parent) return;
    if (child->Parent) {
        xmlBBase** link = &child->Parent->FirstChild;
        while (*link && *link != child) link = &(*link)->NextSibling;
        if (*link) *link = child->NextSibling;
    }
    child->Parent = parent;
    // The new child goes to the front, so adopting A and then B lists B before A.
    child->NextSibling = parent->FirstChild;
    parent->FirstChild = child;
}

namespace xmlb {

std::string ExpectedChar(char ch) { return std::string("Char expected: ") + ch + "\n"; }
std::string ExpectedString(std::string_view text) { return "String expected: " + std::string(text) + "\n"; }

// Fills values[i] for defs[i], so both spans need the same length and the values must come in with
// present false. Attributes may stand in any order; the cursor ends at the first character that
// begins no name.
bool ReadAttributes(xmlBContext& context, std::span<const AttrDef> defs, std::span<AttrValue> values,
                    std::string_view typeName) {
    context.SkipBlanks();
    if (context.Failed()) return false;
    for (;;) {
        std::size_t matched = defs.size();
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const int start = context.GetPosition();
            // The '=' directly behind the name keeps a short name from matching the beginning of a
            // longer one; otherwise the cursor goes back for the next definition.
            if (context.MatchString(defs[i].name) && context.Current() == '=') {
                context.Advance();
                matched = i;
                break;
            }
            context.SetPosition(start);
        }
        if (matched < defs.size()) {
            const AttrDef& def = defs[matched];
            AttrValue& value = values[matched];
            if (value.present) {
                context.ReportError(std::string("Duplicate attribute: ") + def.name);
                return false;
            }
            value.present = true;
            const int quote = context.Current();
            if (quote != '"' && quote != '\'') {
                context.ReportError("Quote expected");
                return false;
            }
            context.Step();
            switch (def.type) {
                case AttrType::Text:
                    // Decoded only after the closing quote is found, so an "&quot;" inside the
                    // value cannot end it.
                    value.text = DecodeXmlAttribute(context.ReadString(-1, static_cast<char>(quote)));
                    break;
                case AttrType::Double:
                    value.number = context.ReadDouble();
                    break;
                case AttrType::Int:
                    value.integer = context.ReadInt();
                    break;
                case AttrType::Fixed:
                    if (context.Current() == static_cast<unsigned char>(def.fixed)) {
                        context.Step();
                    } else {
                        context.ReportError(ExpectedChar(def.fixed));
                    }
                    break;
            }
            if (context.Failed()) return false;
            // Also catches what a number left unread: "12abc" stops at the a, which is not the
            // quote.
            if (context.Current() != quote) {
                context.ReportError(ExpectedChar(static_cast<char>(quote)));
                return false;
            }
            context.Step();
            context.SkipBlanks();
            if (context.Failed()) return false;
        } else if (IsNameChar(context.Current())) {
            // An attribute of another name: skipped.
            context.SkipTo('=');
            context.Step();
            context.SkipBlanks();
            if (context.Failed()) return false;
            const int quote = context.Current();
            if (quote != '"' && quote != '\'') {
                context.ReportError("Quote expected");
                return false;
            }
            // The opening quote must be passed first, or the search for the closing one would stop
            // on it.
            context.Step();
            context.SkipTo(static_cast<char>(quote));
            if (context.Failed()) return false;
            context.Step();
            context.SkipBlanks();
            if (context.Failed()) return false;
        } else {
            break;
        }
    }
    // Can only be judged after the loop, since the order of the attributes is free.
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].mandatory && !values[i].present) {
            context.ReportError("Mandatory attribute missing: " + std::string(defs[i].name) + " in " +
                                std::string(typeName));
            return false;
        }
    }
    context.SkipBlanks();
    return !context.Failed();
}

// Accepts both "/>" and ">" followed by the end tag, with nothing but blanks and comments between
// them.
void EndChildlessElement(xmlBContext& context, std::string_view name) {
    if (context.Current() == '/') {
        context.Step();
        if (context.Current() == '>') {
            context.Step();
        } else {
            context.ReportError(ExpectedChar('>'));
        }
        return;
    }
    if (context.Current() != '>') {
        context.ReportError(ExpectedChar('>'));
        return;
    }
    context.Step();
    if (context.Failed()) return;
    context.SkipBlanks();
    CloseContent(context, name);
}

// Takes only '>', so an element that needs content is refused when written as "<x/>".
bool OpenContent(xmlBContext& context) {
    if (context.Current() != '>') {
        context.ReportError(ExpectedChar('>'));
        return false;
    }
    context.Step();
    return !context.Failed();
}

void CloseContent(xmlBContext& context, std::string_view name) {
    context.SkipBlanks();
    if (context.Failed()) return;
    // The end tag must match exactly; a blank before its '>' is an error.
    const std::string endTag = "</" + std::string(name) + ">";
    if (!context.MatchString(endTag)) context.ReportError(ExpectedString(endTag));
}

// For a child that has to be there: unlike MatchTag, a missing one is reported. On success the
// cursor stands behind the name, as Accept needs it.
bool MatchSingleChild(xmlBContext& context, std::string_view tag) {
    context.SkipBlanks();
    if (context.Failed()) return false;
    if (!context.MatchString(tag)) {
        context.ReportError(ExpectedString(tag));
        return false;
    }
    if (IsNameChar(context.Current())) {
        context.ReportError(kNoWhiteSpace);
        return false;
    }
    return true;
}

}  // namespace xmlb
