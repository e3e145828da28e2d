/*
 * Parses the alarm expression into alternative sets of terms and tests it, either against a
 * caller's lookup or against values fed one at a time. SetExpression fills sets_, and Attributes
 * then tells which values are worth supplying. Evaluate stores what it is fed and answers through
 * Holds, so both ways share one logic. ResetEvaluation has to be called before a new position is
 * fed, because SetExpression leaves fed values and the cyclone flag alone.
 */
#include "platform/weatherengine/ConditionsInterpreter.h"

#include <charconv>
#include <cmath>

#include "platform/weatherengine/WeatherTypes.h"

namespace weatherengine {

namespace {

// Keeps empty pieces: "a||b" gives "a", "" and "b", and an empty text gives one empty piece. The
// pieces are views into text, which has to outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(sep, start);
        out.push_back(text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

// The whole piece must be consumed, so "12x", " 12" and "+12" all fail.
bool ParseInt(std::string_view s, std::int32_t& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool ParseDouble(std::string_view s, double& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() && std::isfinite(v);
}

}  // namespace

// Comparisons are exact, without tolerance. A term whose op was never set holds for no value.
bool ConditionTerm::Holds(double x) const {
    if (op == ">") return x > value;
    if (op == "<") return x < value;
    if (op == ">=") return x >= value;
    if (op == "<=") return x <= value;
    if (op == "=") return x == value;
    if (op == "!=") return x != value;
    return false;
}

HRESULT ConditionsInterpreter::SetExpression(std::string_view text) {
    text_.clear();
    sets_.clear();
    std::vector<std::vector<ConditionTerm>> sets;
    for (std::string_view setText : Split(text, '|')) {
        if (setText.empty()) continue;
        std::vector<ConditionTerm> terms;
        for (std::string_view termText : Split(setText, '&')) {
            const auto fields = Split(termText, ',');
            ConditionTerm t;
            // An empty term splits into one field, so a trailing "&" is refused here although a
            // stray "|" is skipped above.
            if (fields.size() != 4 || !ParseInt(fields[0], t.kind) || !ParseInt(fields[1], t.quantity) ||
                !ParseDouble(fields[3], t.value))
                return E_INVALIDARG;
            t.op = std::string(fields[2]);
            if (t.op != ">" && t.op != "<" && t.op != ">=" && t.op != "<=" && t.op != "=" && t.op != "!=")
                return E_INVALIDARG;
            terms.push_back(std::move(t));
        }
        sets.push_back(std::move(terms));
    }
    text_ = std::string(text);
    sets_ = std::move(sets);
    return S_OK;
}

std::vector<std::pair<std::int32_t, std::int32_t>> ConditionsInterpreter::Attributes() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const auto& set : sets_) {
        for (const auto& t : set) {
            const std::pair key{t.kind, t.quantity};
            bool seen = false;
            for (const auto& k : out) seen = seen || k == key;
            if (!seen) out.push_back(key);
        }
    }
    return out;
}

void ConditionsInterpreter::ResetEvaluation() {
    fed_.clear();
    cyclone_ = false;
}

bool ConditionsInterpreter::Holds(
    const std::function<std::optional<double>(std::int32_t, std::int32_t)>& lookup) const {
    // Without any set the answer is false, so an empty expression raises no alarm. A value the
    // lookup lacks fails its whole set, even for "!=".
    for (const auto& set : sets_) {
        bool all = true;
        for (const auto& t : set) {
            const auto v = lookup(t.kind, t.quantity);
            if (!v || !t.Holds(*v)) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

HRESULT ConditionsInterpreter::Evaluate(std::int32_t kind, std::int32_t quantity, double value, std::int32_t* code) {
    if (!code) return E_INVALIDARG;
    // The cyclone flag stays set until the reset and outranks the expression; the value passed
    // with it is not used.
    if (kind == kKindCyclone || kind == kKindCycloneTrack)
        cyclone_ = true;
    else
        fed_[{kind, quantity}] = value;
    if (cyclone_) {
        *code = kZoneCyclone;
        return S_OK;
    }
    const bool alarm = Holds([this](std::int32_t k, std::int32_t q) -> std::optional<double> {
        const auto it = fed_.find({k, q});
        if (it == fed_.end()) return std::nullopt;
        return it->second;
    });
    *code = alarm ? kZoneAlarm : kZoneClear;
    return S_OK;
}

}  // namespace weatherengine
