#pragma once
// The chart library's model: the dataset list of one chart database read on a loading
// thread into plain tree data (groups = producing agencies, datasets sorted by display
// text), which the window then puts into its tree on the GUI thread.
//
// The loading thread never touches a widget: it reads through an IDatasetDirectory and
// hands its result to the GUI thread queued. It is joined before the model goes.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chartmaint/ChartCatalogue.h"

namespace chartmaint {

// A dataset's display text: its name, four blanks and its code (at most 8 characters,
// cut at the first ".").
std::string DatasetDisplayText(const std::string& name, const std::string& code);
// Whether a database holds imported S-57 cells: longer than 3, "(S57" ... ")".
bool IsS57DatabaseName(const std::string& name);
// Index of the first text (sorted case-insensitively) that begins with prefix in either
// case; -1 when none or prefix is empty.
int FindPrefix(const std::vector<std::string>& sortedTexts, const std::string& prefix);

// The group that lists the navigator's scale-independent dataset of manual updates apart
// from the agencies' groups (last in the tree).
constexpr std::int32_t kManualUpdatesGroup = -1;
constexpr const char* kManualUpdatesGroupName = "Manual updates";

// The data of every node of the dataset tree.
struct DatasetNodeRecord {
    std::string text;         // display text or group name
    std::int32_t group = 0;   // the group's identifier on a group node, 0 on a dataset node
    chartengine::Guid key{};  // the dataset's key on a dataset node, zero on a group node
    std::string code;         // the dataset's code on a dataset node
    std::int32_t index = -1;  // index in the sorted texts on a dataset node, -1 on a group node
};

struct DatasetTreeGroup {
    DatasetNodeRecord node;
    std::vector<DatasetNodeRecord> datasets;
};

// What a load produces.
struct DatasetTree {
    std::vector<std::string> texts;  // sorted case-insensitively
    std::vector<chartengine::Guid> keys;
    std::vector<std::string> codes;
    // In the order of their alphabetically first dataset, then the manual updates' group;
    // datasets in text order.
    std::vector<DatasetTreeGroup> groups;
    bool complete = false;  // false when the database could not be read or the load was stopped
};

// Reads every dataset of a database into tree data. Stops early (complete false) when
// `closing` is set; `progress` (may be null) receives the count every 100 datasets.
DatasetTree BuildDatasetTree(const IDatasetDirectory& directory, const std::atomic<bool>* closing = nullptr,
                             std::atomic<int>* progress = nullptr);

class ChartCatalog : public QObject {
    Q_OBJECT
public:
    ChartCatalog();
    ~ChartCatalog() override;  // stops and joins a running load

    // Starts a loading thread over a directory unless one runs. Finished() is emitted on
    // this object's thread with the result.
    bool StartLoading(std::shared_ptr<IDatasetDirectory> directory);
    // Waits for a running load (the result is still delivered).
    void Join();

    bool loaded = false;
    bool buildingTree = false;
    std::atomic<bool> loadingBusy{false};
    std::atomic<bool> closing{false};
    bool importAllowed = false;
    bool removalAllowed = false;
    bool noS57Database = true;
    std::uint32_t datasetCount = 0;
    std::atomic<int> progress{0};

    // The last load's data; GUI thread only.
    const DatasetTree& Tree() const { return tree_; }
    const std::shared_ptr<IDatasetDirectory>& Directory() const { return directory_; }

signals:
    void Finished();

private:
    std::thread thread_;
    std::mutex threadLock_;
    DatasetTree tree_;
    std::shared_ptr<IDatasetDirectory> directory_;
};

}  // namespace chartmaint
