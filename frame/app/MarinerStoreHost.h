#pragma once
// The program's one mariner object store (the object selection window's store): opened
// at start-up in data folder A, reopened by the data-folder switch through the voyage
// records' OpenStore, closed by CloseDevices. It answers MarinerStore() and the voyage
// records' store operations unless a test installed its own. GUI thread only.
#include <filesystem>

#include "mariner/MarinerObjectStore.h"

MarinerObjectStore& ObjectStore();

// The folders of the store for data folder `base` (empty: Data_A) and depth tiles in
// `depthTiles` ("<folder>/seadpt"; empty: Data_A).
MarinerObjectStore::Folders MarinerStoreFolders(const std::filesystem::path& base,
                                                const std::filesystem::path& depthTiles);

// Installs the object reader and the depth tile store over the program's store (unless a
// test installed its own), after each opening; ReleaseMarinerStoreAccess removes the
// program's ones before the store closes.
void InstallMarinerStoreAccess();
void ReleaseMarinerStoreAccess();

// Marks and point editing
// True when the chart's store (MarinerStore()) is the program's store, not one a test
// installed.
bool ProgramStoreAnswers();
