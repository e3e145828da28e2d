#pragma once
// The owned 8-bit text of the chart maintenance class library, and the free text
// helpers the arrays and tables use. Texts are UTF-8 bytes; case-insensitive
// comparisons fold the ASCII letters only, so that different non-ASCII characters never
// compare equal. Every failure is reported by the result (an empty text, -1, false);
// nothing is raised.
#include <cstddef>
#include <cstdint>

namespace clib {

// The root of the library's objects.
class cObject {
public:
    virtual ~cObject() = default;
};

// Upper-case folding of one byte (ASCII letters only).
inline unsigned char UpperFold(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

class cText : public cObject {
public:
    cText() = default;
    cText(const char* text);  // null gives an empty text with a one-byte buffer
    explicit cText(std::int32_t number);
    cText(const cText& other);             // characters only, not separators, quotes or cursor
    explicit cText(const char16_t* wide);  // UTF-16 converted to UTF-8; null gives the empty text
    ~cText() override;

    cText& operator=(const cText& other);
    cText& operator=(const char* text) {
        Set(text);
        return *this;
    }
    cText& operator+=(const cText& other) {
        Append(other.c_str());
        return *this;
    }
    cText& operator+=(const char* text) {
        Append(text);
        return *this;
    }
    friend cText operator+(const cText& a, const cText& b);
    friend cText operator+(const cText& a, const char* b);

    // Stores count bytes of text (-1: up to its terminator) and resets the token cursor;
    // a null text empties the text and keeps the cursor.
    void Set(const char* text, int count = -1);
    // Grows the buffer to at least size bytes, exactly (no spare room). True when a buffer exists.
    bool Reserve(int size);
    void Append(const char* text);
    void AppendChar(char ch);  // the byte 0 is ignored
    // Makes the text n blanks long and returns the buffer to fill; null when it cannot be had.
    char* GetBuffer(int n);
    // Length up to the first zero byte.
    int ReleaseBuffer();
    void Truncate(int position);

    // printf-style formatting replacing the contents. Arguments: int, long, long long,
    // double, const char*, const wchar_t* (%S, %ls), pointers. The buffer is first grown to
    // EstimateFormat's size and the result is never cut: when the estimate falls short the
    // text is formatted again at its true length. A null format changes nothing.
    cText& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The length estimate (without terminator) that Format reserves before formatting.
    static int EstimateFormat(const char* format, ...);

    // Tokens.
    void SetDelimiters(const char* separators, const char* quotes = nullptr);
    int CountTokens() const;
    cText GetToken(int n = 1);
    int TokenCursor() const { return cursor_; }

    int Find(char ch) const;
    int FindLast(char ch) const;
    int CharAt(int i) const;
    bool Equals(const char* text) const;
    bool IsNumber() const;
    int ToInt() const;
    void TrimLeft(char ch = ' ');
    void TrimRight(char ch = ' ');
    void Trim(char ch = ' ') {
        TrimLeft(ch);
        TrimRight(ch);
    }

    // The text, "" when there is no buffer.
    const char* c_str() const { return buffer_ ? buffer_ : ""; }
    bool HasBuffer() const { return buffer_ != nullptr; }
    int Length() const { return length_; }
    int Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }

private:
    int ScanToken(int from, int* start) const;
    void Release();

    char* buffer_ = nullptr;
    char* separators_ = nullptr;
    char* quotes_ = nullptr;
    int length_ = 0;
    int capacity_ = 0;
    int cursor_ = 0;
};

// True when every character is 0-9 (also for the empty text).
bool IsDigits(const char* text);
// -1, 0 or 1 by the folded bytes; the shorter text sorts first. Null counts as "".
int CompareNoCase(const char* a, const char* b);
// First n bytes folded: -1 as soon as text ends, 1 as soon as candidate ends.
int CompareNoCaseN(const char* text, const char* candidate, int n);
// As CompareNoCaseN, and the candidate byte behind the n bytes must be a blank or stop.
int CompareWordNoCase(const char* text, const char* candidate, int n, char stop);
int FindChar(const char* text, char ch);
int FindLastChar(const char* text, char ch);
// Folder part of path (up to the last '\' or '/'), followed by name; "" without separator.
cText PathDirectory(const char* path, const char* name);
// Folder of the running program with its trailing separator, followed by name.
cText ModuleDirectory(const char* name);

// Memory of the library goes through these, so that tests can make an allocation fail:
// a request above the limit fails (0 = no limit).
void* ClibAlloc(std::size_t bytes);
void* ClibRealloc(void* block, std::size_t bytes);
void ClibFree(void* block);
void SetAllocationLimit(std::size_t bytes);

}  // namespace clib
