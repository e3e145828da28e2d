#pragma once
// The weather download records: the subscription with its products and parameters, the
// pending subscription request, the data request with its products, and the description
// of a downloaded forecast. Plain values: copying copies everything they hold. GUI thread.
//
// Date-times are days since 30 December 1899 00:00 local time, the fraction being the
// time of day (the scale of the documents' OLE automation dates). -1, -1.0 and the empty
// text stand for "no value" in the request records.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One downloadable parameter of a product.
struct WeatherSub_Object {
    std::string Name;
    std::string Description;
    double Weight = 0.0;        // size per square degree and time step (download estimate)
    double HeaderWeight = 0.0;  // fixed size, added once
    std::int32_t Id = 0;

    bool operator==(const WeatherSub_Object&) const = default;
};

// One subscribed product (a forecast model).
struct WeatherSub_Product {
    std::string Name;
    std::string Description;
    double ValidUntil = 1.0;  // end of the subscription (date-time)
    std::int32_t Id = 0;
    std::string CoverageName;
    double AreaLimit = 0.0;  // largest area of one request, square degrees
    std::string CoverageGuid;
    double North = 0.0, South = 0.0, West = 0.0, East = 0.0;  // degrees
    std::map<std::int32_t, WeatherSub_Object> Objects;        // by parameter id
    std::vector<std::int32_t> TimeSteps;                      // hours, document order
    std::vector<std::int32_t> Periods;                        // days, document order

    // The parameter of that id, or none.
    const WeatherSub_Object* FindObject(std::int32_t id) const;
};

// The ids listed first, in this order, when they are subscribed.
inline constexpr std::int32_t PreferredProductOrder[] = {9, 1, 5, 12, 7, 8, 11, 13, 14, 6, 10};

// The current subscription. Test Loaded before touching Products or ProductOrder.
struct WeatherSub {
    std::map<std::int32_t, WeatherSub_Product> Products;  // by product id
    std::vector<std::int32_t> ProductOrder;               // display order
    bool Loaded = false;

    void Clear();
    const WeatherSub_Product* FindProduct(std::int32_t id) const;
    // ProductOrder from Products: the preferred ids held, then the others ascending.
    void BuildProductOrder();
};

// The state of the pending subscription request.
struct WeatherSubRequest {
    std::int32_t State = -1;       // engine state code; -1 none (2: response received)
    std::int32_t Percentage = -1;  // 0 to 100; -1 none
    std::string Error;             // empty: none
    bool Loaded = false;           // last filled from a Subscription document

    void Clear() { *this = WeatherSubRequest(); }
};

// One requested product.
struct WeatherRequestProduct {
    std::int32_t Period = -1;                                 // days
    std::int32_t TimeStep = -1;                               // hours
    std::int32_t ProductId = -1;                              // WeatherSub_Product::Id
    double North = 0.0, South = 0.0, West = 0.0, East = 0.0;  // degrees
    std::vector<std::int32_t> Parameters;                     // parameter ids, in the order chosen
    bool Flag = false;                                        // the panel's own mark; not in the documents
};

// One data request.
struct WeatherRequest {
    std::int32_t Percentage = -1;
    std::int32_t RequestId = -1;
    std::string Error;
    std::int32_t State = -1;
    double SendTime = -1.0;
    double StartDate = -1.0;
    double ScheduledTime = -1.0;
    std::string Id;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" once the request text was built
    std::vector<WeatherRequestProduct> Products;
    bool Loaded = false;  // last filled from a DORO_Requests document

    void Clear() { *this = WeatherRequest(); }
};

// The description of one downloaded forecast file (its .winfo document).
struct WeatherFileInfo {
    std::string FileName;  // full path of the data file
    double SendTime = -1.0;
    double StartDate = -1.0;
    std::string Name;  // forecast model
    std::string Description;
    std::int32_t Period = -1;    // days
    std::int32_t TimeStep = -1;  // hours
    double North = 0.0, South = 0.0, West = 0.0, East = 0.0;
    bool Loaded = false;
    std::vector<WeatherSub_Object> Objects;

    void Reset() { *this = WeatherFileInfo(); }
};
