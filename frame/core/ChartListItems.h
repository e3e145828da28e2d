#pragma once
// The item list of the supplementary chart list (the chart databases the navigator
// ticks on the chart page). GUI thread only.
#include <string>
#include <vector>

// The chart engine's own databases, never offered to the navigator in a chart list.
bool IsInternalChartDatabase(const std::string& name);

// One item of the supplementary chart list.
struct ChartListItem {
    std::string text;
    bool ticked = true;
};
// A chart database as the chart manager lists it.
struct ChartDatabaseName {
    std::string name;         // database name
    std::string displayText;  // the name, or "%s [%d]" when the name occurs more than once
};

// The new items of the supplementary chart list after the databases changed: one per
// database except the internal ones, ticked unless the navigator had unticked the
// same text before.
std::vector<ChartListItem> BuildSupplementaryChartItems(const std::vector<ChartListItem>& previous,
                                                        const std::vector<ChartDatabaseName>& databases);
// The list's rows as they are drawn: their height and the list's frame on each side
// (pixels), and the height (pixels) the page leaves for the list.
struct ChartListRows {
    int rowHeight = 16;
    int frame = 3;
    int room = 0;
};
// Height of the list in pixels for `rows` rows in sight: whole rows only, as many as the
// room takes (at least one).
int ChartListHeightForRows(int rows, const ChartListRows& drawn);
