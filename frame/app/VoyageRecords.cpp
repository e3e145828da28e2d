// The plain voyage-record operations and the installed ones.
#include "frame/app/VoyageRecords.h"

#include <string>
#include <utility>

#include "frame/app/AppWindows.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

// These start values are repeated in ResetVoyageRecordsState; change both together.
bool DepthTileDirty = false;
bool DataTransferBusy = false;
bool DepthRecordingOn = false;
MarinerStoreFiles StoreFiles;
PickedArea PickedDataArea{};
QPainter* DepthDrawCanvas = nullptr;

namespace {

// `what` is the bare method name, giving for example "<IVoyageRecords::OpenStore> Not available:
// ..." in the trace.
void NotAvailable(const char* what) {
    platform::Trace(std::string("<IVoyageRecords::") + what + "> Not available: no mariner store installed");
}

}  // namespace

std::filesystem::path DataFolderPath(int n) {
    if (n < 1 || n > kDataFolderCount) return {};
    // Folder 3 gives 'A' + 2, so "Data_C"; the range check above keeps the letter within A to F.
    const std::string name = std::string("Data_") + static_cast<char>('A' + n - 1);
    return platform::ProgramFolder() / name;
}

bool IVoyageRecords::OpenStore(const MarinerStoreFiles&) {
    NotAvailable("OpenStore");
    return false;
}

void IVoyageRecords::CloseStore() {}

bool IVoyageRecords::SwapDepthTile() {
    NotAvailable("SwapDepthTile");
    return false;
}

bool IVoyageRecords::ProcessDepthGrid(const PickedArea&, DepthGridMode) {
    NotAvailable("ProcessDepthGrid");
    return false;
}

bool IVoyageRecords::BackupRestoreMarinerData(const MarinerDataTransfer&) {
    // The flag is cleared even though nothing was copied: the copy is what ends the busy state,
    // and without this it would stay set.
    DataTransferBusy = false;
    NotAvailable("BackupRestoreMarinerData");
    return false;
}

void IVoyageRecords::StartBackupRestore(const MarinerDataTransfer& transfer, std::function<void(bool)> finished) {
    // A virtual call, so a class that overrides only BackupRestoreMarinerData gets its own copy
    // run here, and `finished` is called before the return.
    const bool ok = BackupRestoreMarinerData(transfer);
    if (finished) finished(ok);
}

bool IVoyageRecords::Write20MinLog(const std::filesystem::path&, QDate) {
    NotAvailable("Write20MinLog");
    return false;
}

bool IVoyageRecords::WriteNoonReport(const std::filesystem::path&, QDate) {
    NotAvailable("WriteNoonReport");
    return false;
}

bool IVoyageRecords::WriteEcdisLog(const std::filesystem::path&, QDate, int) {
    NotAvailable("WriteEcdisLog");
    return false;
}

bool IVoyageRecords::WriteEncUsageReport(const std::filesystem::path&, QDate) {
    NotAvailable("WriteEncUsageReport");
    return false;
}

void IVoyageRecords::StopReplay() {}

std::uint32_t IVoyageRecords::StartOwnTrack() {
    NotAvailable("StartOwnTrack");
    return 0;
}

void IVoyageRecords::CloseOwnTrack() {}

bool IVoyageRecords::ShowTextWindow(const TextWindowRequest&) {
    NotAvailable("ShowTextWindow");
    return false;
}

void IVoyageRecords::HideTextWindow() {
    // Hiding acts on the window itself, so it works with the plain operations too.
    if (DlgFileEdit != nullptr) DlgFileEdit->hide();
}

bool IVoyageRecords::TextWindowVisible() { return DlgFileEdit != nullptr && DlgFileEdit->isVisible(); }

namespace {

// Created on first use, so it is ready however early VoyageRecords is called.
std::unique_ptr<IVoyageRecords>& Installed() {
    static std::unique_ptr<IVoyageRecords> records = std::make_unique<IVoyageRecords>();
    return records;
}

}  // namespace

// The reference lasts only as long as the installed object; do not keep it across
// SetVoyageRecords.
IVoyageRecords& VoyageRecords() { return *Installed(); }

std::unique_ptr<IVoyageRecords> SetVoyageRecords(std::unique_ptr<IVoyageRecords> records) {
    // Null is replaced before the exchange, so the installed pointer is never empty.
    if (!records) records = std::make_unique<IVoyageRecords>();
    // The caller owns the replaced operations: dropping the result destroys them, keeping it
    // allows them to be installed again.
    return std::exchange(Installed(), std::move(records));
}

// The installed operations stay in place; only the state variables are reset.
void ResetVoyageRecordsState() {
    DepthTileDirty = false;
    DataTransferBusy = false;
    DepthRecordingOn = false;
    StoreFiles = MarinerStoreFiles{};
    PickedDataArea = PickedArea{};
}
