/*
 * Reads a chart database's dataset list on a worker thread and turns it into sorted, grouped tree
 * data. StartLoading runs BuildDatasetTree on that thread, and the result goes back to the model's
 * own thread through a queued call, which stores it and emits Finished(). loadingBusy admits one
 * load at a time, and closing stops the building loops. The text order made here is the one
 * FindPrefix relies on.
 */
#include "chartmaint/ChartCatalog.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace chartmaint {

namespace {

// Orders byte by byte in lower case; when one text begins the other, the shorter comes first, so
// "ab" sorts before "ABC". The cast to unsigned char is required because std::tolower is undefined
// for negative values other than EOF.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i])),
                  y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// Cuts to 8 characters before looking for the dot: "AB12.000" gives "AB12".
std::string DatasetDisplayText(const std::string& name, const std::string& code) {
    std::string c = code.substr(0, std::min<std::size_t>(8, code.size()));
    const std::size_t dot = c.find('.');
    if (dot != std::string::npos) c.resize(dot);
    return name + "    " + c;
}

bool IsS57DatabaseName(const std::string& name) {
    return name.size() > 3 && name.compare(0, 4, "(S57") == 0 && name.back() == ')';
}

// sortedTexts must be ordered by CompareNoCase. Texts with the prefix never sort before it and
// stand together, so the first text not less than it decides: in Alpha, Bravo, Brest the prefix
// "br" gives 1.
int FindPrefix(const std::vector<std::string>& sortedTexts, const std::string& prefix) {
    if (prefix.empty()) return -1;
    auto it = std::lower_bound(sortedTexts.begin(), sortedTexts.end(), prefix,
                               [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    if (it == sortedTexts.end()) return -1;
    if (it->size() < prefix.size() || CompareNoCase(it->substr(0, prefix.size()), prefix) != 0) return -1;
    return static_cast<int>(it - sortedTexts.begin());
}

DatasetTree BuildDatasetTree(const IDatasetDirectory& directory, const std::atomic<bool>* closing,
                             std::atomic<int>* progress) {
    DatasetTree tree;
    std::vector<DatasetInformation> all;
    if (!directory.ListDatasets(&all)) return tree;
    std::vector<std::string> texts;
    texts.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        texts.push_back(DatasetDisplayText(all[i].name, all[i].code));
        if (progress && i % 100 == 0) *progress = static_cast<int>(i);
        if (closing && *closing) return tree;
    }
    // Sorts indices so that all and texts keep matching positions; equal texts stay in the
    // directory's order.
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return CompareNoCase(texts[a], texts[b]) < 0; });
    // A group is named after its identifier: by whichever of its datasets carries the
    // name, else by the identifier in decimal.
    std::unordered_map<std::int32_t, std::string> groupNames;
    for (const DatasetInformation& d : all)
        if (!d.manualUpdates && !d.groupName.empty()) groupNames.emplace(d.group, d.groupName);
    std::unordered_map<std::int32_t, std::size_t> groupAt;
    DatasetTreeGroup manual;
    manual.node.text = kManualUpdatesGroupName;
    manual.node.group = kManualUpdatesGroup;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (closing && *closing) return tree;
        const DatasetInformation& d = all[order[i]];
        tree.texts.push_back(texts[order[i]]);
        tree.keys.push_back(d.key);
        tree.codes.push_back(d.code);
        DatasetNodeRecord node;
        node.text = tree.texts.back();
        node.key = d.key;
        node.code = d.code;
        node.index = static_cast<std::int32_t>(i);
        // The navigator's own updates are listed apart from every agency's charts.
        if (d.manualUpdates) {
            manual.datasets.push_back(std::move(node));
            continue;
        }
        // The offered index is the place push_back fills next. Indices survive a reallocation of
        // tree.groups; pointers would not.
        auto [it, inserted] = groupAt.emplace(d.group, tree.groups.size());
        if (inserted) {
            DatasetTreeGroup g;
            const auto named = groupNames.find(d.group);
            g.node.text = named != groupNames.end() ? named->second : std::to_string(d.group);
            g.node.group = d.group;
            tree.groups.push_back(std::move(g));
        }
        tree.groups[it->second].datasets.push_back(std::move(node));
    }
    if (!manual.datasets.empty()) tree.groups.push_back(std::move(manual));
    if (progress) *progress = static_cast<int>(order.size());
    // Set last, so each early return leaves complete false.
    tree.complete = true;
    return tree;
}

ChartCatalog::ChartCatalog() = default;

ChartCatalog::~ChartCatalog() {
    // Must precede Join(), which would otherwise wait for the whole tree to be built.
    closing = true;
    Join();
}

void ChartCatalog::Join() {
    std::lock_guard lock(threadLock_);
    if (thread_.joinable()) thread_.join();
}

bool ChartCatalog::StartLoading(std::shared_ptr<IDatasetDirectory> directory) {
    // Stays set until the queued delivery has run, so Join() alone does not allow a new load.
    if (loadingBusy.exchange(true)) return false;
    {
        std::lock_guard lock(threadLock_);
        // The previous thread has delivered its result; reap it before starting anew.
        if (thread_.joinable()) thread_.join();
        loaded = false;
        // A stop left over from an earlier load would end the new one at once.
        closing = false;
        progress = 0;
        directory_ = directory;
        QPointer<ChartCatalog> self(this);
        thread_ = std::thread([this, self, directory = std::move(directory)] {
            DatasetTree tree;
            if (directory) tree = BuildDatasetTree(*directory, &closing, &progress);
            // Handed to the GUI thread; a model that is going away (closing) drops it.
            QMetaObject::invokeMethod(
                this,
                [this, self, tree = std::move(tree)]() mutable {
                    if (!self) return;
                    tree_ = std::move(tree);
                    datasetCount = static_cast<std::uint32_t>(tree_.texts.size());
                    // Cleared before Finished(), so a slot may start the next load.
                    loadingBusy = false;
                    loaded = tree_.complete;
                    emit Finished();
                },
                Qt::QueuedConnection);
        });
    }
    return true;
}

}  // namespace chartmaint
