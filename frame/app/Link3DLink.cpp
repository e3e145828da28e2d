/*
 * Reaches the 2D/3D link library through function pointers looked up by name, and packs the
 * record's fields byte by byte. Bind must succeed first; after that the status and record calls go
 * straight to the library, with each call testing its own pointer. The field helpers work on the
 * caller's copy of the record, so a changed field reaches the library only through PutRecord.
 */
#include "frame/app/Link3DLink.h"

#include <algorithm>

#include "frame/app/RuntimeLibraries.h"

namespace {

// A, B and C count from 0, matching the order of the name tables in Bind.
int Index(Link3DWord word) { return static_cast<int>(word); }

}  // namespace

bool Link3DLink::Bind(const RuntimeLibrary* library) {
    Unbind();
    if (library == nullptr) return false;
    // Filled apart from this object, so a library lacking one name leaves the link unbound rather
    // than half bound.
    Link3DLink bound;
    bound.getRec_ = reinterpret_cast<RecordCall>(library->Function("_tGetRec"));
    bound.putRec_ = reinterpret_cast<RecordCall>(library->Function("_tPutRec"));
    const char* getters[3] = {"_tGetStatA", "_tGetStatB", "_tGetStatC"};
    const char* putters[3] = {"_tPutStatA", "_tPutStatB", "_tPutStatC"};
    bool complete = bound.getRec_ != nullptr && bound.putRec_ != nullptr;
    for (int i = 0; i < 3; ++i) {
        bound.get_[i] = reinterpret_cast<GetWord>(library->Function(getters[i]));
        bound.put_[i] = reinterpret_cast<PutWord>(library->Function(putters[i]));
        complete = complete && bound.get_[i] != nullptr && bound.put_[i] != nullptr;
    }
    if (!complete) return false;
    *this = bound;
    return true;
}

int Link3DLink::Status(Link3DWord word) const {
    GetWord get = get_[Index(word)];
    return get != nullptr ? get() : 0;
}

void Link3DLink::PutStatus(Link3DWord word, int value) const {
    if (PutWord put = put_[Index(word)]) put(value);
}

void Link3DLink::GetRecord(Link3DRecordBytes& record, int length) const {
    // A negative length becomes 0 and one above 124 becomes 124, so the library is never given
    // more than the buffer holds.
    if (getRec_ != nullptr) getRec_(record.data(), std::clamp(length, 0, static_cast<int>(record.size())));
}

void Link3DLink::PutRecord(Link3DRecordBytes& record, int length) const {
    if (putRec_ != nullptr) putRec_(record.data(), std::clamp(length, 0, static_cast<int>(record.size())));
}

std::int32_t Link3DField(const Link3DRecordBytes& record, std::size_t offset) {
    // The last offset that fits is 120; 121 would need a byte past the end and reads 0.
    if (offset + 4 > record.size()) return 0;
    const std::uint32_t v =
        static_cast<std::uint32_t>(record[offset]) | static_cast<std::uint32_t>(record[offset + 1]) << 8 |
        static_cast<std::uint32_t>(record[offset + 2]) << 16 | static_cast<std::uint32_t>(record[offset + 3]) << 24;
    return static_cast<std::int32_t>(v);
}

void SetLink3DField(Link3DRecordBytes& record, std::size_t offset, std::int32_t value) {
    if (offset + 4 > record.size()) return;
    // Shifting the unsigned form keeps the two's complement bytes: -2 is stored as FE FF FF FF.
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
