// The alarm conditions: Weather.ini texts in and out, validation against the loaded
// data, the expression handed to the engine and the unit conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/win/IniFile.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempProgramFolder.h"
#include "weather/TWAlarmCondition.h"

namespace {

// Builds a term as if its data were loaded: present is set by hand, so no forecast or ValidateSets
// call is needed. The owner is a plain pointer, so the condition must outlive the term.
TWAlarmTerm Term(TWAlarmCondition& c, int kind, int quantity, int op, double value, int unit) {
    TWAlarmTerm t;
    t.owner = &c;
    t.kind = kind;
    t.quantity = quantity;
    t.op = op;
    t.value = value;
    t.unit = unit;
    t.present = true;
    // The name comes from the catalogue entry with the same kind and quantity; a pair not listed
    // there leaves the name as it was constructed.
    for (const auto& a : c.catalogue)
        if (a.kind == kind && a.quantity == quantity) t.name = a.name;
    return t;
}

// Setting valid by hand stands in for ValidateSets. BuildExpression leaves out sets that are not
// valid, so without it the expression tests would get empty text.
TWAlarmSet Set(TWAlarmCondition& c, std::vector<TWAlarmTerm> terms, bool enabled = true) {
    TWAlarmSet s;
    s.owner = &c;
    s.terms = std::move(terms);
    s.enabled = enabled;
    s.valid = true;
    return s;
}

}  // namespace

TEST(TWAlarmCondition, Expression) {
    testsupport::TempProgramFolder folder;
    TWAlarmCondition c;
    EXPECT_EQ(c.BuildExpression(), "");
    // Terms within a set are joined by "&" and sets by "|". Values go out in SI units: 25 kn is 25
    // * 1852 / 3600 = 12.861111 m/s, and 3 m stays 3.
    const auto windAndWaves = [&] { return Set(c, {Term(c, 4, 15, 1, 25, 32), Term(c, 10, 25, 1, 3, 1024)}); };
    c.sets = {windAndWaves()};
    // 25 kn with 1852 m per nautical mile.
    EXPECT_EQ(c.BuildExpression(), "4,15,>,12.861111&10,25,>,3.000000");
    c.sets = {windAndWaves(), windAndWaves()};
    EXPECT_EQ(c.BuildExpression(), "4,15,>,12.861111&10,25,>,3.000000|4,15,>,12.861111&10,25,>,3.000000");
    // A valid set without terms adds no text but still takes its place, hence the leading "|". A
    // set that is not valid, as below, is dropped altogether.
    c.sets = {Set(c, {}), windAndWaves()};
    EXPECT_EQ(c.BuildExpression(), "|4,15,>,12.861111&10,25,>,3.000000");
    c.sets = {windAndWaves()};
    c.sets[0].valid = false;
    EXPECT_EQ(c.BuildExpression(), "");

    struct Case {
        const char* name;
        TWAlarmTerm term;
        const char* expected;
    };
    // A Beaufort number covers a span of speeds, so the operator decides which edge is sent:
    // "above 3" uses the upper edge 5.45, "below 3" the lower edge 3.35. Numbers past 12 are held
    // at the edge of 12. For temperature, 68 F is (68 - 32) * 5 / 9 = 20 C, and adding 273.15
    // gives 293.15 K.
    const Case cases[] = {
        {"above 3 bft", Term(c, 4, 15, 1, 3, 256), "4,15,>,5.450000"},
        {"below 3 bft", Term(c, 4, 15, 2, 3, 256), "4,15,<,3.350000"},
        {"above 12 bft", Term(c, 4, 15, 1, 12, 256), "4,15,>,32.650000"},
        {"above 13 bft", Term(c, 4, 15, 1, 13, 256), "4,15,>,32.650000"},
        {"above 20 C", Term(c, 3, 11, 1, 20, 4), "3,11,>,293.150000"},
        {"above 68 F", Term(c, 3, 11, 1, 68, 8), "3,11,>,293.150000"},
        {"above 1000 hPa", Term(c, 1, 5, 1, 1000, 1), "1,5,>,100000.000000"},
        {"not equal to 90 degrees", Term(c, 4, 14, 6, 90, 0x20000), "4,14,!=,90.000000"},
    };
    for (const auto& k : cases) EXPECT_EQ(k.term.BuildExpression(), k.expected) << k.name;

    EXPECT_EQ(Term(c, 4, 15, 1, 25, 32).Describe(), "Wind Speed above 25 kn");
    // Describe shows the value in the unit of the term, not in SI units, and marks a term whose
    // data is absent after its name.
    auto missing = Term(c, 10, 25, 1, 3.5, 1024);
    missing.present = false;
    EXPECT_EQ(missing.Describe(), "Total Waves Height (MISSING) above 3.5 m");
}

TEST(TWAlarmCondition, IniTexts) {
    testsupport::TempProgramFolder folder;
    TWAlarmCondition c;
    struct SetCase {
        const char* text;
        bool ok;
        bool enabled;
        size_t terms;
    };
    // The first field is the switch. A 2 is read without error but does not enable the set, and it
    // is written back as 0. Negative or non-numeric switches fail. In the last row one bad term
    // makes the whole text fail although the term before it is good.
    const SetCase sets[] = {
        {"1;4,15,1,25.000000,32;", true, true, 1},
        {"2;4,15,1,25.000000,32;", true, false, 1},
        {"1;", true, true, 0},
        {"0;", true, false, 0},
        {"-1;4,15,1,25.000000,32;", false, false, 0},
        {"x;4,15,1,25.000000,32;", false, false, 0},
        {"1;4,15,1,25.000000,32;9,25,1,2,1024;", false, true, 0},
    };
    for (const auto& k : sets) {
        TWAlarmSet s;
        s.owner = &c;
        EXPECT_EQ(s.ParseIniText(k.text), k.ok) << k.text;
        // After a failed parse the contents of the set are not checked, so the enabled and terms
        // columns of the failing rows carry no promise.
        if (k.ok) {
            EXPECT_EQ(s.enabled, k.enabled) << k.text;
            EXPECT_EQ(s.terms.size(), k.terms) << k.text;
            EXPECT_EQ(s.ToIniText(), std::string(k.enabled ? "1;" : "0;") + (k.terms ? "4,15,1,25.000000,32;" : ""))
                << k.text;
        }
    }
    struct TermCase {
        const char* text;
        bool ok;
        double value;
    };
    // Empty fields are skipped, so ",,4,,15,1,25,32" reads like "4,15,1,25,32". Fields after the
    // fifth are ignored, but a missing unit, a negative operator or a value that is not a number
    // fails.
    const TermCase terms[] = {
        {"4,15,1,25.5,32", true, 25.5},
        {",,4,,15,1,25,32", true, 25},
        {"4,15,1,25", false, 0},
        {"9,25,1,2,1024", false, 0},
        {"4,15,-1,25,32", false, 0},
        {"4,15,1,abc,32", false, 0},
        {"4,15,1,25,32,extra", true, 25},
        {"4,15,1,25.000000000000000000000000000000000000000,32", false, 0},  // over 50 characters
    };
    for (const auto& k : terms) {
        TWAlarmTerm t;
        t.owner = &c;
        EXPECT_EQ(t.ParseIniText(k.text), k.ok) << k.text;
        if (k.ok) {
            EXPECT_EQ(t.value, k.value) << k.text;
            EXPECT_EQ(t.name, "Wind Speed") << k.text;
        }
    }
    // The very text that parses with an owner fails without one: the term's name and its check
    // against the catalogue both depend on the condition it belongs to.
    TWAlarmTerm orphan;
    EXPECT_FALSE(orphan.ParseIniText("4,15,1,25,32"));
    // The text is 4102 characters long, a length the set parser refuses even though its switch
    // field is good.
    TWAlarmSet tooLong;
    tooLong.owner = &c;
    EXPECT_FALSE(tooLong.ParseIniText("1;" + std::string(4100, ';')));
}

TEST(TWAlarmCondition, LoadAndSave) {
    testsupport::TempProgramFolder folder;
    const auto ini = folder.Path() / "Weather.ini";
    // The temporary stream closes at the end of the statement, so the text is on disk before Load.
    // NumSets promises three sets, but Set1 is empty and just the one before it is loaded.
    std::ofstream(ini) << "[Weather Params]\nWindInKnots=1\n[Alarm Conditions]\nNumSets=3\n"
                          "Set0=1;4,15,1,25.000000,32;\nSet1=\nSet2=0;10,25,1,3.000000,1024;\n";
    TWAlarmCondition c;
    ASSERT_EQ(c.Load(), S_OK);
    ASSERT_EQ(c.sets.size(), 1u);
    EXPECT_TRUE(c.sets[0].enabled);
    // Nothing loaded yet: the term is missing, the set not valid, but not switched off.
    EXPECT_FALSE(c.sets[0].valid);
    EXPECT_FALSE(c.sets[0].terms[0].present);
    EXPECT_EQ(c.BuildExpression(), "");

    // This set is off and has no terms, so it is saved as "0;" and must come back as an empty,
    // disabled set rather than vanish.
    c.sets.push_back(Set(c, {}, false));
    ASSERT_EQ(c.Save(), S_OK);
    platform::IniFile written(ini);
    EXPECT_EQ(written.ReadString("Alarm Conditions", "NumSets", ""), "2");
    EXPECT_EQ(written.ReadString("Alarm Conditions", "Set0", ""), "1;4,15,1,25.000000,32;");
    EXPECT_EQ(written.ReadString("Alarm Conditions", "Set1", ""), "0;");
    // No key of the earlier, longer list survives; the other section stays.
    EXPECT_FALSE(written.ValueExists("Alarm Conditions", "Set2"));
    EXPECT_EQ(written.ReadString("Weather Params", "WindInKnots", ""), "1");

    TWAlarmCondition again;
    ASSERT_EQ(again.Load(), S_OK);
    ASSERT_EQ(again.sets.size(), 2u);
    EXPECT_FALSE(again.sets[1].enabled);
    EXPECT_TRUE(again.sets[1].terms.empty());

    // No file, no section, no NumSets: the sets stay as they are.
    std::filesystem::remove(ini);
    EXPECT_EQ(again.Load(), S_OK);
    EXPECT_EQ(again.sets.size(), 2u);
}

TEST(TWAlarmCondition, ValidationAgainstLoadedData) {
    testsupport::TempProgramFolder folder;
    TWAlarmCondition c;
    c.sets = {Set(c, {Term(c, 4, 15, 1, 25, 32)})};
    // A forecast without wind: the enabled set is switched off, once reported.
    c.presentAttributes = {c.catalogue[0]};
    EXPECT_FALSE(c.ValidateSets());
    EXPECT_FALSE(c.sets[0].enabled);
    EXPECT_FALSE(c.sets[0].terms[0].present);
    // Reading the flag resets it: the first call reports the change made by ValidateSets, the
    // second already says unchanged.
    EXPECT_FALSE(c.TakeSetsUnchangedFlag());
    EXPECT_TRUE(c.TakeSetsUnchangedFlag());
    // Wind later: valid again, but left off until the navigator checks it.
    c.presentAttributes = {c.catalogue[2], c.catalogue[3]};
    EXPECT_TRUE(c.ValidateSets());
    EXPECT_FALSE(c.sets[0].enabled);
    EXPECT_TRUE(c.TakeSetsUnchangedFlag());
}

TEST(TWAlarmCondition, Units) {
    struct Case {
        const char* name;
        int from;
        double value;
        int to;
        int op;
        double expected;
    };
    const double knot = 1852.0 / 3600.0;
    // A target of 0 means the base unit for the source: knots become m/s, and inches become
    // millimetres. Units of different quantities, such as seconds and degrees, pass the value
    // through and still return S_OK. The mph factor is written out in full because 0.44704 would
    // put the result about 1.4e-5 off, far outside the tolerance.
    const Case cases[] = {
        {"mph to knots", 64, 10, 32, 0, 10 * 0.4470392589877243 / knot},
        {"knots to m/s", 32, 25, 0, 0, 25 * knot},
        {"m/s to knots and back", 128, 25 * knot, 32, 0, 25},
        {"m to m", 1024, 10, 1024, 0, 10},
        {"seconds to degrees", 0x8000, 10, 0x20000, 0, 10},
        {"Pa to hPa", 0x10000, 101325, 1, 0, 1013.25},
        {"Pa to mmHg", 0x10000, 101325, 2, 0, 101325 * 0.00750062},
        {"K to C", 16, 273.15, 4, 0, 0},
        {"ft to m", 2048, 10, 1024, 0, 3.048},
        {"in to mm", 8192, 1, 0, 0, 25.4},
        {"m/s to Beaufort", 128, 0.25, 256, 0, 1},
        {"m/s to Beaufort at the top", 128, 32.65, 256, 0, 12},
    };
    for (const auto& k : cases) {
        // Starting from -1, a value no row expects, reveals a conversion that returns S_OK without
        // writing its result.
        double r = -1;
        ASSERT_EQ(TWAlarmCondition::ConvertUnit(k.from, k.value, k.to, &r, k.op), S_OK) << k.name;
        // The tolerance is relative for large values and stays at 1e-9 for those below 1; a purely
        // relative one would be zero for the K to C row, which expects 0.
        EXPECT_NEAR(r, k.expected, 1e-9 * std::max(1.0, std::fabs(k.expected))) << k.name;
    }
    EXPECT_EQ(TWAlarmCondition::ConvertUnit(1, 1, 2, nullptr, 0), E_INVALIDARG);
    // The second argument selects the upper or lower edge of the Beaufort number, and -1 gives the
    // top edge 32.65. An edge belongs to the higher number: 5.45 closes force 3 but counts as 4.
    EXPECT_EQ(BeaufortToSpeed(-1, true), 32.65);
    EXPECT_EQ(BeaufortToSpeed(3, false), 3.35);
    EXPECT_EQ(SpeedToBeaufort(5.45), 4);

    TWAlarmCondition c(std::filesystem::temp_directory_path() / "unused-weather.ini");
    std::vector<std::string> names;
    std::vector<std::int32_t> bits;
    // The units depend on kind and quantity; the attribute's name is left empty and is not needed.
    const TWAttribute wind{4, 15, ""};
    ASSERT_EQ(c.GetAllowedUnits(&wind, &names, &bits), S_OK);
    EXPECT_EQ(bits, (std::vector<std::int32_t>{128, 32, 64, 256}));
    EXPECT_EQ(names.front(), "Meters/Second");
    EXPECT_EQ(c.GetAllowedUnits(nullptr, &names, &bits), E_INVALIDARG);
    EXPECT_EQ(TWAlarmCondition::UnitName(0x20000, true), "\xC2\xB0");
    // Units are single bits, so 3 combines two of them and has no name.
    EXPECT_EQ(TWAlarmCondition::UnitName(3, false), "");
}

TEST(TWAlarmCondition, NumbersIgnoreTheLocale) {
    testsupport::TempProgramFolder folder;
    weathertest::CommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "localedef could not build de_DE.UTF-8 (install locales)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Without a decimal comma in effect the checks below would prove nothing. A value written as
    // 25,000000 would split into two fields, since the comma also separates the fields of a term.
    ASSERT_STREQ(probe, "1,5");  // the locale is really in effect
    TWAlarmCondition c;
    c.sets = {Set(c, {Term(c, 4, 15, 1, 25, 32), Term(c, 10, 25, 1, 3, 1024)})};
    EXPECT_EQ(c.BuildExpression(), "4,15,>,12.861111&10,25,>,3.000000");
    EXPECT_EQ(c.sets[0].ToIniText(), "1;4,15,1,25.000000,32;10,25,1,3.000000,1024;");
    TWAlarmTerm t;
    t.owner = &c;
    ASSERT_TRUE(t.ParseIniText("4,15,1,25.5,32"));
    EXPECT_EQ(t.value, 25.5);
    EXPECT_EQ(Term(c, 10, 25, 1, 3.5, 1024).Describe(), "Total Waves Height above 3.5 m");
}
