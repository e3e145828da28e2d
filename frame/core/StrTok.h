#pragma once
// In-place string tokenizer without hidden global state. Unlike strtok it does not
// destroy the text: the delimiter that ended a token is written back when the next
// token is asked for (or when the text is changed with SetText/Reset).
//
// The object does not own the text: the caller keeps it alive and writable while
// tokens are taken; a returned token stays valid until the next call.

class CStrTok {
public:
    CStrTok() = default;
    // Does nothing to the text: a pending saved character is not put back.
    virtual ~CStrTok() = default;

    // Each delimiter is returned as a token of its own between the text tokens.
    bool m_bDelimitersAsTokens = false;
    // Adjacent delimiters give empty tokens, and an empty token is a valid result.
    bool m_bDelimitersAsEmptyTokens = false;
    // The delimiter argument is one whole string rather than a set of characters.
    bool m_bDelimiterAsString = false;

    // Reset, then tokenize `text` from its start; returns the first token or null.
    char* First(char* text, const char* delimiters);
    // The next token, or null when the text is exhausted. The delimiters may differ
    // from call to call.
    char* Next(const char* delimiters);
    // Puts the saved character back into the old text and starts on `text` (may be null).
    void SetText(char* text);
    // SetText(nullptr): restores the old text and forgets it.
    void Reset();

private:
    char* m_cursor = nullptr;  // where the next search starts; null when exhausted
    char m_saved = 0;          // character overwritten by the terminating 0 at m_cursor
};
