#include "frame/core/StrTok.h"

#include <cstring>

namespace {

bool IsDelimiter(char c, const char* delimiters) { return c != 0 && std::strchr(delimiters, c) != nullptr; }

char* SkipNonDelimiters(char* p, const char* delimiters) {
    while (*p != 0 && !IsDelimiter(*p, delimiters)) ++p;
    return p;
}

bool StartsWith(const char* p, const char* prefix, std::size_t length) { return std::strncmp(p, prefix, length) == 0; }

}  // namespace

char* CStrTok::First(char* text, const char* delimiters) {
    Reset();
    m_cursor = text;
    return Next(delimiters);
}

void CStrTok::SetText(char* text) {
    if (m_cursor != nullptr && m_saved != 0) *m_cursor = m_saved;
    m_saved = 0;
    m_cursor = text;
}

void CStrTok::Reset() { SetText(nullptr); }

char* CStrTok::Next(const char* delimiters) {
    if (m_cursor == nullptr) return nullptr;
    if (delimiters == nullptr) delimiters = "";

    const bool hadSaved = m_saved != 0;
    if (hadSaved) *m_cursor = m_saved;
    char* start = m_cursor;
    const std::size_t delimLength = std::strlen(delimiters);

    if (m_bDelimitersAsTokens) {
        if (m_bDelimiterAsString) {
            if (delimLength > 0 && StartsWith(m_cursor, delimiters, delimLength))
                m_cursor += delimLength;
            else
                m_cursor = delimLength > 0 ? std::strstr(m_cursor, delimiters) : nullptr;
        } else {
            if (IsDelimiter(*m_cursor, delimiters))
                ++m_cursor;
            else
                m_cursor = SkipNonDelimiters(m_cursor, delimiters);
        }
    } else {
        if (m_bDelimiterAsString) {
            // An empty delimiter string would never advance: the rest is one token.
            if (delimLength > 0) {
                if (m_bDelimitersAsEmptyTokens) {
                    if (StartsWith(start, delimiters, delimLength)) start += delimLength;
                } else {
                    while (StartsWith(start, delimiters, delimLength)) start += delimLength;
                }
                m_cursor = std::strstr(start, delimiters);
            } else {
                m_cursor = nullptr;
            }
        } else {
            if (!m_bDelimitersAsEmptyTokens) {
                while (IsDelimiter(*start, delimiters)) ++start;
            } else if (hadSaved && IsDelimiter(*start, delimiters)) {
                ++start;
            }
            m_cursor = SkipNonDelimiters(start, delimiters);
        }
    }

    const bool empty = (m_cursor != nullptr ? m_cursor == start : *start == 0);
    if (m_cursor == nullptr || *m_cursor == 0) {
        m_saved = 0;
        m_cursor = nullptr;
    } else {
        m_saved = *m_cursor;
        *m_cursor = 0;
    }
    if (!empty || m_bDelimitersAsEmptyTokens) return start;
    return nullptr;
}
