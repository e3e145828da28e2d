// Document files (UTF-16 and 8-bit), subscription file deletion, error texts, dates.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "frame/core/LanguageTexts.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ResultCodes.h"
#include "tests/weatherdl/xml/WeatherTestSupport.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"

namespace {

using weathertest::ReadBytes;
using weathertest::WriteBytes;

// Checks how document text reaches the disk and comes back, along with subscription file deletion,
// error texts, dates and GUID texts. Writing turns UTF-8 text into UTF-16 bytes, and reading turns
// UTF-16 of either byte order, or 8-bit text, back into UTF-8. The file tests work in their own
// ScratchFolder and use raw bytes as well as round trips, so writer and reader are not merely
// checked against each other. Two settings outlive a test, the atomic write fault hook and the
// alarm text file, and the tests that set them reset them before ending.
TEST(WeatherDocumentFilesTest, WritesUtf16LittleEndianWithMark) {
    weathertest::ScratchFolder folder;
    const auto file = folder / "abc.xml";
    ASSERT_TRUE(WriteUnicodeTextFile(file, "abc"));
    // The explicit length 8 is needed because the literal holds zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(ReadBytes(file), std::string("\xFF\xFE\x61\x00\x62\x00\x63\x00", 8));
    ASSERT_TRUE(WriteUnicodeTextFile(file, ""));
    EXPECT_EQ(ReadBytes(file), "\xFF\xFE");
    // A mark with nothing after it is 8-bit text (taken as Windows-1252).
    std::string text;
    ASSERT_TRUE(ReadTextFile(file, text));
    // FF and FE are U+00FF and U+00FE in Windows-1252, which take two bytes each in UTF-8: C3 BF
    // and C3 BE.
    EXPECT_EQ(text, "\xC3\xBF\xC3\xBE");
    // Characters beyond the first plane go out as surrogate pairs and come back.
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x8A<&>";
    // The last character before the markup is U+1F30A, stored as the pair D83C DF0A. The "<&>"
    // must come back as it went in, since this layer writes plain text and does no XML escaping.
    ASSERT_TRUE(WriteUnicodeTextFile(file, mixed));
    ASSERT_TRUE(ReadTextFile(file, text));
    EXPECT_EQ(text, mixed);
}

TEST(WeatherDocumentFilesTest, ReadsEitherByteOrderAnd8BitText) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::string text;
    };
    // UTF-16 inputs carry an explicit length because of their zero bytes. With seven bytes, the
    // mark and two full units are used and the seventh is dropped. The UTF-8 mark stays in the
    // text as three bytes, while a lone E9 is converted to C3 A9.
    const Case cases[] = {
        {"big-endian", std::string("\xFE\xFF\x00\x61\x00\x62", 6), true, "ab"},
        {"odd final byte ignored", std::string("\xFF\xFE\x61\x00\x62\x00\x00", 7), true, "ab"},
        {"8-bit", "abc", true, "abc"},
        {"UTF-8 mark kept", "\xEF\xBB\xBF<a/>", true, "\xEF\xBB\xBF<a/>"},
        {"Windows-1252", "caf\xE9", true, "caf\xC3\xA9"},
        {"empty file", "", false, ""},
    };
    weathertest::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / "doc.xml";
        WriteBytes(file, c.bytes);
        // The preset value shows that a failed read, here the empty file, does not touch the
        // output string.
        std::string text = "unchanged";
        EXPECT_EQ(ReadTextFile(file, text), c.ok);
        EXPECT_EQ(text, c.ok ? c.text : std::string("unchanged"));
    }
    std::string text = "unchanged";
    EXPECT_FALSE(ReadTextFile(folder / "missing.xml", text));
    // A folder path is refused just like a missing file, again without changing the text.
    EXPECT_FALSE(ReadTextFile(folder.Path(), text));
    EXPECT_EQ(text, "unchanged");
}

TEST(WeatherDocumentFilesTest, FailedWriteLeavesTheOldFile) {
    weathertest::ScratchFolder folder;
    const auto file = folder / "configuration.xml";
    ASSERT_TRUE(WriteUnicodeTextFile(file, "old"));
    // The hook answers false to make the write fail. It is global, so it has to be cleared again
    // before anything else is written.
    platform::SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    // EXPECT rather than ASSERT, because an ASSERT that failed here would leave the test before
    // the hook is cleared.
    EXPECT_FALSE(WriteUnicodeTextFile(file, "new"));
    platform::SetAtomicWriteFaultHook({});
    std::string text;
    ASSERT_TRUE(ReadTextFile(file, text));
    EXPECT_EQ(text, "old");
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(WeatherDocumentFilesTest, DeletesOnlyTheEngineSubscriptionFiles) {
    weathertest::ScratchFolder folder;
    for (const char* name : {"1.products.xml", "1.subscription.xml", "list.xml", "A.PRODUCTS.XML", "x.products.txt"})
        WriteBytes(folder / name, "x");
    std::filesystem::create_directory(folder / "d.products.xml");
    // The folder is passed with a trailing backslash, which the function has to cope with.
    DeleteSubscriptionFiles(folder.Path().string() + "\\");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        left.insert(entry.path().filename().string());
    // Just the two lower-case .products.xml and .subscription.xml files are gone. The match is
    // case-sensitive and includes the extension, and a directory with a matching name stays.
    EXPECT_EQ(left, (std::set<std::string>{"list.xml", "A.PRODUCTS.XML", "x.products.txt", "d.products.xml"}));
    DeleteSubscriptionFiles(folder / "missing");  // nothing happens
}

TEST(WeatherDocumentFilesTest, FormatComErrorTexts) {
    struct Case {
        std::int32_t code;
        const char* text;
    };
    // The number is padded to eight characters with the 0x prefix counted, as printf does for
    // %#08x. So 21 gives 0x000015, a failure code fills all eight hex digits behind the prefix,
    // and zero has no prefix at all.
    const Case cases[] = {
        {21, "The device is not ready (HR=0x000015)"},
        {E_FAIL, "Unspecified error (HR=0x80004005)"},
        {0, "The operation completed successfully (HR=00000000)"},
        {170, "The requested resource is in use (HR=0x0000aa)"},
        {E_INVALIDARG, "The parameter is incorrect (HR=0x80070057)"},
        {E_ABORT, "Operation aborted (HR=0x80004004)"},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation (HR=0x8007000e)"},
        {0x12345, "Unidentified error (HR=0x012345)"},
        {static_cast<std::int32_t>(0x80041234u), "Unidentified error (HR=0x80041234)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatComError(c.code), c.text);
}

// In Norwegian every code the download reports is worded from the language file, the
// wrapped system codes by their system code's entry; the code stays in brackets.
TEST(WeatherDocumentFilesTest, FormatComErrorTextsInNorwegian) {
    // The language file is a process-wide setting, so the texts stay Norwegian until the call with
    // an empty path near the end of this test.
    SetAlarmTextFile(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng");
    struct Case {
        std::int32_t code;
        const char* text;
    };
    // A 0x8007xxxx result carries a system code in its low 16 bits: 0x800705B4 holds 0x5B4, which
    // is 1460, and 0x80070070 holds 0x70, which is 112.
    const Case cases[] = {
        {21, "Enheten er ikke klar (HR=0x000015)"},
        {170, "Den forespurte ressursen er i bruk (HR=0x0000aa)"},
        {E_FAIL, "Uspesifisert feil (HR=0x80004005)"},
        {E_ABORT, "Operasjonen ble avbrutt (HR=0x80004004)"},
        {E_INVALIDARG, "Parameteren er feil (HR=0x80070057)"},
        {static_cast<std::int32_t>(0x800705B4u),
         "V\u00e6rfilene kom ikke alle innen tiden en foresp\u00f8rsel kan ta (60 ganger tidsavbruddet for "
         "tilkoblingen) (HR=0x800705b4)"},
        {static_cast<std::int32_t>(0x80070070u),
         "V\u00e6rdataene er over st\u00f8rrelsesgrensen (1 GB per fil, 200 filer eller 2 GB per "
         "foresp\u00f8rsel, 16 MB per rapport) (HR=0x80070070)"},
        {0x12345, "Uidentifisert feil (HR=0x012345)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatComError(c.code), c.text) << c.code;
    // The manager's own sentences likewise; a text it does not know stays as it is.
    EXPECT_EQ(WordedDownloadError("Error parsing respone peek."), "Feil ved tolking av svaret fra v\u00e6rtjenesten.");
    EXPECT_EQ(WordedDownloadError("Error creating .winfo for downloaded weather files."),
              "Feil ved oppretting av .winfo for nedlastede v\u00e6rfiler.");
    EXPECT_EQ(WordedDownloadError("A reason from the service."), "A reason from the service.");
    // The empty path drops the language file, so later tests see the built-in English texts again.
    SetAlarmTextFile({});
    // Even without a language file this sentence is not passed through unchanged: "respone" goes
    // in and "response" comes out.
    EXPECT_EQ(WordedDownloadError("Error parsing respone peek."), "Error parsing response peek.");
}

TEST(WeatherDocumentFilesTest, DatesConvertInWholeSeconds) {
    const double second = 1.0 / 86400.0;
    // Noon of 1 June 2026 is 46174.5 both ways.
    EXPECT_EQ(OleDateToDateTime(46174.5), 46174.5);
    EXPECT_EQ(DateTimeToOleDate(46174.5), 46174.5);
    // Writing drops the fraction of a second, reading rounds to the nearest second.
    EXPECT_EQ(DateTimeToOleDate(46174.5 + 0.7 * second), 46174.5);
    // 0.7 of a second rounds up to the next full second here, whereas the writing direction above
    // cut the same value down to noon.
    EXPECT_EQ(OleDateToDateTime(46174.5 + 0.7 * second), 46174.5 + second);
    // Rounding may carry over midnight: 0.2 seconds before the day starts becomes the start of
    // that day.
    EXPECT_EQ(OleDateToDateTime(46174.0 - 0.2 * second), 46174.0);
    // Before 1900 the fraction counts forward from midnight: -1.25 is 29 December 06:00.
    EXPECT_EQ(OleDateToDateTime(-1.25), -1.25);
    EXPECT_EQ(DateTimeToOleDate(-1.0), -1.0);
    // The range of the conversion: 1 January 100 to 31 December 9999.
    EXPECT_TRUE(OleDateToDateTime(-657434.0));
    EXPECT_FALSE(OleDateToDateTime(-657435.0));
    // The last day counts in full, so its noon still converts and the midnight that follows does
    // not.
    EXPECT_TRUE(OleDateToDateTime(2958465.5));
    EXPECT_FALSE(OleDateToDateTime(2958466.0));
    EXPECT_FALSE(OleDateToDateTime(NAN));
    EXPECT_FALSE(DateTimeToOleDate(INFINITY));
    // 40000.5 is noon on 6 July 2009; now lies after it.
    EXPECT_GT(CurrentLocalDateTime(), 40000.5);
    const double now = CurrentLocalDateTime();
    // The current time is already in whole seconds, so writing it loses nothing. Tests that
    // compare a filled-in send time with an earlier clock reading depend on this.
    EXPECT_EQ(DateTimeToOleDate(now), now);
}

// The length of 38 is 32 hex digits, four dashes and two braces. Groups of 8, 4, 4, 4 and 12
// digits put the dashes at indexes 9, 14, 19 and 24 and the closing brace at 37.
TEST(WeatherDocumentFilesTest, GuidsAreUpperCaseInBraces) {
    const auto first = NewGuidText();
    const auto second = NewGuidText();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    ASSERT_EQ(first->size(), 38u);
    for (std::size_t i = 0; i < first->size(); ++i) {
        const char ch = (*first)[i];
        if (i == 0) {
            EXPECT_EQ(ch, '{');
        } else if (i == 37) {
            EXPECT_EQ(ch, '}');
        } else if (i == 9 || i == 14 || i == 19 || i == 24) {
            EXPECT_EQ(ch, '-');
        } else {
            EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << *first;
        }
    }
}

}  // namespace
