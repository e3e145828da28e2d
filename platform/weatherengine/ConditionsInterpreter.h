#pragma once
// The weather alarm expression and its evaluation. Grammar (no blanks):
//   expression := set { "|" set }      an empty set (alternative) is ignored
//   set        := term { "&" term }
//   term       := kind "," quantity "," op "," value
//   op         := ">" | "<" | ">=" | "<=" | "=" | "!="
// Numbers use a point as decimal mark whatever the locale. Values are in base units.
// Zone codes: 0 no data, 1 data without alarm, 2 alarm, 3 cyclone.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/ResultCodes.h"

namespace weatherengine {

constexpr std::int32_t kZoneNoData = 0;
constexpr std::int32_t kZoneClear = 1;
constexpr std::int32_t kZoneAlarm = 2;
constexpr std::int32_t kZoneCyclone = 3;

struct ConditionTerm {
    std::int32_t kind = 0;
    std::int32_t quantity = 0;
    std::string op;
    double value = 0.0;
    bool Holds(double x) const;
};

class ConditionsInterpreter {
public:
    // E_INVALIDARG for a malformed expression, which then evaluates as empty.
    HRESULT SetExpression(std::string_view text);
    const std::string& Expression() const { return text_; }
    const std::vector<std::vector<ConditionTerm>>& Sets() const { return sets_; }
    bool Empty() const { return sets_.empty(); }
    // The distinct (kind, quantity) pairs the expression tests, in first-use order.
    std::vector<std::pair<std::int32_t, std::int32_t>> Attributes() const;

    // Feeding values one by one: Evaluate records a value (base unit) and returns the
    // running zone code of everything fed since the last reset.
    void ResetEvaluation();
    HRESULT Evaluate(std::int32_t kind, std::int32_t quantity, double value, std::int32_t* code);

    // Whether some set holds for the values a lookup gives (nullopt: no value).
    bool Holds(const std::function<std::optional<double>(std::int32_t, std::int32_t)>& lookup) const;

private:
    std::string text_;
    std::vector<std::vector<ConditionTerm>> sets_;
    std::map<std::pair<std::int32_t, std::int32_t>, double> fed_;
    bool cyclone_ = false;
};

}  // namespace weatherengine
