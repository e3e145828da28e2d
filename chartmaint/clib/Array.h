#pragma once
// The growable arrays of the class library: raw fixed-size elements in one block whose
// capacity (bytes) grows and shrinks by powers of two, with the element, text and
// owning arrays derived from it. Elements are passed by address; the text arrays take
// the text itself. Every failure is reported by the result; an array whose storage
// could not be had acts as an empty one.
//
// Type codes (also the column types of cTable, except 12: the array-of-arrays column is 11):
// 0 cTextArray, 1 cByteArray, 2 cWordArray, 3 cUintArray and cArray, 4 cTableArray,
// 5 cMultitudeArray, 6 cPointArray, 7 cWTextArray, 8 cGUIDArray, 9 cDoubleArray,
// 10 cIUnknownArray, 12 cArrayArray.
#include <array>
#include <cstdint>

#include "chartmaint/clib/Text.h"

namespace clib {

class cAssortment;
class cTable;

struct cPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const cPoint&) const = default;
};
using cGuid = std::array<std::uint8_t, 16>;

class cArray : public cObject {
public:
    cArray();
    ~cArray() override;
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray& other) {
        Assign(other);
        return *this;
    }

    // Copies element size, fill byte, capacity, count and elements; the owning and text
    // arrays copy deeply (their own pool, their own objects). False when storage failed.
    virtual bool Assign(const cArray& other);
    virtual void Reset();
    virtual int Add(const void* element);
    // Binary search of a sorted array. Not found: with a flag, sets it and returns the
    // insertion position; without, -1. A null element gives 0.
    virtual int FindSorted(const void* element, bool* notFound) const;
    virtual int Find(const void* element, int start = 0) const;
    virtual int FindPrefix(const void* element, int start, int length, const cAssortment* order) const;
    virtual int FindWord(const void* element, int start, int length, char stop, const cAssortment* order) const;
    virtual void DecrementAbove(const void* value, std::uint32_t amount);
    // Returns the new count; an index beyond the end grows the array (gap = fill byte).
    virtual int InsertAt(const void* element, int index);
    virtual void RemoveAt(int index);
    virtual int SetAt(const void* element, int index);
    virtual const void* GetAt(int index) const;
    virtual int TypeCode() const { return 3; }
    virtual int InsertSorted(const void* element);
    virtual void Resize(int bytes);
    // A deep copy of the same class; null when storage failed.
    cArray* Clone() const;

    int Count() const { return static_cast<int>(count_); }
    int Capacity() const { return capacity_; }
    int ElementSize() const { return elementSize_; }
    bool HasStorage() const { return storage_ != nullptr; }

protected:
    // A new empty array of the same class.
    virtual cArray* NewEmpty() const { return new cArray; }
    // Sign of (stored element at index - sought element) in the array's order.
    virtual int CompareAt(int index, const void* element) const;
    virtual bool EqualsAt(int index, const void* element) const;
    void SetElementSize(int size) { elementSize_ = size; }
    void SetFill(std::uint8_t fill) { fill_ = fill; }
    bool CopyRaw(const cArray& other);
    std::uint8_t* Element(int index) const { return storage_ + static_cast<std::size_t>(index) * elementSize_; }
    void DropStorage();

    std::uint8_t* storage_ = nullptr;
    std::uint32_t count_ = 0;
    int capacity_ = 0;
    int elementSize_ = 4;
    std::uint8_t fill_ = 0;
};

class cByteArray : public cArray {
public:
    cByteArray() { SetElementSize(1); }
    void Reset() override;
    int TypeCode() const override { return 1; }
    std::uint8_t ValueAt(int index) const;

protected:
    cArray* NewEmpty() const override { return new cByteArray; }
    int CompareAt(int index, const void* element) const override;
};

class cWordArray : public cArray {
public:
    cWordArray() { SetElementSize(2); }
    void Reset() override;
    int TypeCode() const override { return 2; }

protected:
    cArray* NewEmpty() const override { return new cWordArray; }
    int CompareAt(int index, const void* element) const override;
};

class cUintArray : public cArray {
public:
    int FindPrefix(const void* element, int start, int length, const cAssortment* order) const override;
    void DecrementAbove(const void* value, std::uint32_t amount) override;
    std::uint32_t ValueAt(int index) const;

protected:
    cArray* NewEmpty() const override { return new cUintArray; }
};

class cPointArray : public cArray {
public:
    cPointArray() { SetElementSize(8); }
    void Reset() override;
    int TypeCode() const override { return 6; }
    cPoint ValueAt(int index) const;

protected:
    cArray* NewEmpty() const override { return new cPointArray; }
    int CompareAt(int index, const void* element) const override;
};

class cGUIDArray : public cArray {
public:
    cGUIDArray() { SetElementSize(16); }
    void Reset() override;
    int TypeCode() const override { return 8; }
    // Always sets or clears the flag; a null flag gives -1 without searching.
    int FindSorted(const void* element, bool* notFound) const override;
    int InsertSorted(const void* element) override;
    // Binary search comparing bytes 8 to 15 only.
    int FindSortedByTail(const cGuid& guid, bool* notFound) const;

protected:
    cArray* NewEmpty() const override { return new cGUIDArray; }
    int CompareAt(int index, const void* element) const override;
};

class cDoubleArray : public cArray {
public:
    cDoubleArray() { SetElementSize(8); }
    void Reset() override;
    int TypeCode() const override { return 9; }
    double ValueAt(int index) const;

protected:
    cArray* NewEmpty() const override { return new cDoubleArray; }
    int CompareAt(int index, const void* element) const override;
};

// A sort order: a permutation of row indexes (position -> row).
class cAssortment {
public:
    cAssortment() = default;
    ~cAssortment();
    cAssortment(const cAssortment&) = delete;
    cAssortment& operator=(const cAssortment&) = delete;
    // The row at a position; the position itself without order or out of range.
    int RowAt(int position) const;
    // The position holding row; -1 when absent; the row itself without order.
    int PositionOf(int row) const;
    // Builds the order of the values of a text, wide-text or unsigned array; any other
    // type leaves no order.
    void Build(const cArray& values);
    void RemoveRow(int row);
    int Count() const;
    bool HasOrder() const { return rows_ != nullptr; }

private:
    cUintArray* rows_ = nullptr;
};

}  // namespace clib
