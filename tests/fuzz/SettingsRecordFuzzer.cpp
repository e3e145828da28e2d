// Fuzz driver of the settings record files: the input is laid down as dta4.res and as
// dta42.res and read by the loaders the program runs at start, then the records are
// used the way start-up and the first save use them (ranges forced, the past-track
// slot taken, the settings file written from the records and read back). A record
// forced into its ranges must then pass the loader's checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh folder each time: damaged records are set aside beside the record file.
    const auto folder = fuzz::ScratchFolder() / "records";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    platform::SetProgramFolder(folder);
    const auto settingsFile = folder / SettingsRecordFileName;
    const auto displayFile = folder / DisplayStateRecordFileName;
    fuzz::WriteBytes(settingsFile, data, size);
    fuzz::WriteBytes(displayFile, data, size);

    LoadSettingsRecord(settingsFile);
    LoadDisplayStateRecord(displayFile);
    ClampSettingsRecord();
    CurrentPastTrackSlot();
    BaudRateForCode(size > 0 ? data[0] : 0);

    platform::IniFile ini;
    WriteSettingsFile(ini);
    platform::IniFile reread;
    reread.LoadFromText(ini.ToText());
    ReadSettingsFile(reread);

    // Whatever was read, the record the next save writes must load again.
    ClampSettingsRecord();
    if (auto fault = SettingsRecordFault(&SettingsRecord, sizeof SettingsRecord)) {
        std::fprintf(stderr, "settings fuzz: a clamped record is refused: %s\n", fault->c_str());
        std::abort();
    }
    return 0;
}
