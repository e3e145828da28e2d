/*
 * Turns the nested lists and tables of an HTML catalogue into nested cTables and searches them.
 * Parse and ParseText start from an empty catalogue and feed pieces of lines to ScanLine, whose
 * tags drive the handlers. The handlers share the current list, the current class table and a
 * cursor on each, so a tag acts on the item or row under the cursor; the stack keeps the outer
 * list and row while an inner list is read. The lookups walk the tree from root_ by recursion, and
 * the table pointers they return last until the next Reset.
 */
#include "chartmaint/HtmlParser.h"

#include <cstdio>
#include <cstring>

#include "chartmaint/clib/Registry.h"
#include "platform/win/ProgramFolder.h"

namespace manupdate {

namespace {
// Compares over the keyword's length, so a tag name that runs into a tab or line end still
// matches.
bool StartsWithNoCase(const char* name, int nameLength, const char* keyword) {
    const int n = static_cast<int>(std::strlen(keyword));
    return nameLength >= n && clib::CompareNoCaseN(keyword, name, n) == 0;
}
}  // namespace

std::intptr_t cStack::Pop() {
    if (values_.empty()) return 0;
    const std::intptr_t v = values_.back();
    values_.pop_back();
    return v;
}

cHtmlParser::cHtmlParser() : listCursor_(nullptr), classCursor_(nullptr) {}

cHtmlParser::~cHtmlParser() { Reset(); }

// The cursors let go before the tables are deleted, and the raw pointers into the tree are cleared
// with it.
void cHtmlParser::Reset() {
    stack_.reset();
    listCursor_.Attach(nullptr);
    classCursor_.Attach(nullptr);
    delete root_;
    root_ = nullptr;
    depth_ = 0;
    currentList_ = nullptr;
    currentClass_ = nullptr;
    bestClassTable_ = nullptr;
    cellCounter_ = 0;
}

// A failed open leaves the catalogue empty; a read error returns false with the part read so far
// still in place. Nothing of a half-read tag is carried over to the next piece.
bool cHtmlParser::Parse(const char* path) {
    Reset();
    stack_ = std::make_unique<cStack>();
    if (!path) return false;
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char piece[1024];
    while (std::fgets(piece, sizeof piece, file)) ScanLine(piece, static_cast<int>(std::strlen(piece)));
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool cHtmlParser::ParseCatalogue(std::string* failedPath) {
    const auto own = platform::FindCaseInsensitive(platform::ProgramFolder(), "ManUpdate.htm");
    if (own && Parse(own->c_str())) return true;
    const clib::cRegistry registry(clib::HKEY_LOCAL_MACHINE);
    std::string second = registry.GetString("KV93v3\\Enum", "KeyPath", "").c_str();
    // Nothing is put between the two parts, so KeyPath has to end in its own separator.
    second += "SYSTEM\\HTML\\ManUpdate.htm";
    // The file is opened with forward slashes, while failedPath reports the path with its
    // backslashes.
    std::string local = second;
    for (char& c : local)
        if (c == '\\') c = '/';
    if (Parse(local.c_str())) return true;
    // Parse may have failed in the middle of the file; this drops what it had built.
    Reset();
    if (failedPath) *failedPath = second;
    return false;
}

void cHtmlParser::ParseText(const std::string& text) {
    Reset();
    stack_ = std::make_unique<cStack>();
    std::size_t start = 0;
    while (start < text.size()) {
        // As fgets hands lines over: up to the newline, at most 1023 bytes at a time.
        const std::size_t newline = text.find('\n', start);
        const std::size_t lineEnd = newline == std::string::npos ? text.size() : newline + 1;
        // A line of 1500 bytes goes over as 1023 and then 477, as with Parse's 1024-byte buffer,
        // which needs one byte for the closing zero.
        const std::size_t end = std::min(lineEnd, start + 1023);
        ScanLine(text.data() + start, static_cast<int>(end - start));
        start = end;
    }
}

// The name ends at a space, '=' or '>'. For a plain li tag followed by the word Buoy it returns
// kItemOpen and moves the position from 0 to 4, where ReadText takes over. kNone means that the
// piece has no further tag or ends inside a tag name.
int cHtmlParser::ScanTag(const char* piece, int length, int* position) {
    int p = *position;
    while (p < length && piece[p] != '<') ++p;
    if (p >= length) {
        *position = length;
        return kNone;
    }
    ++p;
    bool closing = false;
    if (p < length && piece[p] == '/') {
        closing = true;
        ++p;
    }
    const int nameStart = p;
    while (p < length && piece[p] != ' ' && piece[p] != '=' && piece[p] != '>') ++p;
    if (p >= length) {
        *position = length;
        return kNone;
    }
    const int nameLength = p - nameStart;
    while (p < length && piece[p] != '>') ++p;
    // Without a '>' the tag still counts, and the rest of the piece is used up.
    if (p < length) ++p;
    *position = p;
    const char* name = piece + nameStart;
    struct Keyword {
        const char* text;
        int open, close;
    };
    // No keyword is the beginning of another, so the prefix compare does not depend on their
    // order.
    static const Keyword keywords[] = {{"li", kItemOpen, kItemClose},      {"ul", kListOpen, kListClose},
                                       {"table", kTableOpen, kTableClose}, {"tr", kRowOpen, kRowClose},
                                       {"th", kCellOpen, kCellClose},      {"td", kCellOpen, kCellClose}};
    for (const Keyword& k : keywords)
        if (StartsWithNoCase(name, nameLength, k.text)) return closing ? k.close : k.open;
    return kOtherTag;
}

// Stops on the '<' without taking it, so that the next ScanTag sees that tag. Text running on into
// the next piece is not joined; ScanTag skips it there.
std::string cHtmlParser::ReadText(const char* piece, int length, int* position) {
    int p = *position;
    const int start = p;
    while (p < length && piece[p] != '<' && piece[p] != '\n' && piece[p] != 0) ++p;
    *position = p;
    return std::string(piece + start, static_cast<std::size_t>(p - start));
}

void cHtmlParser::ScanLine(const char* piece, int length) {
    int position = 0;
    while (position < length) {
        const int tag = ScanTag(piece, length, &position);
        switch (tag) {
            case kNone:
                return;
            case kItemOpen:
                AddItem(ReadText(piece, length, &position));
                break;
            case kListOpen:
                OpenList();
                break;
            case kListClose:
                CloseList();
                break;
            case kTableOpen:
                OpenTable();
                break;
            case kTableClose:
                // The cursor stays attached, but AddTableRow and AddCell test currentClass_, so
                // rows and cells behind the table are dropped.
                currentClass_ = nullptr;
                break;
            case kRowOpen:
                AddTableRow();
                break;
            case kCellOpen:
                AddCell(ReadText(piece, length, &position));
                break;
            default:
                break;
        }
    }
}

void cHtmlParser::AddItem(const std::string& text) {
    if (!currentList_) return;
    const std::uint8_t layer = static_cast<std::uint8_t>(depth_);
    const int row = listCursor_.Add(kLayer, &layer);
    if (row >= 0) listCursor_.SetText(kName, row, text.c_str());
}

// The first list becomes the root. A later one hangs below the item under the cursor and continues
// that item's child list if there is one. Without such an item there is no current list, and
// AddItem drops what follows.
void cHtmlParser::OpenList() {
    ++depth_;
    if (!root_) {
        root_ = new cTable(kSchema);
        currentList_ = root_;
    } else if (currentList_ && listCursor_.Table() == currentList_ && listCursor_.CurrentRow() >= 0) {
        const int row = listCursor_.CurrentRow();
        cTable* child = listCursor_.TableAt(kChild);
        if (!child) {
            child = new cTable(kSchema);
            // On success the table belongs to the column; on failure it is still ours to delete.
            if (!currentList_->SetValue(kChild, row, &child)) {
                delete child;
                child = nullptr;
            }
        }
        if (stack_) {
            // CloseList pops in reverse, row first. The pair is pushed even when no child could be
            // made, so the closing tag still leads back to this item.
            stack_->Push(reinterpret_cast<std::intptr_t>(currentList_));
            stack_->Push(row);
        }
        currentList_ = child;
    } else {
        currentList_ = nullptr;
    }
    listCursor_.Attach(currentList_);
}

// Returns to the item that held the inner list, so that a table or list that follows joins that
// item.
void cHtmlParser::CloseList() {
    classCursor_.Attach(nullptr);
    // The root list pushed nothing, so its closing tag leaves the current list as it is.
    if (!stack_ || stack_->IsEmpty()) return;
    const int row = static_cast<int>(stack_->Pop());
    currentList_ = reinterpret_cast<cTable*>(stack_->Pop());
    listCursor_.Attach(currentList_);
    listCursor_.MoveTo(row);
    --depth_;
}

// Without an item under the cursor currentClass_ stays null, and the table's rows and cells are
// ignored.
void cHtmlParser::OpenTable() {
    currentClass_ = nullptr;
    cellCounter_ = 0;
    if (currentList_ && listCursor_.Table() == currentList_ && listCursor_.CurrentRow() >= 0) {
        // A second table in the same item replaces the first (the column destroys it).
        cTable* table = new cTable(kSchema);
        if (currentList_->SetValue(kTable, listCursor_.CurrentRow(), &table))
            currentClass_ = table;
        else
            delete table;
    }
    classCursor_.Attach(currentClass_);
}

void cHtmlParser::AddTableRow() {
    if (!currentClass_) return;
    // Marks a class-table row; list items carry their nesting depth here.
    const std::uint8_t layer = 255;
    const int row = classCursor_.Add(kLayer, &layer);
    if (row >= 0) classCursor_.SetText(kName, row, "");
    cellCounter_ = 0;
}

// The first cell of a row is its name, the further ones go to Value1, Value2 and so on. A row with
// the cells acronim and BOYLAT gets BOYLAT in Value1, where FindClass looks for it.
void cHtmlParser::AddCell(const std::string& text) {
    if (cellCounter_ == 0) {
        if (currentClass_ && classCursor_.CurrentRow() >= 0)
            classCursor_.SetText(kName, classCursor_.CurrentRow(), text.c_str());
    } else if (currentClass_ && classCursor_.CurrentRow() >= 0) {
        char name[32];
        std::snprintf(name, sizeof name, "Value%i", cellCounter_);
        int column = classCursor_.ColumnByName(name);
        // The first row that needs the column makes it; later rows find it by name.
        if (column < 0) column = currentClass_->AddColumn(0, name, name, 0);
        if (column >= 0) classCursor_.SetText(column, classCursor_.CurrentRow(), text.c_str());
    }
    // Cells that were not stored count too, so later ones keep the column of their position.
    ++cellCounter_;
}

// An item's own class table is tested before its child list, and that before the next item. The
// result is the list holding the item; the class table is in kTable at that row. Without a match,
// row is left untouched.
cTable* cHtmlParser::FindClass(const char* acronym, int* row, cTable* list) const {
    if (!list) list = root_;
    if (!list || !acronym) return nullptr;
    cRow cursor(list);
    for (bool ok = cursor.MoveFirst(); ok; ok = cursor.MoveNext()) {
        if (cTable* classTable = cursor.TableAt(kTable)) {
            cRow c(classTable);
            const int value1 = c.ColumnByName("Value1");
            if (c.MoveFirst() && c.TextAt(kName).Equals("acronim") && value1 >= 0 && c.TextAt(value1).Equals(acronym)) {
                if (row) *row = cursor.CurrentRow();
                return list;
            }
        }
        if (cTable* child = cursor.TableAt(kChild))
            if (cTable* found = FindClass(acronym, row, child)) return found;
    }
    return nullptr;
}

cTable* cHtmlParser::FindName(const char* name, int* row, cTable* list) const {
    // A search with a start list leaves row alone, so its caller must preset it, as
    // LocateClassTable does with subRow.
    if (row && !list) *row = -1;
    if (!list) list = root_;
    if (!list || !name) return nullptr;
    cRow cursor(list);
    for (bool ok = cursor.MoveFirst(); ok; ok = cursor.MoveNext()) {
        cText itemName = cursor.TextAt(kName);
        itemName.Trim(' ');
        if (itemName.Equals(name)) {
            if (row) *row = cursor.CurrentRow();
            return list;
        }
        if (cTable* child = cursor.TableAt(kChild))
            if (cTable* found = FindName(name, row, child)) return found;
    }
    return nullptr;
}

// The cursor may have moved even when the result is false.
bool cHtmlParser::LocateClassTable(cRow& cursor, const char* name, const char* subName) const {
    int row = -1;
    cTable* list = FindName(name, &row, nullptr);
    if (!list || row < 0) return false;
    cursor.Attach(list);
    cursor.MoveTo(row);
    if (subName && *subName) {
        cTable* child = cursor.TableAt(kChild);
        // A null list would make FindName search the whole catalogue instead of this entry's
        // children.
        if (!child) return false;
        int subRow = -1;
        cTable* subList = FindName(subName, &subRow, child);
        if (!subList || subRow < 0) return false;
        cursor.Attach(subList);
        cursor.MoveTo(subRow);
    }
    cTable* classTable = cursor.TableAt(kTable);
    if (!classTable) return false;
    cursor.Attach(classTable);
    // This is the acronym row; the attributes begin on the next one.
    cursor.MoveFirst();
    return true;
}

// With a parent the new items go below it, and items merely has to be non-null.
void cHtmlParser::BuildClassTree(std::vector<std::unique_ptr<TMUTreeItem>>* items, cTable* list,
                                 TMUTreeItem* parent) const {
    if (!list && !parent) list = root_;
    if (!list || !items) return;
    cRow cursor(list);
    for (bool ok = cursor.MoveFirst(); ok; ok = cursor.MoveNext()) {
        cTable* classTable = cursor.TableAt(kTable);
        auto item = std::make_unique<TMUTreeItem>(cursor.TextAt(kName).c_str(), classTable);
        // Taken before the move empties the unique_ptr; the item itself stays at its address.
        TMUTreeItem* added = item.get();
        if (parent)
            parent->children.push_back(std::move(item));
        else
            items->push_back(std::move(item));
        cTable* child = cursor.TableAt(kChild);
        // An entry with a class table is a leaf, even if it has a child list too.
        if (child && !classTable) BuildClassTree(items, child, added);
    }
}

}  // namespace manupdate
