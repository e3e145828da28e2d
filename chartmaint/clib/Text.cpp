/*
 * Implements a byte string that owns a growable, zero-terminated buffer, together with the
 * comparison, search and path functions that work on plain C strings. Text gets into the buffer
 * mainly through Set, Append and Format, which first call Reserve, the one place where the buffer
 * is allocated or grown. If Reserve fails the old text is gone and the string is empty. The
 * tokenizer keeps a cursor in the object: SetDelimiters must come first, and storing a new text
 * through Set starts the walk again. Allocations for the buffer and the delimiter lists go through
 * the Clib functions, which obey one process-wide size limit.
 */
#include "chartmaint/clib/Text.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace clib {

namespace {
// Zero means no limit. It applies to the size of each single request, not to the sum in use, and
// is atomic because threads may allocate while it is being set.
std::atomic<std::size_t> allocationLimit{0};

bool OverLimit(std::size_t bytes) {
    const std::size_t limit = allocationLimit.load();
    return limit != 0 && bytes > limit;
}

// Length estimate of a printf format (see cText::Format).
int Estimate(const char* format, va_list args) {
    // Walks the format as printf would and must take each argument with its proper type, since one
    // wrong va_arg would misread those that follow. The sum is kept in 64 bits so that several
    // huge widths cannot overflow it.
    long long total = 0;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            ++total;
            ++p;
            continue;
        }
        ++p;
        if (*p == '%') {
            ++total;
            ++p;
            continue;
        }
        if (*p == 0) break;
        int width = 0;
        for (;; ++p) {
            if (*p == '#') {
                total += 2;
            } else if (*p == '*') {
                width = va_arg(args, int);
                // A negative width given by argument means left alignment, so its size is what
                // counts. INT_MIN has no positive counterpart in an int and becomes INT_MAX.
                if (width < 0) width = width == INT_MIN ? INT_MAX : -width;
            } else if (*p != '-' && *p != '+' && *p != '0' && *p != ' ') {
                break;
            }
        }
        // Digits are capped at 1 << 24 after each step, so the next multiplication by ten still
        // fits in an int.
        if (width == 0) {
            while (*p >= '0' && *p <= '9') width = std::min(width * 10 + (*p++ - '0'), 1 << 24);
        } else {
            while (*p >= '0' && *p <= '9') ++p;
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = std::max(va_arg(args, int), 0);
                ++p;
            } else {
                precision = 0;
                while (*p >= '0' && *p <= '9') precision = std::min(precision * 10 + (*p++ - '0'), 1 << 24);
            }
        }
        bool narrow = false, wide = false;
        int longs = 0;
        bool sizeT = false;
        for (;; ++p) {
            if (*p == 'F' || *p == 'L' || *p == 'N') continue;
            if (*p == 'h') {
                narrow = true;
                continue;
            }
            if (*p == 'l') {
                wide = true;
                ++longs;
                continue;
            }
            if (*p == 'z' || *p == 'j' || *p == 't') {
                sizeT = true;
                continue;
            }
            break;
        }
        const char c = *p;
        if (c == 0) break;
        ++p;
        const long long w = width, prec = precision < 0 ? 0 : precision;
        long long item = -1;
        if (c == 'c' || c == 'C') {
            (void)va_arg(args, int);
            item = 2;
        } else if ((c == 's' && !wide) || ((c == 'S') && narrow)) {
            const char* s = va_arg(args, const char*);
            // At least 1 is counted for an empty text, and 6 for a null pointer, the length of
            // "(null)".
            item = s ? std::max<long long>(static_cast<long long>(std::strlen(s)), 1) : 6;
        } else if (c == 'S' || (c == 's' && wide)) {
            const wchar_t* s = va_arg(args, const wchar_t*);
            item = s ? std::max<long long>(static_cast<long long>(std::wcslen(s)), 1) : 6;
        }
        if (item >= 0) {
            // The field width raises the count, then a precision cuts it: "abc" counts 5 with
            // "%5s" and 2 with "%.2s".
            item = std::max(item, w);
            if (precision >= 0) item = std::min(item, prec);
            total += item;
            continue;
        }
        switch (c) {
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                if (sizeT)
                    (void)va_arg(args, std::size_t);
                else if (longs >= 2)
                    (void)va_arg(args, long long);
                else if (longs == 1)
                    (void)va_arg(args, long);
                else
                    (void)va_arg(args, int);
                // A 64-bit integer needs at most 22 digits, in octal, so 32 leaves room for sign
                // and prefix; "%40.3d" counts 43.
                total += std::max(32LL, w + prec);
                break;
            case 'e':
            case 'f':
            case 'g':
            case 'G':
                (void)va_arg(args, double);
                // 128 covers usual values but not every one: 1e300 with "%f" takes 308 characters.
                // Format deals with that case.
                total += std::max(128LL, w + prec);
                break;
            case 'p':
                (void)va_arg(args, void*);
                total += std::max(32LL, w + prec);
                break;
            case 'n':
                (void)va_arg(args, void*);
                break;
            // Counted as nothing, but the double is still taken so that the arguments
            // behind it are read as what they are.
            case 'E':
            case 'a':
            case 'A':
            case 'F':
                (void)va_arg(args, double);
                break;
            default:
                break;
        }
    }
    // One below INT_MAX, so that the caller can add 1 for the terminator.
    return static_cast<int>(std::min<long long>(total, INT_MAX - 1));
}
}  // namespace

// A request for 0 bytes becomes 1, so a null result means failure and not an empty block.
void* ClibAlloc(std::size_t bytes) { return OverLimit(bytes) ? nullptr : std::malloc(bytes ? bytes : 1); }
void* ClibRealloc(void* block, std::size_t bytes) {
    // When this returns null the old block is still allocated and still belongs to the caller;
    // Reserve frees it in that case.
    return OverLimit(bytes) ? nullptr : std::realloc(block, bytes ? bytes : 1);
}
void ClibFree(void* block) { std::free(block); }
void SetAllocationLimit(std::size_t bytes) { allocationLimit.store(bytes); }

// A null text still gets a one-byte zeroed buffer, which makes it an empty string rather than one
// without a buffer; Equals treats these two differently.
cText::cText(const char* text) {
    if (text)
        Set(text);
    else
        Reserve(1);
}

cText::cText(std::int32_t number) {
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    Set(digits);
}

// Copies the text alone: separators, quotes and the token cursor are not taken over.
cText::cText(const cText& other) {
    if (other.buffer_) Set(other.buffer_, other.length_);
}

// Converts UTF-16 to UTF-8. Reading p[1] is within bounds because *p is not the terminator, so at
// least the terminator follows.
cText::cText(const char16_t* wide) {
    if (!wide) {
        Reserve(1);
        return;
    }
    std::string out;
    for (const char16_t* p = wide; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
            // below as F0 9F 98 80. The extra step skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no valid UTF-8 form and becomes the replacement
            // character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    Set(out.c_str(), static_cast<int>(out.size()));
}

cText::~cText() { Release(); }

void cText::Release() {
    ClibFree(buffer_);
    ClibFree(separators_);
    ClibFree(quotes_);
    buffer_ = separators_ = quotes_ = nullptr;
    length_ = capacity_ = cursor_ = 0;
}

// This string keeps its own separators and quotes. A source without a buffer empties the text but
// leaves the buffer here for reuse.
cText& cText::operator=(const cText& other) {
    if (this != &other) {
        if (other.buffer_)
            Set(other.buffer_, other.length_);
        else
            Set(nullptr);
    }
    return *this;
}

cText operator+(const cText& a, const cText& b) {
    cText result(a);
    result.Append(b.c_str());
    return result;
}

cText operator+(const cText& a, const char* b) {
    cText result(a);
    result.Append(b);
    return result;
}

// size counts the terminator, so callers ask for length + 1. The buffer grows but never shrinks,
// and a negative size just reports whether there is a buffer.
bool cText::Reserve(int size) {
    if (size < 0) return buffer_ != nullptr;
    if (!buffer_) {
        buffer_ = static_cast<char*>(ClibAlloc(static_cast<std::size_t>(size)));
        capacity_ = buffer_ ? size : 0;
        if (buffer_) std::memset(buffer_, 0, static_cast<std::size_t>(size));
        length_ = 0;
    } else if (capacity_ < size) {
        char* grown = static_cast<char*>(ClibRealloc(buffer_, static_cast<std::size_t>(size)));
        if (!grown) {
            // A failed growth gives up the old text as well, so the fields agree with each other:
            // no buffer, length 0, capacity 0.
            ClibFree(buffer_);
            buffer_ = nullptr;
            capacity_ = length_ = 0;
        } else {
            buffer_ = grown;
            // Zeroes from the end of the text to the new end, so the unused part holds no stray
            // bytes.
            std::memset(buffer_ + length_, 0, static_cast<std::size_t>(size - length_));
            capacity_ = size;
        }
    }
    return buffer_ != nullptr;
}

// A negative count means up to the terminator; otherwise exactly count bytes are taken, which lets
// GetToken and PathDirectory cut pieces out of a longer text. Null empties the string and keeps
// the buffer.
void cText::Set(const char* text, int count) {
    if (!text) {
        if (buffer_) buffer_[0] = 0;
        length_ = 0;
        return;
    }
    const std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    // Lengths are ints, and n + 1 must fit too; a longer text is ignored and the old one stays.
    if (n >= INT_MAX) return;
    // The source may lie inside our own buffer: copy it before growing.
    std::string copy(text, n);
    if (!Reserve(static_cast<int>(n) + 1)) return;
    std::memcpy(buffer_, copy.data(), n);
    buffer_[n] = 0;
    length_ = static_cast<int>(n);
    cursor_ = 0;
}

void cText::Append(const char* text) {
    if (!text) return;
    // With an empty string Set does the work, which also rewinds the token cursor; a real append
    // leaves the cursor alone.
    if (length_ == 0) {
        Set(text);
        return;
    }
    const std::size_t n = std::strlen(text);
    if (n + static_cast<std::size_t>(length_) + 1 >= INT_MAX) return;
    // The text may be our own buffer, which Reserve can move: appending "ab" to itself must still
    // give "abab".
    std::string copy(text, n);
    const int oldLength = length_;
    if (!Reserve(oldLength + static_cast<int>(n) + 1)) return;
    std::memcpy(buffer_ + oldLength, copy.data(), n);
    length_ = oldLength + static_cast<int>(n);
    buffer_[length_] = 0;
}

void cText::AppendChar(char ch) {
    // A zero would be the terminator and add nothing.
    if (ch == 0) return;
    const char text[2] = {ch, 0};
    Append(text);
}

// Gives the caller n writable characters, filled with blanks in place of the old text.
// ReleaseBuffer must follow once they are written, because length_ stays at n until then.
char* cText::GetBuffer(int n) {
    if (n < 0 || !Reserve(n + 1)) return nullptr;
    std::memset(buffer_, ' ', static_cast<std::size_t>(n));
    buffer_[n] = 0;
    length_ = n;
    return buffer_;
}

int cText::ReleaseBuffer() {
    if (!buffer_) return 0;
    // Measures what the caller wrote: after GetBuffer(8) and a copy of "abc" with its terminator
    // the length becomes 3. The count is bounded by the capacity in case the terminator was
    // overwritten.
    length_ = static_cast<int>(strnlen(buffer_, static_cast<std::size_t>(capacity_)));
    if (length_ >= capacity_) {  // no terminator inside the buffer: cut at the last byte
        length_ = capacity_ - 1;
        buffer_[length_] = 0;
    }
    return length_;
}

// Can only shorten; a position beyond the length is ignored. The token cursor may then lie past
// the end, which ScanToken corrects.
void cText::Truncate(int position) {
    if (!buffer_ || position < 0 || position > length_) return;
    buffer_[position] = 0;
    length_ = position;
}

int cText::EstimateFormat(const char* format, ...) {
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    const int n = Estimate(format, args);
    va_end(args);
    return n;
}

cText& cText::Format(const char* format, ...) {
    if (!format) return *this;
    va_list args;
    va_start(args, format);
    // The arguments are read up to three times, by the estimate and by one or two print calls. A
    // va_list cannot be reused once it has been read, so each pass gets its own copy, made before
    // the first one starts.
    va_list again;
    va_copy(again, args);
    const int estimate = Estimate(format, args);
    va_end(args);
    if (!Reserve(estimate + 1)) {
        va_end(again);
        return *this;
    }
    va_list first;
    va_copy(first, again);
    int written = std::vsnprintf(buffer_, static_cast<std::size_t>(capacity_), format, first);
    va_end(first);
    // The estimate can fall short (a wide fixed-point number, an unknown conversion):
    // format again at the true length instead of writing past the buffer.
    if (written >= capacity_ && written < INT_MAX - 1) {
        // For example, an estimate of 128 gives at least 129 bytes; a result of 308 characters
        // then asks for 309. If this fails the buffer is gone, hence the null check below.
        if (Reserve(written + 1)) {
            va_list second;
            va_copy(second, again);
            written = std::vsnprintf(buffer_, static_cast<std::size_t>(capacity_), format, second);
            va_end(second);
        }
    }
    va_end(again);
    if (!buffer_) return *this;
    if (written < 0) written = 0;
    length_ = std::min(written, capacity_ - 1);
    buffer_[length_] = 0;
    return *this;
}

void cText::SetDelimiters(const char* separators, const char* quotes) {
    // Without separators the whole call is ignored, quotes included.
    if (!separators || !*separators) return;
    // The new list is complete before the old one is freed, so a failed allocation leaves the
    // earlier separators in use.
    char* s = static_cast<char*>(ClibAlloc(std::strlen(separators) + 1));
    if (!s) return;
    std::strcpy(s, separators);
    ClibFree(separators_);
    separators_ = s;
    // Null or empty quotes do not switch quoting off: quotes set earlier stay in force.
    if (quotes && *quotes) {
        char* q = static_cast<char*>(ClibAlloc(std::strlen(quotes) + 1));
        if (q) {
            std::strcpy(q, quotes);
            ClibFree(quotes_);
            quotes_ = q;
        }
    }
    cursor_ = 0;
}

// Returns the end of the next token and puts its beginning in start; both are equal when none is
// left. Leading separators are skipped, so "a,,b" has two tokens. Callers must have checked that
// separators_ is set.
int cText::ScanToken(int from, int* start) const {
    // The zero test is needed because strchr also finds the terminator of the list.
    auto isSeparator = [&](char c) { return c != 0 && std::strchr(separators_, c) != nullptr; };
    auto isQuote = [&](char c) { return c != 0 && quotes_ && std::strchr(quotes_, c) != nullptr; };
    int p = std::clamp(from, 0, length_);
    while (p < length_ && isSeparator(buffer_[p])) ++p;
    *start = p;
    bool inside = false;
    while (p < length_) {
        const char c = buffer_[p];
        if (isQuote(c))
            inside = !inside;
        else if (!inside && isSeparator(c))
            break;
        ++p;
    }
    return p;
}

// Counts from the start of the text and leaves the cursor alone, so it can be called in the middle
// of a GetToken walk.
int cText::CountTokens() const {
    if (!buffer_ || length_ == 0 || !separators_) return 0;
    int count = 0, p = 0, start = 0;
    for (;;) {
        const int end = ScanToken(p, &start);
        if (end == start) break;
        ++count;
        p = end;
    }
    return count;
}

// n counts from the cursor, not from the start of the text. In "a,b,c" GetToken(1) gives a, and
// GetToken(2) after it gives c. When there are too few tokens the result is empty and the cursor
// stays where it was.
cText cText::GetToken(int n) {
    if (!buffer_ || length_ == 0 || !separators_ || n < 1) return cText("");
    int p = cursor_, start = 0;
    for (int i = 1; i <= n; ++i) {
        const int end = ScanToken(p, &start);
        if (end == start) return cText("");
        if (i == n) {
            cursor_ = end;
            cText token;
            token.Set(buffer_ + start, end - start);
            return token;
        }
        p = end;
    }
    return cText("");
}

int cText::Find(char ch) const { return length_ ? FindChar(buffer_, ch) : -1; }
int cText::FindLast(char ch) const { return length_ ? FindLastChar(buffer_, ch) : -1; }

int cText::CharAt(int i) const {
    if (!buffer_ || i < 0 || i >= length_) return 0;
    // Through unsigned char, so a byte such as 0xC3 gives 195 and not a negative number; 0 is left
    // for a position out of range.
    return static_cast<unsigned char>(buffer_[i]);
}

// Ignores case. A null text compares as an empty one, but a string without a buffer equals
// nothing, not even that.
bool cText::Equals(const char* text) const { return buffer_ && CompareNoCase(buffer_, text) == 0; }

// Accepts digits and dots without a sign, so "1.2.3" passes while "-5" and an empty text do not.
bool cText::IsNumber() const {
    if (length_ == 0) return false;
    for (int i = 0; i < length_; ++i)
        if (!((buffer_[i] >= '0' && buffer_[i] <= '9') || buffer_[i] == '.')) return false;
    return true;
}

int cText::ToInt() const {
    if (!IsNumber()) return 0;
    long long v = 0;
    // Stops at the first dot and holds at INT_MAX: "12.9" gives 12, ".5" gives 0 and "99999999999"
    // gives 2147483647.
    for (int i = 0; i < length_ && buffer_[i] >= '0' && buffer_[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (buffer_[i] - '0'), INT_MAX);
    return static_cast<int>(v);
}

void cText::TrimLeft(char ch) {
    if (!buffer_ || ch == 0 || length_ == 0) return;
    int i = 0;
    while (i < length_ && buffer_[i] == ch) ++i;
    if (i == 0) return;
    // The extra byte moves the terminator along: trimming two blanks from a text of length 4 moves
    // 3 bytes.
    std::memmove(buffer_, buffer_ + i, static_cast<std::size_t>(length_ - i + 1));
    length_ -= i;
}

void cText::TrimRight(char ch) {
    if (!buffer_ || ch == 0 || length_ == 0) return;
    while (length_ > 0 && buffer_[length_ - 1] == ch) buffer_[--length_] = 0;
}

bool IsDigits(const char* text) {
    // Null and empty text count as digits here, unlike in IsNumber, so callers that need a number
    // must test for empty themselves.
    if (!text) return true;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// Null counts as empty. Bytes are compared unsigned after folding, so those from 0x80 up sort
// behind ASCII, and a text sorts before any longer one that begins with it.
int CompareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        const unsigned char x = UpperFold(static_cast<unsigned char>(*a));
        const unsigned char y = UpperFold(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

int CompareNoCaseN(const char* text, const char* candidate, int n) {
    if (!text) text = "";
    if (!candidate) candidate = "";
    for (int i = 0; i < n; ++i) {
        // A text that ends before n gives -1 even if the candidate ends there too, so n should not
        // exceed the length of text.
        if (text[i] == 0) return -1;
        if (candidate[i] == 0) return 1;
        const unsigned char x = UpperFold(static_cast<unsigned char>(text[i]));
        const unsigned char y = UpperFold(static_cast<unsigned char>(candidate[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Matches a whole word at the start of candidate: "road" with n = 4 matches "Road A" but not
// "Roads". A candidate that ends right there matches if stop is 0, and n = 0 matches everything.
int CompareWordNoCase(const char* text, const char* candidate, int n, char stop) {
    if (n == 0) return 0;
    const int r = CompareNoCaseN(text, candidate, n);
    if (r != 0) return r;
    // The equal result above means candidate has n characters before its end, so this byte is at
    // worst the terminator.
    const char behind = candidate[n];
    return (behind == ' ' || behind == stop) ? 0 : 1;
}

int FindChar(const char* text, char ch) {
    if (!text) return -1;
    const char* p = std::strchr(text, ch);
    // strchr would report the terminator for a zero character; that does not count as found.
    return (p && ch != 0) ? static_cast<int>(p - text) : -1;
}

int FindLastChar(const char* text, char ch) {
    if (!text || ch == 0) return -1;
    const char* p = std::strrchr(text, ch);
    return p ? static_cast<int>(p - text) : -1;
}

// Accepts both kinds of slash and keeps the last one: "/a/b.txt" with name "c" gives "/a/c". A
// path without a slash gives an empty text, and name is then not used.
cText PathDirectory(const char* path, const char* name) {
    if (!path) return cText("");
    const int at = std::max(FindLastChar(path, '\\'), FindLastChar(path, '/'));
    if (at < 0) return cText("");
    cText folder;
    folder.Set(path, at + 1);
    if (name) folder.Append(name);
    return folder;
}

cText ModuleDirectory(const char* name) {
    char file[4096];
    // readlink writes no terminator, so one byte is held back for it. /proc/self/exe is the Linux
    // link to the running program; if it cannot be read, the bare name is returned.
    const ssize_t n = readlink("/proc/self/exe", file, sizeof file - 1);
    if (n <= 0) return cText(name ? name : "");
    file[n] = 0;
    cText folder = PathDirectory(file, name);
    if (folder.IsEmpty()) return cText(name ? name : "");
    return folder;
}

}  // namespace clib
