// chartdb pick: lists the chart objects a view shows around a position.
#include <cmath>
#include <iostream>
#include <string>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/Picking.h"
#include "platform/chartengine/S57Dictionary.h"
#include "tools/chartdb/DrawCommands.h"
#include "tools/chartdb/DrawView.h"

using namespace chartengine;

int RunPick(int argc, char** argv) {
    DrawViewArgs args;
    args.scale = 50000;
    args.width = 1000;
    args.height = 1000;
    std::string error;
    if (!ParseDrawViewArgs(argc, argv, args, error)) {
        std::cerr << "chartdb pick: " << error << "\n"
                  << "usage: chartdb pick <db> --lat D --lon D [--radius-px N] [--scale N] [--width N] [--height N]\n";
        return 2;
    }
    DrawSession session;
    if (!OpenDrawSession(args, session, error)) {
        std::cerr << "chartdb pick: " << error << "\n";
        return 1;
    }
    const QPointF centre(args.width / 2.0, args.height / 2.0);
    const auto found = VisibleObjectsAround(session.QueryList(), session.view, args.properties, centre, args.radiusPx);
    const S57Dictionary& dict = S57Dictionary::Instance();
    std::cout << found.size() << " object(s)\n";
    for (const VisibleObject& v : found) {
        const ChartObject& o = *v.object;
        const ObjectClassInfo* cls = dict.FindClass(o.classCode);
        static const char* kPrimitive[] = {"none", "point", "line", "area"};
        std::cout << (cls ? cls->acronym : std::to_string(o.classCode)) << " id=" << o.id << " "
                  << kPrimitive[static_cast<int>(o.primitive) & 3] << " dataset=" << v.dataset->header.cellName;
        if (!std::isnan(o.depth)) std::cout << " depth=" << o.depth;
        std::cout << "\n";
        for (const Attribute& a : o.attributes) {
            const AttributeInfo* info = dict.FindAttribute(a.code);
            std::cout << "    " << (info ? info->acronym : std::to_string(a.code)) << " = " << a.value << "\n";
        }
    }
    return 0;
}
