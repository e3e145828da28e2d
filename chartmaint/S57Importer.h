#pragma once
// The chart library's S-57 importer: dataset removal from an "(S57 ...)" database (the
// dataset and its manual updates leave the store in one transaction, then its kept
// files are deleted) and the files the import keeps beside a database.
#include <filesystem>
#include <string>
#include <vector>

#include "chartmaint/ChartLibraryHost.h"

namespace chartmaint {

// The files kept of a dataset with a cell code in a database's folder
// (<charts folder>/<database>/): the cell <CODE>.000, its import log <CODE>.LLL and its
// registered updates Updates/Registered/<CODE>.001 ... Only existing files are listed,
// matched by exact name (any case), never by pattern.
std::vector<std::filesystem::path> KeptDatasetFiles(const std::filesystem::path& chartsFolder,
                                                    const std::string& database, const std::string& code);

enum class RemovalResult {
    Removed,   // the transaction committed; the kept files are gone
    Declined,  // the navigator answered No
    Refused,   // not allowed now (an import runs) or names that cannot be a database or cell
    Failed,    // the store refused; nothing changed
};

class S57Importer {
public:
    explicit S57Importer(IChartLibraryHost& host) : host_(host) {}

    // Removes the dataset with a cell code from a database after asking the navigator.
    // Succeeds when the store's transaction commits (the dataset's manual updates go in
    // it); a missing kept file (older imports keep none) is no error.
    RemovalResult RemoveDataset(const std::string& database, const std::string& code);

private:
    IChartLibraryHost& host_;
};

}  // namespace chartmaint
