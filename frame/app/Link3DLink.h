#pragma once
// The 2D/3D link library as the main window uses it: the shared link record (124 bytes,
// little-endian 32-bit fields; its first 56 bytes may be exchanged alone) and the three
// 16-bit status words A, B and C, bound by name from the loaded library (C calling
// convention). Unbound, every call does nothing and reads 0. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>

class RuntimeLibrary;

constexpr std::size_t kLink3DRecordSize = 124;
using Link3DRecordBytes = std::array<std::uint8_t, kLink3DRecordSize>;

enum class Link3DWord { A, B, C };

// Status bits of the words, as both sides of the link read them.
namespace link3dbit {
constexpr int kWritingRecord = 0x1;         // C: the main program is writing the record
constexpr int kRecordBusy = 0x2;            // C: the other side holds the record
constexpr int kWritingClip = 0x10;          // C: the clip file is being written
constexpr int kNoNewClip = 0x20;            // C: the other side wants no new clip file now
constexpr int kClipReady = 0x1;             // A: a new clip file is ready
constexpr int kShipMoved = 0x2;             // A: the own ship or cursor in the record moved
constexpr int kExtentChanged = 0x4;         // A: view size or extent in the record changed
constexpr int kPaletteChanged = 0x8;        // A: the day/dusk/night palette changed
constexpr int kUserViewOff = 0x200;         // A: the 3D user view is off
constexpr int kStopPrograms = 0x300;        // A: the 3D generator and viewer are to end
constexpr int kPictureOnClipboard = 0x100;  // B: the viewer's picture waits on the clipboard
// The status words carry twelve bits of meaning.
constexpr int kLowTwelveBits = 0xFFF;
}  // namespace link3dbit

class Link3DLink {
public:
    // Binds the eight functions of a loaded link library; false (nothing bound) when the
    // library is null or one of them is missing.
    bool Bind(const RuntimeLibrary* library);
    void Unbind() { *this = Link3DLink(); }
    bool IsBound() const { return getRec_ != nullptr; }

    int Status(Link3DWord word) const;
    void PutStatus(Link3DWord word, int value) const;
    void SetBits(Link3DWord word, int bits) const { PutStatus(word, Status(word) | bits); }
    void ClearBits(Link3DWord word, int bits) const { PutStatus(word, Status(word) & ~bits); }

    // The first `length` bytes (56 or 124) of the shared record.
    void GetRecord(Link3DRecordBytes& record, int length = static_cast<int>(kLink3DRecordSize)) const;
    void PutRecord(Link3DRecordBytes& record, int length = static_cast<int>(kLink3DRecordSize)) const;

private:
    using RecordCall = void (*)(void*, int);
    using GetWord = int (*)();
    using PutWord = void (*)(int);
    RecordCall getRec_ = nullptr, putRec_ = nullptr;
    GetWord get_[3] = {nullptr, nullptr, nullptr};
    PutWord put_[3] = {nullptr, nullptr, nullptr};
};

// Little-endian 32-bit field of the record.
std::int32_t Link3DField(const Link3DRecordBytes& record, std::size_t offset);
void SetLink3DField(Link3DRecordBytes& record, std::size_t offset, std::int32_t value);
