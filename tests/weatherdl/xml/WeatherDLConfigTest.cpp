// The communication settings and their Saved_Configuration document.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/win/Trace.h"
#include "tests/weatherdl/xml/WeatherTestSupport.h"
#include "weatherdl/xml/WeatherDLConfig.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherxmlAcceptor.h"

namespace {

// BuildConfigXml has to reproduce this line exactly, since ElevenLineExample compares it as the
// start of the built text. It names UTF-16 although the tests hand the document over in a byte
// string, so parsing must not refuse the text because of that label.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>";

// A document as the engine gives it: every setting the system knows, and some it does not.
std::string FullDocument() {
    // Several IDs repeat on purpose: Timeout stands at the top and inside MAIL, SendPath in Folder
    // and in Other, and HTTPProxy is a group twice. A reader that matched on the ID alone would
    // pick up 77, Z or 9999. Three tests rely on these values, so a change here must be carried
    // into their expectations.
    return kDeclaration +
           "\r\n<Saved_Configuration>\r\n"
           "<field ID=\"ProtocolType\" caption=\"Protocol\" type=\"list\" value=\"5\">"
           "<item ID=\"1\" caption=\"Internet\" value=\"1\"/><item ID=\"5\" caption=\"E-Mail\" "
           "value=\"5\"/></field>\r\n"
           "<field ID=\"Host\" caption=\"Host\" value=\"2\"/>\r\n"
           "<field ID=\"Timeout\" caption=\"Timeout\" value=\"0\"/>\r\n"
           "<field ID=\"AttachmentSize\" caption=\"Size\" value=\"500\"/>\r\n"
           "<field ID=\"Unknown\" caption=\"Kept\" mask=\"##\" value=\"x\"/>\r\n"
           "<group ID=\"HTTPGroup\" caption=\"HTTP\" filter=\"1\">"
           "<field ID=\"HttpAutoSendReceive\" caption=\"a\" value=\"false\"/>"
           "<field ID=\"EnableBreakRecovery\" caption=\"b\" value=\"true\"/>"
           "<field ID=\"HTTPProxyType\" caption=\"c\" value=\"3\"/>"
           "<group ID=\"HTTPProxy\" caption=\"Proxy\" filter=\"2\">"
           "<field ID=\"HTTPProxyServer\" caption=\"s\" value=\"proxy.local\"/>"
           "<field ID=\"HTTPProxyPort\" caption=\"p\" value=\"8080\"/>"
           "<field ID=\"HTTPProxyAuthType\" caption=\"t\" value=\"1\"/>"
           "<group ID=\"HTTPProxyCredentials\" caption=\"Login\" filter=\"3\">"
           "<field ID=\"HTTPProxyUser\" caption=\"u\" value=\"pu\"/>"
           "<field ID=\"HTTPProxyPassword\" caption=\"w\" value=\"pw\"/>"
           "</group></group>"
           "<group ID=\"HTTPProxy\" caption=\"Second\" filter=\"4\"><field ID=\"HTTPProxyPort\" caption=\"p\" "
           "value=\"9999\"/></group>"
           "</group>\r\n"
           "<group ID=\"MAIL\" caption=\"Mail\" filter=\"5\">"
           "<field ID=\"SmtpAutoSendReceive\" caption=\"a\" value=\"True\"/>"
           "<field ID=\"POP3CheckReplyInterval\" caption=\"i\" value=\"15\"/>"
           "<field ID=\"Timeout\" caption=\"not here\" value=\"77\"/>"
           "<group ID=\"SMTP\" caption=\"SMTP\" filter=\"6\">"
           "<field ID=\"ReplyToAddress\" caption=\"r\" value=\"ship@example.org\"/>"
           "<field ID=\"SMTPServerName\" caption=\"n\" value=\"smtp.example.org\"/>"
           "<field ID=\"SMTPServerPort\" caption=\"p\" value=\"587\"/>"
           "<field ID=\"SMTPUserName\" caption=\"u\" value=\"su\"/>"
           "<field ID=\"SMTPPassword\" caption=\"w\" value=\"sw\"/></group>"
           "<group ID=\"POP3\" caption=\"POP3\" filter=\"7\">"
           "<field ID=\"POP3ServerName\" caption=\"n\" value=\"pop.example.org\"/>"
           "<field ID=\"POP3ServerPort\" caption=\"p\" value=\"abc\"/>"
           "<field ID=\"POP3UserName\" caption=\"u\"/>"
           "<field ID=\"POP3Password\" caption=\"w\" value=\"qw\"/></group>"
           "</group>\r\n"
           "<group ID=\"Folder\" caption=\"Folders\" filter=\"8\">"
           "<field ID=\"SendPath\" caption=\"s\" value=\"C:\\Send\"/>"
           "<field ID=\"ReceivePath\" caption=\"r\" value=\"C:\\Recv\"/>"
           "<field ID=\"FldRmAftDwnld\" caption=\"f\" value=\"1\"/></group>\r\n"
           "<group ID=\"File\" caption=\"File\" filter=\"9\">"
           "<field ID=\"FileRmAftDwnld\" caption=\"f\" value=\"false\"/></group>\r\n"
           "<group ID=\"Other\" caption=\"Kept\" filter=\"0\"><field ID=\"SendPath\" caption=\"s\" value=\"Z\"/>"
           "</group>\r\n"
           "</Saved_Configuration>\r\n";
}

// A setting is found by its ID together with the groups around it, and the first matching group
// wins. Values that cannot be used leave the setting at its default and do not fail the parse.
TEST(WeatherDLConfigTest, SettingsAreTakenFromTheirPlaces) {
    WeatherDLConfig config;
    ASSERT_TRUE(ParseConfigXml(config, FullDocument()));
    EXPECT_TRUE(config.Loaded);
    // The parsed document is kept beside the settings because BuildConfigXml needs it to write
    // back captions, filters and unknown fields.
    ASSERT_NE(config.Document, nullptr);
    // The value comes from the attribute of the field itself, not from the items listed inside it;
    // the first item has the value 1.
    EXPECT_EQ(config.ProtocolType, 5);
    EXPECT_EQ(config.Host, 2);
    EXPECT_EQ(config.Timeout, 0);  // 0 is taken; the Timeout inside MAIL is not a setting
    EXPECT_EQ(config.AttachmentSize, 500);
    EXPECT_FALSE(config.HttpAutoSendReceive);
    EXPECT_TRUE(config.EnableBreakRecovery);
    EXPECT_EQ(config.HTTPProxyType, 3);
    EXPECT_EQ(config.HTTPProxyServer, "proxy.local");
    EXPECT_EQ(config.HTTPProxyPort, 8080);  // the second HTTPProxy group is not read
    EXPECT_EQ(config.HTTPProxyAuthType, 1);
    EXPECT_EQ(config.HTTPProxyUser, "pu");
    EXPECT_EQ(config.HTTPProxyPassword, "pw");
    EXPECT_FALSE(config.SmtpAutoSendReceive);  // "True" is not "true"
    EXPECT_EQ(config.POP3CheckReplyInterval, 15);
    EXPECT_EQ(config.ReplyToAddress, "ship@example.org");
    EXPECT_EQ(config.SMTPServerName, "smtp.example.org");
    EXPECT_EQ(config.SMTPServerPort, 587);
    EXPECT_EQ(config.SMTPUserName, "su");
    EXPECT_EQ(config.SMTPPassword, "sw");
    EXPECT_EQ(config.POP3ServerName, "pop.example.org");
    EXPECT_EQ(config.POP3ServerPort, 110);  // "abc" is no number
    EXPECT_EQ(config.POP3UserName, "");     // no value: skipped
    EXPECT_EQ(config.POP3Password, "qw");
    EXPECT_EQ(config.SendPath, "C:\\Send");
    EXPECT_EQ(config.ReceivePath, "C:\\Recv");
    EXPECT_FALSE(config.FldRmAftDwnld);  // "1" is not "true"
    EXPECT_FALSE(config.FileRmAftDwnld);
}

// Numbers that cannot be used fall back to the default, and a parse first wipes what an earlier
// one had set. The tail of the test tells apart two failures: empty text leaves the settings
// untouched, rejected text resets them.
TEST(WeatherDLConfigTest, NumbersAndDefaults) {
    struct Case {
        const char* value;
        std::int32_t protocol;
    };
    // The default is 1, so only the two spellings of 5 show that a value was taken. Zero is
    // refused for ProtocolType, although Timeout accepts it in the test above. The last entry has
    // eleven digits and does not fit 32 bits, whose largest signed value is 2147483647; it must
    // give the default and not a truncated number.
    const Case cases[] = {{"0", 1}, {"abc", 1}, {"-5", 1}, {"", 1}, {"5", 5}, {"+5", 5}, {"99999999999", 1}};
    for (const Case& c : cases) {
        WeatherDLConfig config;
        // The group carries a field because an empty group is a document error, which would hide
        // the number being tested.
        const std::string text = "<Saved_Configuration><field ID=\"ProtocolType\" caption=\"p\" value=\"" +
                                 std::string(c.value) +
                                 "\"/><group ID=\"G\" caption=\"c\" filter=\"f\"><field ID=\"a\" caption=\"b\"/>"
                                 "</group></Saved_Configuration>";
        // A bad number is not a document error, so the parse succeeds for every row.
        ASSERT_TRUE(ParseConfigXml(config, text)) << c.value;
        EXPECT_EQ(config.ProtocolType, c.protocol) << c.value;
    }
    // A setting missing from the document ends at its default after every parse.
    WeatherDLConfig config;
    ASSERT_TRUE(ParseConfigXml(config, FullDocument()));
    // The same object is parsed into again. It held the password sw and protocol 5 from the full
    // document, and this text has neither, so leftovers would show up in the checks below.
    ASSERT_TRUE(ParseConfigXml(config,
                               "<Saved_Configuration><field ID=\"a\" caption=\"b\"/><group ID=\"G\" "
                               "caption=\"c\" filter=\"f\"><field ID=\"a\" caption=\"b\"/></group>"
                               "</Saved_Configuration>"));
    EXPECT_EQ(config.SMTPPassword, "");
    EXPECT_EQ(config.ProtocolType, 1);
    // An empty text changes nothing; a rejected one leaves the defaults and no document.
    config.Timeout = 99;
    EXPECT_FALSE(ParseConfigXml(config, ""));
    // 99 differs from the default of 30, so this value shows that the settings were neither reset
    // nor read again.
    EXPECT_EQ(config.Timeout, 99);
    EXPECT_TRUE(config.Loaded);
    // The root element is never closed, so the text is rejected. Callers cannot count on their
    // earlier settings surviving this: Timeout goes from 99 to 30 and the held document is
    // dropped.
    EXPECT_FALSE(ParseConfigXml(config, "<Saved_Configuration>"));
    EXPECT_EQ(config.Timeout, 30);
    EXPECT_FALSE(config.Loaded);
    EXPECT_EQ(config.Document, nullptr);
    std::string text;
    // With the document gone there is no structure to fill in, so building fails even though the
    // settings hold usable defaults.
    EXPECT_FALSE(BuildConfigXml(config, text));
}

// The input is loosely laid out and the output has one fixed form: one tag per line, CRLF after
// each, and empty elements closed in their own tag.
TEST(WeatherDLConfigTest, ElevenLineExample) {
    WeatherDLConfig config;
    ASSERT_TRUE(ParseConfigXml(config, kDeclaration +
                                           "\r\n<Saved_Configuration><field ID=\"ProtocolType\" caption=\"Protocol\" "
                                           "value=\"1\"></field>\r\n<field ID=\"Host\" caption=\"Host\" type=\"list\">"
                                           "<item ID=\"1\" caption=\"Europe\" value=\"1\"/><item ID=\"2\" "
                                           "caption=\"Americas\" value=\"2\"></item></field><group ID=\"Folder\" "
                                           "caption=\"Folders\" filter=\"\"><field ID=\"SendPath\" caption=\"Send\"/>"
                                           "</group></Saved_Configuration>"));
    // The SendPath field arrives without a value attribute, so this shows that building adds one.
    config.SendPath = "/var/send";
    std::string text;
    ASSERT_TRUE(BuildConfigXml(config, text));
    // Host had no value in the input either and gets its default 1, placed after the type
    // attribute. The whole text is compared, so attribute order and line breaks count as part of
    // the format.
    EXPECT_EQ(text, kDeclaration +
                        "\r\n"
                        "<Saved_Configuration>\r\n"
                        "<field ID=\"ProtocolType\" caption=\"Protocol\" value=\"1\"/>\r\n"
                        "<field ID=\"Host\" caption=\"Host\" type=\"list\" value=\"1\">\r\n"
                        "<item ID=\"1\" caption=\"Europe\" value=\"1\"/>\r\n"
                        "<item ID=\"2\" caption=\"Americas\" value=\"2\"/>\r\n"
                        "</field>\r\n"
                        "<group ID=\"Folder\" caption=\"Folders\" filter=\"\">\r\n"
                        "<field ID=\"SendPath\" caption=\"Send\" value=\"/var/send\"/>\r\n"
                        "</group>\r\n"
                        "</Saved_Configuration>\r\n");
}

// Building writes the settings into the held document and leaves everything else in it as it was
// read.
TEST(WeatherDLConfigTest, BuildKeepsWhatItDoesNotKnow) {
    WeatherDLConfig config;
    ASSERT_TRUE(ParseConfigXml(config, FullDocument()));
    // Only the first HTTPProxy group may receive 3129; the second must still say 9999. Likewise 45
    // goes to the top-level Timeout while the one in MAIL stays 77.
    config.HTTPProxyPort = 3129;
    config.Timeout = 45;
    std::string text;
    ASSERT_TRUE(BuildConfigXml(config, text));
    EXPECT_NE(text.find("<field ID=\"Unknown\" caption=\"Kept\" mask=\"##\" value=\"x\"/>"), std::string::npos);
    EXPECT_NE(text.find("<group ID=\"Other\" caption=\"Kept\" filter=\"0\">\r\n<field ID=\"SendPath\" caption=\"s\" "
                        "value=\"Z\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<field ID=\"HTTPProxyPort\" caption=\"p\" value=\"9999\"/>"), std::string::npos);
    EXPECT_NE(text.find("<field ID=\"Timeout\" caption=\"not here\" value=\"77\"/>"), std::string::npos);
    // This known field came without a value, so it is written with an empty one.
    EXPECT_NE(text.find("<field ID=\"POP3UserName\" caption=\"u\" value=\"\"/>"), std::string::npos);
    EXPECT_NE(text.find("<item ID=\"5\" caption=\"E-Mail\" value=\"5\"/>\r\n</field>"), std::string::npos);
    // Built and parsed again, every setting comes back.
    WeatherDLConfig again;
    ASSERT_TRUE(ParseConfigXml(again, text));
    EXPECT_EQ(again.HTTPProxyPort, 3129);
    EXPECT_EQ(again.Timeout, 45);
    EXPECT_EQ(again.SMTPPassword, "sw");
    EXPECT_EQ(again.SendPath, "C:\\Send");
    // One tag per line.
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        // The line is cut without its CRLF, and the loop then steps over those two characters.
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.front(), '<') << line;
        EXPECT_EQ(line.back(), '>') << line;
        // The first closing bracket has to be the last character, which rules out two tags on a
        // line. This works because no value in this document contains that character.
        EXPECT_EQ(line.find('>'), line.size() - 1) << line;
    }
}

TEST(WeatherDLConfigTest, SavedFileKeepsAwkwardPasswordsPrivately) {
    weathertest::ScratchFolder folder;
    const auto file = folder / "configuration.xml";
    WeatherDLConfig config;
    // Without a document nothing is written.
    EXPECT_FALSE(SaveConfigFile(config, file));
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(ParseConfigXml(config, FullDocument()));
    // Quote, ampersand and angle brackets all have a meaning in XML, so the password survives only
    // if it is escaped on writing and restored on reading.
    const std::string password = "a\"b>c&<d";
    config.SMTPPassword = password;
    // An XML reader turns literal line breaks and tabs in an attribute into spaces, so these must
    // be written as character references to come back unchanged.
    config.HTTPProxyPassword = "line\r\nbreak\ttab '";
    config.SendPath = "/a>b/\"c\"";
    std::string traced;
    // The sink collects what is traced during the saves, the load and the rejected parse, so one
    // search at the end covers them all.
    const auto previous = platform::SetTraceSink([&](std::string_view text) { traced += text; });
    ASSERT_TRUE(SaveConfigFile(config, file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Replacing a file that others could read makes it private too.
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(SaveConfigFile(config, file));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    WeatherDLConfig loaded;
    ASSERT_TRUE(LoadConfigFile(loaded, file));
    EXPECT_EQ(loaded.SMTPPassword, password);
    EXPECT_EQ(loaded.HTTPProxyPassword, config.HTTPProxyPassword);
    EXPECT_EQ(loaded.SendPath, config.SendPath);
    EXPECT_EQ(loaded.ProtocolType, 5);

    // A document that fails to read reports no password.
    std::string bytes;
    ASSERT_TRUE(ReadTextFile(file, bytes));
    // The ID is 12 characters long and 21 more lead up to the value, so the value starts 33
    // characters in. Cutting at 40 ends the text seven characters into the password, where an
    // error message quoting its surroundings would reveal it.
    const std::string broken = bytes.substr(0, bytes.find("SMTPPassword") + 40);
    WeatherDLConfig rejected;
    EXPECT_FALSE(ParseConfigXml(rejected, broken));
    // The sink refers to the local string, so it must be replaced before that string goes out of
    // scope.
    platform::SetTraceSink(previous);
    EXPECT_EQ(traced.find("sw"), std::string::npos);
    EXPECT_EQ(traced.find("a\"b"), std::string::npos);

    // Without a held document the file's own document is used; the settings stay as set.
    WeatherDLConfig fresh;
    fresh.Timeout = 12;
    // This differs from the refused save at the top in that a file now exists to supply the fields
    // and groups.
    ASSERT_TRUE(SaveConfigFile(fresh, file));
    WeatherDLConfig reread;
    ASSERT_TRUE(LoadConfigFile(reread, file));
    EXPECT_EQ(reread.Timeout, 12);
    // Only the structure comes from the file. Saving settings that were never loaded therefore
    // overwrites the stored password with the empty default.
    EXPECT_EQ(reread.SMTPPassword, "");

    // These checks run only where the tool is installed; without it the test still passes on the
    // checks above.
    if (weathertest::HaveProgram("xmllint")) {
        const auto result = weathertest::RunCommand("xmllint --noout " + weathertest::Quoted(file));
        EXPECT_EQ(result.status, 0) << result.output;
        config.SMTPPassword = password;
        // The file currently holds the plain defaults, so the awkward values are written again to
        // put their escaped form before the schema.
        ASSERT_TRUE(SaveConfigFile(config, file));
        const auto schema = weathertest::RunCommand(
            "xmllint --noout --schema " + weathertest::Quoted(std::string(WEATHERDL_XSD_DIR) + "/Configuration.xsd") +
            " " + weathertest::Quoted(file));
        EXPECT_EQ(schema.status, 0) << schema.output;
    }
    EXPECT_FALSE(LoadConfigFile(reread, folder / "missing.xml"));
}

// The acceptor is called directly because the message is left in the context, which ParseConfigXml
// does not hand back.
TEST(WeatherDLConfigTest, ErrorTextsOfTheDocument) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Each text has further faults after the one named, at least an unclosed root, so the message
    // must be about the first one met. In the first row the caption is missing too, yet the
    // repeated ID is reported.
    const Case cases[] = {
        {"<Saved_Configuration><field ID=\"a\" ID=\"b\"/>", "Duplicate attribute: ID"},
        {"<Saved_Configuration><field caption=\"b\"/>", "Mandatory attribute missing: ID in field"},
        {"<Saved_Configuration><field ID=\"a\" caption=\"b\"><item ID=\"i\" caption=\"c\"/>",
         "Mandatory attribute missing: value in item"},
        {"<Saved_Configuration><field ID=\"a\" caption=\"b\"></fieldx>", "String expected: </field>\n"},
        {"<Saved_Configuration><field ID=\"a\" caption=\"b\"/><group ID=\"g\" caption=\"c\" filter=\"f\"></group>",
         "At least one element expected in repetition"},
    };
    for (const Case& c : cases) {
        xmlBStringContext context(c.text);
        EXPECT_EQ(GlobalWeatherxmlAcceptor.ParseConfigurationDocument(context), nullptr);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the message may go on after the expected words.
        EXPECT_EQ(context.ErrorMessage.rfind(c.message, 0), 0u) << context.ErrorMessage;
    }
}

}  // namespace
