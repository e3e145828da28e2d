/*
 * Acts as a cursor over a cTable that it does not own, reading and changing cells as typed values
 * or as text. position_ is the place in the sort order and row_ the table's own index; MoveTo sets
 * both, translating through order_ when SortBy has built one. The getters read the current row, so
 * the multi-column searches move to a candidate before they compare its cells. The methods that
 * take text convert it to the raw bytes of the column type first and then go through the same
 * calls as binary values.
 */
#include "chartmaint/clib/Row.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace clib {

namespace {
// A null pointer yields a zero value, so the numeric getters return 0 when the table has no value
// to give.
template <typename T>
T ReadAs(const void* p) {
    T v{};
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The first three groups are stored with their low byte first and so are printed backwards: the
// bytes 78 56 34 12 appear as 12345678. The last eight bytes print in stored order.
cText GuidToText(const cGuid& g) {
    cText text;
    text.Format("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3], g[2], g[1], g[0], g[5],
                g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

// Accepts only the 38-character form with braces and four dashes, in either letter case. The
// result is written after the whole text has been checked, so a failure leaves *guid untouched.
bool GuidFromText(const char* text, cGuid* guid) {
    if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return false;
    // Byte positions of the text's hex pairs in GUID byte order.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<int> bytes;
    for (int i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(hi * 16 + lo);
        i += 2;
    }
    if (bytes.size() != 16) return false;
    for (int i = 0; i < 16; ++i) (*guid)[order[i]] = static_cast<std::uint8_t>(bytes[i]);
    return true;
}

cRow::cRow(cTable* table) {
    Attach(table);
    MoveFirst();
}

cRow::~cRow() { delete order_; }

// The sort order holds row indexes of the former table and must go with it. The table itself is
// not owned: the destructor frees only order_.
void cRow::Attach(cTable* table) {
    delete order_;
    order_ = nullptr;
    row_ = position_ = -1;
    table_ = table;
    rowCount_ = table ? table->RowCount() : 0;
}

int cRow::ColumnCount() const { return table_ ? table_->ColumnCount() : 0; }
cText cRow::ColumnName(int column) const { return table_ ? table_->ColumnName(column) : cText(""); }
cText cRow::ColumnCaption(int column) const { return table_ ? table_->ColumnCaption(column) : cText(""); }
std::uint32_t cRow::ColumnType(int column) const { return table_ ? table_->ColumnType(column) : 3; }
int cRow::ColumnWidth(int column) const { return table_ ? table_->ColumnWidth(column) : 0; }
bool cRow::SetColumnWidth(int column, int width) { return table_ && table_->SetColumnWidth(column, width); }
void cRow::RemoveColumn(int column) {
    if (table_) table_->RemoveColumn(column);
}
void cRow::ClearRows() {
    if (!table_) return;
    table_->ClearRows();
    rowCount_ = 0;
}

// Matches the exact name, including letter case, and returns the first column that has it.
int cRow::ColumnByName(const char* name) const {
    if (!table_ || !name) return -1;
    for (int i = 0; i < table_->ColumnCount(); ++i)
        if (std::strcmp(table_->ColumnName(i).c_str(), name) == 0) return i;
    return -1;
}
int cRow::ColumnByCaption(const char* caption) const {
    if (!table_ || !caption) return -1;
    for (int i = 0; i < table_->ColumnCount(); ++i)
        if (std::strcmp(table_->ColumnCaption(i).c_str(), caption) == 0) return i;
    return -1;
}

// For the order 2, 0, 1, position 0 makes row 2 current. The row count is read afresh because the
// table can change without this cursor. A position past the end is still stored in position_ while
// row_ keeps its former row, so callers must heed the result; a negative position changes nothing.
bool cRow::MoveTo(int position) {
    if (position < 0) return false;
    position_ = position;
    rowCount_ = table_ ? table_->RowCount() : 0;
    if (position >= rowCount_) return false;
    if (order_) {
        row_ = order_->RowAt(position);
        if (row_ >= rowCount_ || row_ < 0) row_ = position;
    } else {
        row_ = position;
    }
    return true;
}

bool cRow::MoveFirst() {
    position_ = 0;
    return MoveTo(0);
}
// After DeleteRow position_ is -1, so this goes to position 0.
bool cRow::MoveNext() { return MoveTo(position_ + 1); }
bool cRow::MoveLast() {
    rowCount_ = table_ ? table_->RowCount() : 0;
    return rowCount_ > 0 && MoveTo(rowCount_ - 1);
}

int cRow::Add(int column, const void* value) {
    if (!table_) return -1;
    const int row = table_->AddValue(column, value, &rowCount_);
    if (row < 0) return -1;
    // A row appended after SortBy lies beyond the entries of the order, and RowAt returns such an
    // index unchanged: with three sorted rows, the new row 3 maps to 3.
    MoveTo(row);
    return row;
}

// Takes a sorted position, not a table row, and leaves the cursor where it is, unlike Add.
bool cRow::Set(int column, int position, const void* value) {
    if (!table_) return false;
    const int row = order_ ? order_->RowAt(position) : position;
    return table_->SetValue(column, row, value, &rowCount_);
}

bool cRow::Insert(int column, const void* value) {
    if (!table_) return false;
    return table_->InsertValue(column, row_, value, &rowCount_);
}

// Produces the bytes that the table calls expect for the column type: text with its terminator,
// numbers in binary, a GUID as 16 bytes. Types not handled here return false, and so does
// malformed GUID text; numeric text does not fail, so "12ab" gives 12 and "-5" gives 0 in an
// integer column.
bool cRow::ConvertText(int column, const char* text, std::string* bytes) const {
    const std::uint32_t type = ColumnType(column);
    const cText t(text ? text : "");
    switch (type) {
        case 0:
            *bytes = t.c_str();
            bytes->push_back(0);
            return true;
        case 1:
        case 2:
        case 3: {
            // Leading digits only; bytes and words keep the low bytes.
            std::uint32_t v = 0;
            for (const char* p = t.c_str(); *p >= '0' && *p <= '9'; ++p)
                v = v * 10 + static_cast<std::uint32_t>(*p - '0');
            // Taking the first bytes of v yields its low bytes on a little-endian machine: 300 is
            // 0x12C and leaves 44 in a byte column.
            const std::size_t size = type == 1 ? 1 : (type == 2 ? 2 : 4);
            bytes->assign(reinterpret_cast<const char*>(&v), size);
            return true;
        }
        case 8: {
            cGuid g{};
            if (!GuidFromText(t.c_str(), &g)) return false;
            bytes->assign(reinterpret_cast<const char*>(g.data()), 16);
            return true;
        }
        case 9: {
            const double d = std::atof(t.c_str());
            bytes->assign(reinterpret_cast<const char*>(&d), sizeof d);
            return true;
        }
        default:
            return false;
    }
}

// Conversion comes before the table is touched, so text that does not fit the type adds no row.
int cRow::AddFromText(int column, const char* text) {
    std::string bytes;
    if (!table_ || !ConvertText(column, text, &bytes)) return -1;
    return Add(column, bytes.data());
}
bool cRow::SetFromText(int column, int position, const char* text) {
    std::string bytes;
    if (!table_ || !ConvertText(column, text, &bytes)) return false;
    return Set(column, position, bytes.data());
}
bool cRow::InsertFromText(int column, const char* text) {
    std::string bytes;
    if (!table_ || !ConvertText(column, text, &bytes)) return false;
    return Insert(column, bytes.data());
}

// The order has to drop the row while row_ still names it, so the cursor is cleared last.
// Afterwards there is no current row until the next successful move.
void cRow::DeleteRow() {
    if (!table_ || row_ < 0 || row_ >= table_->RowCount()) return;
    rowCount_ = table_->DeleteRow(row_);
    if (order_) order_->RemoveRow(row_);
    row_ = position_ = -1;
}

const void* cRow::ValueAt(int column) const { return table_ ? table_->GetValue(column, row_) : nullptr; }
cTableColumn* cRow::ColumnObject(int column) const { return table_ ? table_->Column(column) : nullptr; }

// The fixed-size getters do not check the column type. The column must hold elements at least as
// wide as the type read, or bytes beyond the cell are taken in.
std::uint8_t cRow::ByteAt(int column) const { return ReadAs<std::uint8_t>(ValueAt(column)); }
std::uint16_t cRow::WordAt(int column) const { return ReadAs<std::uint16_t>(ValueAt(column)); }
std::uint32_t cRow::UintAt(int column) const { return ReadAs<std::uint32_t>(ValueAt(column)); }
// The type is checked first because the cell may be treated as a character pointer only in a text
// column.
cText cRow::TextAt(int column) const {
    if (ColumnType(column) != 0) return cText("");
    const void* v = ValueAt(column);
    return cText(v ? static_cast<const char*>(v) : "");
}
std::u16string cRow::WideTextAt(int column) const {
    if (ColumnType(column) != 7) return {};
    const void* v = ValueAt(column);
    return v ? std::u16string(static_cast<const char16_t*>(v)) : std::u16string();
}
namespace {
// A stored pointer with all bits set counts as no object, just like null.
template <typename T>
T* PointerValue(const void* p) {
    void* object = ReadAs<void*>(p);
    return object == reinterpret_cast<void*>(-1) ? nullptr : static_cast<T*>(object);
}
}  // namespace
cTable* cRow::TableAt(int column) const {
    return ColumnType(column) == 4 ? PointerValue<cTable>(ValueAt(column)) : nullptr;
}
cUnknown* cRow::InterfaceAt(int column) const {
    return ColumnType(column) == 10 ? PointerValue<cUnknown>(ValueAt(column)) : nullptr;
}
cMultitude* cRow::MultitudeAt(int column) const {
    return ColumnType(column) == 5 ? PointerValue<cMultitude>(ValueAt(column)) : nullptr;
}
cArray* cRow::ArrayAt(int column) const {
    return ColumnType(column) == 11 ? PointerValue<cArray>(ValueAt(column)) : nullptr;
}
cPoint cRow::PointAt(int column) const { return ReadAs<cPoint>(ValueAt(column)); }
cGuid cRow::GUIDAt(int column) const { return ReadAs<cGuid>(ValueAt(column)); }
double cRow::DoubleAt(int column) const { return ReadAs<double>(ValueAt(column)); }

// FindPair and FindByKey compare against this text, so changing a format here changes what they
// match. Points and unknown types give empty text.
cText cRow::ValueAsText(int column) const {
    cText text("");
    switch (ColumnType(column)) {
        case 0:
            return TextAt(column);
        case 1:
            text.Format("%d", ByteAt(column));
            break;
        case 2:
            text.Format("%d", WordAt(column));
            break;
        case 3:
            // Printed as signed: a stored 4294967295 reads "-1".
            text.Format("%d", static_cast<int>(UintAt(column)));
            break;
        case 4:
        case 5:
        case 10:
        case 11:
            // Shows the stored pointer as a decimal number, including the all-bits-set mark that
            // the object getters turn into null.
            text.Format("%llu", static_cast<unsigned long long>(
                                    reinterpret_cast<std::uintptr_t>(ReadAs<void*>(ValueAt(column)))));
            break;
        case 7:
            return cText(WideTextAt(column).c_str());
        case 8:
            return GuidToText(GUIDAt(column));
        case 9:
            // Six significant digits: 0.1234567 becomes "0.123457", so nearby values can share one
            // text.
            text.Format("%g", DoubleAt(column));
            break;
        default:
            break;
    }
    return text;
}

int cRow::FindValue(int column, const void* value) const {
    cTableColumn* c = ColumnObject(column);
    return c ? c->FindValue(column, value) : -1;
}
int cRow::FindUint(int column, std::uint32_t value) const {
    cTableColumn* c = ColumnObject(column);
    return c ? c->FindUint(column, value, order_) : -1;
}
int cRow::FindTable(int column, const cTable* table) const {
    cTableColumn* c = ColumnObject(column);
    return c ? c->FindTable(column, table) : -1;
}
int cRow::FindInterfaceOrGUID(int column, const void* value) const {
    cTableColumn* c = ColumnObject(column);
    return (c && value) ? c->FindSortedValue(column, value) : -1;
}
int cRow::FindWord(int column, const char* text, char stop) const {
    cTableColumn* c = ColumnObject(column);
    return c ? c->FindWord(column, text, stop, order_) : -1;
}
int cRow::IncrementalFind(int column, const char* text) const {
    cTableColumn* c = ColumnObject(column);
    return c ? c->IncrementalFind(column, text, order_) : -1;
}
int cRow::IncrementalFindNext(int column, const char* text) const {
    cTableColumn* c = ColumnObject(column);
    return c ? c->IncrementalFindNext(column, text, order_) : -1;
}

bool cRow::FindAndMove(int column, const void* value) {
    rowCount_ = table_ ? table_->RowCount() : 0;
    const int row = FindValue(column, value);
    return row >= 0 && MoveTo(row);
}
bool cRow::FindUintAndMove(int column, std::uint32_t value) {
    rowCount_ = table_ ? table_->RowCount() : 0;
    const int at = FindUint(column, value);
    return at >= 0 && MoveTo(at);
}
// Without a stop character the whole value is sought; with one, the word search runs and is given
// the sort order.
bool cRow::FindTextAndMove(int column, const char* text, char stop) {
    if (stop == 0) return FindAndMove(column, text);
    rowCount_ = table_ ? table_->RowCount() : 0;
    const int at = FindWord(column, text, stop);
    return at >= 0 && MoveTo(at);
}
// No starting row is passed, so where the search resumes is up to the column object, not to this
// cursor.
int cRow::FindNextAndMove(int column, const void* value) {
    cTableColumn* c = ColumnObject(column);
    if (!c) return -1;
    const int row = c->FindNext(column, value);
    if (row < 0) return -1;
    MoveTo(row);
    return row;
}

// Walks the matches of the first column until the second column's text equals the one given. With
// a negative second column or null text the first match is enough. Candidates are made current as
// they are tried, so a failed search can leave the cursor on the last one.
int cRow::FindPair(int column, const void* value, int secondColumn, const char* text) {
    cTableColumn* c = ColumnObject(column);
    if (!c) return -1;
    if (secondColumn >= 0 && text && secondColumn >= ColumnCount()) return -1;
    int row = c->FindFirst(column, value);
    if (row < 0) return -1;
    MoveTo(row);
    if (secondColumn < 0 || !text) return row;
    while (!ValueAsText(secondColumn).Equals(text)) {
        row = c->FindNext(column, value);
        if (row < 0) return -1;
        MoveTo(row);
    }
    return row;
}

// Splits the key at semicolons and compares part i with column i: "12;AB" needs 12 in column 0 and
// AB in column 1. Columns beyond the last part are ignored, and more parts than columns cannot
// match.
int cRow::FindByKey(const char* key) {
    if (!key || !table_) return -1;
    cTable parts("T,sample");
    {
        cText all(key);
        std::string k = all.c_str();
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = k.find(';', start);
            // The last part has no semicolon after it and takes the rest, so "A;" yields two
            // parts, the second one empty.
            parts.AddValue(0, k.substr(start, at == std::string::npos ? std::string::npos : at - start).c_str());
            if (at == std::string::npos) break;
            start = at + 1;
        }
    }
    const int n = parts.RowCount();
    if (table_->ColumnCount() < n) return -1;
    cTableColumn* first = ColumnObject(0);
    // Points into parts, which therefore has to outlive the search loop.
    const char* part0 = static_cast<const char*>(parts.GetValue(0, 0));
    int row = first ? first->FindFirst(0, part0) : -1;
    while (row >= 0) {
        // ValueAsText reads the current row, so the candidate must become current before its other
        // columns are compared.
        MoveTo(row);
        bool all = true;
        for (int i = 1; i < n && all; ++i) all = ValueAsText(i).Equals(static_cast<const char*>(parts.GetValue(0, i)));
        if (all) return row;
        row = first->FindNext(0, part0);
    }
    return -1;
}

// The old order goes first, so a column that cannot be sorted leaves the rows in table order. The
// cursor is not moved: row_ stays, and position_ gets its new meaning only with the next move.
// Values changed later do not re-sort the rows until this is called again.
void cRow::SortBy(int column) {
    delete order_;
    order_ = nullptr;
    cArray* values = table_ ? table_->Values(column) : nullptr;
    if (!values) return;
    order_ = new cAssortment;
    order_->Build(*values);
    if (!order_->HasOrder()) {
        delete order_;
        order_ = nullptr;
    }
}

}  // namespace clib
