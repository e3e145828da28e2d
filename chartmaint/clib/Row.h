#pragma once
// The cursor through which a cTable is read and written: it stands on one row at a
// time, reads typed values, adds, sets and inserts values in typed or text form, finds
// rows, and can walk the table in the order of one column (a sort order it owns). The
// table owns the data; several cursors may walk one table, one thread each.
#include <string>

#include "chartmaint/clib/Table.h"

namespace clib {

// A GUID in registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (first three groups
// stored little-endian) and back; false for any other text.
cText GuidToText(const cGuid& guid);
bool GuidFromText(const char* text, cGuid* guid);

class cRow : public cObject {
public:
    explicit cRow(cTable* table = nullptr);
    ~cRow() override;
    cRow(const cRow&) = delete;
    cRow& operator=(const cRow&) = delete;

    void Attach(cTable* table);
    cTable* Table() const { return table_; }
    int CurrentRow() const { return row_; }
    int CurrentPosition() const { return position_; }
    int RowCount() const { return rowCount_; }
    int ColumnCount() const;
    cText ColumnName(int column) const;
    cText ColumnCaption(int column) const;
    std::uint32_t ColumnType(int column) const;
    int ColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    int ColumnByName(const char* name) const;
    int ColumnByCaption(const char* caption) const;
    void RemoveColumn(int column);
    void ClearRows();

    bool MoveTo(int position);
    bool MoveFirst();
    bool MoveNext();
    bool MoveLast();

    // The general forms: value is the address of the element, or the text itself.
    int Add(int column, const void* value);
    bool Set(int column, int position, const void* value);
    bool Insert(int column, const void* value);
    template <typename T>
    int AddValue(int column, const T& value) {
        return Add(column, &value);
    }
    template <typename T>
    bool SetValue(int column, int position, const T& value) {
        return Set(column, position, &value);
    }
    template <typename T>
    bool InsertValue(int column, const T& value) {
        return Insert(column, &value);
    }
    int AddText(int column, const char* text) { return Add(column, text ? text : ""); }
    bool SetText(int column, int position, const char* text) { return Set(column, position, text ? text : ""); }
    int AddFromText(int column, const char* text);
    bool SetFromText(int column, int position, const char* text);
    bool InsertFromText(int column, const char* text);
    void DeleteRow();

    std::uint8_t ByteAt(int column) const;
    std::uint16_t WordAt(int column) const;
    std::uint32_t UintAt(int column) const;
    cText TextAt(int column) const;
    std::u16string WideTextAt(int column) const;
    cTable* TableAt(int column) const;
    cUnknown* InterfaceAt(int column) const;
    cMultitude* MultitudeAt(int column) const;
    cPoint PointAt(int column) const;
    cGuid GUIDAt(int column) const;
    double DoubleAt(int column) const;
    cArray* ArrayAt(int column) const;
    cText ValueAsText(int column) const;

    int FindValue(int column, const void* value) const;
    int FindUint(int column, std::uint32_t value) const;
    int FindTable(int column, const cTable* table) const;
    int FindInterfaceOrGUID(int column, const void* value) const;
    int FindWord(int column, const char* text, char stop) const;
    int IncrementalFind(int column, const char* text) const;
    int IncrementalFindNext(int column, const char* text) const;
    bool FindAndMove(int column, const void* value);
    bool FindUintAndMove(int column, std::uint32_t value);
    bool FindTextAndMove(int column, const char* text, char stop);
    int FindNextAndMove(int column, const void* value);
    int FindPair(int column, const void* value, int secondColumn, const char* text);
    // "part0;part1;...": column 0 holds part 0 (a text column) and column i reads as part i.
    int FindByKey(const char* key);

    void SortBy(int column);
    const cAssortment* Order() const { return order_; }

private:
    const void* ValueAt(int column) const;
    cTableColumn* ColumnObject(int column) const;
    bool ConvertText(int column, const char* text, std::string* bytes) const;

    cAssortment* order_ = nullptr;
    int row_ = -1;
    int position_ = -1;
    int rowCount_ = 0;
    cTable* table_ = nullptr;
};

}  // namespace clib
