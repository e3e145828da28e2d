/*
 * Owns the two store files as objects that live as long as the program and publishes pointers to
 * them in AisFiles. A pointer there is set only after its file was opened, rebuilt or created, and
 * is null otherwise, so users must test it.
 */
#include "frame/app/AisStoreFiles.h"

#include "platform/win/Trace.h"
#include "sensors/AisFiles.h"

namespace {

ctree::KeyedFile g_stationFile;
ctree::KeyedFile g_infoFile;

ctree::KeyedFile* OpenOrNull(ctree::KeyedFile& file, const ctree::FileSetDefinition& definition) {
    const int result = OpenOrRepairFileSet(file, definition);
    if (result == ctree::kOk) return &file;
    platform::Trace("<OpenAisStoreFiles> " + definition.path + " not available (" + std::to_string(result) +
                    "): not stored");
    return nullptr;
}

}  // namespace

int OpenOrRepairFileSet(ctree::KeyedFile& file, const ctree::FileSetDefinition& definition) {
    if (file.Open(definition) == ctree::kOk) return ctree::kOk;
    if (file.Rebuild(definition) == ctree::kOk) {
        platform::Trace("<OpenOrRepairFileSet> " + definition.path + " rebuilt");
        return ctree::kOk;
    }
    // Reached only when both opening and rebuilding failed; its result is the one the caller gets.
    return file.Create(definition);
}

void OpenAisStoreFiles(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder) {
    CloseAisStoreFiles();
    AisFiles.stationFile =
        OpenOrNull(g_stationFile, AisStationFileSet((programFolder / "Replay" / "aisinfo").string()));
    ReopenAisInfoFile(dataFolder);
}

void ReopenAisInfoFile(const std::filesystem::path& dataFolder) {
    // The link is cleared before the file closes, and stays null when the folder is empty.
    AisFiles.infoFile = nullptr;
    g_infoFile.Close();
    if (dataFolder.empty()) return;
    AisFiles.infoFile = OpenOrNull(g_infoFile, InfoFileSet((dataFolder / "info").string()));
}

void CloseAisStoreFiles() {
    // The links go first, so none points at a closed file.
    AisFiles = AisFileLinks{};
    g_stationFile.Close();
    g_infoFile.Close();
}
