/*
 * Formats the totals line by filling a translatable pattern; the length gets one decimal, so 12.34
 * appears as 12.3.
 */
#include "mariner/TrackTotals.h"

#include <string>

#include "frame/core/LanguageTexts.h"
#include "frame/core/TextPlaces.h"

QString TrackTotalsText(int tracks, double lengthNm) {
    const std::string length = QString::number(lengthNm, 'f', 1).toStdString();
    return QString::fromStdString(
        TextWithValues(LanguageFileText("TrackDlg", "39", "%1 tracks %2 NM"), {std::to_string(tracks), length}));
}
