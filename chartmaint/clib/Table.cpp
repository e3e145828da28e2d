/*
 * Implements the column table: a table holds one cTableColumn per column, and each of these owns a
 * value array whose class follows from the column type. Values enter and leave by column and row
 * through the table, which checks the indexes, takes its lock and hands the element address on to
 * the array. Columns may have different lengths, and rowCount_ tracks the longest, so a row is
 * complete once its columns have been filled one by one. Most searches are passed on to the column
 * object, which also remembers where its last stepwise search stopped, so that position is shared
 * by whoever searches the same column.
 */
#include "chartmaint/clib/Table.h"

#include <cstring>
#include <string>
#include <vector>

namespace clib {

namespace {
// The numbers must stay in step with TypeOfLetters and with the type checks in the column searches
// (0, 3, 4, 8 and 10), since those decide how a value address is read. A type outside 0 to 11,
// which AddColumn accepts, gets a plain cArray.
cArray* NewValueArray(std::uint32_t type) {
    switch (type) {
        case 0:
            return new cTextArray;
        case 1:
            return new cByteArray;
        case 2:
            return new cWordArray;
        case 3:
            return new cUintArray;
        case 4:
            return new cTableArray;
        case 5:
            return new cMultitudeArray;
        case 6:
            return new cPointArray;
        case 7:
            return new cWTextArray;
        case 8:
            return new cGUIDArray;
        case 9:
            return new cDoubleArray;
        case 10:
            return new cIUnknownArray;
        case 11:
            return new cArrayArray;
        default:
            return new cArray;
    }
}

// The column type of a schema type part; -1 when the field is to be skipped.
int TypeOfLetters(const std::string& part) {
    // Just the first two letters count, folded to upper case: "Te" and "text" give 0, "Tb" and
    // "Table" give 4, "Wt" gives 7 and "Word" gives 2. Any spelling that begins with "Un" gives
    // 10, so an unsigned column needs "U" or something like "Uint".
    if (part.empty()) return -1;
    const char a = static_cast<char>(UpperFold(static_cast<unsigned char>(part[0])));
    const char b = part.size() > 1 ? static_cast<char>(UpperFold(static_cast<unsigned char>(part[1]))) : 0;
    switch (a) {
        case 'T':
            return (b == 0 || b == 'E') ? 0 : 4;
        case 'B':
            return 1;
        case 'W':
            return b == 'T' ? 7 : 2;
        case 'U':
            return b == 'N' ? 10 : 3;
        case 'M':
            return 5;
        case 'P':
            return 6;
        case 'G':
            return 8;
        case 'D':
            return 9;
        case 'A':
            return 11;
        default:
            return -1;
    }
}

// Empty parts are kept, so positions stay meaningful: "T,name,,40" gives four parts with an empty
// third one. Even an empty text gives one part, which is why SetSchema may read parts[0]
// unchecked.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}
}  // namespace

cTable::cTable() : name_(""), caption_("") { columns_ = new cTableArray; }

cTable::cTable(const char* schema) : cTable() { SetSchema(schema); }

cTable::~cTable() { delete columns_; }

// The cast holds because AddColumn is where columns_ gets its elements, and it creates them as
// cTableColumn. The other methods lean on the null returned here for a bad index.
cTableColumn* cTable::Column(int column) const {
    if (!columns_ || column < 0 || column >= columns_->Count()) return nullptr;
    return static_cast<cTableColumn*>(columns_->TableAt(column));
}

cArray* cTable::Values(int column) const {
    cTableColumn* c = Column(column);
    return c ? c->values_ : nullptr;
}

// Returns the index of the new column, or -1. The variable is a cTable pointer because the array
// takes the address of an element of that type.
int cTable::AddColumn(std::uint32_t type, const char* name, const char* caption, int width) {
    if (!columns_) columns_ = new cTableArray;
    cTable* column = new cTableColumn(type, name, caption, width);
    const int before = columns_->Count();
    columns_->Add(&column);
    // An unchanged count means the array did not take the column, so it is still ours and must be
    // deleted here.
    if (columns_->Count() <= before) {
        delete column;
        return -1;
    }
    return before;
}

// Columns are appended to those already present; nothing is cleared first. Fields with an unknown
// type or no name are skipped without a failure, so true says just that a schema was given.
bool cTable::SetSchema(const char* schema) {
    if (!schema) return false;
    for (const std::string& field : Split(schema, ';')) {
        if (field.empty()) continue;
        const std::vector<std::string> parts = Split(field, ',');
        const int type = TypeOfLetters(parts[0]);
        if (type < 0 || parts.size() < 2 || parts[1].empty()) continue;
        // A missing or empty caption falls back to the name, and a missing width is 0: "T,name"
        // gives the caption "name" and width 0, "B,layer,Layer,40" gives "Layer" and 40. A width
        // that is not a plain number also reads as 0.
        const std::string caption = parts.size() > 2 && !parts[2].empty() ? parts[2] : parts[1];
        const int width = parts.size() > 3 ? cText(parts[3].c_str()).ToInt() : 0;
        AddColumn(static_cast<std::uint32_t>(type), parts[1].c_str(), caption.c_str(), width);
    }
    return true;
}

int cTable::ColumnCount() const { return columns_ ? columns_->Count() : 0; }

cText cTable::ColumnName(int column) const {
    const cTableColumn* c = Column(column);
    return c ? c->name_ : cText("");
}
cText cTable::ColumnCaption(int column) const {
    const cTableColumn* c = Column(column);
    return c ? c->caption_ : cText("");
}

void cTable::SetName(const char* name, const char* caption) {
    name_.Set(name ? name : "");
    // The name is set first because a null caption takes its text from it.
    caption_.Set(caption ? caption : name_.c_str());
}

std::uint32_t cTable::ColumnType(int column) const {
    const cTableColumn* c = Column(column);
    // A column out of range answers 3, the same as a real unsigned column, so callers that must
    // tell them apart have to check the index.
    return c ? c->Type() : 3;
}
int cTable::ColumnWidth(int column) const {
    const cTableColumn* c = Column(column);
    return c ? c->Width() : 0;
}
bool cTable::SetColumnWidth(int column, int width) {
    cTableColumn* c = Column(column);
    if (!c) return false;
    c->SetWidth(width);
    return true;
}

// Takes the longest column: arrays of 3, 5 and 0 values give 5 rows. It must run after anything
// that can shorten a column, because the adding methods just raise rowCount_.
void cTable::RecountRows() {
    int rows = 0;
    for (int i = 0; i < ColumnCount(); ++i)
        if (const cArray* values = Values(i)) rows = std::max(rows, values->Count());
    rowCount_ = rows;
}

bool cTable::CopyFrom(const cTable* other) {
    // Must come before the columns are removed, or copying a table onto itself would empty it.
    if (other == this) return true;
    // Passing -1 also empties this table's own name and caption, even when the copy then fails.
    RemoveColumn(-1);
    if (!other) return false;
    for (int i = 0; i < other->ColumnCount(); ++i) {
        const cTableColumn* source = other->Column(i);
        const int at = AddColumn(source->Type(), source->name_.c_str(), source->caption_.c_str(), source->width_);
        cArray* mine = Values(at);
        // A failed AddColumn shows up here as well: it returns -1, for which Values gives null.
        // The half-built copy is then dropped, so a caller sees either the whole copy or no
        // columns.
        if (!source->values_ || !mine || !mine->Assign(*source->values_)) {
            RemoveColumn(-1);
            return false;
        }
    }
    rowCount_ = other->rowCount_;
    return true;
}

void cTable::ClearRows() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The virtual call reaches cTableColumn::ClearRows, which resets the value array; the columns
    // themselves stay with their names, types and widths.
    for (int i = 0; i < ColumnCount(); ++i) Column(i)->ClearRows();
    rowCount_ = 0;
}

void cTable::RemoveColumn(int column) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!columns_) return;
    // -1 stands for the whole table and clears its name and caption too; any other index out of
    // range removes nothing.
    if (column == -1) {
        columns_->RemoveAt(-1);
        name_.Set("");
        caption_.Set("");
    } else if (column >= 0 && column < columns_->Count()) {
        columns_->RemoveAt(column);
    }
    // The removed column may have been the longest, so the row count can drop.
    RecountRows();
}

// Returns the number of rows left, not a success flag; a row out of range leaves the table as it
// was and returns the current count.
int cTable::DeleteRow(int row) {
    if (row < 0 || row >= rowCount_) return rowCount_;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (int i = 0; i < ColumnCount(); ++i)
        if (cArray* values = Values(i)) values->RemoveAt(row);
    RecountRows();
    return rowCount_;
}

// Appends to the end of this one column, not at row rowCount_. With two empty columns, adding to
// the first gives index 0 and one row; adding to the second gives index 0 again and still one row;
// another value in the first gives index 1 and two rows.
int cTable::AddValue(int column, const void* value, int* rowCount) {
    cArray* values = Values(column);
    if (!values) return -1;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int index = values->Add(value);
    if (index < 0) return -1;
    rowCount_ = std::max(rowCount_, index + 1);
    if (rowCount) *rowCount = rowCount_;
    return index;
}

bool cTable::SetValue(int column, int row, const void* value, int* rowCount) {
    cArray* values = Values(column);
    if (!values || row < 0) return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int count = values->SetAt(value, row);
    rowCount_ = std::max(rowCount_, values->Count());
    if (rowCount) *rowCount = rowCount_;
    // SetAt's result is compared with the row: the value counts as stored when the array reaches
    // past it.
    return count > row;
}

// Just this column's array is changed, so the caller must insert into the other columns as well to
// keep the rows lined up. True means that the column exists.
bool cTable::InsertValue(int column, int row, const void* value, int* rowCount) {
    cArray* values = Values(column);
    if (!values) return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    values->InsertAt(value, row);
    rowCount_ = std::max(rowCount_, values->Count());
    if (rowCount) *rowCount = rowCount_;
    return true;
}

const void* cTable::GetValue(int column, int row) {
    cArray* values = Values(column);
    // The limit is the longest column, so a row that a shorter column lacks still passes, and its
    // array decides the answer. The lock covers the lookup, not later use of the returned pointer.
    if (!values || row < 0 || row >= rowCount_) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return values->GetAt(row);
}

// Unlike the searches below, this goes straight to the value array and answers 0, not -1, for a
// missing column.
int cTable::FindSortedValue(int column, const void* value) {
    cArray* values = Values(column);
    if (!values) return 0;
    return values->FindSorted(value, nullptr);
}

// The table forms of the searches ask the column.
int cTable::FindValue(int column, const void* value) {
    cTableColumn* c = Column(column);
    return c ? c->FindValue(column, value) : -1;
}
int cTable::FindUint(int column, std::uint32_t value, const cAssortment* order) {
    cTableColumn* c = Column(column);
    return c ? c->FindUint(column, value, order) : -1;
}
int cTable::FindTable(int column, const cTable* table) {
    cTableColumn* c = Column(column);
    return c ? c->FindTable(column, table) : -1;
}
int cTable::FindWord(int column, const char* text, char stop, const cAssortment* order) {
    cTableColumn* c = Column(column);
    return c ? c->FindWord(column, text, stop, order) : -1;
}
int cTable::FindFirst(int column, const void* value) {
    cTableColumn* c = Column(column);
    return c ? c->FindFirst(column, value) : -1;
}
int cTable::FindNext(int column, const void* value) {
    cTableColumn* c = Column(column);
    return c ? c->FindNext(column, value) : -1;
}
int cTable::IncrementalFind(int column, const char* text, const cAssortment* order) {
    cTableColumn* c = Column(column);
    return c ? c->IncrementalFind(column, text, order) : -1;
}
int cTable::IncrementalFindNext(int column, const char* text, const cAssortment* order) {
    cTableColumn* c = Column(column);
    return c ? c->IncrementalFindNext(column, text, order) : -1;
}

// A column is itself a cTable, so name_, caption_ and width_ are the inherited fields. The table
// reads them directly, because the column's own ColumnName and ColumnCaption return a fixed word.
cTableColumn::cTableColumn(std::uint32_t type, const char* name, const char* caption, int width) : type_(type) {
    name_.Set(name ? name : "");
    caption_.Set(caption ? caption : name_.c_str());
    width_ = width;
    values_ = NewValueArray(type);
}

cTableColumn::~cTableColumn() { delete values_; }

void cTableColumn::ClearRows() {
    if (values_) values_->Reset();
}

// The column overrides ignore the index they receive: the object already is the column.
int cTableColumn::FindValue(int, const void* value) {
    if (!values_ || !value) return -1;
    return values_->Find(value, 0);
}

int cTableColumn::FindUint(int, std::uint32_t value, const cAssortment* order) {
    // The array will read value as an element of its own type, so other column types are refused.
    if (!values_ || type_ != 3) return -1;
    return values_->FindPrefix(&value, 0, -1, order);
}

int cTableColumn::FindTable(int, const cTable* table) {
    if (!values_ || type_ != 4) return -1;
    // Elements are pointers, so the address of the pointer is passed, not the table it points to.
    return values_->Find(&table, 0);
}

int cTableColumn::FindInterface(int, const cUnknown* object) {
    if (!values_ || type_ != 10) return -1;
    return values_->Find(&object, 0);
}

int cTableColumn::FindGUID(int, const cGuid& guid) {
    if (!values_ || type_ != 8) return -1;
    return values_->Find(guid.data(), 0);
}

// The column type decides how value is read: the address of an interface pointer for type 10, the
// address of a GUID for type 8. It must not be null for these two types.
int cTableColumn::FindSortedValue(int column, const void* value) {
    if (type_ == 10) return FindInterface(column, *static_cast<const cUnknown* const*>(value));
    if (type_ == 8) return FindGUID(column, *static_cast<const cGuid*>(value));
    return -1;
}

int cTableColumn::FindWord(int, const char* text, char stop, const cAssortment* order) {
    if (!values_ || !text) return -1;
    return values_->FindWord(text, 0, static_cast<int>(std::strlen(text)), stop, order);
}

int cTableColumn::FindFirst(int, const void* value) {
    findPosition_ = (values_ && value) ? values_->Find(value, 0) : -1;
    return findPosition_;
}

// Continues one row after the last hit. With matches in rows 2 and 5, FindFirst gives 2, FindNext
// gives 5 and then -1, and it stays at -1 until FindFirst is called again.
int cTableColumn::FindNext(int, const void* value) {
    if (findPosition_ == -1 || !values_ || !value) return -1;
    findPosition_ = values_->Find(value, findPosition_ + 1);
    return findPosition_;
}

// Text columns are searched by prefix; for the others the text must be all digits and is compared
// as a number, so "42" looks for 42 while "4a" and "-5" give -1. The callers have already turned
// away null and empty text.
int cTableColumn::SearchFrom(int start, const char* text, const cAssortment* order) {
    if (!values_) return -1;
    if (type_ == 0) return values_->FindPrefix(text, start, static_cast<int>(std::strlen(text)), order);
    if (!IsDigits(text)) return -1;
    const std::uint32_t number = static_cast<std::uint32_t>(cText(text).ToInt());
    return values_->FindPrefix(&number, start, -1, order);
}

int cTableColumn::IncrementalFind(int, const char* text, const cAssortment* order) {
    if (!text || !*text) {
        searchPosition_ = -1;
        return -1;
    }
    searchPosition_ = SearchFrom(0, text, order);
    searchText_.Set(text);
    return searchPosition_;
}

int cTableColumn::IncrementalFindNext(int column, const char* text, const cAssortment* order) {
    if (!text || !*text) {
        searchPosition_ = -1;
        return -1;
    }
    const int previous = searchPosition_;
    searchPosition_ = SearchFrom(previous + 1, text, order);
    // Wraps round to the start: with matches at 1 and 4 and the last hit at 4, the search from 5
    // finds nothing and the second one returns 1. With no earlier hit the first search already
    // began at 0, so repeating it would gain nothing.
    if (searchPosition_ < 0 && previous >= 0) return IncrementalFind(column, text, order);
    searchText_.Set(text);
    return searchPosition_;
}

}  // namespace clib
