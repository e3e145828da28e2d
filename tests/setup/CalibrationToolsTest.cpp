/*
 * Exercises the setup program's colour calibration tools on temporary folders.
 * ReadCalibrationStatus turns the monitor files and the display type into a panel colour, a text
 * and a name. InstallColorCalibration takes an archive into the Color folder either completely or
 * not at all, after which the status is read from the new files. RunAndWait starts an outside
 * program and returns its exit code. The archives are made by python3 at run time, and the command
 * test needs /bin/sh.
 */
#include "setup/CalibrationTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "../support/TempProgramFolder.h"
#include "../support/WidgetApplication.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// An output stream does not create folders, so the parent is made first.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The cases follow the order of decisions. Without a monitor line nothing else counts; without
// Monitor.cfg the calibration is missing, even if the automatic file exists; with both, the
// automatic file supplies the name. The first 10 characters of the display type are then looked
// for anywhere in the calibration's type, ignoring case: "JH19T14 MM" is found in "cal jh19t14 mmd
// v2" but not in "JH19T14 MXD".
TEST(CalibrationToolsTest, StatusTable) {
    struct Case {
        const char* what;
        bool monitorLine;
        const char* monitorCfg;  // nullptr: no file
        const char* autoCfg;
        const char* displayType;
        CalibrationStatus::Panel panel;
        const char* text;
        const char* name;
    } cases[] = {
        // An ordinary monitor without a control line is information, not a failure.
        {"no monitor line", false, "[Monitor]\nType=JH19T14 MMD\n", nullptr, "JH19T14 MMD-XX",
         CalibrationStatus::Panel::Plain, "No serial line to monitor!", "JH19T14 MMD"},
        {"no calibration file, known monitor", true, nullptr, nullptr, "JH19T14 MMD", CalibrationStatus::Panel::Red,
         "Calibration not performed!", ""},
        {"no calibration file, unknown monitor", true, nullptr, nullptr, nullptr, CalibrationStatus::Panel::Red,
         "Calibration not performed!", ""},
        {"only the automatic file", true, nullptr, "[Monitor]\nType=JH19T14 MMD\n", "JH19T14 MMD",
         CalibrationStatus::Panel::Red, "Calibration not performed!", ""},
        {"unknown monitor", true, "[Monitor]\nType=ABC\n", nullptr, nullptr, CalibrationStatus::Panel::Yellow,
         "Manual calibration loaded but not verified", "ABC"},
        {"placeholder type counts as unknown", true, "[Monitor]\nType=ABC\n", nullptr, "jhxxt1xxxd",
         CalibrationStatus::Panel::Yellow, "Manual calibration loaded but not verified", "ABC"},
        {"first 10 characters match, other case", true, "[Monitor]\nType=cal jh19t14 mmd v2\n", nullptr,
         "JH19T14 MMD-XX", CalibrationStatus::Panel::Lime, "Manual calibration loaded and verified",
         "cal jh19t14 mmd v2"},
        {"tenth character differs", true, "[Monitor]\nType=JH19T14 MXD\n", nullptr, "JH19T14 MMD",
         CalibrationStatus::Panel::Red, "Wrong manual calibration file loaded!", "JH19T14 MXD"},
        {"automatic replaces manual", true, "[Monitor]\nType=Manual\n", "[Monitor]\nType=JH19T14 MMD auto\n",
         "JH19T14 MMD", CalibrationStatus::Panel::Lime, "Automatic calibration loaded and verified",
         "JH19T14 MMD auto"},
        {"empty type", true, "[Monitor]\nType=\n", nullptr, "JH19T14 MMD", CalibrationStatus::Panel::Red,
         "Calibration not performed!", "Unknown"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps files of the previous one from counting as present.
        testsupport::TempProgramFolder folder("calibration");
        const fs::path color = folder.Path() / "Color";
        fs::create_directories(color);
        // A null pointer leaves the file out altogether, which is a different case from a file
        // with an empty type.
        if (c.monitorCfg) Write(color / kMonitorFile, c.monitorCfg);
        if (c.autoCfg) Write(color / kAutoMonitorFile, c.autoCfg);
        // The carriage return and the second line must not influence the result.
        if (c.displayType) Write(color / kDisplayTypeFile, std::string(c.displayType) + "\r\nsecond line\n");
        const CalibrationStatus s = ReadCalibrationStatus(color, c.monitorLine);
        EXPECT_EQ(s.panel, c.panel) << c.what;
        EXPECT_EQ(s.text, c.text) << c.what;
        EXPECT_EQ(s.name, c.name) << c.what;
    }
}

class CalibrationArchiveTest : public ::testing::Test {
protected:
    testsupport::TempProgramFolder folder{"czp"};
    // Members are initialised in the order they are declared, so color has to come after folder.
    // The path is only named here; tests create the folder themselves.
    fs::path color = folder.Path() / "Color";

    // The body is Python code that runs with z open for writing. The closing line is added after
    // it, so a body that closes z early must leave a z that can still be closed.
    fs::path Archive(const std::string& name, const std::string& body) {
        const fs::path script = folder.Path() / "make.py";
        const fs::path archive = folder.Path() / name;
        // The stream is a temporary and closes at the end of this statement, so the script is
        // complete on disk before python3 reads it.
        std::ofstream(script) << "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                              << body << "\nz.close()\n";
        const std::string command = "python3 '" + script.string() + "' '" + archive.string() + "'";
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and the test goes on.
        EXPECT_EQ(std::system(command.c_str()), 0) << "python3 is needed (scripts/install-deps)";
        return archive;
    }
    // Archives and scripts made by the test are left out, so whatever remains was written by the
    // install. An entry named ../x would land beside Color, inside the folder searched here.
    std::vector<fs::path> FilesOutsideColor() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(folder.Path())) {
            if (e.is_directory()) continue;
            const std::string p = e.path().string();
            // The added slash limits the match to the contents of Color; a neighbour such as
            // Color2 would still be reported.
            if (p.rfind(color.string() + "/", 0) == 0 || e.path().extension() == ".czp" ||
                e.path().extension() == ".py") {
                continue;
            }
            found.push_back(e.path());
        }
        return found;
    }
};

TEST_F(CalibrationArchiveTest, GoodArchiveReplacesTheFiles) {
    fs::create_directories(color);
    Write(color / kMonitorFile, "[Monitor]\nType=Old\n");
    // The doubled backslash reaches Python as a newline inside its string, while the single one
    // ends a line of the script.
    const fs::path archive =
        Archive("good.czp", "z.writestr('Monitor.cfg', '[Monitor]\\nType=New\\n')\nz.writestr('DAY.MON', 'x')\n");
    std::string why;
    ASSERT_TRUE(InstallColorCalibration(archive, color, &why)) << why;
    EXPECT_EQ(ReadCalibrationStatus(color, true).name, "New");
    EXPECT_TRUE(fs::exists(color / "DAY.MON"));
    EXPECT_TRUE(fs::exists(color / kInstalledArchive));
}

// Entries that leave the folder or are no calibration files refuse the archive: nothing
// is written outside Color, and no entry of the archive is extracted.
TEST_F(CalibrationArchiveTest, HostileArchivesWriteNothingOutsideColor) {
    // A valid Monitor.cfg comes first in each archive, so its absence afterwards shows that all
    // entries are checked before the first is extracted.
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"parent entry", "z.writestr('Monitor.cfg', 'a')\nz.writestr('../x', 'up')\n"},
        {"absolute entry", "z.writestr('Monitor.cfg', 'a')\nz.writestr('/tmp/czp-absolute.cfg', 'abs')\n"},
        {"folder entry", "z.writestr('Monitor.cfg', 'a')\nz.writestr('sub/DAY.MON', 'x')\n"},
        {"program file", "z.writestr('Monitor.cfg', 'a')\nz.writestr('run.sh', 'x')\n"},
    };
    for (const auto& c : cases) {
        fs::remove_all(color);
        fs::create_directories(color);
        const fs::path archive = Archive("bad.czp", c.body);
        std::string why;
        EXPECT_FALSE(InstallColorCalibration(archive, color, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_FALSE(fs::exists(color / kMonitorFile)) << c.what;
        EXPECT_TRUE(FilesOutsideColor().empty()) << c.what;
        // This path lies outside the temporary folder, where FilesOutsideColor does not look.
        EXPECT_FALSE(fs::exists("/tmp/czp-absolute.cfg")) << c.what;
    }
    std::string why;
    EXPECT_FALSE(InstallColorCalibration(folder.Path() / "missing.czp", color, &why));
    EXPECT_FALSE(
        InstallColorCalibration(Archive("ok.czp", "z.writestr('Monitor.cfg', 'a')\n"), folder.Path() / "none", &why));
}

// A good Monitor.cfg beside an S52-DAY.COL whose checksum fails: the install fails and
// Color keeps every file as it was, newcolor.zip and Monitor.cfg included.
TEST_F(CalibrationArchiveTest, AHalfBadArchiveLeavesColorAsItWas) {
    fs::create_directories(color);
    Write(color / kMonitorFile, "[Monitor]\nType=Old\n");
    Write(color / kInstalledArchive, "old archive");
    // Maps each file's relative path to its bytes, so one comparison catches files added, removed
    // or altered.
    const auto contents = [this] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(color)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            files[fs::relative(e.path(), color).string()] = s.str();
        }
        return files;
    };
    const auto before = contents();
    struct Case {
        const char* what;
        const char* script;
    };
    // The checksum case overwrites the CRC of the second entry in both its local header, at offset
    // 14, and its central record, at offset 16. The two still agree, so the mismatch appears only
    // when the data is read. The search from position 1 skips the header of Monitor.cfg at
    // position 0, which leaves that entry good.
    const Case cases[] = {
        {"a file failing its checksum",
         "z.writestr('Monitor.cfg', '[Monitor]\\nType=New\\n')\n"
         "z.writestr('S52-DAY.COL', 'colour table ' * 100)\n"
         "z.close()\n"
         "import struct\n"
         "d = bytearray(open(sys.argv[1], 'rb').read())\n"
         "local = d.find(b'PK\\x03\\x04', 1)\n"
         "central = d.rfind(b'PK\\x01\\x02')\n"
         "struct.pack_into('<I', d, local + 14, 0x12345678)\n"
         "struct.pack_into('<I', d, central + 16, 0x12345678)\n"
         "open(sys.argv[1], 'wb').write(d)\n"
         "z = zipfile.ZipFile(sys.argv[1])"},
        // The second copy could not be moved in after the first was.
        {"a file listed twice",
         "import warnings\n"
         "warnings.simplefilter('ignore')\n"
         "z.writestr('S52-DAY.COL', 'first')\n"
         "z.writestr('S52-DAY.COL', 'second')\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        // The counter gives each archive its own name, half1.czp and half2.czp.
        EXPECT_FALSE(InstallColorCalibration(Archive("half" + std::to_string(++n) + ".czp", c.script), color, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(contents(), before) << "nothing in Color changed";
    }
}

// The exit code of the program is passed through, while a program that cannot be started gives 0.
// That makes 0 the proof for the bare name "sh": had it been found on the search path, the result
// would be 3.
TEST(RunAndWaitTest, EmptyCommandAndExitCodes) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    EXPECT_EQ(RunAndWait(""), kRunAndWaitNoCommand);
    EXPECT_EQ(RunAndWait("/bin/sh", {"-c", "exit 7"}), 7);
    EXPECT_EQ(RunAndWait("/nonexistent/tool", {"3"}), 0);
    testsupport::TempProgramFolder folder("runandwait");
    // A bare name is taken from the program folder, never from the search path.
    EXPECT_EQ(RunAndWait("sh", {"-c", "exit 3"}), 0);
    // The same shell under a name in the program folder is found, and its code 4 comes back.
    fs::copy_file("/bin/sh", folder.Path() / "tool");
    EXPECT_EQ(RunAndWait("tool", {"-c", "exit 4"}), 4);
}

}  // namespace
}  // namespace setup
