#pragma once
// Filling the numbered places of a language text ("%1" to "%9") with the values the
// program words into it: names, numbers, a server's own reason.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// `text` with "%1" to "%9" replaced by `values` in order, in one pass: a value holding
// "%2" is never taken for a place of its own; a place without a value stays.
std::string TextWithValues(std::string_view text, const std::vector<std::string_view>& values);
std::string TextWithValues(std::string_view text, std::initializer_list<std::string_view> values);
