#pragma once
// The in-memory table of the class library: a named list of typed columns, each column
// one growable array, declared by a schema text "type,name[,caption][,width];..." such
// as "T,name;B,layer;Tb,child;Tb,table". Column types: 0 text (T, Te), 1 byte (B),
// 2 word (W), 3 unsigned (U), 4 nested table (Tb), 5 multitude (M), 6 point (P),
// 7 wide text (Wt), 8 GUID (G), 9 double (D), 10 interface (Un), 11 array of arrays (A).
// Values pass as in the arrays: the address of the element, or the text itself for text
// columns. Value operations hold the table's own lock; structure operations do not.
#include <memory>
#include <mutex>

#include "chartmaint/clib/TextArray.h"

namespace clib {

class cTableColumn;

class cTable : public cObject {
public:
    cTable();
    explicit cTable(const char* schema);
    ~cTable() override;
    cTable(const cTable&) = delete;
    cTable& operator=(const cTable& other) {
        CopyFrom(&other);
        return *this;
    }

    int AddColumn(std::uint32_t type, const char* name, const char* caption, int width);
    bool SetSchema(const char* schema);
    int ColumnCount() const;

    virtual int FindValue(int column, const void* value);
    virtual int FindUint(int column, std::uint32_t value, const cAssortment* order);
    virtual int FindTable(int column, const cTable* table);
    virtual int FindWord(int column, const char* text, char stop, const cAssortment* order);
    virtual int FindFirst(int column, const void* value);
    virtual int FindNext(int column, const void* value);
    virtual int IncrementalFind(int column, const char* text, const cAssortment* order);
    virtual int IncrementalFindNext(int column, const char* text, const cAssortment* order);
    virtual int FindSortedValue(int column, const void* value);
    virtual cText ColumnName(int column) const;
    virtual cText ColumnCaption(int column) const;

    cText Name() const { return name_; }
    cText Caption() const { return caption_; }
    void SetName(const char* name, const char* caption);
    std::uint32_t ColumnType(int column) const;
    int ColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    void RecountRows();
    // A deep copy of the other's columns and values (name and caption are not copied);
    // false, with no columns left, for a null table or a column that cannot be copied.
    bool CopyFrom(const cTable* other);
    virtual void ClearRows();
    void RemoveColumn(int column);
    int DeleteRow(int row);
    int AddValue(int column, const void* value, int* rowCount = nullptr);
    bool SetValue(int column, int row, const void* value, int* rowCount = nullptr);
    bool InsertValue(int column, int row, const void* value, int* rowCount = nullptr);
    const void* GetValue(int column, int row);
    int RowCount() const { return rowCount_; }

    // The column object (null when out of range) and its value array.
    cTableColumn* Column(int column) const;
    cArray* Values(int column) const;

protected:
    cArray* values_ = nullptr;  // a column's own value array
    cText name_;
    cText caption_;
    int width_ = 0;
    int rowCount_ = 0;
    cTableArray* columns_ = nullptr;
    int searchPosition_ = -1;
    cText searchText_;
    int findPosition_ = -1;
    std::recursive_mutex lock_;

    friend class cTableColumn;
};

class cTableColumn : public cTable {
public:
    cTableColumn(std::uint32_t type, const char* name, const char* caption, int width);
    ~cTableColumn() override;

    int FindValue(int column, const void* value) override;
    int FindUint(int column, std::uint32_t value, const cAssortment* order) override;
    int FindTable(int column, const cTable* table) override;
    int FindWord(int column, const char* text, char stop, const cAssortment* order) override;
    int FindFirst(int column, const void* value) override;
    int FindNext(int column, const void* value) override;
    int IncrementalFind(int column, const char* text, const cAssortment* order) override;
    int IncrementalFindNext(int column, const char* text, const cAssortment* order) override;
    int FindSortedValue(int column, const void* value) override;  // interface or GUID
    cText ColumnName(int) const override { return cText("Column"); }
    cText ColumnCaption(int) const override { return cText("Column"); }
    void ClearRows() override;
    int FindInterface(int column, const cUnknown* object);
    int FindGUID(int column, const cGuid& guid);

    std::uint32_t Type() const { return type_; }
    cArray* ValueArray() const { return values_; }
    int Width() const { return width_; }
    void SetWidth(int width) { width_ = width; }

private:
    int SearchFrom(int start, const char* text, const cAssortment* order);
    std::uint32_t type_ = 3;
};

}  // namespace clib
