#pragma once
// The object-class catalogue of manual updates (ManUpdate.htm): a line-by-line tag
// scanner that turns the catalogue's nested lists and tables into nested cTables, the
// lookups over them, the class tree of the Add page, and the attribute rules of the
// class tables (which attributes identify an entry, which values they may take).
//
// A list table (one per <ul>) and a class table (one per <table> inside an item) both
// have the schema "T,name;B,layer;Tb,child;Tb,table"; a class table adds the text
// columns Value1, Value2, ... for its rows' further cells. Its first row is "acronim"
// with the class acronym; each further row is an attribute: label, acronym, identifying
// mark ("+"), value rule ("low-high", "a,b,c", "n", each optionally "#default"; a
// default starting with 0 also lets the attribute stay empty).
//
// Texts from the file are kept as they stand (no entity decoding): show them as plain text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chartmaint/GeoObjectEntries.h"
#include "chartmaint/clib/Row.h"
#include "platform/chartengine/EngineObjects.h"

namespace manupdate {

using chartengine::GeoDictionary;
using chartengine::TypedValue;
using clib::cRow;
using clib::cTable;
using clib::cText;

// The parser's stack of saved (list table, item row) values.
class cStack {
public:
    void Push(std::intptr_t value) { values_.push_back(value); }
    // The last value, removed; 0 when the stack is empty.
    std::intptr_t Pop();
    bool IsEmpty() const { return values_.empty(); }

private:
    std::vector<std::intptr_t> values_;
};

// One node of the Add page's class tree: a group (kind 0) or a class (kind 2, with its
// class table, valid until the catalogue is parsed again).
class TMUTreeItem : public cText {
public:
    TMUTreeItem(const char* name, cTable* classTable)
        : cText(name), classTable(classTable), kind(classTable ? 2u : 0u) {}
    cTable* classTable;
    std::uint32_t kind;
    std::vector<std::unique_ptr<TMUTreeItem>> children;
};

// The words of a value list's entry for no value, in the language in use.
std::string NotDefinedText();

// A list or combo control that a value list is written into (item data beside each text).
class IValueListControl {
public:
    virtual ~IValueListControl() = default;
    virtual void ResetContent() = 0;
    // Returns the new item's index.
    virtual int AddString(const std::string& text, std::intptr_t itemData) = 0;
    // The entry for no value; returns its index. A control that words its entries anew
    // on a language switch marks it.
    virtual int AddNotDefined(std::intptr_t itemData) { return AddString(NotDefinedText(), itemData); }
    virtual void SetCurSel(int index) = 0;
    virtual int Count() const = 0;
};

class cHtmlParser {
public:
    static constexpr const char* kSchema = "T,name;B,layer;Tb,child;Tb,table";
    enum Column { kName = 0, kLayer = 1, kChild = 2, kTable = 3 };
    // Scan results: opening and closing tags.
    enum Tag : int {
        kNone = 0,
        kItemOpen = 1,
        kListOpen = 2,
        kTableOpen = 4,
        kRowOpen = 8,
        kCellOpen = 16,
        kCellClose = 32,
        kRowClose = 64,
        kTableClose = 128,
        kListClose = 256,
        kItemClose = 512,
        kOtherTag = 4096
    };

    cHtmlParser();
    ~cHtmlParser();
    cHtmlParser(const cHtmlParser&) = delete;
    cHtmlParser& operator=(const cHtmlParser&) = delete;

    // Reads a catalogue file into a fresh catalogue; false when it cannot be opened or read.
    bool Parse(const char* path);
    // Parses text as if it were a file (each line handed to the scanner in pieces of at
    // most 1023 bytes).
    void ParseText(const std::string& text);
    void Reset();
    // Reads the installed catalogue: "ManUpdate.htm" in the program folder, else the chart
    // engine folder of the registry (HKLM SOFTWARE\Kovire\KV93v3\Enum, value KeyPath)
    // followed by "SYSTEM\HTML\ManUpdate.htm". False, with that second path in
    // failedPath, when neither parses; the catalogue is then empty.
    bool ParseCatalogue(std::string* failedPath = nullptr);

    cTable* Root() const { return root_; }
    // The list table and row of the entry whose class table declares the acronym.
    cTable* FindClass(const char* acronym, int* row, cTable* list = nullptr) const;
    // The list table and row of the entry with that name (trimmed, any case).
    cTable* FindName(const char* name, int* row, cTable* list = nullptr) const;
    // Puts the cursor on the class table of the entry (or of sub-name inside its child list).
    bool LocateClassTable(cRow& cursor, const char* name, const char* subName) const;
    void BuildClassTree(std::vector<std::unique_ptr<TMUTreeItem>>* items, cTable* list = nullptr,
                        TMUTreeItem* parent = nullptr) const;

    // Attribute rules (cursor on a row of a class table)
    static bool IsIdentifying(cRow& row);
    static bool AllowsEmpty(cRow& row);
    static bool GetDefaultValue(cRow& row, int* value);
    static bool GetValueRange(cRow& row, int* low, int* high);
    static bool GetValueList(cRow& row, std::vector<std::uint32_t>* values);
    static bool ValueMatches(const TypedValue& value, cRow& row);

    // The catalogue entry a chart object belongs to: the entry of its class whose
    // identifying attributes all match, the most of them winning; else the first entry
    // of its class. The class table, with the entry's name (trimmed) in name.
    cTable* MatchClass(cText* name, const IntGeoObject::CFeatureEntry& feature, const GeoDictionary& dictionary);
    cTable* MatchClassInGroup(cText* name, const char* group, const IntGeoObject::CFeatureEntry& feature,
                              const GeoDictionary& dictionary);
    bool PrepareFeature(const char* className, const char* subName, IntGeoObject::CFeatureEntry* feature,
                        const GeoDictionary& dictionary) const;
    bool AddDefaultAttributes(const char* className, const char* subName, IntGeoObject::CFeatureEntry* feature,
                              const GeoDictionary& dictionary) const;
    bool FillValueList(const char* className, const char* subName, const char* attribute, IValueListControl* control,
                       bool combo, int selected, const GeoDictionary& dictionary) const;

    // The scanner, public for tests: the tag at *position (moved behind it) of a piece.
    static int ScanTag(const char* piece, int length, int* position);

private:
    void ScanLine(const char* piece, int length);
    static std::string ReadText(const char* piece, int length, int* position);
    void AddItem(const std::string& text);
    void OpenList();
    void CloseList();
    void OpenTable();
    void AddTableRow();
    void AddCell(const std::string& text);
    void MatchIn(cTable* list, const std::string& acronym, const IntGeoObject::CFeatureEntry& feature,
                 const GeoDictionary& dictionary, cText* name);

    int bestMatchCount_ = -1;
    cTable* bestClassTable_ = nullptr;
    cTable* root_ = nullptr;
    int depth_ = 0;
    cTable* currentList_ = nullptr;
    cRow listCursor_;
    cTable* currentClass_ = nullptr;
    cRow classCursor_;
    int cellCounter_ = 0;
    std::unique_ptr<cStack> stack_;
};

// The value list entry of one value: "not defined" for -1 and 0, then the dictionary's
// text of the value when it has one; the entry added last is selected when the value
// is the selected one.
void AddValueEntry(IValueListControl* control, bool combo, int attributeCode, int value, int selected,
                   const GeoDictionary& dictionary);

}  // namespace manupdate
