#pragma once
// The program folder that both programs work in: $ZAVIVU_HOME, else
// ~/.local/share/zavivu. It is created on first use and seeded from the installed
// defaults (the assets folder: <prefix>/share/zavivu, or the source tree's assets/
// beside a build tree). Windows-style paths of the system map into it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program folder (also the working folder). Created if missing.
std::filesystem::path ProgramFolder();
// Overrides the program folder for this process (tests); an empty path restores the default.
void SetProgramFolder(const std::filesystem::path& folder);

// The folder of installed defaults that seeds a new program folder, if one is found.
std::optional<std::filesystem::path> AssetsFolder();
// Copies the installed defaults into the program folder, never overwriting a file
// that is already there. Returns false if a copy failed.
bool SeedProgramFolder();
// The files (relative to the program folder) that the last seeding could not copy for
// want of room on the program folder's disk.
std::vector<std::filesystem::path> FilesNotSeededForRoom();
// A file the program reads from its folder (a Windows-style path, as MapPath takes it):
// the folder's own, or where none stands under that name (seeding found no room for it)
// the installed default of that name, if there is one. Never a place to write to.
std::filesystem::path ProgramFileOrShipped(std::string_view windowsPath);
// The copy that seeding does: every file of `from` (recursively) that is missing in `to`,
// each written atomically. Returns false if a copy failed (the others are still made).
bool CopyMissingFiles(const std::filesystem::path& from, const std::filesystem::path& to);

// Maps a Windows-style path of the system to a path under the program folder:
// "\Log\x.txt" -> <pf>/Log/x.txt, "data\dta4.res" -> <pf>/Data/dta4.res.
// Known folder names get their canonical spelling (Log, Temp, Data, Info, Screens,
// Replay, Data_A..Data_F, Color, Weather); other components are looked up
// case-insensitively among existing entries and kept as given when absent.
// Components ".." and absolute drive prefixes never leave the program folder.
std::filesystem::path MapPath(std::string_view windowsPath);

// Case-insensitive lookup of an existing file or folder named `name` in `folder`.
std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& folder, std::string_view name);

// The canonical spelling of a known folder name, or the name unchanged.
std::string CanonicalFolderName(std::string_view name);

}  // namespace platform
