// Fuzz driver of the object-class catalogue reader: the input is a ManUpdate.htm file.
// It is parsed from disk and from text, every lookup and the class tree are run over
// what it built, and the rules of every class table are read and matched.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chartmaint/HtmlParser.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
void Walk(manupdate::cHtmlParser& parser, clib::cTable* list, int depth) {
    if (!list || depth > 64) return;
    clib::cRow row(list);
    for (bool ok = row.MoveFirst(); ok; ok = row.MoveNext()) {
        const clib::cText name = row.TextAt(0);
        int found = -1;
        parser.FindName(name.c_str(), &found);
        if (clib::cTable* table = row.TableAt(manupdate::cHtmlParser::kTable)) {
            clib::cRow rules(table);
            const int value1 = rules.ColumnByName("Value1");
            if (rules.MoveFirst() && value1 >= 0) parser.FindClass(rules.TextAt(value1).c_str(), &found);
            while (rules.MoveNext()) {
                int a = 0, b = 0;
                std::vector<std::uint32_t> values;
                manupdate::cHtmlParser::IsIdentifying(rules);
                manupdate::cHtmlParser::AllowsEmpty(rules);
                manupdate::cHtmlParser::GetDefaultValue(rules, &a);
                manupdate::cHtmlParser::GetValueRange(rules, &a, &b);
                manupdate::cHtmlParser::GetValueList(rules, &values);
                manupdate::cHtmlParser::ValueMatches(chartengine::TypedValue::Integer(chartengine::VT_UI1, 3), rules);
                manupdate::cHtmlParser::ValueMatches(chartengine::TypedValue::Real(chartengine::VT_R8, 2.5), rules);
            }
        }
        Walk(parser, row.TableAt(manupdate::cHtmlParser::kChild), depth + 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::ScratchFolder() / "ManUpdate.htm";
    fuzz::WriteBytes(file, data, size);
    manupdate::cHtmlParser parser;
    parser.Parse(file.c_str());
    Walk(parser, parser.Root(), 0);
    std::vector<std::unique_ptr<manupdate::TMUTreeItem>> tree;
    parser.BuildClassTree(&tree);
    parser.ParseText(std::string(reinterpret_cast<const char*>(data), size));
    Walk(parser, parser.Root(), 0);
    return 0;
}
