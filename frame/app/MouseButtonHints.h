#pragma once
// The words of the mouse-button hint panel (pnBrgHint) of the chart tools: what the
// centre and right buttons do, in the language in use.
#include <QString>

#include "frame/core/LanguageTexts.h"

// The text of `key` of the language file's "PanelHint" section, `english` while the file
// lacks it.
inline QString MouseButtonHint(const char* key, const char* english) {
    return QString::fromStdString(LanguageFileText("PanelHint", key, english));
}
