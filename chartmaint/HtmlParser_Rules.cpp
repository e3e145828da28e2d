// The attribute rules of the catalogue's class tables and their uses.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chartmaint/HtmlParser.h"
#include "frame/core/LanguageTexts.h"

namespace manupdate {

using namespace chartengine;
using IntGeoObject::CFeatureEntry;

namespace {
// A missing column and a cursor that stands on no row both read as empty text, so the rule readers
// below need not tell either case from an empty cell.
cText ColumnText(cRow& row, const char* column) {
    const int c = row.ColumnByName(column);
    if (c < 0 || row.CurrentRow() < 0) return cText("");
    return row.TextAt(c);
}

// The value part (before the first '#') and the default part (behind it, or none).
void SplitRule(const cText& rule, std::string* valuePart, std::string* defaultPart, bool* hasDefault) {
    // "1-5#3" splits into "1-5" and "3"; "7" is all value part with no default. "4#" does have a
    // default part, only an empty one, which is why hasDefault is kept apart from the text.
    const std::string text = rule.c_str();
    const std::size_t hash = text.find('#');
    *hasDefault = hash != std::string::npos;
    *valuePart = text.substr(0, hash);
    *defaultPart = *hasDefault ? text.substr(hash + 1) : std::string();
}

// Empty tokens are kept, so positions stay true: "1,,3" gives "1", "" and "3". The result has at
// least one token, even for empty text, so callers may read element 0 but must check the size
// before element 1.
std::vector<std::string> Tokens(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// Both helpers go through cText, so defaults, ranges and lists share one notion of what a number
// is.
bool IsNumber(const std::string& text) { return cText(text.c_str()).IsNumber(); }
int NumberOf(const std::string& text) { return cText(text.c_str()).ToInt(); }
// A rule number as a real, for real attribute values ("2.5" is 2.5 here).
double RealOf(const std::string& text) { return std::atof(text.c_str()); }

// A value reduced for the rules: integer, real (for real values), empty mark.
struct Reduced {
    bool any = false;  // a type the rules do not test: every rule matches
    // Set for VT_EMPTY and for an array whose first element is 0. It lets a value pass only where
    // the rule allows empty; otherwise the value is tested further as the number 0.
    bool empty = false;
    bool real = false;
    std::int64_t integer = 0;
    double value = 0.0;
};

// Brings a typed value to one form for Equal and the range test. Integer types fill `integer` and
// copy it to `value` at the end; real types return early, because that copy would drop their
// fraction.
Reduced Reduce(const TypedValue& v) {
    Reduced r;
    switch (v.Type()) {
        case VT_EMPTY:
            r.empty = true;
            return r;
        // Signed and unsigned 16-bit values are both read as signed, so 65535 becomes -1 and
        // equals a rule number of -1.
        case VT_I2:
        case VT_UI2:
            r.integer = static_cast<std::int16_t>(v.AsInteger());
            break;
        case VT_I4:
        case VT_UI4:
            r.integer = static_cast<std::int32_t>(v.AsInteger());
            break;
        case VT_R4:
        case VT_R8:
            r.real = true;
            r.value = v.AsReal();
            r.integer = v.AsInteger();
            return r;
        // The 8-bit types go the other way and are read as unsigned: -1 becomes 255.
        case VT_I1:
        case VT_UI1:
            r.integer = static_cast<std::uint8_t>(v.AsInteger());
            break;
        // The first element alone stands for the whole array. {0} counts as empty, {3,4} is tested
        // as 3, and an array without elements is tested as 0 but not marked empty.
        case VT_ARRAY | VT_UI1:
        case VT_ARRAY | VT_UI2: {
            const TypedArray* a = v.AsArray();
            const bool hasData = a && a->Count() > 0;
            r.integer = hasData ? static_cast<std::int64_t>(v.ArrayElement(0)) : 0;
            r.empty = hasData && r.integer == 0;
            break;
        }
        default:
            r.any = true;
            return r;
    }
    r.value = static_cast<double>(r.integer);
    return r;
}

// Real values meet the rule number as a real, so 2.5 equals "2.5"; the others compare as integers.
bool Equal(const Reduced& r, const std::string& number) {
    return r.real ? r.value == RealOf(number) : r.integer == NumberOf(number);
}
}  // namespace

// A row identifies its class when Value2 starts with '+', leading blanks aside. MatchIn demands
// that all such rows of a class table match; other rows have no say there.
bool cHtmlParser::IsIdentifying(cRow& row) {
    cText mark = ColumnText(row, "Value2");
    mark.TrimLeft(' ');
    return mark.CharAt(0) == '+';
}

// Only the first character behind the '#' counts: "1-5#0" allows the empty value, while a plain
// "0" without '#' does not.
bool cHtmlParser::AllowsEmpty(cRow& row) {
    std::string values, defaults;
    bool hasDefault = false;
    SplitRule(ColumnText(row, "Value3"), &values, &defaults, &hasDefault);
    return hasDefault && !defaults.empty() && defaults[0] == '0';
}

// With a '#' the part behind it is the default, otherwise the value part itself if it is a single
// number: "1-5#3" gives 3 and "5" gives 5. On false, *value is left as it was; a null pointer just
// asks whether a default exists.
bool cHtmlParser::GetDefaultValue(cRow& row, int* value) {
    std::string values, defaults;
    bool hasDefault = false;
    SplitRule(ColumnText(row, "Value3"), &values, &defaults, &hasDefault);
    const std::string& number = hasDefault ? defaults : values;
    if (!IsNumber(number)) return false;
    if (value) *value = NumberOf(number);
    return true;
}

// Reads "1-5#3" as 1 and 5; the default part plays no role. The bounds are handed out in the order
// written, without a check that low is below high, and stay untouched on false.
bool cHtmlParser::GetValueRange(cRow& row, int* low, int* high) {
    std::string values, defaults;
    bool hasDefault = false;
    SplitRule(ColumnText(row, "Value3"), &values, &defaults, &hasDefault);
    const std::vector<std::string> parts = Tokens(values, '-');
    if (parts.size() < 2 || !IsNumber(parts[0]) || !IsNumber(parts[1])) return false;
    if (low) *low = NumberOf(parts[0]);
    if (high) *high = NumberOf(parts[1]);
    return true;
}

// Collects numbers up to the first token that is not one: "1,2,x,4" gives 1 and 2. A lone number
// is a list of one. The list is cleared even when the result is false.
bool cHtmlParser::GetValueList(cRow& row, std::vector<std::uint32_t>* list) {
    std::string values, defaults;
    bool hasDefault = false;
    SplitRule(ColumnText(row, "Value3"), &values, &defaults, &hasDefault);
    if (list) list->clear();
    std::size_t n = 0;
    for (const std::string& token : Tokens(values, ',')) {
        if (!IsNumber(token)) break;
        if (list) list->push_back(static_cast<std::uint32_t>(NumberOf(token)));
        ++n;
    }
    return n > 0;
}

// Tests in a fixed order: untested types, allowed empty value, default, range, list. With the rule
// "1-5#7", 7 passes as the default, 3 passes by the range and 6 fails.
bool cHtmlParser::ValueMatches(const TypedValue& value, cRow& row) {
    const Reduced r = Reduce(value);
    if (r.any) return true;
    std::string values, defaults;
    bool hasDefault = false;
    SplitRule(ColumnText(row, "Value3"), &values, &defaults, &hasDefault);
    if (AllowsEmpty(row) && r.empty) return true;
    const std::string& defaultText = hasDefault ? defaults : values;
    if (IsNumber(defaultText) && Equal(r, defaultText)) return true;
    const std::vector<std::string> range = Tokens(values, '-');
    // Once the rule holds a valid range, the range decides alone and the list is never tried.
    if (range.size() >= 2 && IsNumber(range[0]) && IsNumber(range[1])) {
        // Real values are compared as reals with the rule's numbers.
        if (r.real) return RealOf(range[0]) <= r.value && r.value <= RealOf(range[1]);
        return NumberOf(range[0]) <= r.integer && r.integer <= NumberOf(range[1]);
    }
    bool anyListed = false;
    for (const std::string& token : Tokens(values, ',')) {
        if (!IsNumber(token)) break;
        anyListed = true;
        if (Equal(r, token)) return true;
    }
    // A rule that lists no number restricts nothing, so the value passes; a list without a hit
    // fails.
    return !anyListed;
}

// Walks the catalogue depth first and keeps the best class table for the acronym in
// bestMatchCount_ and bestClassTable_, which the recursion shares. The callers must therefore
// reset both before the first call.
void cHtmlParser::MatchIn(cTable* list, const std::string& acronym, const CFeatureEntry& feature,
                          const GeoDictionary& dictionary, cText* name) {
    // The recursion below passes the child table unchecked, so a row without children ends here.
    if (!list) return;
    cRow cursor(list);
    for (bool ok = cursor.MoveFirst(); ok; ok = cursor.MoveNext()) {
        if (cTable* classTable = cursor.TableAt(kTable)) {
            cRow rows(classTable);
            const int value1 = rows.ColumnByName("Value1");
            // A class table is known by its first row, named "acronim" with the class acronym in
            // Value1. The MoveNext loop below thus starts at the second row, the first attribute.
            if (rows.MoveFirst() && rows.TextAt(kName).Equals("acronim") && value1 >= 0 &&
                rows.TextAt(value1).Equals(acronym.c_str())) {
                int identifying = 0, matching = 0;
                while (rows.MoveNext()) {
                    if (!IsIdentifying(rows)) continue;
                    ++identifying;
                    int code = 0;
                    // The row is already counted as identifying, so an attribute the dictionary
                    // does not know keeps this table from a full match.
                    if (dictionary.AttributeCode(rows.TextAt(value1).c_str(), &code) != S_OK) continue;
                    const IntGeoObject::CAttributeEntry* attribute = feature.attributes.Find(code);
                    if (attribute && ValueMatches(attribute->value, rows)) ++matching;
                }
                // Only a full match counts, and the one with more identifying rows wins: two of
                // two beats none of none, which in turn beats the starting -1. On a tie the table
                // met first stays. Failing a full match, the branch below keeps the first table
                // with the right acronym but leaves the count at -1, so a later full match still
                // replaces it.
                if (matching == identifying && matching > bestMatchCount_) {
                    bestMatchCount_ = matching;
                    *name = cursor.TextAt(kName);
                    bestClassTable_ = classTable;
                } else if (name->IsEmpty() && !bestClassTable_) {
                    *name = cursor.TextAt(kName);
                    bestClassTable_ = classTable;
                }
            }
        }
        // Children are searched whether or not this row matched, since a deeper class may match
        // more rows.
        MatchIn(cursor.TableAt(kChild), acronym, feature, dictionary, name);
    }
}

cTable* cHtmlParser::MatchClass(cText* name, const CFeatureEntry& feature, const GeoDictionary& dictionary) {
    // -1 rather than 0, so that a class table without identifying rows can still win with a count
    // of 0.
    bestMatchCount_ = -1;
    bestClassTable_ = nullptr;
    cText found("");
    std::string acronym;
    // Without a class code or acronym no search is made: the result is null and the name empty.
    if (feature.classCode >= 0 && dictionary.Acronym(feature.classCode, 64, &acronym))
        MatchIn(root_, acronym, feature, dictionary, &found);
    found.Trim(' ');
    if (name) *name = found;
    return bestClassTable_;
}

// Works as MatchClass does, but searches only below the group's row; that row's own class table is
// not considered.
cTable* cHtmlParser::MatchClassInGroup(cText* name, const char* group, const CFeatureEntry& feature,
                                       const GeoDictionary& dictionary) {
    bestMatchCount_ = -1;
    bestClassTable_ = nullptr;
    // Cleared first, so that the early returns leave an empty name and not an old one.
    if (name) name->Set("");
    int row = -1;
    cTable* list = FindName(group, &row, nullptr);
    if (!list || row < 0) return nullptr;
    cRow cursor(list);
    cursor.MoveTo(row);
    cTable* child = cursor.TableAt(kChild);
    if (!child) return nullptr;
    cText found("");
    std::string acronym;
    if (feature.classCode >= 0 && dictionary.Acronym(feature.classCode, 64, &acronym))
        MatchIn(child, acronym, feature, dictionary, &found);
    found.Trim(' ');
    if (name) *name = found;
    return bestClassTable_;
}

// Gives the feature the class code and one empty value for each attribute of the class that the
// dictionary knows. Old attributes are dropped before the class is looked up, so they are gone
// even when the result is false.
bool cHtmlParser::PrepareFeature(const char* className, const char* subName, CFeatureEntry* feature,
                                 const GeoDictionary& dictionary) const {
    if (!className || !*className || !feature) return false;
    feature->attributes.Clear();
    cRow rows(nullptr);
    if (!LocateClassTable(rows, className, subName) || rows.CurrentRow() < 0) return false;
    const int value1 = rows.ColumnByName("Value1");
    int classCode = 0;
    // The cursor stands on the row with the class acronym here. A class unknown to the dictionary
    // still returns true, with no attributes and the class code unchanged.
    if (value1 < 0 || dictionary.ClassCode(rows.TextAt(value1).c_str(), &classCode) != S_OK) return true;
    feature->classCode = classCode;
    while (rows.MoveNext()) {
        int code = 0;
        if (dictionary.AttributeCode(rows.TextAt(value1).c_str(), &code) == S_OK)
            feature->attributes.Append(code, TypedValue());
    }
    return true;
}

// Unlike PrepareFeature this keeps the attributes the feature already has and only adds those that
// are absent.
bool cHtmlParser::AddDefaultAttributes(const char* className, const char* subName, CFeatureEntry* feature,
                                       const GeoDictionary& dictionary) const {
    if (!className || !*className || !feature) return false;
    cRow rows(nullptr);
    if (!LocateClassTable(rows, className, subName) || rows.CurrentRow() < 0) return false;
    const int value1 = rows.ColumnByName("Value1");
    int classCode = 0;
    if (value1 < 0 || dictionary.ClassCode(rows.TextAt(value1).c_str(), &classCode) != S_OK) return true;
    feature->classCode = classCode;
    while (rows.MoveNext()) {
        int defaultValue = 0;
        const bool hasDefault = GetDefaultValue(rows, &defaultValue);
        // A row without a default is still added when it may be empty or identifies the class;
        // other rows are left out.
        if (!hasDefault && !AllowsEmpty(rows) && !IsIdentifying(rows)) continue;
        int code = 0;
        std::uint16_t vt = 0;
        if (dictionary.AttributeCode(rows.TextAt(value1).c_str(), &code) != S_OK) continue;
        if (feature->attributes.Find(code)) continue;  // never twice: an existing value stays
        if (dictionary.AttributeType(code, &vt) != S_OK) continue;
        // Stays an empty value when a number type has no default.
        TypedValue value;
        switch (vt) {
            case VT_I2:
            case VT_I4:
            case VT_I1:
            case VT_UI1:
            case VT_UI2:
            case VT_UI4:
                if (hasDefault) value = TypedValue::Integer(vt, defaultValue);
                break;
            case VT_R4:
            case VT_R8:
                if (hasDefault) value = TypedValue::Real(vt, defaultValue);
                break;
            // Arrays are never left empty: without a default they get the single element 0, which
            // Reduce reads as the empty mark. A default of 3 gives {3}.
            case VT_ARRAY | VT_UI1:
                value = TypedValue::ArrayOf(
                    VT_UI1, std::vector<std::uint8_t>{static_cast<std::uint8_t>(hasDefault ? defaultValue : 0)});
                break;
            case VT_ARRAY | VT_UI2:
                value = TypedValue::ArrayOf(
                    VT_UI2, std::vector<std::uint16_t>{static_cast<std::uint16_t>(hasDefault ? defaultValue : 0)});
                break;
            default:
                if (hasDefault) value = TypedValue::Real(VT_R8, defaultValue);
                break;
        }
        feature->attributes.Append(code, std::move(value));
    }
    return true;
}

std::string NotDefinedText() { return LanguageFileText("FormMU", "36", "not defined"); }

// The values -1 and 0 get a "not defined" entry, and a second one if the dictionary has a text for
// them; `added` then points to the latter. A value with neither adds nothing, and if it is the
// selected one, the first entry is chosen instead.
void AddValueEntry(IValueListControl* control, bool /*combo*/, int attributeCode, int value, int selected,
                   const GeoDictionary& dictionary) {
    if (!control) return;
    int added = -1;
    if (value == -1 || value == 0) added = control->AddNotDefined(value);
    std::string text;
    if (dictionary.ValueText(attributeCode, value, 256, &text)) added = control->AddString(text, value);
    if (value == selected) control->SetCurSel(added >= 0 ? added : 0);
}

bool cHtmlParser::FillValueList(const char* className, const char* subName, const char* attribute,
                                IValueListControl* control, bool combo, int selected,
                                const GeoDictionary& dictionary) const {
    if (!control || !className || !*className) return false;
    // Emptied before the lookups, so a false result further down leaves no entries of an earlier
    // attribute.
    control->ResetContent();
    cRow rows(nullptr);
    if (!LocateClassTable(rows, className, subName) || rows.CurrentRow() < 0) return false;
    int code = 0;
    if (!attribute || dictionary.AttributeCode(attribute, &code) != S_OK) return false;
    const int value1 = rows.ColumnByName("Value1");
    bool found = false;
    while (!found && rows.MoveNext()) found = rows.TextAt(value1).Equals(attribute);
    if (!found) return false;
    // -1 asks for the rule's default; a rule without one selects 0.
    if (selected == -1) {
        int d = 0;
        selected = GetDefaultValue(rows, &d) ? d : 0;
    }
    // The empty value 0 is the combo's "not defined" entry (-1), so it stays selected.
    if (AllowsEmpty(rows))
        AddValueEntry(control, combo, code, combo ? -1 : 0, combo && selected == 0 ? -1 : selected, dictionary);
    std::vector<std::uint32_t> list;
    int low = 0, high = 0;
    // The list is tried first and the range only if no number is listed, so the values of one kind
    // are offered, never both.
    if (GetValueList(rows, &list)) {
        for (std::uint32_t v : list) AddValueEntry(control, combo, code, static_cast<int>(v), selected, dictionary);
    } else if (GetValueRange(rows, &low, &high)) {
        // The long long counter can step past a high bound of INT_MAX without overflow. At most
        // 100000 entries are added: 0-200000 stops after 99999.
        for (long long v = low; v <= high && v - low < 100000; ++v)
            AddValueEntry(control, combo, code, static_cast<int>(v), selected, dictionary);
    }
    return true;
}

}  // namespace manupdate
