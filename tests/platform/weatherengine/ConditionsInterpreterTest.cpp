// The alarm expression: what parses, and the running zone code of fed values.
#include <gtest/gtest.h>

#include "platform/weatherengine/ConditionsInterpreter.h"
#include "platform/weatherengine/WeatherTypes.h"

using namespace weatherengine;

TEST(ConditionsInterpreter, Parsing) {
    struct Case {
        const char* text;
        HRESULT expected;
        size_t sets;
    };
    const Case cases[] = {
        {"", S_OK, 0},
        {"4,15,>,12.861111", S_OK, 1},
        {"4,15,>,12.861111&10,25,>,3.000000", S_OK, 1},
        {"|4,15,>,12.861111", S_OK, 1},  // an empty alternative is ignored
        {"4,15,>,1||3,11,<=,270|", S_OK, 2},
        {"1,5,!=,100000.5&3,11,=,280&3,11,>=,1&3,11,<,2", S_OK, 1},
        {"4,15,>", E_INVALIDARG, 0},
        {"4,15,=>,1", E_INVALIDARG, 0},
        {"4,15,>,12,5", E_INVALIDARG, 0},  // a comma decimal mark is no number here
        {"4,15,>,1&", E_INVALIDARG, 0},    // an empty term is not an empty set
        {"x,15,>,1", E_INVALIDARG, 0},
        {"4,15,>,nan", E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        ConditionsInterpreter in;
        EXPECT_EQ(in.SetExpression(c.text), c.expected) << c.text;
        EXPECT_EQ(in.Sets().size(), c.sets) << c.text;
    }
}

TEST(ConditionsInterpreter, RunningCode) {
    ConditionsInterpreter in;
    ASSERT_EQ(in.SetExpression("4,15,>,12.861111&10,25,>,3.000000|3,11,<,270"), S_OK);
    std::int32_t code = -1;
    in.ResetEvaluation();
    ASSERT_EQ(in.Evaluate(kKindWind, kQtySpeed, 20.0, &code), S_OK);
    EXPECT_EQ(code, kZoneClear);  // waves not known yet
    in.Evaluate(kKindTotalWaves, kQtyWaveHeight, 3.5, &code);
    EXPECT_EQ(code, kZoneAlarm);
    in.ResetEvaluation();
    in.Evaluate(kKindWind, kQtySpeed, 12.861111, &code);  // not above
    in.Evaluate(kKindTotalWaves, kQtyWaveHeight, 5, &code);
    EXPECT_EQ(code, kZoneClear);
    in.Evaluate(kKindTemperature, kQtyTemperature, 260, &code);  // the second set
    EXPECT_EQ(code, kZoneAlarm);
    in.Evaluate(kKindCyclone, kQtyObservation, 3, &code);
    EXPECT_EQ(code, kZoneCyclone);
    EXPECT_EQ(in.Evaluate(1, 5, 0, nullptr), E_INVALIDARG);
}
