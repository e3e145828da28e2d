/*
 * Exercises a registry substitute that keeps keys and values in an INI-style text file. Each test
 * starts with its own temporary folder and no file; the tests write through the Registry object,
 * or straight into the file, and then check both what is read back and, in places, the exact text.
 * Several Registry objects may share one file, so the file and not the object is the state that
 * counts. The write-fault hook and the trace setting are process-wide and are put back in
 * TearDown.
 */
#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "TempFolder.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

using namespace platform;
using testing_win::TempFolder;

namespace {

constexpr auto HKLM = RegistryRoot::LocalMachine;
constexpr auto HKCU = RegistryRoot::CurrentUser;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SetTraceToStderr(false); }
    void TearDown() override {
        // Clears the hook even when a failed ASSERT left a test early; otherwise later tests would
        // see their writes fail.
        SetAtomicWriteFaultHook({});
        SetTraceToStderr(true);
    }
    // The result of the read is ignored: bytes starts empty, so a registry file that does not
    // exist yet shows up as "".
    std::string FileText() const {
        std::string bytes;
        ReadWholeFile(folder_ / "registry.ini", bytes);
        return bytes;
    }

    // Must be declared before registry_, whose initializer builds its path from it; members are
    // initialized in declaration order.
    TempFolder folder_;
    Registry registry_{folder_ / "registry.ini"};
};

}  // namespace

TEST_F(RegistryTest, ReadsAndWritesStringsAndDwordsWithoutCase) {
    // No file has been written yet, so reading from a missing file has to give no value rather
    // than an error.
    EXPECT_EQ(registry_.ReadString(HKLM, "SOFTWARE\\Kovire\\KV93v3\\Enum", "KeyPath"), std::nullopt);
    ASSERT_TRUE(registry_.WriteString(HKLM, "SOFTWARE\\Kovire\\KV93v3\\Enum", "KeyPath", "C:\\Charts\\"));
    // The top bit is set, so a detour through a signed 32-bit number would show up here.
    ASSERT_TRUE(registry_.WriteDword(HKLM, "SOFTWARE\\Kovire\\KV93v3\\Enum", "Count", 0xDEADBEEF));
    ASSERT_TRUE(registry_.WriteString(HKLM, "SOFTWARE\\Kovire\\KV93v3\\Enum", "", "World"));

    // These three reads vary the spelling: other case, separators at both ends, and a doubled
    // separator in the middle. All must reach the one key written above.
    EXPECT_EQ(registry_.ReadString(HKLM, "software\\kovire\\kv93V3\\ENUM", "keypath"), "C:\\Charts\\");
    EXPECT_EQ(registry_.ReadDword(HKLM, "\\SOFTWARE\\Kovire\\KV93v3\\Enum\\", "COUNT"), 0xDEADBEEFu);
    EXPECT_EQ(registry_.ReadString(HKLM, "SOFTWARE\\\\Kovire\\KV93v3\\Enum", ""), "World");  // default value
    // The two roots are separate trees.
    EXPECT_EQ(registry_.ReadString(HKCU, "SOFTWARE\\Kovire\\KV93v3\\Enum", "KeyPath"), std::nullopt);

    // Pins the file format: one section per key named by root and path, values in the order
    // written, DWORDs as eight lower-case hex digits after "dword:", and "@" for the value with
    // the empty name.
    EXPECT_EQ(FileText(),
              "[HKLM\\SOFTWARE\\Kovire\\KV93v3\\Enum]\n"
              "KeyPath=C:\\Charts\\\n"
              "Count=dword:deadbeef\n"
              "@=World\n");
    // Another object on the same file sees the writes at once.
    EXPECT_EQ(Registry(folder_ / "registry.ini").ReadDword(HKLM, "SOFTWARE\\Kovire\\KV93v3\\Enum", "Count"),
              0xDEADBEEFu);
}

TEST_F(RegistryTest, TypesNeverMix) {
    const std::string key = "SOFTWARE\\Vezevo\\Ruruza";
    ASSERT_TRUE(registry_.WriteDword(HKCU, key, "Number", 7));
    ASSERT_TRUE(registry_.WriteString(HKCU, key, "Text", "7"));
    // The text has the very form in which a DWORD is stored, so the writer must mark it as a
    // string for it to be read back as one. The next value begins with "sz:" and must keep those
    // characters too.
    ASSERT_TRUE(registry_.WriteString(HKCU, key, "Lookalike", "dword:00000001"));
    ASSERT_TRUE(registry_.WriteString(HKCU, key, "Marked", "sz:x"));

    EXPECT_EQ(registry_.ReadString(HKCU, key, "Number"), std::nullopt);  // a DWORD is no string
    EXPECT_EQ(registry_.ReadDword(HKCU, key, "Text"), std::nullopt);     // nor a string a DWORD
    EXPECT_EQ(registry_.ReadString(HKCU, key, "Lookalike"), "dword:00000001");
    EXPECT_EQ(registry_.ReadDword(HKCU, key, "Lookalike"), std::nullopt);
    EXPECT_EQ(registry_.ReadString(HKCU, key, "Marked"), "sz:x");
    EXPECT_EQ(registry_.ReadDword(HKCU, key, "Number"), 7u);
}

TEST_F(RegistryTest, HandWrittenDwordsAreChecked) {
    // Goes around WriteDword to place text in the file that it would not produce. Digits are
    // hexadecimal, so 1F is 31, and the prefix matches in any case. 100000000 is 2^32, one more
    // than a DWORD holds; "empty" has no digits and "junk" has trailing letters, so each of these
    // reads as no value.
    ASSERT_TRUE(WriteFileAtomically(folder_ / "registry.ini",
                                    std::string("[HKLM\\K]\nok=DWORD:1F\nempty=dword:\nbig=dword:100000000\n"
                                                "junk=dword:12zz\n")));
    EXPECT_EQ(registry_.ReadDword(HKLM, "K", "ok"), 0x1Fu);
    for (const char* name : {"empty", "big", "junk", "missing"}) {
        EXPECT_EQ(registry_.ReadDword(HKLM, "K", name), std::nullopt) << name;
    }
}

TEST_F(RegistryTest, SubKeysAndValueNamesInStoredOrder) {
    const std::string pres = "SOFTWARE\\Kovire\\Topics\\{4C0D7C80-BE95-11D2-8D71-008048C219D3}\\Pres";
    ASSERT_TRUE(registry_.WriteString(HKLM, pres + "\\S52", "Name", "S52"));
    ASSERT_TRUE(registry_.WriteString(HKLM, pres + "\\S52", "Path", "/charts/s52/"));
    ASSERT_TRUE(registry_.WriteString(HKLM, pres + "\\Kovire\\Deeper", "Name", "x"));  // implies Kovire
    ASSERT_TRUE(registry_.WriteString(HKLM, pres + "\\s52\\Sub", "Name", "y"));        // same S52, other case
    ASSERT_TRUE(registry_.WriteString(HKLM, pres, "", "default"));

    // Only direct children are listed, each once: "s52\\Sub" folds into the S52 seen first, and
    // Kovire appears although only a key below it was written. The order is that of first
    // appearance, not alphabetical.
    EXPECT_EQ(registry_.SubKeys(HKLM, pres), (std::vector<std::string>{"S52", "Kovire"}));
    EXPECT_EQ(registry_.SubKeys(HKLM, "SOFTWARE\\Kovire\\Topics"),
              (std::vector<std::string>{"{4C0D7C80-BE95-11D2-8D71-008048C219D3}"}));
    // An empty path names the root itself, which lists its top-level keys.
    EXPECT_EQ(registry_.SubKeys(HKLM, ""), (std::vector<std::string>{"SOFTWARE"}));
    EXPECT_TRUE(registry_.SubKeys(HKLM, "SOFTWARE\\Missing").empty());
    EXPECT_TRUE(registry_.SubKeys(HKCU, "").empty());

    EXPECT_EQ(registry_.ValueNames(HKLM, pres + "\\s52"), (std::vector<std::string>{"Name", "Path"}));
    EXPECT_TRUE(registry_.ValueNames(HKLM, pres).empty());  // only the default value

    EXPECT_TRUE(registry_.KeyExists(HKLM, pres + "\\Kovire"));  // through its sub-key
    EXPECT_TRUE(registry_.KeyExists(HKLM, "software"));
    EXPECT_FALSE(registry_.KeyExists(HKLM, pres + "\\CMa"));  // a prefix is no key
    EXPECT_FALSE(registry_.KeyExists(HKCU, "SOFTWARE"));
}

TEST_F(RegistryTest, CreateAndDelete) {
    const std::string key = "SOFTWARE\\Vezevo\\Ruruza\\Manual Updates\\Respondent List";
    ASSERT_TRUE(registry_.CreateKey(HKCU, key));
    EXPECT_TRUE(registry_.KeyExists(HKCU, key));
    EXPECT_TRUE(registry_.ValueNames(HKCU, key).empty());
    ASSERT_TRUE(registry_.CreateKey(HKCU, key));  // twice is fine
    // Creating the key twice leaves a single header, and a key without values is held by that
    // header alone.
    EXPECT_EQ(FileText(), "[HKCU\\SOFTWARE\\Vezevo\\Ruruza\\Manual Updates\\Respondent List]\n");

    ASSERT_TRUE(registry_.WriteString(HKCU, key, "Harbour master", "VHF 12"));
    EXPECT_TRUE(registry_.DeleteValue(HKCU, key, "HARBOUR MASTER"));
    EXPECT_FALSE(registry_.DeleteValue(HKCU, key, "Harbour master"));  // already gone
    EXPECT_FALSE(registry_.DeleteValue(HKCU, "No\\Such\\Key", "x"));
    // Removing the last value must not remove the key.
    EXPECT_TRUE(registry_.KeyExists(HKCU, key));

    // A sibling under the same SOFTWARE parent, there to show that deleting one branch leaves its
    // neighbours alone.
    ASSERT_TRUE(registry_.WriteString(HKCU, "SOFTWARE\\Other", "v", "1"));
    EXPECT_TRUE(registry_.DeleteKey(HKCU, "software\\vezevo"));  // with every sub-key
    EXPECT_FALSE(registry_.KeyExists(HKCU, key));
    EXPECT_FALSE(registry_.KeyExists(HKCU, "SOFTWARE\\Vezevo"));
    EXPECT_EQ(registry_.ReadString(HKCU, "SOFTWARE\\Other", "v"), "1");
    EXPECT_FALSE(registry_.DeleteKey(HKCU, "SOFTWARE\\Vezevo"));
    EXPECT_FALSE(registry_.DeleteKey(HKCU, ""));  // never the root
}

TEST_F(RegistryTest, RefusesWhatTheFileCannotHold) {
    // Each refused text would break the line format: "]" ends a section header, "=" separates name
    // from value, a line break ends the entry, and a leading ";" starts a comment.
    EXPECT_FALSE(registry_.WriteString(HKLM, "Bad]Key", "v", "1"));
    EXPECT_FALSE(registry_.WriteString(HKLM, "K", "a=b", "1"));
    EXPECT_FALSE(registry_.WriteString(HKLM, "K", "v", "two\nlines"));
    EXPECT_FALSE(registry_.WriteString(HKLM, "K", ";v", "1"));
    EXPECT_FALSE(registry_.WriteDword(HKLM, "K\nX", "v", 1));
    EXPECT_FALSE(registry_.CreateKey(HKLM, "K]"));
    // A refused write must fail before anything reaches the file, so it is still empty.
    EXPECT_EQ(FileText(), "");

    // A write that cannot be saved says so and leaves the file as it was.
    ASSERT_TRUE(registry_.WriteString(HKLM, "K", "v", "1"));
    // A hook that returns false makes the atomic write fail, standing in for a disk error.
    SetAtomicWriteFaultHook([](const std::filesystem::path&, std::size_t) { return false; });
    EXPECT_FALSE(registry_.WriteString(HKLM, "K", "v", "2"));
    SetAtomicWriteFaultHook({});
    // Read after the failed write, so the new value may survive neither in the file nor in the
    // object.
    EXPECT_EQ(registry_.ReadString(HKLM, "K", "v"), "1");
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            // Each thread opens its own object, so the protection has to work between objects on
            // the same file and not merely inside one. If two writers read the old file and both
            // saved it, one value would be lost.
            Registry own(folder_ / "registry.ini");
            for (int i = 0; i < 10; ++i) {
                // The result is not checked here; a failed write appears below as a missing value.
                // The numbers are distinct, for example 309 for thread 3 and step 9, so a mix-up
                // between threads shows as well.
                own.WriteDword(HKCU, "SOFTWARE\\T" + std::to_string(t), "v" + std::to_string(i),
                               static_cast<std::uint32_t>(t * 100 + i));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(registry_.ReadDword(HKCU, "SOFTWARE\\T" + std::to_string(t), "v" + std::to_string(i)),
                      static_cast<std::uint32_t>(t * 100 + i));
        }
    }
}

TEST_F(RegistryTest, DefaultFileIsInTheProgramFolder) {
    // Set before the Registry is built without a path, which then takes its file from the program
    // folder.
    SetProgramFolder(folder_.Path());
    Registry registry;
    EXPECT_EQ(registry.File(), folder_ / "registry.ini");
    ASSERT_TRUE(registry.WriteString(HKLM, "K", "v", "1"));
    // Reads the same file through the plain INI reader: root and key joined by a backslash form
    // the section name, matched without case.
    EXPECT_EQ(IniFile(folder_ / "registry.ini").ReadString("hklm\\k", "V", ""), "1");
    // TearDown in this fixture does not reset the program folder, so the test does it before
    // folder_ is removed.
    SetProgramFolder({});
}
