#pragma once
// Opening and closing the two store files the AIS side uses (sensors/AisFiles.h): the
// station file <program folder>/Replay/aisinfo and the info file of the active data
// folder. Each is opened as it is, else rebuilt from its records, else created afresh (a
// damaged file is kept aside). A file that cannot be had at all stays closed: stations
// and messages are then not stored, and the reason is traced. GUI thread only.
#include <filesystem>

#include "platform/ctree/KeyedFile.h"

// Runs the open, rebuild, create sequence; the result of the last step tried (0 when open).
int OpenOrRepairFileSet(ctree::KeyedFile& file, const ctree::FileSetDefinition& definition);

void OpenAisStoreFiles(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder);
// The data folder changed: the info file of the new folder is opened.
void ReopenAisInfoFile(const std::filesystem::path& dataFolder);
void CloseAisStoreFiles();
