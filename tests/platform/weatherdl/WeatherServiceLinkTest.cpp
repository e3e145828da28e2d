// The names of delivered files that the download engine writes into our folders.
#include "platform/weatherdl/WeatherServiceLink.h"

#include <gtest/gtest.h>

TEST(WeatherServiceLink, DeliveredNames) {
    struct Case {
        const char* name;
        std::string file;
        bool safe;
    };
    const Case cases[] = {
        {"forecast", "2026-12-13 10-00-00 GFS.prognosis.grb", true},
        {"subscription", "Subscription.xml", true},
        {"empty", "", false},
        {"parent", "..", false},
        {"parent inside", "a..b.grb", false},
        {"up and out", "../x.grb", false},
        {"slash", "a/b.grb", false},
        {"backslash", "a\\b.grb", false},
        {"line feed", "a\nb.grb", false},
        {"delete", "a\x7f.grb", false},
        {"absolute", "/etc/passwd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(weatherdl::IsSafeDeliveredName(c.file), c.safe) << c.name;
}
