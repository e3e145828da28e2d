#pragma once
// The database status export: <program folder>/Data/DBstatus.dix, the state of every
// installed chart database, written on a worker thread while a small wait window shows.
//
// File format (ini text, UTF-8, written atomically):
//   ; a comment line naming the file and the time of the export (UTC)
//   [<database name>]               one section per installed database, in name order
//   Datasets=<n>                    the number of datasets
//   <CELL>=<edition>,<update>,<update date>,<issue date>,<compilation scale>,<agency>,<manual updates>
//                                   one key per dataset: edition and update numbers, the
//                                   dates as YYYYMMDD (empty when unknown), the scale
//                                   denominator, the producing agency code and the number
//                                   of the navigator's manual updates of the dataset
// A database that cannot be read has the single key Error=<reason>.
#include <QDialog>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/ResultCodes.h"

namespace chartmaint {

// The status text of the databases in a charts folder (every "<name>.db").
std::string DatabaseStatusText(const std::filesystem::path& chartsFolder);
// Writes the status of a charts folder's databases to a file. S_OK or E_FAIL.
HRESULT ExportDatabaseStatus(const std::filesystem::path& chartsFolder, const std::filesystem::path& file);
// <program folder>/Data/DBstatus.dix
std::filesystem::path DatabaseStatusFile();

}  // namespace chartmaint

class TdlgDBexport : public QDialog {
    Q_OBJECT
public:
    explicit TdlgDBexport(QWidget* parent = nullptr);
    ~TdlgDBexport() override;  // joins a running export

    // Starts one export unless one runs (then the request is ignored). GUI thread.
    void StartExport();
    bool Running() const { return running_; }
    // Waits for a running export's thread (its result is still delivered queued).
    void Join();

    // Where the export goes and where it reads from (tests); defaults: the program
    // folder's Data/DBstatus.dix and the chart databases folder.
    void SetPaths(std::filesystem::path chartsFolder, std::filesystem::path file);
    // Tells a failed export (text, caption); frame/app connects its message box.
    void SetFailureHandler(std::function<void(const std::string&, const std::string&)> handler) {
        failure_ = std::move(handler);
    }

signals:
    void ExportFinished(HRESULT result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Finish(HRESULT result);

    std::thread thread_;
    std::mutex threadLock_;
    bool running_ = false;
    std::filesystem::path charts_, file_;
    std::function<void(const std::string&, const std::string&)> failure_;
};
