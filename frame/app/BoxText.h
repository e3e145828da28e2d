#pragma once
// Texts from sockets, files and charts shown in a message box: never taken for markup.
#include <QString>
#include <string>

inline std::string Literal(const std::string& text) {
    return "<span>" + QString::fromStdString(text).toHtmlEscaped().toStdString() + "</span>";
}
