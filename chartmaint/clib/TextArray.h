#pragma once
// Text arrays (8-bit and UTF-16) that keep every text once in a string pool of their
// own, and the owning arrays of tables, arrays, multitudes and interface references.
#include <cstddef>
#include <string>

#include "chartmaint/clib/Array.h"

namespace clib {

// What both text arrays share: elements are 32-bit offsets (-1: no text) into a pool of
// their own that holds each text once, with its terminator.
class cPooledTextArray : public cArray {
public:
    ~cPooledTextArray() override;
    void Reset() override;
    int SetAt(const void* text, int index) override;
    void RemoveAt(int index) override;
    const void* GetAt(int index) const override;

    int PoolCapacity() const { return poolCapacity_; }
    int PoolUsed() const { return poolUsed_; }
    int OffsetAt(int index) const;

protected:
    cPooledTextArray();
    // Copies the elements and the pool (offsets only make sense with their own pool);
    // false, with nothing changed, when memory runs out.
    bool AssignPool(const cPooledTextArray& other);
    // Stores `size` bytes (a text and its terminator) at `index`: the new count, or -1 when
    // the pool cannot hold them (nothing is stored).
    int InsertBytes(const void* bytes, std::size_t size, int index);
    // The bytes the text at `offset` takes in the pool, its terminator counted.
    virtual int TextBytes(int offset) const = 0;

    char* pool_ = nullptr;
    int poolUsed_ = 0;
    int poolCapacity_ = 0;

private:
    bool GrowPool(int needed);
};

// The 8-bit text array. Searches compare without regard to (ASCII) case.
class cTextArray : public cPooledTextArray {
public:
    cTextArray() = default;
    cTextArray(const cTextArray& other) : cPooledTextArray() { Assign(other); }
    cTextArray& operator=(const cTextArray& other) {
        Assign(other);
        return *this;
    }

    bool Assign(const cArray& other) override;  // a copy of the pool too
    int FindSorted(const void* text, bool* notFound) const override;
    int FindPrefix(const void* text, int start, int length, const cAssortment* order) const override;
    int FindWord(const void* text, int start, int length, char stop, const cAssortment* order) const override;
    // Returns the new count; -1 when the pool cannot hold the text (nothing is stored).
    int InsertAt(const void* text, int index) override;
    int TypeCode() const override { return 0; }
    const char* TextAt(int index) const { return static_cast<const char*>(GetAt(index)); }

protected:
    cArray* NewEmpty() const override { return new cTextArray; }
    int CompareAt(int index, const void* text) const override;
    bool EqualsAt(int index, const void* text) const override;
    int TextBytes(int offset) const override;

private:
    template <typename Match>
    int FindMatching(int start, const cAssortment* order, Match match) const;
};

// The UTF-16 text array; searched by text (ASCII letters folded).
class cWTextArray : public cPooledTextArray {
public:
    bool Assign(const cArray& other) override;
    int InsertAt(const void* text, int index) override;  // -1 when the pool cannot hold it
    int TypeCode() const override { return 7; }
    const char16_t* TextAt(int index) const { return static_cast<const char16_t*>(GetAt(index)); }

protected:
    cArray* NewEmpty() const override { return new cWTextArray; }
    int CompareAt(int index, const void* text) const override;
    bool EqualsAt(int index, const void* text) const override;
    int TextBytes(int offset) const override;
};

// A raw buffer with a count; nothing in the system makes one, but a column may hold it.
class cMultitude : public cObject {
public:
    cMultitude() = default;
    cMultitude(const cMultitude& other);
    cMultitude& operator=(const cMultitude&) = delete;
    ~cMultitude() override;
    bool SetData(const void* data, std::uint32_t bytes);
    const void* Data() const { return buffer_; }
    std::uint32_t Count() const { return count_; }

private:
    void* buffer_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t word1_ = 0, word2_ = 0;
};

// An interface reference held by cIUnknownArray.
class cUnknown {
public:
    virtual ~cUnknown() = default;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
};

// Arrays of owned pointers: an element is passed as the address of the pointer; the
// array takes over the object (no reference is added on insertion) and destroys or
// releases it when it is removed, replaced or the array ends. Copies are deep.
class cOwningArray : public cArray {
public:
    cOwningArray();
    ~cOwningArray() override;
    bool Assign(const cArray& other) override;
    void Reset() override;
    void RemoveAt(int index) override;
    int SetAt(const void* element, int index) override;
    // The pointer at index, null when absent or empty.
    void* PointerAt(int index) const;

protected:
    virtual void Destroy(void* object) const = 0;
    // A copy of one object for a deep copy (null: the element stays empty).
    virtual void* Duplicate(void* object) const = 0;
    void RemoveAll();
};

class cTableArray : public cOwningArray {
public:
    ~cTableArray() override { RemoveAll(); }
    int TypeCode() const override { return 4; }
    cTable* TableAt(int index) const { return static_cast<cTable*>(PointerAt(index)); }

protected:
    cArray* NewEmpty() const override { return new cTableArray; }
    void Destroy(void* object) const override;
    void* Duplicate(void* object) const override;
};

class cArrayArray : public cOwningArray {
public:
    ~cArrayArray() override { RemoveAll(); }
    int TypeCode() const override { return 12; }
    cArray* ArrayAt(int index) const { return static_cast<cArray*>(PointerAt(index)); }

protected:
    cArray* NewEmpty() const override { return new cArrayArray; }
    void Destroy(void* object) const override { delete static_cast<cArray*>(object); }
    void* Duplicate(void* object) const override { return static_cast<cArray*>(object)->Clone(); }
};

class cMultitudeArray : public cOwningArray {
public:
    ~cMultitudeArray() override { RemoveAll(); }
    int TypeCode() const override { return 5; }

protected:
    cArray* NewEmpty() const override { return new cMultitudeArray; }
    void Destroy(void* object) const override { delete static_cast<cMultitude*>(object); }
    void* Duplicate(void* object) const override { return new cMultitude(*static_cast<cMultitude*>(object)); }
};

class cIUnknownArray : public cOwningArray {
public:
    ~cIUnknownArray() override { RemoveAll(); }
    int TypeCode() const override { return 10; }
    cUnknown* InterfaceAt(int index) const { return static_cast<cUnknown*>(PointerAt(index)); }

protected:
    cArray* NewEmpty() const override { return new cIUnknownArray; }
    void Destroy(void* object) const override { static_cast<cUnknown*>(object)->Release(); }
    // A copy shares the interface with one more reference.
    void* Duplicate(void* object) const override {
        static_cast<cUnknown*>(object)->AddRef();
        return object;
    }
};

}  // namespace clib
