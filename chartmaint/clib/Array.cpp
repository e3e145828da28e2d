/*
 * Stores fixed-size elements back to back in one heap block and gives the derived arrays their
 * typed reads and comparisons. Add and InsertSorted put elements in through InsertAt, as does
 * SetAt past the end, and InsertAt calls Resize when the block is too small. A failed allocation
 * in Resize or a copy ends in DropStorage, after which the array has no block and takes no
 * elements until Reset or a successful Assign. The sorted search asks the virtual CompareAt, so
 * overriding it changes the order, and the elements must already stand in that order. cAssortment
 * wraps an array of row indexes to translate between sorted positions and rows.
 */
#include "chartmaint/clib/Array.h"

#include <climits>
#include <cstring>

namespace clib {

namespace {
// Uses only the less-than operator, because a subtraction would wrap for unsigned values: 1 - 2 in
// 32 bits is 4294967295, not a negative number.
template <typename T>
int Sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
// Copies the bytes out instead of casting the pointer, since the address of an element need not be
// aligned for T.
template <typename T>
T Read(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace

cArray::cArray() { cArray::Reset(); }

cArray::~cArray() { ClibFree(storage_); }

void cArray::DropStorage() {
    ClibFree(storage_);
    storage_ = nullptr;
    capacity_ = 0;
    count_ = 0;
}

// Keeps fill_ but puts elementSize_ back to 4, so the derived Reset methods call this first and
// set their own size afterwards.
void cArray::Reset() {
    ClibFree(storage_);
    storage_ = static_cast<std::uint8_t*>(ClibAlloc(16));
    capacity_ = storage_ ? 16 : 0;
    if (storage_) std::memset(storage_, fill_, 16);
    count_ = 0;
    elementSize_ = 4;
}

void cByteArray::Reset() {
    cArray::Reset();
    SetElementSize(1);
}
void cWordArray::Reset() {
    cArray::Reset();
    SetElementSize(2);
}
void cPointArray::Reset() {
    cArray::Reset();
    SetElementSize(8);
}
void cGUIDArray::Reset() {
    cArray::Reset();
    SetElementSize(16);
}
void cDoubleArray::Reset() {
    cArray::Reset();
    SetElementSize(8);
}

// Picks the smallest power of two strictly above bytes, but at least 16: from a capacity of 16, a
// request for 20 gives 32, and so does a request for exactly 16. The size is a long long so that
// doubling can pass INT_MAX and be caught below instead of overflowing.
void cArray::Resize(int bytes) {
    if (!storage_ || bytes < 0) return;
    long long size = capacity_ > 0 ? capacity_ : 16;
    while (size <= bytes) size *= 2;
    while (size / 2 > bytes) size /= 2;
    if (size < 16) size = 16;
    if (size > INT_MAX) {
        DropStorage();
        return;
    }
    if (size == capacity_) return;
    auto* grown = static_cast<std::uint8_t*>(ClibRealloc(storage_, static_cast<std::size_t>(size)));
    if (!grown) {
        DropStorage();
        return;
    }
    storage_ = grown;
    if (size > capacity_) std::memset(storage_ + capacity_, fill_, static_cast<std::size_t>(size - capacity_));
    capacity_ = static_cast<int>(size);
    // A shrink below the elements in use drops the ones that no longer fit.
    if (static_cast<long long>(count_) * elementSize_ > capacity_)
        count_ = static_cast<std::uint32_t>(capacity_ / elementSize_);
}

// Element size and fill byte are taken over first, so they change even when the copy fails; the
// array then has no block, and its former elements are gone.
bool cArray::CopyRaw(const cArray& other) {
    elementSize_ = other.elementSize_;
    fill_ = other.fill_;
    if (!other.storage_) {
        DropStorage();
        return false;
    }
    auto* block = static_cast<std::uint8_t*>(ClibAlloc(static_cast<std::size_t>(other.capacity_)));
    if (!block) {
        DropStorage();
        return false;
    }
    std::memcpy(block, other.storage_, static_cast<std::size_t>(other.capacity_));
    ClibFree(storage_);
    storage_ = block;
    capacity_ = other.capacity_;
    count_ = other.count_;
    return true;
}

bool cArray::Assign(const cArray& other) {
    if (this == &other) return storage_ != nullptr;
    return CopyRaw(other);
}

cArray* cArray::Clone() const {
    cArray* copy = NewEmpty();
    if (!copy->Assign(*this)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

int cArray::Add(const void* element) {
    const int before = Count();
    const int n = InsertAt(element, before);
    return n > before ? n - 1 : -1;
}

// The element must not lie inside this array: growth can move the block, and the shift runs before
// the copy.
int cArray::InsertAt(const void* element, int index) {
    if (!storage_ || index < 0 || !element) return Count();
    // Counts the new slots including the gap: with 3 elements and index 5, k is 3, slots 3 and 4
    // are the gap and slot 5 takes the element.
    const long long k = index >= Count() ? static_cast<long long>(index) - Count() + 1 : 1;
    const long long newCount = static_cast<long long>(count_) + k;
    // With this ceiling the capacity, at most 2^30, plus the new bytes still fits the int passed
    // to Resize.
    if (newCount * elementSize_ > INT_MAX / 2) return Count();
    if (count_ + k - 1 >= static_cast<long long>(capacity_ / elementSize_)) {
        Resize(static_cast<int>(capacity_ + k * elementSize_));
        if (!storage_) return 0;
    }
    if (newCount * elementSize_ > capacity_) return Count();  // growth fell short
    if (index >= Count()) {
        // Gap elements read as the fill byte, whatever the block held before.
        std::memset(Element(Count()), fill_, static_cast<std::size_t>((index - Count()) * elementSize_));
    } else {
        std::memmove(Element(index + 1), Element(index), static_cast<std::size_t>((Count() - index) * elementSize_));
    }
    std::memcpy(Element(index), element, static_cast<std::size_t>(elementSize_));
    count_ = static_cast<std::uint32_t>(newCount);
    return Count();
}

void cArray::RemoveAt(int index) {
    if (!storage_ || index < 0 || index >= Count()) return;
    std::memmove(Element(index), Element(index + 1), static_cast<std::size_t>((Count() - index - 1) * elementSize_));
    --count_;
}

int cArray::SetAt(const void* element, int index) {
    if (!storage_ || index < 0 || !element) return 0;
    if (index < Count()) {
        std::memcpy(Element(index), element, static_cast<std::size_t>(elementSize_));
        return Count();
    }
    return InsertAt(element, index);
}

// The cast turns a negative index into a huge unsigned one (-1 becomes 4294967295), so one
// comparison rejects both ends. The pointer leads into the block and goes stale when the block
// moves.
const void* cArray::GetAt(int index) const {
    if (!storage_ || static_cast<std::uint32_t>(index) >= count_) return nullptr;
    return Element(index);
}

bool cArray::EqualsAt(int index, const void* element) const {
    return std::memcmp(Element(index), element, static_cast<std::size_t>(elementSize_)) == 0;
}

int cArray::CompareAt(int index, const void* element) const {
    return Sign(Read<std::uint32_t>(Element(index)), Read<std::uint32_t>(element));
}

int cArray::Find(const void* element, int start) const {
    if (!storage_) return 0;
    if (!element) return -1;
    for (int i = start < 0 ? 0 : start; i < Count(); ++i)
        if (EqualsAt(i, element)) return i;
    return -1;
}

// Seeking 25 in 10, 20, 30: 20 is too small, so low becomes 2; 30 is too large, so high becomes 1;
// low is returned as the place for 25. Among equal elements the one hit first is returned, which
// need not be the lowest.
int cArray::FindSorted(const void* element, bool* notFound) const {
    if (!element) return 0;
    int low = 0, high = Count() - 1;
    if (!storage_) high = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareAt(middle, element);
        if (c == 0) {
            if (notFound) *notFound = false;
            return middle;
        }
        if (c < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (!notFound) return -1;
    *notFound = true;
    return low;
}

// Passing the flag makes a missing element yield its insertion position instead of -1. A duplicate
// is accepted and goes in just before the equal element that was found.
int cArray::InsertSorted(const void* element) {
    bool notFound = false;
    const int at = FindSorted(element, &notFound);
    if (at < 0) return -1;
    const int before = Count();
    InsertAt(element, at);
    return Count() > before ? at : -1;
}

int cArray::FindPrefix(const void*, int, int, const cAssortment*) const { return -1; }
int cArray::FindWord(const void*, int, int, char, const cAssortment*) const { return -1; }
void cArray::DecrementAbove(const void*, std::uint32_t) {}

// Element arrays compare whole elements of their own size.
std::uint8_t cByteArray::ValueAt(int index) const {
    const void* p = GetAt(index);
    return p ? *static_cast<const std::uint8_t*>(p) : 0;
}
int cByteArray::CompareAt(int index, const void* element) const {
    return Sign(*Element(index), *static_cast<const std::uint8_t*>(element));
}
int cWordArray::CompareAt(int index, const void* element) const {
    return Sign(Read<std::uint16_t>(Element(index)), Read<std::uint16_t>(element));
}

std::uint32_t cUintArray::ValueAt(int index) const {
    const void* p = GetAt(index);
    return p ? Read<std::uint32_t>(p) : 0;
}

// With an order, start and the result are sorted positions, not rows: for the order 2, 0, 1 a
// value held only by row 0 is found at position 1.
int cUintArray::FindPrefix(const void* element, int start, int, const cAssortment* order) const {
    if (!order) return Find(element, start);
    if (!element || !storage_) return -1;
    const std::uint32_t value = Read<std::uint32_t>(element);
    for (int p = start < 0 ? 0 : start; p < Count(); ++p) {
        const int row = order->RowAt(p);
        if (row >= 0 && row < Count() && ValueAt(row) == value) return p;
    }
    return -1;
}

// Values equal to the limit stay: with limit 5 and amount 1, 5 remains and 7 becomes 6, which
// closes the gap a removed index leaves.
void cUintArray::DecrementAbove(const void* value, std::uint32_t amount) {
    if (!value || !storage_) return;
    const std::uint32_t limit = Read<std::uint32_t>(value);
    for (int i = 0; i < Count(); ++i) {
        const std::uint32_t v = Read<std::uint32_t>(Element(i));
        if (v > limit) {
            const std::uint32_t nv = v - amount;
            std::memcpy(Element(i), &nv, 4);
        }
    }
}

cPoint cPointArray::ValueAt(int index) const {
    const void* p = GetAt(index);
    return p ? Read<cPoint>(p) : cPoint{};
}
int cPointArray::CompareAt(int index, const void* element) const {
    const cPoint a = Read<cPoint>(Element(index)), b = Read<cPoint>(element);
    return a.x != b.x ? Sign(a.x, b.x) : Sign(a.y, b.y);
}

int cGUIDArray::CompareAt(int index, const void* element) const {
    const int c = std::memcmp(Element(index), element, 16);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
int cGUIDArray::FindSorted(const void* element, bool* notFound) const {
    if (!notFound) return -1;
    *notFound = false;
    if (!element) return 0;
    return cArray::FindSorted(element, notFound);
}
int cGUIDArray::InsertSorted(const void* element) { return cArray::InsertSorted(element); }
// The elements must ascend by bytes 8 to 15. The order of CompareAt looks at bytes 0 to 7 first,
// so it ensures this only among elements that share those.
int cGUIDArray::FindSortedByTail(const cGuid& guid, bool* notFound) const {
    if (notFound) *notFound = false;
    int low = 0, high = storage_ ? Count() - 1 : -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = std::memcmp(Element(middle) + 8, guid.data() + 8, 8);
        if (c == 0) return middle;
        if (c < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (!notFound) return -1;
    *notFound = true;
    return low;
}

double cDoubleArray::ValueAt(int index) const {
    const void* p = GetAt(index);
    return p ? Read<double>(p) : 0.0;
}
int cDoubleArray::CompareAt(int index, const void* element) const {
    return Sign(Read<double>(Element(index)), Read<double>(element));
}

// Sort orders.
cAssortment::~cAssortment() { delete rows_; }

int cAssortment::Count() const { return rows_ ? rows_->Count() : 0; }

// The fallback to the position lets rows appended after the order was built map to themselves.
int cAssortment::RowAt(int position) const {
    if (!rows_ || position < 0 || position >= rows_->Count()) return position;
    return static_cast<int>(rows_->ValueAt(position));
}

int cAssortment::PositionOf(int row) const {
    if (!rows_) return row;
    const std::uint32_t value = static_cast<std::uint32_t>(row);
    return rows_->Find(&value, 0);
}

}  // namespace clib
