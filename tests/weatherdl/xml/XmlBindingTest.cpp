// The binding's lexical readers, error reporting, escaping and the document parses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/win/Trace.h"
#include "weatherdl/xml/WeatherXml.h"
#include "weatherdl/xml/WeatherxmlAcceptor.h"
#include "weatherdl/xml/XmlBinding.h"

namespace {

const std::string kSubReqHead = "<Subscription";

// Holds what a test needs after the parse, because the context is a local of ParseAny and dies
// with it. The message and position are copied out whether or not the parse succeeded; root is
// null when it failed.
struct Parsed {
    std::unique_ptr<xmlBBase> root;
    std::string error;
    int position = -1;
};

Parsed ParseAny(const std::string& text) {
    xmlBStringContext context(text);
    Parsed result;
    result.root = GlobalWeatherxmlAcceptor.ParseAnyDocument(context);
    result.error = context.ErrorMessage;
    result.position = context.ErrorPosition;
    // A document that was accepted must leave no error flag behind. Checking it here covers each
    // test that goes through ParseAny, and as an EXPECT it still lets the caller look at the
    // result.
    if (result.root) {
        EXPECT_EQ(context.ErrorFlag, 0);
    }
    return result;
}

// Runs the element reader alone, without a document around it. The text handed over begins just
// after the tag name, hence the leading blank, and ends with the "/>" that closes the element. The
// result is null on failure; the message is copied out only if the caller passes a string for it.
std::unique_ptr<Weather_Req_Coverage> ParseReqCoverage(const std::string& attributes, std::string* error = nullptr) {
    xmlBStringContext context(" " + attributes + "/>");
    auto coverage = AcceptElement<Weather_Req_Coverage>(context);
    if (error) *error = context.ErrorMessage;
    return coverage;
}

// A message without the text around the error (everything up to the first line feed, or
// the first 60 characters of a message without one).
std::string MessageHead(const std::string& message) {
    const auto newline = message.find('\n');
    // The line feed stays in the head, because expected texts such as "Char expected: 1\n" contain
    // it and would not match without it. A message that has no line feed comes back whole, which
    // does no harm since callers compare only its start.
    return newline == std::string::npos ? message : message.substr(0, newline + 1);
}

TEST(XmlBindingTest, LexicalCasesOfAttributes) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string errorStart;
    };
    // The root is told apart letter by letter, and once a branch is taken the rest of the name is
    // demanded whole: after "<Saved_C" the reader wants "onfiguration", after "<D" it wants
    // "ORO_Requests". If no branch fits, the number in brackets differs with the place where the
    // choice failed. A name read with a blank before its = does not match the known attribute and
    // is passed over as an unknown one. With mixed quotes the double quote is part of the value,
    // so the search for the closing single quote runs to the end of the text.
    const Case cases[] = {
        {"single quotes read", "<Subscription DORO_State='2' Percentage='40'/>", true, ""},
        {"blank before = is another attribute", "<Subscription DORO_State ='2'/>", true, ""},
        {"blank after = on a known attribute", "<Subscription DORO_State= '2'/>", false, "Quote expected"},
        {"blank after = on an unknown attribute", "<Subscription Other= '2'/>", true, ""},
        {"unquoted value", "<Subscription DORO_State=2/>", false, "Quote expected"},
        {"mixed quotes", "<Subscription Error='x\"/>", false, "Unexpected end of file"},
        {"duplicate", "<Subscription Percentage=\"1\" Percentage=\"2\"/>", false, "Duplicate attribute: Percentage"},
        {"text between start and end tag", "<Subscription>text</Subscription>", false,
         "String expected: </Subscription>\n"},
        {"blanks between start and end tag", "<Subscription >  \r\n </Subscription>", true, ""},
        {"ends inside a value", "<Subscription Error=\"abc", false, "Unexpected end of file"},
        {"ends inside a comment", "<!-- never closed", false, "Unexpected end of file"},
        {"ends inside a declaration", "<?xml version=\"1.0\"", false, "Unexpected end of file"},
        {"empty text", "", false, "Unexpected end of file"},
        {"blanks only", "  \r\n\t ", false, "Unexpected end of file"},
        {"other root", "<Other/>", false, "Other character expected (158)"},
        {"no tag", "text", false, "Other character expected (159)"},
        {"Saved_Cfg", "<Saved_Cfg/>", false, "String expected: onfiguration\n"},
        {"Saved_X", "<Saved_X/>", false, "Other character expected (155)"},
        {"Sx", "<Sx/>", false, "Other character expected (156)"},
        {"misspelt request root", "<DORO_Request/>", false, "String expected: ORO_Requests\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = ParseAny(c.text);
        EXPECT_EQ(parsed.root != nullptr, c.ok) << parsed.error;
        if (!c.ok) {
            // Searching backwards from index 0 can match only at index 0, so this is a prefix
            // test. The whole message cannot be compared because an excerpt of the document
            // follows the fixed part.
            EXPECT_EQ(parsed.error.rfind(c.errorStart, 0), 0u) << parsed.error;
        }
    }
}

TEST(XmlBindingTest, ErrorShowsEightyCharactersAroundIt) {
    // 500 characters with a wrong character at position 100.
    std::string text = "<Subscription Error=\"" + std::string(79, 'a') + "\" ";
    // The opening literal has 21 characters, then come 79 letters and 2 more characters, 102 in
    // all. Index 100 therefore exists when it is overwritten, before the text is filled up to 500.
    ASSERT_EQ(text.size(), 102u);
    text[100] = '!';  // where the next attribute name would start
    text.resize(500, 'z');
    // No parse takes place here: SetPosition puts the context where a reader would have stopped,
    // so the excerpt can be checked at a known index.
    xmlBStringContext context(text);
    context.SetPosition(100);
    context.ReportError("Quote expected");
    EXPECT_EQ(context.ErrorPosition, 100);
    // The excerpt is characters 60 to 99, a caret, then characters 100 to 139, so the caret stands
    // directly before the offending character. Position 100 is far enough from both ends for
    // neither half to be cut short.
    EXPECT_EQ(context.ErrorMessage, "Quote expected" + text.substr(60, 40) + "^" + text.substr(100, 40));
    // Only the first error counts.
    context.SetPosition(200);
    context.ReportError("Other");
    EXPECT_EQ(context.ErrorPosition, 100);
}

TEST(XmlBindingTest, MandatoryAttributesAreTestedInTableOrder) {
    struct Case {
        const char* attributes;
        const char* message;
    };
    // The first case lacks both East and West, yet only East is named: the check goes through the
    // attributes in its own order and stops at the first gap. With East present, as in the second
    // case, the next gap is West.
    const Case cases[] = {
        {"North=\"1\" South=\"2\"", "Mandatory attribute missing: East in Req_Coverage"},
        {"East=\"1\" North=\"1\" South=\"2\"", "Mandatory attribute missing: West in Req_Coverage"},
        {"North=\"1\" South=\"2\" West=\"3\"", "Mandatory attribute missing: East in Req_Coverage"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ParseReqCoverage(c.attributes, &error), nullptr);
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(XmlBindingTest, DecimalValues) {
    struct Case {
        const char* value;
        bool ok;
        double east;
        const char* error;
    };
    // An empty value reads as zero. A result too small for a double also becomes zero, as 1e-400
    // shows, while one too large is an error. The last case shows that a huge exponent is refused
    // even when negative, although its value would be zero as well. In "12x" the number ends at
    // the x, so the complaint is about the closing quote that should follow it.
    const Case cases[] = {
        {"1e3", true, 1000.0, ""},
        {"-.5", true, -0.5, ""},
        {"", true, 0.0, ""},
        {"+2.25E-2", true, 0.0225, ""},
        {"60.5", true, 60.5, ""},
        {"1e-400", true, 0.0, ""},
        {"12x", false, 0, "Char expected: \"\n"},
        {"1e401", false, 0, "Malformed number"},
        {"9e400", false, 0, "Malformed number"},
        // Used to multiply by ten two billion times on the GUI thread.
        {"1e2147483647", false, 0, "Malformed number"},
        {"1e-2147483648", false, 0, "Malformed number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        // Only East varies. The other three are mandatory, and leaving one out would make the
        // accepted cases fail for a reason that has nothing to do with numbers.
        auto coverage =
            ParseReqCoverage(std::string("East=\"") + c.value + "\" North=\"0\" South=\"0\" West=\"0\"", &error);
        // The time is tested too, because a reader that loops once per power of ten could still
        // reach the right verdict, only far too late.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // This has to be an ASSERT, since a null coverage would be dereferenced just below.
        ASSERT_EQ(coverage != nullptr, c.ok) << error;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(coverage->East, c.east);
        } else {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}

TEST(XmlBindingTest, IntegersSaturate) {
    struct Case {
        const char* value;
        std::int32_t id;
    };
    // Values beyond 32 bits stop at the nearest limit instead of wrapping or failing: 2147483648
    // gives 2147483647. The lower limit is spelled as a subtraction because 2147483648 does not
    // fit an int and the minus sign is applied only after the literal has its type.
    const Case cases[] = {{"42", 42},
                          {"-7", -7},
                          {"+7", 7},
                          {"2147483647", 2147483647},
                          {"2147483648", 2147483647},
                          {"99999999999999999999", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"-99999999999999999999", -2147483647 - 1}};
    for (const Case& c : cases) {
        // As in ParseReqCoverage, the text starts after the tag name. In a request, id alone is
        // enough for an Object.
        xmlBStringContext context(std::string(" id=\"") + c.value + "\"/>");
        auto object = AcceptElement<Weather_Req_Object>(context);
        ASSERT_NE(object, nullptr) << c.value;
        EXPECT_EQ(object->id, c.id) << c.value;
    }
}

TEST(XmlBindingTest, DoublesAreWrittenWithOneDigitAtLeast) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers keep one zero after the point, and other values end at their last nonzero
    // digit. 0.1 has no exact double, so its stored value shows up through twenty decimals; a
    // shorter format would change this text.
    const Case cases[] = {{2.5, "2.5"},
                          {80.0, "80.0"},
                          {0.0, "0.0"},
                          {-5.25, "-5.25"},
                          {46174.5, "46174.5"},
                          {-1.0, "-1.0"},
                          {0.1, "0.10000000000000000555"}};
    for (const Case& c : cases) EXPECT_EQ(XmlDoubleText(c.value), c.text);
}

TEST(XmlBindingTest, ValuesAreEscapedAndReferencesDecoded) {
    struct Case {
        const char* name;
        std::string raw;      // as it stands in the document
        std::string decoded;  // as the object holds it
    };
    // References that name no valid character stay as they are: zero, the surrogate 0xD800, and
    // 0x110000, which lies just past the last Unicode code point. &#x20AC; becomes the three UTF-8
    // bytes E2 82 AC.
    const Case cases[] = {
        {"predefined entities", "&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"numeric references", "&#65;&#x42;&#x20AC;&#13;&#10;", "AB\xE2\x82\xAC\r\n"},
        {"lone ampersand stays", "a & b", "a & b"},
        {"unknown entity stays", "&foo;", "&foo;"},
        {"reference to nothing stays", "&#0;&#xD800;&#x110000;", "&#0;&#xD800;&#x110000;"},
        {"raw < and > of older files", "a<b>c", "a<b>c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = ParseAny("<Subscription Error=\"" + c.raw + "\"/>");
        ASSERT_NE(parsed.root, nullptr) << parsed.error;
        // The cast is not checked at run time, so the text parsed above must keep Subscription as
        // its root.
        const auto* root = static_cast<Weather_Sub_Req_Main*>(parsed.root.get());
        // Error is optional in the object, so its presence is asserted before it is dereferenced.
        ASSERT_TRUE(root->Error);
        EXPECT_EQ(*root->Error, c.decoded);
        // Written escaped, the value reads back unchanged.
        xmlBStringBuffer buffer;
        root->WriteElement(buffer);
        const Parsed again = ParseAny(buffer.Text());
        ASSERT_NE(again.root, nullptr) << again.error;
        EXPECT_EQ(*static_cast<Weather_Sub_Req_Main*>(again.root.get())->Error, c.decoded);
    }
    // Carriage return, line feed and tab are written as numeric references because XML parsers
    // turn the literal characters into blanks when they normalize attribute values.
    EXPECT_EQ(EscapeXmlAttribute("a\"b>c&<d'\r\n\t"), "a&quot;b&gt;c&amp;&lt;d&apos;&#13;&#10;&#9;");
}

TEST(XmlBindingTest, DoctypeIsSkippedAndNothingExpanded) {
    // The entity declarations contain > characters of their own, so a skip that ended at the first
    // one would leave the rest of the DOCTYPE standing in front of the root.
    const std::string prolog =
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Subscription [<!ENTITY e SYSTEM \"file:///etc/passwd\"> <!ENTITY "
        "x \"boom\">]>\r\n<!-- note -->\r\n";
    const Parsed parsed = ParseAny(prolog + "<Subscription Error=\"&e;&x;\"/>");
    ASSERT_NE(parsed.root, nullptr) << parsed.error;
    const auto* root = static_cast<Weather_Sub_Req_Main*>(parsed.root.get());
    // Both names are declared in the DOCTYPE, yet they come out as plain text, just like the
    // unknown &foo; above. No file is read for e, and x does not turn into boom.
    EXPECT_EQ(*root->Error, "&e;&x;");
    // The text in front of the root is its prolog, written back unchanged.
    ASSERT_TRUE(root->Prolog);
    EXPECT_EQ(*root->Prolog, prolog);
    xmlBStringBuffer buffer;
    root->WriteElement(buffer);
    EXPECT_EQ(buffer.Text().rfind(prolog + "<Subscription", 0), 0u);
}

// Builds a configuration whose groups lie inside one another: all start tags are written first and
// all end tags last. Depth 1 is a single group directly under the root. The root has a field of
// its own because it is refused without one, as DocumentStructureErrors shows.
std::string NestedGroups(int depth) {
    std::string text = "<Saved_Configuration><field ID=\"a\" caption=\"b\"/>";
    for (int i = 0; i < depth; ++i)
        text += "<group ID=\"g\" caption=\"c\" filter=\"f\"><field ID=\"a\" caption=\"b\"/>";
    for (int i = 0; i < depth; ++i) text += "</group>";
    return text + "</Saved_Configuration>";
}

TEST(XmlBindingTest, GroupNestingIsBounded) {
    // The limit is inclusive: kMaxDepth levels are read and one more is refused.
    EXPECT_NE(ParseAny(NestedGroups(Weather_Cfg_Group::kMaxDepth)).root, nullptr);
    const Parsed tooDeep = ParseAny(NestedGroups(Weather_Cfg_Group::kMaxDepth + 1));
    EXPECT_EQ(tooDeep.root, nullptr);
    EXPECT_EQ(tooDeep.error.rfind("Groups nested too deeply", 0), 0u) << tooDeep.error;
    // A crafted document far deeper than any stack would bear.
    EXPECT_EQ(ParseAny(NestedGroups(200000)).root, nullptr);
}

TEST(XmlBindingTest, ConfigurationErrorsDoNotShowTheText) {
    // The repeated attribute follows directly on the first value, so the usual forty characters
    // before the error would include the word secret. Errors in a configuration therefore have to
    // leave the excerpt out, since field values can be passwords.
    const Parsed parsed =
        ParseAny("<Saved_Configuration><field ID=\"SMTPPassword\" caption=\"p\" value=\"secret\" value=\"x\"/>");
    ASSERT_EQ(parsed.root, nullptr);
    EXPECT_EQ(parsed.error.find("secret"), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.rfind("Duplicate attribute: value", 0), 0u) << parsed.error;
}

TEST(XmlBindingTest, AbstractDeepCloneAnswersNone) {
    // Overrides what it needs to be instantiated and leaves DeepClone to the base class, which is
    // the method under test.
    struct Bare : xmlBBase {
        Bare() : xmlBBase(0) {}
        void WriteElement(xmlBBuffer&) const override {}
        void ParseAttributes(xmlBContext&) override {}
        void ParseContent(xmlBContext&) override {}
        void WriteContent(xmlBBuffer&) const override {}
    };
    std::string traced;
    const auto previous = platform::SetTraceSink([&](std::string_view text) { traced += text; });
    Bare bare;
    // Without a target the base class cannot know which type to create, so it traces an error and
    // returns null.
    EXPECT_EQ(bare.DeepClone(nullptr), nullptr);
    // The sink holds a reference to the local string, so it must be taken out before this test
    // ends. An ASSERT between the two SetTraceSink calls could return early and leave it
    // installed.
    platform::SetTraceSink(previous);
    EXPECT_NE(traced.find("Error in Deep clone for abstract xmlBBase"), std::string::npos);
    Bare target;
    // The link is set beforehand so that finding it null afterwards proves that the clone wrote
    // it.
    target.ChainNext = &bare;
    EXPECT_EQ(bare.DeepClone(&target), &target);
    EXPECT_EQ(target.ChainNext, nullptr);
}

TEST(XmlBindingTest, ParseAnyDocumentTellsTheRootByItsClassCode) {
    struct Case {
        const char* text;
        int classCode;
    };
    const Case cases[] = {
        {"<DORO_Requests><SentRequest SendTime=\"1\" id=\"x\"><SentProduct Period=\"1\" TimeStep=\"1\" id=\"1\">"
         "<Coverage East=\"1\" North=\"1\" South=\"1\" West=\"1\"/><Object id=\"1\"/></SentProduct></SentRequest>"
         "</DORO_Requests>",
         7812},
        {"<Subscription/>", 7813},
        {"<Weather_File_Info FileName=\"f\" SendTime=\"1\" StartDate=\"1\" Description=\"d\" Name=\"n\" Period=\"1\" "
         "TimeStep=\"1\"><Coverage East=\"1\" North=\"1\" South=\"1\" West=\"1\"></Coverage>"
         "<Object Description=\"d\" HeaderWeight=\"1\" Name=\"n\" Weight=\"1\" id=\"1\"></Object></Weather_File_Info>",
         7814},
        {"<Saved_Configuration><field ID=\"a\" caption=\"b\"></field><group ID=\"g\" caption=\"c\" filter=\"f\">"
         "<field ID=\"a\" caption=\"b\"><item ID=\"i\" caption=\"c\" value=\"v\"></item></field></group>"
         "</Saved_Configuration>",
         7818},
        {"<Saved_Weather_Download_Subscription><Weather_Subscription><Product Description=\"d\" Name=\"n\" "
         "Scheduled=\"1\" Valid=\"40000.5\" id=\"1\"><Coverage Area=\"1\" Name=\"c\"/><Object Description=\"d\" "
         "HeaderWeight=\"1\" Name=\"n\" Weight=\"1\" id=\"1\"/><TimeStep Value=\"6\"/><Period Value=\"3\"/></Product>"
         "</Weather_Subscription></Saved_Weather_Download_Subscription>",
         7807},
    };
    for (const Case& c : cases) {
        const Parsed parsed = ParseAny(c.text);
        ASSERT_NE(parsed.root, nullptr) << c.text << "\n" << parsed.error;
        EXPECT_EQ(parsed.root->ClassCode, c.classCode);
        // Written back and read again, the document gives the same text.
        xmlBStringBuffer first;
        parsed.root->WriteElement(first);
        // The first written text serves as the reference, not the source, because the source may
        // spell the same content differently, for instance an empty element with a separate end
        // tag.
        const Parsed again = ParseAny(first.Text());
        ASSERT_NE(again.root, nullptr) << first.Text() << "\n" << again.error;
        xmlBStringBuffer second;
        again.root->WriteElement(second);
        EXPECT_EQ(second.Text(), first.Text());
        // A deep copy writes the same text and stands apart from its source.
        std::unique_ptr<xmlBBase> copy(parsed.root->DeepClone(nullptr));
        ASSERT_NE(copy, nullptr);
        xmlBStringBuffer copied;
        copy->WriteElement(copied);
        EXPECT_EQ(copied.Text(), first.Text());
    }
}

TEST(XmlBindingTest, DocumentStructureErrors) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Product is left open on purpose, so that a case can add its own TimeStep and Period elements
    // in the order it wants to test.
    const std::string product =
        "<Product Description=\"d\" Name=\"n\" Scheduled=\"1\" Valid=\"1\" id=\"1\"><Coverage Area=\"1\" Name=\"c\"/>"
        "<Object Description=\"d\" HeaderWeight=\"1\" Name=\"n\" Weight=\"1\" id=\"1\"/>";
    const std::string subHead = "<Saved_Weather_Download_Subscription><Weather_Subscription>";
    // Many texts break off right after the point of interest. That works because only the first
    // error is reported, so a new case must have no earlier mistake. Scheduled accepts exactly the
    // character 1 and then the quote: "0" fails on the digit, "11" on the quote. Order matters as
    // well: after the first group the root takes no further field, and after the first SentRequest
    // only the end tag may follow.
    const Case cases[] = {
        {"Scheduled 0", subHead + "<Product Description=\"d\" Name=\"n\" Scheduled=\"0\"", "Char expected: 1\n"},
        {"Scheduled 11", subHead + "<Product Description=\"d\" Name=\"n\" Scheduled=\"11\"", "Char expected: \"\n"},
        {"periods before time steps", subHead + product + "<Period Value=\"3\"/><TimeStep Value=\"6\"/></Product>",
         "At least one element expected in repetition"},
        {"empty Weather_Subscription", "<Saved_Weather_Download_Subscription><Weather_Subscription/>",
         "Char expected: >\n"},
        {"no Product", subHead + "</Weather_Subscription></Saved_Weather_Download_Subscription>",
         "At least one element expected in repetition"},
        {"group closed by />",
         "<Saved_Configuration><field ID=\"a\" caption=\"b\"/><group ID=\"g\" caption=\"c\" "
         "filter=\"f\"/>",
         "Char expected: >\n"},
        {"root without field", "<Saved_Configuration><group ID=\"g\" caption=\"c\" filter=\"f\"/>",
         "At least one element expected in repetition"},
        {"field after group",
         "<Saved_Configuration><field ID=\"a\" caption=\"b\"/><group ID=\"g\" caption=\"c\" "
         "filter=\"f\"><field ID=\"a\" caption=\"b\"/></group><field ID=\"a\" caption=\"b\"/>",
         "String expected: </Saved_Configuration>\n"},
        {"group without filter", "<Saved_Configuration><field ID=\"a\" caption=\"b\"/><group ID=\"g\" caption=\"c\">",
         "Mandatory attribute missing: filter in group"},
        {"name character after the root", "<Saved_ConfigurationX>", "White space expected after TAG"},
        {"Object before Coverage",
         "<DORO_Requests><SentRequest SendTime=\"1\" id=\"x\"><SentProduct Period=\"1\" TimeStep=\"1\" id=\"1\">"
         "<Object id=\"1\"/>",
         "String expected: <Coverage\n"},
        {"second SentRequest",
         "<DORO_Requests><SentRequest SendTime=\"1\" id=\"x\"><SentProduct Period=\"1\" TimeStep=\"1\" id=\"1\">"
         "<Coverage East=\"1\" North=\"1\" South=\"1\" West=\"1\"/><Object id=\"1\"/></SentProduct></SentRequest>"
         "<SentRequest",
         "String expected: </DORO_Requests>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xmlBStringContext context(c.text);
        std::unique_ptr<xmlBBase> root;
        // This case calls the configuration reader directly, while the others let ParseAnyDocument
        // pick the reader from the root. The choice hangs on the start of the text, so a new case
        // beginning the same way would be routed here too.
        if (c.text.rfind("<Saved_ConfigurationX", 0) == 0) {
            root = GlobalWeatherxmlAcceptor.ParseConfigurationDocument(context);
        } else {
            root = GlobalWeatherxmlAcceptor.ParseAnyDocument(context);
        }
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(MessageHead(context.ErrorMessage).rfind(c.message, 0), 0u) << context.ErrorMessage;
    }
}

}  // namespace
