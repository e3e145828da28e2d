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

int ChartListHeightForRows(int rows, const ChartListRows& drawn) {
    const int rowHeight = std::max(1, drawn.rowHeight);
    const int frame = std::max(0, drawn.frame);
    const int fitting = std::max(1, (drawn.room - 2 * frame) / rowHeight);
    return std::clamp(rows, 1, fitting) * rowHeight + 2 * frame;
}
