#pragma once
// The weather alarm conditions: alternatives (sets) of comparisons (terms) on forecast
// attributes, kept in Weather.ini section [Alarm Conditions], checked against the
// attributes of the loaded forecast, and turned into the engine's alarm expression.
// Also the unit vocabulary: names of the unit bits and conversions between them.
// GUI thread only; no lock.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/ResultCodes.h"

class TWAlarmCondition;

struct TWAttribute {
    std::int32_t kind = 0;
    std::int32_t quantity = 0;
    std::string name;
};

struct TWAlarmTerm {
    TWAlarmCondition* owner = nullptr;
    std::int32_t kind = 0;
    std::int32_t quantity = 0;
    std::string name;
    std::int32_t op = 0;    // 1 above, 2 below, 3 >=, 4 <=, 5 =, 6 !=
    double value = 0.0;     // threshold in `unit`
    std::int32_t unit = 0;  // one WeatherUnit bit
    bool present = false;

    std::string Describe() const;
    std::string BuildExpression() const;
    std::string ToIniText() const;
    // Longer texts than this are refused, never cut.
    static constexpr std::size_t kMaxIniText = 50;
    bool ParseIniText(const std::string& text);
    bool CheckPresent();
};

struct TWAlarmSet {
    TWAlarmCondition* owner = nullptr;
    std::vector<TWAlarmTerm> terms;
    bool enabled = false;
    bool valid = false;

    std::string Describe() const;
    std::string BuildExpression() const;
    // "1;" or "0;" and each term's text with ";" (a set without terms keeps its flag).
    std::string ToIniText() const;
    static constexpr std::size_t kMaxIniText = 4095;
    bool ParseIniText(const std::string& text);
    bool Validate();
};

class TWAlarmCondition {
public:
    // iniPath: the Weather.ini to use; empty for the one in the program folder.
    explicit TWAlarmCondition(std::filesystem::path iniPath = {});

    std::vector<TWAlarmSet> sets;
    std::vector<TWAttribute> catalogue;
    std::vector<TWAttribute> presentAttributes;
    bool setsSwitchedOff = false;

    HRESULT Load();
    HRESULT Save();
    std::string BuildExpression() const;
    bool ValidateSets();
    bool TakeSetsUnchangedFlag();
    // Every catalogue attribute counts as present (tools that show the expression a
    // forecast with all attributes would give).
    void AssumeAllPresent() { presentAttributes = catalogue; }

    HRESULT GetAllowedUnits(const TWAttribute* attribute, std::vector<std::string>* names,
                            std::vector<std::int32_t>* bits) const;
    static std::string UnitName(std::int32_t bit, bool shortForm);
    // Converts between unit bits; target 0 is the engine's base unit of the family.
    static HRESULT ConvertUnit(std::int32_t from, double value, std::int32_t to, double* result, std::int32_t op);

    const std::filesystem::path& IniPath() const { return iniPath_; }

private:
    std::filesystem::path iniPath_;
};

// Wind speed (m/s) at the lower or upper boundary of a Beaufort class; 32.65 outside 0..12.
double BeaufortToSpeed(std::int32_t n, bool upper);
// The Beaufort class of a speed (m/s); 0 for a negative speed.
double SpeedToBeaufort(double speed);

// Metres per second in one knot.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
