// Fuzz driver of the ini reader: the input is an ini file on disk (read as the program
// reads Zavivu.ini, registry.ini and Monitor.cfg) and the same text handed over directly.
// Every value is read in each form, a few writes are made, and the text written back
// must read back to itself: a file the program rewrites must not change its structure.
// The parsed file is also applied as the settings file and the monitor colour file, over
// a program-made settings record, which must then pass the loader's checks once forced
// into its ranges.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/core/MonitorColorFile.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void ReadEverything(const platform::IniFile& ini) {
    for (const std::string& section : ini.Sections()) {
        ini.SectionExists(section);
        for (const std::string& key : ini.Keys(section)) {
            ini.ValueExists(section, key);
            ini.ReadString(section, key, "");
            ini.ReadInteger(section, key, -1);
            ini.ReadFloat(section, key, -1.0);
            ini.ReadBool(section, key, false);
        }
    }
}

void RequireStable(const platform::IniFile& ini, const char* what) {
    const std::string text = ini.ToText();
    platform::IniFile again;
    again.LoadFromText(text);
    if (again.ToText() != text) {
        std::fprintf(stderr, "ini fuzz: %s does not read back to itself\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::ScratchFolder();
    platform::SetProgramFolder(folder);
    const auto file = folder / "fuzz.ini";
    fuzz::WriteBytes(file, data, size);

    platform::IniFile fromDisk(file);
    ReadEverything(fromDisk);
    RequireStable(fromDisk, "the file as read");

    platform::IniFile fromText;
    fromText.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    ReadEverything(fromText);

    // Writes with names and values taken from the file itself.
    const auto sections = fromDisk.Sections();
    const std::string firstSection = sections.empty() ? std::string("Fuzz") : sections.front();
    const auto keys = fromDisk.Keys(firstSection);
    const std::string firstKey = keys.empty() ? std::string("key") : keys.front();
    const std::string value = fromDisk.ReadString(firstSection, firstKey, "x\r\ny");
    fromDisk.WriteString(firstSection, firstKey, value);
    fromDisk.WriteString(firstSection, value, firstKey);
    fromDisk.WriteString(value, firstKey, value);
    fromDisk.WriteInteger(firstSection, "n", fromDisk.ReadInteger(firstSection, firstKey, 0));
    fromDisk.WriteFloat(firstSection, "f", fromDisk.ReadFloat(firstSection, firstKey, 0.5));
    fromDisk.WriteBool("New", "b", fromDisk.ReadBool(firstSection, firstKey, true));
    RequireStable(fromDisk, "the file after writes");
    if (!keys.empty()) fromDisk.DeleteKey(firstSection, firstKey);
    if (sections.size() > 1) fromDisk.EraseSection(sections.back());
    RequireStable(fromDisk, "the file after deletes");
    if (!fromDisk.Save()) {
        std::fprintf(stderr, "ini fuzz: saving a read file failed\n");
        std::abort();
    }
    platform::IniFile saved(file);
    if (saved.ToText() != fromDisk.ToText()) {
        std::fprintf(stderr, "ini fuzz: the saved file reads back differently\n");
        std::abort();
    }

    // As the settings file: values the file sets out of range are forced into their
    // ranges, after which the record must pass the loader's checks.
    LoadSettingsRecord(std::filesystem::path(ZAVIVU_SOURCE_DIR "/tests/fuzz/settings/seeds/dta4.res"));
    ReadSettingsFile(fromText);
    ReadMonitorColorFile(fromText);
    ClampSettingsRecord();
    if (auto fault = SettingsRecordFault(&SettingsRecord, sizeof SettingsRecord)) {
        std::fprintf(stderr, "ini fuzz: a settings file leaves a record that is refused after clamping: %s\n",
                     fault->c_str());
        std::abort();
    }
    return 0;
}
