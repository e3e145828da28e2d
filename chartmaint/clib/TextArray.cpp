/*
 * Stores variable-length texts by appending each one, with its terminator, to a shared byte pool
 * and keeping only its 32-bit offset as the array element; reads turn the offset back into a
 * pointer into the pool. Insertion grows the pool first, then records the offset, then copies the
 * bytes, while removal closes the gap and shifts the later offsets. The owning arrays keep raw
 * pointers instead and pass through Destroy and Duplicate, which the derived classes supply,
 * wherever an object leaves or is copied. The sort order at the end runs on top of these arrays:
 * it inserts values into a temporary sorted array and mirrors each position in a list of row
 * numbers.
 */
#include "chartmaint/clib/TextArray.h"

#include <climits>
#include <cstring>

#include "chartmaint/clib/Table.h"

namespace clib {

namespace {
// The growth rule of the arrays with a floor of 256 bytes.
long long PoolSize(long long current, long long needed) {
    // Doubling runs until the size exceeds needed, not just reaches it: 256 with needed 300 gives
    // 512, and needed 256 also gives 512. From an empty pool with needed 10 the halving goes down
    // to 16, and the floor brings it back to 256.
    long long size = current > 0 ? current : 256;
    while (size <= needed) size *= 2;
    while (size / 2 > needed) size /= 2;
    return size < 256 ? 256 : size;
}

// Counts UTF-16 code units, so a surrogate pair counts as two.
std::size_t WideLength(const char16_t* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

char16_t FoldWide(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Orders by folded code units. The end of a text is the unit 0, so the shorter of two texts with a
// common start sorts first, and equal units of 0 end the loop.
int CompareWide(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        const char16_t x = FoldWide(*a), y = FoldWide(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Pools of both text arrays: a block with a fill mark.
bool GrowBlock(char*& pool, int& capacity, int needed) {
    if (needed <= capacity && pool) return true;
    const long long size = PoolSize(capacity, needed);
    // Capacities are int, so a pool of 2^30 bytes cannot double again; the request is refused
    // before anything is reallocated.
    if (size > INT_MAX) return false;
    char* grown = static_cast<char*>(ClibRealloc(pool, static_cast<std::size_t>(size)));
    if (!grown) return false;  // the old pool stays as it was
    pool = grown;
    capacity = static_cast<int>(size);
    return true;
}
}  // namespace

// The call is qualified because a derived override is not reachable during construction.
cPooledTextArray::cPooledTextArray() { cPooledTextArray::Reset(); }

cPooledTextArray::~cPooledTextArray() { ClibFree(pool_); }

void cPooledTextArray::Reset() {
    // Filling with 255 makes an unset 4-byte element read as -1, which is the mark for "no text".
    SetFill(255);
    cArray::Reset();
    ClibFree(pool_);
    pool_ = static_cast<char*>(ClibAlloc(256));
    // A failed allocation leaves a null pool of capacity 0; InsertBytes then tries again through
    // GrowPool.
    poolCapacity_ = pool_ ? 256 : 0;
    if (pool_) std::memset(pool_, 0, 256);
    poolUsed_ = 0;
}

bool cPooledTextArray::GrowPool(int needed) { return GrowBlock(pool_, poolCapacity_, needed); }

// The new pool is allocated and filled before the elements are copied, and the old pool is freed
// last, so that running out of memory at either step still leaves this array with a pool that fits
// its offsets.
bool cPooledTextArray::AssignPool(const cPooledTextArray& other) {
    char* pool = nullptr;
    if (other.pool_) {
        pool = static_cast<char*>(ClibAlloc(static_cast<std::size_t>(other.poolCapacity_)));
        if (!pool) return false;
        std::memcpy(pool, other.pool_, static_cast<std::size_t>(other.poolCapacity_));
    }
    if (!CopyRaw(other)) {
        ClibFree(pool);
        return false;
    }
    ClibFree(pool_);
    pool_ = pool;
    poolUsed_ = other.poolUsed_;
    poolCapacity_ = other.poolCapacity_;
    return true;
}

// Reads the raw element through cArray::GetAt, because the override in this class returns the text
// instead. The result is -1 both for an absent element and for one without text.
int cPooledTextArray::OffsetAt(int index) const {
    const void* p = cArray::GetAt(index);
    if (!p) return -1;
    std::int32_t offset;
    std::memcpy(&offset, p, 4);
    return offset;
}

// The pointer leads into the pool itself, so it holds only until the next insertion, removal or
// reset, which may move or free the bytes.
const void* cPooledTextArray::GetAt(int index) const {
    const int offset = OffsetAt(index);
    if (offset < 0 || !pool_ || offset >= poolUsed_) return nullptr;
    return pool_ + offset;
}

int cPooledTextArray::InsertBytes(const void* bytes, std::size_t size, int index) {
    // Keeps poolUsed_ + size within int, which the additions below rely on.
    if (size > static_cast<std::size_t>(INT_MAX - poolUsed_)) return -1;
    // The text may lie in our own pool: copy it before the pool moves.
    const std::string copy(static_cast<const char*>(bytes), size);
    if (!pool_ || poolUsed_ + static_cast<long long>(size) > poolCapacity_) {
        if (!GrowPool(poolUsed_ + static_cast<int>(size))) return -1;
    }
    // The text goes to the end of the pool whatever its index, so pool order and element order may
    // differ. With 10 bytes used, "AB" gets offset 10 and leaves 13 used.
    const std::int32_t offset = poolUsed_;
    const int before = Count();
    const int after = cArray::InsertAt(&offset, index);
    if (after <= before) return -1;  // offset storage failed: the text is not kept
    std::memcpy(pool_ + poolUsed_, copy.data(), size);
    // The fill mark moves only after the offset has been stored, so a failed insertion leaves the
    // used part of the pool unchanged.
    poolUsed_ += static_cast<int>(size);
    return after;
}

void cPooledTextArray::RemoveAt(int index) {
    if (index < 0 || index >= Count() || !storage_ || !pool_) return;
    // The offset has to be read before the element goes, and the text measured before the bytes
    // behind it move down.
    const int offset = OffsetAt(index);
    cArray::RemoveAt(index);
    if (offset < 0 || offset >= poolUsed_) return;
    const int size = TextBytes(offset);
    if (offset + size < poolUsed_) {
        std::memmove(pool_ + offset, pool_ + offset + size, static_cast<std::size_t>(poolUsed_ - offset - size));
        // With "AB" at 0, "C" at 3 and "DEF" at 5, removing "C" moves 4 bytes down by 2, so offset
        // 5 becomes 3 and 7 bytes stay used. Elements marked -1 are never above the offset and
        // keep their mark.
        for (int i = 0; i < Count(); ++i) {
            std::int32_t o;
            std::memcpy(&o, Element(i), 4);
            if (o > offset) {
                o -= size;
                std::memcpy(Element(i), &o, 4);
            }
        }
    }
    poolUsed_ -= size;
}

// Replacing is removal plus insertion, since the new text may need a different number of bytes. At
// or past the end RemoveAt does nothing and only the insertion remains.
int cPooledTextArray::SetAt(const void* text, int index) {
    if (index < 0) return 0;
    RemoveAt(index);
    return InsertAt(text, index);
}

// Another kind of array is refused, as its elements would not be offsets to 8-bit texts.
bool cTextArray::Assign(const cArray& other) {
    if (this == &other) return true;
    const auto* texts = dynamic_cast<const cTextArray*>(&other);
    return texts != nullptr && AssignPool(*texts);
}

// A null element is stored as the empty text, unlike in the wide array. Without storage the
// unchanged count tells the caller that nothing was added.
int cTextArray::InsertAt(const void* element, int index) {
    if (index < 0) return 0;
    if (!storage_) return Count();
    const char* text = element ? static_cast<const char*>(element) : "";
    return InsertBytes(text, std::strlen(text) + 1, index);
}

// The search stops at the fill mark, so it does not run into unused pool bytes.
int cTextArray::TextBytes(int offset) const {
    return static_cast<int>(strnlen(pool_ + offset, static_cast<std::size_t>(poolUsed_ - offset))) + 1;
}

// An element without text sorts as "", yet EqualsAt does not treat it as equal to "".
int cTextArray::CompareAt(int index, const void* text) const {
    return CompareNoCase(TextAt(index), static_cast<const char*>(text));
}

bool cTextArray::EqualsAt(int index, const void* text) const {
    const char* stored = TextAt(index);
    return stored && CompareNoCase(stored, static_cast<const char*>(text)) == 0;
}

// A null text gives position 0 and leaves notFound untouched.
int cTextArray::FindSorted(const void* text, bool* notFound) const {
    if (!text) return 0;
    return cArray::FindSorted(text, notFound);
}

// Walks positions of the given order, or plain rows without one, and returns the position, not the
// row. If the order lists rows 2, 0, 1 and row 0 matches, the result is 1. Rows without text are
// skipped.
template <typename Match>
int cTextArray::FindMatching(int start, const cAssortment* order, Match match) const {
    for (int p = start < 0 ? 0 : start; p < Count(); ++p) {
        const int row = order ? order->RowAt(p) : p;
        const char* stored = TextAt(row);
        if (stored && match(stored)) return p;
    }
    return -1;
}

int cTextArray::FindPrefix(const void* element, int start, int length, const cAssortment* order) const {
    if (!element) return -1;
    const char* text = static_cast<const char*>(element);
    // A negative length means the whole search text.
    const int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    return FindMatching(start, order, [&](const char* s) { return CompareNoCaseN(text, s, n) == 0; });
}

int cTextArray::FindWord(const void* element, int start, int length, char stop, const cAssortment* order) const {
    if (!element) return -1;
    const char* text = static_cast<const char*>(element);
    const int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    return FindMatching(start, order, [&](const char* s) { return CompareWordNoCase(text, s, n, stop) == 0; });
}

bool cWTextArray::Assign(const cArray& other) {
    if (this == &other) return true;
    const auto* texts = dynamic_cast<const cWTextArray*>(&other);
    return texts != nullptr && AssignPool(*texts);
}

int cWTextArray::InsertAt(const void* element, int index) {
    if (index < 0) return 0;
    // A null element is refused with -1 here instead of being stored as an empty text.
    if (!storage_ || !element) return element ? Count() : -1;
    const char16_t* text = static_cast<const char16_t*>(element);
    // The size is in bytes with the terminator, so "AB" takes 6. Sizes are always even, which
    // keeps the offsets even too.
    return InsertBytes(text, (WideLength(text) + 1) * sizeof(char16_t), index);
}

int cWTextArray::TextBytes(int offset) const {
    int size = 0;
    // Steps by whole code units and needs both bytes to be zero, because an ASCII letter in UTF-16
    // already contains one zero byte.
    for (int p = offset; p + 1 < poolUsed_; p += 2) {
        size += 2;
        if (pool_[p] == 0 && pool_[p + 1] == 0) break;
    }
    return size;
}

// Wide texts are searched by their text, as the 8-bit ones are.
int cWTextArray::CompareAt(int index, const void* text) const {
    // The stored side may be missing and then sorts as empty, but the text searched for must not
    // be null.
    const char16_t* stored = TextAt(index);
    return CompareWide(stored ? stored : u"", static_cast<const char16_t*>(text));
}
bool cWTextArray::EqualsAt(int index, const void* text) const {
    const char16_t* stored = TextAt(index);
    return stored && CompareWide(stored, static_cast<const char16_t*>(text)) == 0;
}

cMultitude::cMultitude(const cMultitude& other) { SetData(other.buffer_, other.count_); }
cMultitude::~cMultitude() {
    ClibFree(buffer_);
    count_ = 0;
}
// The new block is filled before the old one is freed, so data may point into the current buffer
// and a failed allocation keeps the old contents. Null data or zero bytes empties the buffer and
// counts as success.
bool cMultitude::SetData(const void* data, std::uint32_t bytes) {
    void* block = nullptr;
    if (data && bytes) {
        block = ClibAlloc(bytes);
        if (!block) return false;
        std::memcpy(block, data, bytes);
    }
    ClibFree(buffer_);
    buffer_ = block;
    count_ = block ? bytes : 0;
    return true;
}

cOwningArray::cOwningArray() {
    // Zero fill makes unset elements read as null pointers, which are never passed to Destroy.
    SetFill(0);
    cOwningArray::Reset();
}

// Each derived destructor has to call RemoveAll itself, because its Destroy override is gone by
// the time this one runs.
cOwningArray::~cOwningArray() = default;  // the derived destructors release the objects

void* cOwningArray::PointerAt(int index) const {
    const void* p = cArray::GetAt(index);
    if (!p) return nullptr;
    void* object;
    std::memcpy(&object, p, sizeof object);
    // A pointer with all bits set counts as empty, just as null does.
    return object == reinterpret_cast<void*>(-1) ? nullptr : object;
}

void cOwningArray::RemoveAll() {
    for (int i = 0; i < Count(); ++i)
        if (void* object = PointerAt(i)) Destroy(object);
    cArray::Reset();
    // The element size is set again after every cArray::Reset, as the elements must hold a whole
    // pointer.
    SetElementSize(sizeof(void*));
}

void cOwningArray::Reset() {
    if (storage_) {
        RemoveAll();
    } else {
        cArray::Reset();
        SetElementSize(sizeof(void*));
    }
}

void cOwningArray::RemoveAt(int index) {
    // Index -1 means all elements; other indexes out of range are ignored.
    if (index == -1) {
        RemoveAll();
        return;
    }
    if (index < 0 || index >= Count()) return;
    if (void* object = PointerAt(index)) Destroy(object);
    cArray::RemoveAt(index);
}

int cOwningArray::SetAt(const void* element, int index) {
    if (!storage_ || index < 0 || !element) return 0;
    if (index < Count()) {
        void* old = PointerAt(index);
        void* incoming;
        std::memcpy(&incoming, element, sizeof incoming);
        // Storing the pointer that is already there must not destroy the object, or the element
        // would point to freed memory.
        if (old && old != incoming) Destroy(old);
    }
    return cArray::SetAt(element, index);
}

bool cOwningArray::Assign(const cArray& other) {
    if (this == &other) return true;
    const auto* owning = dynamic_cast<const cOwningArray*>(&other);
    // The type codes must match because Duplicate and Destroy cast the untyped pointer to this
    // array's own object type.
    if (!owning || owning->TypeCode() != TypeCode()) return false;
    // The old objects go first, so a failure further down leaves the array with the copies made so
    // far.
    RemoveAll();
    // Each object is copied (or its reference added), so that no object has two owners.
    for (int i = 0; i < owning->Count(); ++i) {
        void* object = owning->PointerAt(i);
        void* copy = object ? Duplicate(object) : nullptr;
        // After inserting element i the count must be i + 1; anything less means the array did not
        // take the copy over, so it is destroyed here. Empty elements are inserted as null to keep
        // the positions aligned.
        if (cArray::InsertAt(&copy, i) <= i) {
            if (copy) Destroy(copy);
            return false;
        }
    }
    return true;
}

void cTableArray::Destroy(void* object) const { delete static_cast<cTable*>(object); }
// When the table cannot be copied, the half-made copy is deleted and null returned, so the element
// stays empty.
void* cTableArray::Duplicate(void* object) const {
    auto* copy = new cTable;
    if (!copy->CopyFrom(static_cast<cTable*>(object))) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Sorts by insertion: each value goes into a temporary array of the same type, and its row number
// goes into rows_ at the position found. For "C", "A", "B" the positions are 0, 0, 1 and rows_
// grows from 0 to 1, 0 and then 1, 2, 0.
void cAssortment::Build(const cArray& values) {
    if (rows_)
        rows_->Reset();
    else
        rows_ = new cUintArray;
    cArray* sorted = nullptr;
    switch (values.TypeCode()) {
        case 0:
            sorted = new cTextArray;
            break;
        case 7:
            sorted = new cWTextArray;
            break;
        case 3:
            sorted = new cUintArray;
            break;
        default:
            // Other element types get no order at all, and rows_ stays null.
            delete rows_;
            rows_ = nullptr;
            return;
    }
    for (int i = 0; i < values.Count(); ++i) {
        const void* value = values.GetAt(i);
        // A missing value takes part as 0 or as an empty text, so that every row gets a place in
        // the order.
        std::uint32_t zero = 0;
        if (!value)
            value = values.TypeCode() == 3
                        ? static_cast<const void*>(&zero)
                        : (values.TypeCode() == 0 ? static_cast<const void*>("") : static_cast<const void*>(u""));
        const int p = sorted->InsertSorted(value);
        const std::uint32_t row = static_cast<std::uint32_t>(i);
        // A row whose value could not be inserted goes to the end of the order instead of being
        // lost.
        rows_->InsertAt(&row, p < 0 ? rows_->Count() : p);
    }
    delete sorted;
}

void cAssortment::RemoveRow(int row) {
    if (!rows_) return;
    const int p = PositionOf(row);
    if (p >= 0) rows_->RemoveAt(p);
    // Rows behind the removed one move up by one in the data, so their numbers must drop too: 1,
    // 2, 0 without row 1 becomes 2, 0 and then 1, 0. If the last row was removed, no higher number
    // exists and the step is skipped.
    if (row < rows_->Count()) {
        const std::uint32_t limit = static_cast<std::uint32_t>(row);
        rows_->DecrementAbove(&limit, 1);
    }
}

}  // namespace clib
