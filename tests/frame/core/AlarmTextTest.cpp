// The alarm texts the program words: the language file's text where it has one, the
// English given otherwise, with the names and numbers put in their places; worded anew
// when the language changes.
#include <gtest/gtest.h>

#include <fstream>

#include "frame/core/LanguageTexts.h"
#include "platform/win/IniFile.h"
#include "tests/support/TempProgramFolder.h"

namespace {

// Each case gives a language file, an entry number, the English text and the values. The text
// comes from the entry when the file has one and from the English otherwise, and then each %n is
// replaced by the value of that number, counted from 1.
TEST(AlarmTextTest, TheLanguageFileWordsTheTextWithItsValuesInPlace) {
    testsupport::TempProgramFolder folder("alarm-text");
    const std::filesystem::path file = folder.Path() / "norsk.lng";
    // Entry 8 names %2 before %1, so the values must go in by number and not in the order in which
    // the marks appear: with "too short" and "\"A\"" it gives Rute "A" avvist: too short.
    std::ofstream(file) << "[AlarmText]\n5=Kritisk punkt CP %1\n8=Rute %2 avvist: %1\n";
    struct Case {
        const char* name;
        std::filesystem::path file;
        int number;
        const char* english;
        std::vector<std::string> values;
        std::string shown;
    } cases[] = {
        {"no file: the English", {}, 5, "Critical point CP %1", {"3"}, "Critical point CP 3"},
        {"the file's text", file, 5, "Critical point CP %1", {"3"}, "Kritisk punkt CP 3"},
        {"places in another order",
         file,
         8,
         "Route %1 refused: %2",
         {"too short", "\"A\""},
         "Rute \"A\" avvist: too short"},
        {"an entry the file lacks: the English", file, 3, "Vessel OFF TRACK", {}, "Vessel OFF TRACK"},
        {"a value holding a place mark stays as it is", file, 5, "", {"%2"}, "Kritisk punkt CP %2"},
        {"a place without a value stays as written", {}, 1, "%1 and %2 and 100%", {"one"}, "one and %2 and 100%"},
        {"a file that is missing: the English",
         folder.Path() / "missing.lng",
         5,
         "Critical point CP %1",
         {"1"},
         "Critical point CP 1"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the choice of file outlasts a call: the cases with an
        // empty path must get the English although an earlier case used norsk.lng.
        SetAlarmTextFile(c.file);
        std::string shown;
        // A braced list has its length fixed in the source, so each count of values needs a call
        // of its own. The default branch passes exactly two; a case with three values would lose
        // its third here.
        switch (c.values.size()) {
            case 0:
                shown = AlarmText(c.number, c.english);
                break;
            case 1:
                shown = AlarmText(c.number, c.english, {c.values[0]});
                break;
            default:
                shown = AlarmText(c.number, c.english, {c.values[0], c.values[1]});
                break;
        }
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    // The file setting is shared by the whole process, so it is put back to no file before later
    // tests ask for texts.
    SetAlarmTextFile({});
}

}  // namespace

namespace {

// Alarms listed in one language are worded anew in the next, their names and numbers kept.
TEST(AlarmTextTest, AListedTextIsWordedAnewInTheNextLanguage) {
    // Both files are loaded from text in memory, so this test needs no folder and leaves the file
    // set by SetAlarmTextFile alone.
    platform::IniFile english, norsk;
    // The English wordings serve as patterns here: a listed text is matched against them to find
    // its entry and its values. "Critical point CP 12" fits entry 5 with %1 = 12. Entries 50 and
    // 51 are the joints of a list, a comma between names and "and" before the last.
    english.LoadFromText(
        "[AlarmText]\n5=Critical point CP %1\n8=Received route %1 refused: %2\n16=%1 from the other station "
        "refused: %2\n21=Weather Download Error: %1\n23=From the other station: %1 %2\n25=waypoint %1 was never "
        "received\n46=Port %1 (%2) cannot be opened: no data for %3.\n48=%1 stored object(s) replaced\n50=%1, "
        "%2\n51=%1 and %2\n[ObjectClass]\n27=Caution area\n[SensorName]\n1=position 1\n5=heading 1\n13=depth\n");
    // Entry 21 is left out on purpose of the case that needs it: a text whose entry has no wording
    // in the next language must stay as it was. Entries are found by number, so their order in the
    // section, here 48 before 46, does not matter.
    norsk.LoadFromText(
        "[AlarmText]\n5=Kritisk punkt CP %1\n8=Mottatt rute %1 avvist: %2\n16=%1 fra den andre stasjonen "
        "avvist: %2\n23=Fra den andre stasjonen: %1 %2\n25=veipunkt %1 ble aldri mottatt\n48=%1 lagrede "
        "objekt(er) erstattet\n46=Port %1 (%2) kan ikke åpnes: ingen data for %3.\n50=%1, %2\n51=%1 og "
        "%2\n[ObjectClass]\n27=Varselsone\n[SensorName]\n1=posisjon 1\n5=kurs 1\n13=dybde\n");
    // Here listed is the text as worded in English, and shown is what must come out for the second
    // language, including any value that is itself a text, a class name or a sensor name with an
    // entry.
    struct Case {
        const char* name;
        const char* listed;
        const char* shown;
    } cases[] = {
        {"a number kept", "Critical point CP 12", "Kritisk punkt CP 12"},
        {"two values kept", "Received route \"A: B\" refused: no waypoints",
         "Mottatt rute \"A: B\" avvist: no waypoints"},
        {"the longer wording wins over a shorter one that also fits",
         "backup.zip from the other station refused: damaged", "backup.zip fra den andre stasjonen avvist: damaged"},
        {"an entry the next language lacks: as it was", "Weather Download Error: timed out",
         "Weather Download Error: timed out"},
        {"a text no entry words, inside another: as it was", "From the other station: Route stored",
         "Fra den andre stasjonen: Route stored"},
        {"a caption and a sentence the program words, with blanks in both",
         "From the other station: zavivuv.dat 3 stored object(s) replaced",
         "Fra den andre stasjonen: zavivuv.dat 3 lagrede objekt(er) erstattet"},
        {"a text no entry words: as it was", "Danger CPA: NORDSTERN", "Danger CPA: NORDSTERN"},
        {"a reason the program words is worded anew inside the text",
         "Received route \"R4\" refused: waypoint 44 "
         "was never received",
         "Mottatt rute \"R4\" avvist: veipunkt 44 ble aldri mottatt"},
        {"a chart object's class name", "Caution area", "Varselsone"},
        {"a port's inputs, a list of names",
         "Port COM1 (/dev/ttyUSB0) cannot be opened: no data for position 1, "
         "heading 1 and depth.",
         "Port COM1 (/dev/ttyUSB0) kan ikke åpnes: ingen data for posisjon 1, kurs 1 og dybde."},
        {"a port's one input", "Port COM2 (/dev/ttyS1) cannot be opened: no data for depth.",
         "Port COM2 (/dev/ttyS1) kan ikke åpnes: ingen data for dybde."},
        {"a text with \"and\" in it is no list", "Sounder and log refused: busy", "Sounder and log refused: busy"},
    };
    // Values are reworded in turn. "From the other station: zavivuv.dat 3 stored object(s)
    // replaced" fits entry 23, whose second value fits entry 48 with %1 = 3, so both layers change
    // and the file name stays. "Sounder and log refused: busy" has the shape of entry 51 but must
    // come back unchanged, since its parts are no known names.
    for (const Case& c : cases) EXPECT_EQ(RewordedAlarmText(english, norsk, c.listed), c.shown) << c.name;
}

}  // namespace
