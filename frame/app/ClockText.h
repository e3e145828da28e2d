#pragma once
// The side panel's clock text.
#include <cstdio>
#include <ctime>

#include <QString>

// "dd.mm.yy  hh:mm" of `local`.
inline QString ClockText(const std::tm& local) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d  %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100,
                  local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}
