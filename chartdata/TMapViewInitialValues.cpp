#include "chartdata/TMapViewInitialValues.h"

TMapViewDisplaySettings TMapViewDisplaySettings::InitialDefaults() {
    TMapViewDisplaySettings s;
    s.r4[0] = 2.0f;
    s.r4[1] = 30.0f;
    s.r4[2] = 30.0f;
    s.r4[3] = 30.0f;
    s.r4[4] = 1.0f;
    s.r4[5] = 5.0f;
    return s;
}

const TMapViewInitialValues& DefaultInitialValues() {
    static const TMapViewInitialValues values;
    return values;
}
