#pragma once
// The small XML binding of the weather documents: an input cursor with its lexical
// readers and first-error reporting, an output buffer, and the base class of the element
// objects. It is not a general XML parser: each element class recognises exactly its
// own attributes and children. Text is UTF-8 in memory and handled byte by byte.
//
// Attribute values are escaped on writing (& < > " ' and the control characters) and the
// five predefined entities and numeric character references are decoded on reading; an
// '&' that starts no reference stays as it is. A DOCTYPE is skipped like a comment: no
// declared entity is expanded and nothing is ever fetched.
//
// All of it runs on one thread at a time (the GUI thread in the program); no locks.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class xmlBBuffer {
public:
    virtual ~xmlBBuffer() = default;
    void NewLine() { PutChar('\n'); }
    virtual void PutChar(char ch) = 0;
    virtual void PutString(std::string_view text) = 0;
};

class xmlBStringBuffer : public xmlBBuffer {
public:
    void PutChar(char ch) override { Data.push_back(ch); }
    void PutString(std::string_view text) override { Data.append(text); }
    // The text written so far.
    const std::string& Text() const { return Data; }
    std::string Take() { return std::move(Data); }

private:
    std::string Data;
};

// Appends a decimal value as "%20.20f" without leading blanks and without trailing zeros,
// one digit always kept after the point: 2.5 -> "2.5", 80 -> "80.0", 0 -> "0.0".
void WriteXmlDouble(xmlBBuffer& buffer, double value);
std::string XmlDoubleText(double value);

// Appends ` name="value"` with the value escaped so that it reads back unchanged.
void WriteXmlAttribute(xmlBBuffer& buffer, std::string_view name, std::string_view value);
std::string EscapeXmlAttribute(std::string_view value);
// Decodes the predefined entities and numeric character references of an attribute
// value; anything else (an unknown name, a lone '&') stays as it is.
std::string DecodeXmlAttribute(std::string_view value);

class xmlBContext {
public:
    virtual ~xmlBContext() = default;

    // Position of the first error, -1 when there is none; the flag and the message of it.
    int ErrorPosition = -1;
    int ErrorFlag = 0;
    std::string ErrorMessage;
    // Set while a document that may hold passwords is read: error messages then give
    // the position instead of the text around it.
    bool HideInputInErrors = false;
    // Nesting depth of the elements that may nest (configuration groups).
    int Depth = 0;

    void CheckEnd();
    void Advance() { SetPosition(GetPosition() + 1); }
    void Back(int n) { SetPosition(GetPosition() - n); }
    // Advance and CheckEnd: the step the readers use.
    void Step() {
        Advance();
        CheckEnd();
    }
    // Steps until Current is ch or the text has ended (then with "Unexpected end of file").
    void SkipTo(char ch);
    bool Match2(char a, char b);
    bool Match3(char a, char b, char c);
    bool MatchString(std::string_view text);
    virtual void Reset() = 0;
    virtual int CharAt(int index) const = 0;
    int Current() const { return CharAt(GetPosition()); }
    virtual void SetPosition(int index) = 0;
    virtual int GetPosition() const = 0;
    virtual bool IsValidPosition(int index) const = 0;
    virtual std::string Substring(int start, int count) const = 0;
    virtual void AppendText(std::string_view text) = 0;

    // Records the first error only: its message, followed by up to 80 characters of the
    // input around it with "^" before the character at which it was found.
    void ReportError(std::string_view text);
    // Skips blanks (every byte up to 32 and from 128), comments, declarations and a DOCTYPE.
    void SkipBlanks();
    // Reads past `terminator`; with wantText answers the text before it.
    std::optional<std::string> ReadUntil(std::string_view terminator, bool wantText);
    // A decimal number; an exponent beyond 400 in size or a result out of range is an error.
    double ReadDouble();
    // A signed decimal integer; saturates at the 32-bit limits.
    std::int32_t ReadInt();
    // The raw characters up to the closing quote (left on it); maximum <= 0: no limit.
    std::string ReadString(int maximum, char quote);
    // The tag followed by a blank, '/', '<' or '>'; else nothing is consumed.
    bool MatchTag(std::string_view tag);
    bool Failed() const { return ErrorFlag != 0; }
};

class xmlBStringContext : public xmlBContext {
public:
    xmlBStringContext() = default;
    explicit xmlBStringContext(std::string_view text) { Text.assign(text); }
    void Reset() override;
    int CharAt(int index) const override;
    void SetPosition(int index) override { Position = index; }
    int GetPosition() const override { return Position; }
    bool IsValidPosition(int index) const override { return index <= static_cast<int>(Text.size()); }
    std::string Substring(int start, int count) const override;
    void AppendText(std::string_view text) override { Text.append(text); }

private:
    int Position = 0;
    std::string Text;
};

class xmlBBase {
public:
    explicit xmlBBase(int classCode) : ClassCode(classCode) {}
    xmlBBase(const xmlBBase&) = delete;
    xmlBBase& operator=(const xmlBBase&) = delete;
    // Unlinks the object from its parent's child list; owners delete their children.
    virtual ~xmlBBase();

    // Appends the whole element (attributes, content, end tag).
    virtual void WriteElement(xmlBBuffer& buffer) const = 0;
    // Copies this object into target (created when none is given; the caller owns a new
    // object) and answers it, or none when no copy can be made.
    virtual xmlBBase* DeepClone(xmlBBase* target) const;
    virtual void Hook() {}
    // Parses the rest of the element after its name, content and end tag included.
    virtual void ParseAttributes(xmlBContext& context) = 0;
    virtual void ParseContent(xmlBContext& context) = 0;
    virtual void WriteContent(xmlBBuffer& buffer) const = 0;

    // Links child into parent's child list (most recently adopted first). Not owning.
    static void Adopt(xmlBBase* parent, xmlBBase* child);
    // Clears ChainNext, Parent, NextSibling and FirstChild, unlinking the object from its
    // parent's list and its children from it, so that no link is left dangling.
    void ClearLinksForCopy();

    xmlBBase* ChainNext = nullptr;
    xmlBBase* Parent = nullptr;
    xmlBBase* NextSibling = nullptr;
    xmlBBase* FirstChild = nullptr;
    const int ClassCode;

protected:
    // Called first by owners' destructors: the children are going with them.
    void DetachChildren();
};

// Creates a copy of an element object through its DeepClone; none when it fails.
template <class T>
std::unique_ptr<T> CloneElement(const T* source) {
    if (!source) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(source->DeepClone(nullptr)));
}

namespace xmlb {

enum class AttrType { Text, Double, Int, Fixed };

struct AttrDef {
    const char* name;
    AttrType type;
    bool mandatory;
    char fixed = 0;  // the only value of a Fixed attribute
};

struct AttrValue {
    bool present = false;
    std::string text;
    double number = 0.0;
    std::int32_t integer = 0;
};

// Reads the attribute list of an element up to its first character that cannot start a
// name, then tests the mandatory attributes in table order ("Mandatory attribute
// missing: NAME in TYPE"). Unknown attributes are skipped. False on error.
bool ReadAttributes(xmlBContext& context, std::span<const AttrDef> defs, std::span<AttrValue> values,
                    std::string_view typeName);

// After the attributes of an element without children: "/>", or ">" and the end tag.
void EndChildlessElement(xmlBContext& context, std::string_view name);
// After the attributes of an element with children: ">" or an error; true when the
// content may follow.
bool OpenContent(xmlBContext& context);
// After the content: blanks, then the end tag "</name>".
void CloseContent(xmlBContext& context, std::string_view name);

// The start of a mandatory single child: blanks, "<tag", not followed by a name
// character. False on error.
bool MatchSingleChild(xmlBContext& context, std::string_view tag);

std::string ExpectedChar(char ch);
std::string ExpectedString(std::string_view text);
inline constexpr const char* kRepetitionError = "At least one element expected in repetition";
inline constexpr const char* kNoWhiteSpace = "White space expected after TAG";
inline constexpr const char* kEndOfFile = "Unexpected end of file";
inline bool IsNameChar(int ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

}  // namespace xmlb
