#include "platform/win/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/Trace.h"

using namespace platform;
using testing_win::TempFolder;

namespace {

const char* const kSettings =
    "; settings of the workstation\n"
    "[ShipData]\n"
    "ship_name = Morning Star  \n"
    "length=120\n"
    "; draught in metres\n"
    "draught=7,5\n"
    "\n"
    "[NmeaPort]\n"
    "baud_1=4800\n"
    "note=a=b;c\n"
    "empty=\n";

class QuietTraces : public ::testing::Test {
protected:
    void SetUp() override { SetTraceToStderr(false); }
    void TearDown() override { SetTraceToStderr(true); }
};

}  // namespace

using IniFileTest = QuietTraces;

TEST_F(IniFileTest, LooksUpSectionsAndKeysWithoutCase) {
    IniFile ini;
    ini.LoadFromText(kSettings);
    EXPECT_EQ(ini.ReadString("shipdata", "SHIP_NAME", "-"), "Morning Star");
    EXPECT_EQ(ini.ReadString("NMEAPORT", "Baud_1", "-"), "4800");
    // A value is everything after the first '=', with no escaping.
    EXPECT_EQ(ini.ReadString("NmeaPort", "note", "-"), "a=b;c");
    // A present but empty value is empty, not the default.
    EXPECT_EQ(ini.ReadString("NmeaPort", "empty", "-"), "");
    EXPECT_TRUE(ini.ValueExists("nmeaport", "EMPTY"));
}

TEST_F(IniFileTest, MissingSectionsAndKeysGiveTheDefault) {
    IniFile ini;
    ini.LoadFromText(kSettings);
    EXPECT_EQ(ini.ReadString("Setup", "language", "English"), "English");
    EXPECT_EQ(ini.ReadString("ShipData", "beam", "20"), "20");
    EXPECT_EQ(ini.ReadInteger("ShipData", "beam", 20), 20);
    EXPECT_FALSE(ini.ReadBool("MenuSetup", "night", false));
    // A comment line is no key.
    EXPECT_FALSE(ini.ValueExists("ShipData", "; draught in metres"));
    EXPECT_FALSE(ini.SectionExists("Setup"));
}

TEST_F(IniFileTest, NumbersAndFlagsFallBackOnMalformedValues) {
    struct Case {
        const char* name;
        const char* value;
        std::int64_t integer;  // read with default -7
        double number;         // read with default -7.5
        int flag;              // read with default true: 1 true, 0 false
    };
    const Case cases[] = {
        {"decimal", "42", 42, 42.0, 1},
        {"negative", "-13", -13, -13.0, 1},
        {"plus sign", "+5", 5, 5.0, 1},
        {"hex", "0x1F", 31, -7.5, 1},
        {"all bits hex", "0xFFFFFFFFFFFFFFFF", -1, -7.5, 1},
        {"zero", "0", 0, 0.0, 0},
        {"one", "1", 1, 1.0, 1},
        {"float with point", "7.25", -7, 7.25, 1},
        {"float with comma", "7,25", -7, 7.25, 1},
        {"exponent", "1e3", -7, 1000.0, 1},
        {"trailing letters", "12abc", -7, -7.5, 1},
        {"letters", "abc", -7, -7.5, 1},
        {"empty", "", -7, -7.5, 1},
        {"sign only", "-", -7, -7.5, 1},
        {"double sign", "--3", -7, -7.5, 1},
        {"hex without digits", "0x", -7, -7.5, 1},
        {"too large", "99999999999999999999", -7, 1e20, 1},
        {"two commas", "1,2,3", -7, -7.5, 1},
        {"not a number", "nan", -7, -7.5, 1},
        {"false word", "FALSE", -7, -7.5, 0},
        {"no word", "no", -7, -7.5, 0},
        {"yes word", "Yes", -7, -7.5, 1},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ini.LoadFromText(std::string("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "k", -7), c.integer) << c.name;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "k", -7.5), c.number) << c.name;
        EXPECT_EQ(ini.ReadBool("S", "k", true), c.flag == 1) << c.name;
    }
    IniFile ini;
    ini.LoadFromText("[S]\nmaybe=2\n");
    EXPECT_FALSE(ini.ReadBool("S", "maybe", false));
    EXPECT_TRUE(ini.ReadBool("S", "maybe", true));
}

TEST_F(IniFileTest, RoundTripKeepsOrderCommentsAndBlankLines) {
    IniFile ini;
    ini.LoadFromText(kSettings);
    const std::string expected =
        "; settings of the workstation\n"
        "[ShipData]\n"
        "ship_name=Morning Star\n"
        "length=120\n"
        "; draught in metres\n"
        "draught=7,5\n"
        "\n"
        "[NmeaPort]\n"
        "baud_1=4800\n"
        "note=a=b;c\n"
        "empty=\n";
    EXPECT_EQ(ini.ToText(), expected);
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"ShipData", "NmeaPort"}));
    EXPECT_EQ(ini.Keys("shipdata"), (std::vector<std::string>{"ship_name", "length", "draught"}));
}

TEST_F(IniFileTest, WritesReplaceInPlaceAndAppendInOrder) {
    IniFile ini;
    ini.LoadFromText(kSettings);
    ini.WriteString("SHIPDATA", "LENGTH", "135");  // keeps the stored spelling and place
    ini.WriteInteger("ShipData", "beam", 22);      // new key after the last key
    ini.WriteFloat("Setup", "variation", -2.5);    // new section at the end
    ini.WriteBool("Setup", "night", true);
    ini.WriteString("NmeaPort", "lines", "one\ntwo\r\nthree");  // line breaks cannot enter the file
    const std::string expected =
        "; settings of the workstation\n"
        "[ShipData]\n"
        "ship_name=Morning Star\n"
        "length=135\n"
        "; draught in metres\n"
        "draught=7,5\n"
        "beam=22\n"
        "\n"
        "[NmeaPort]\n"
        "baud_1=4800\n"
        "note=a=b;c\n"
        "empty=\n"
        "lines=one two  three\n"
        "\n"
        "[Setup]\n"
        "variation=-2.5\n"
        "night=1\n";
    EXPECT_EQ(ini.ToText(), expected);

    IniFile reread;
    reread.LoadFromText(ini.ToText());
    EXPECT_DOUBLE_EQ(reread.ReadFloat("setup", "VARIATION", 0), -2.5);
    EXPECT_TRUE(reread.ReadBool("setup", "night", false));
}

TEST_F(IniFileTest, FloatsRoundTripInShortestForm) {
    for (double value : {0.1, 1.0 / 3.0, -179.99999999, 1e-300, 6371008.8}) {
        IniFile ini;
        ini.WriteFloat("S", "v", value);
        IniFile reread;
        reread.LoadFromText(ini.ToText());
        EXPECT_EQ(reread.ReadFloat("S", "v", 0), value) << ini.ToText();
    }
    IniFile ini;
    ini.WriteFloat("S", "v", 0.1);
    EXPECT_EQ(ini.ReadString("S", "v", ""), "0.1");
}

TEST_F(IniFileTest, RefusesNamesThatWouldReadBackDifferently) {
    IniFile ini;
    ini.WriteString("a]b", "k", "v");
    ini.WriteString("S", "k=x", "v");
    ini.WriteString("S", "", "v");
    ini.WriteString("S", ";k", "v");
    ini.WriteString("S", "[k", "v");
    ini.WriteString("S\n[T]", "k", "v");
    EXPECT_EQ(ini.ToText(), "");
}

TEST_F(IniFileTest, DuplicatesAndDeletion) {
    IniFile ini;
    ini.LoadFromText("[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");  // the first one counts
    EXPECT_FALSE(ini.ValueExists("A", "j"));       // hidden in the second copy
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(ini.Keys("A"), (std::vector<std::string>{"k"}));

    ini.DeleteKey("a", "K");  // every copy in the section, so the second does not surface
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    ini.EraseSection("A");  // every copy of the section
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ToText(), "");
}

TEST_F(IniFileTest, OddLinesAreKeptAndIgnored) {
    const std::string text =
        "orphan=1\n"  // before any section: not a key
        "[ Spaced ] trailing\n"
        "no equals sign\n"
        "=no key\n"
        "  key  =  value with  inner  spaces  \n";
    IniFile ini;
    ini.LoadFromText(text);
    EXPECT_TRUE(ini.SectionExists("spaced"));
    EXPECT_EQ(ini.Keys("Spaced"), (std::vector<std::string>{"key"}));
    EXPECT_EQ(ini.ReadString("Spaced", "key", ""), "value with  inner  spaces");
    EXPECT_EQ(ini.ToText(), "orphan=1\n[Spaced]\nno equals sign\n=no key\nkey=value with  inner  spaces\n");
}

TEST_F(IniFileTest, ReadsWindows1252FilesAndCrLfLineEnds) {
    TempFolder folder;
    const auto path = folder / "Supplementary.ini";
    // Written by an older program: Windows-1252 text and CR LF line ends.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("[Harbour]\r\nname=K\xF8"
                                                      "ge\r\nunit=\xB0\r\n")));
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("harbour", "name", ""), "K\xC3\xB8ge");
    EXPECT_EQ(ini.ReadString("harbour", "unit", ""), "\xC2\xB0");
    ini.WriteString("Harbour", "depth", "12");
    ASSERT_TRUE(ini.Save());

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "[Harbour]\r\nname=K\xC3\xB8ge\r\nunit=\xC2\xB0\r\ndepth=12\r\n");
}

TEST_F(IniFileTest, TextWrittenBackReadsBackToItself) {
    // A value ending in a CR used to be written as a CR LF line end, which switched the
    // whole file to CR LF on the next read; a second byte order mark was kept as text and
    // taken for the mark on the next read.
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"two CRs before the last LF", "[S]\na=1\nb=2\r\r\n", "[S]\r\na=1\r\nb=2\r\n"},
        {"CRs at the end of a file without CR LF", "[S]\na=1\nb=2\r\r", "[S]\na=1\nb=2\n"},
        {"CR after a comment", "[S]\n;note\r\r", "[S]\n;note\n"},
        {"CR after a section name", "[S]\r\r", "[S]\n"},
        {"CRs before a tab at the end of a value", "[S]\nb=2\r\r\t\r\n", "[S]\r\nb=2\r\n"},
        {"CR before the equals sign", "[S]\nb\r=2\n", "[S]\nb=2\n"},
        {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nb=2\n", "[S]\nb=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        ini.LoadFromText(c.text);
        EXPECT_EQ(ini.ToText(), c.written);
        EXPECT_EQ(ini.ReadString("S", "b", "none").find('\r'), std::string::npos);
        IniFile again;
        again.LoadFromText(ini.ToText());
        EXPECT_EQ(again.ToText(), ini.ToText());
    }
}

TEST_F(IniFileTest, FileRoundTripAndBom) {
    TempFolder folder;
    const auto path = folder / "CRoutes.ini";
    {
        IniFile missing(path);  // a missing file is an empty ini
        EXPECT_TRUE(missing.Sections().empty());
        missing.WriteString("Route", "name", "Inner passage");
        ASSERT_TRUE(missing.Save());
    }
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("ROUTE", "Name", ""), "Inner passage");

    ASSERT_TRUE(WriteFileAtomically(path, std::string("\xEF\xBB\xBF[Route]\nname=x\n")));
    ASSERT_TRUE(ini.Reload());
    EXPECT_EQ(ini.ReadString("Route", "name", ""), "x");
    EXPECT_FALSE(IniFile().Save());  // no file to save to
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile) {
    TempFolder folder;
    const auto path = folder / "Weather.ini";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("[Grib]\nfolder=Weather\n")));
    IniFile ini(path);
    ini.WriteString("Grib", "folder", "Elsewhere");
    SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    EXPECT_FALSE(ini.Save());
    SetAtomicWriteFaultHook({});
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "[Grib]\nfolder=Weather\n");
}

// Whatever keeps the file from being read, a save never puts a file of only the new
// values in its place. The mode case is for other users only (root reads any file); a
// link that leads round in a circle and a folder in the file's place stop root too.
TEST_F(IniFileTest, UnreadableFileIsNeverReplaced) {
    const std::string original = "[ShipData]\nlength=120\n";
    struct Case {
        const char* name;
        bool rootReadsIt;
        std::function<void(const std::filesystem::path&)> make;
        std::function<void(const std::filesystem::path&)> expectKept;
    };
    const Case cases[] = {
        {"a file without read permission", true,
         [&](const std::filesystem::path& path) {
             ASSERT_TRUE(WriteFileAtomically(path, original));
             ASSERT_EQ(::chmod(path.c_str(), 0200), 0);  // writable folder, unreadable file
         },
         [&](const std::filesystem::path& path) {
             ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
             std::string bytes;
             ASSERT_TRUE(ReadWholeFile(path, bytes));
             EXPECT_EQ(bytes, original);
         }},
        {"a link to itself", false,
         [](const std::filesystem::path& path) { std::filesystem::create_symlink(path.filename(), path); },
         [](const std::filesystem::path& path) {
             ASSERT_TRUE(std::filesystem::is_symlink(path)) << "the link was replaced by a file";
             EXPECT_EQ(std::filesystem::read_symlink(path), path.filename());
         }},
        {"a folder", false,
         [&](const std::filesystem::path& path) {
             std::filesystem::create_directory(path);
             ASSERT_TRUE(WriteFileAtomically(path / "inside.ini", original));
         },
         [&](const std::filesystem::path& path) {
             ASSERT_TRUE(std::filesystem::is_directory(path));
             std::string bytes;
             ASSERT_TRUE(ReadWholeFile(path / "inside.ini", bytes));
             EXPECT_EQ(bytes, original);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootReadsIt && ::geteuid() == 0) continue;
        TempFolder folder;
        const auto path = folder / "Settings.ini";
        c.make(path);

        IniFile ini(path);
        EXPECT_FALSE(ini.Reload());
        ini.WriteString("ShipData", "beam", "20");
        EXPECT_FALSE(ini.Save());
        c.expectKept(path);
    }
}
