#include "frame/core/ChartListItems.h"

#include <algorithm>

bool IsInternalChartDatabase(const std::string& name) {
    return name == "CHART SUPPLEMENTARY INFORMATION" || name == "ChartletsBase" || name == "TestBase";
}

std::vector<ChartListItem> BuildSupplementaryChartItems(const std::vector<ChartListItem>& previous,
                                                        const std::vector<ChartDatabaseName>& databases) {
    std::vector<std::string> unticked;
    for (const ChartListItem& item : previous) {
        if (!item.ticked) unticked.push_back(item.text);
    }
    std::vector<ChartListItem> items;
    for (const ChartDatabaseName& db : databases) {
        if (db.name.empty() || IsInternalChartDatabase(db.name)) continue;
        const bool wasUnticked = std::find(unticked.begin(), unticked.end(), db.displayText) != unticked.end();
        items.push_back({db.displayText, !wasUnticked});
    }
    return items;
}

int SupplementaryChartListHeight(int itemCount) { return std::min(std::max(itemCount, 0), 5) * 16 + 6; }
