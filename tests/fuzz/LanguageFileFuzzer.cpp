// Fuzz driver of the language switch: the input is a language file (*.lng, an ini file a
// navigator may copy in). Every row, message text and keyboard help text is applied as
// the switch applies it; the windows are left out (their rows are passed over), so the
// driver reaches the reading and the text conversions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "languages/LanguageMessages.h"
#include "languages/LanguageSwitch.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const auto file = fuzz::ScratchFolder() / "fuzz.lng";
    fuzz::WriteBytes(file, data, size);
    const platform::IniFile ini(file);
    languages::SwitchState state;
    state.serviceMode = size % 2 == 0;
    state.controlKeyboardConnected = true;
    languages::ApplyLanguageFile(ini, {}, state);
    for (int key = 0; key < 40; ++key) languages::AuxText(key);
    languages::ConvertLineBars(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
