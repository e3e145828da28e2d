// aisdump against gpsd: the real-traffic sample is decoded by aisdump and every message
// of the types the workstation takes must agree with gpsd's decode of the same type and
// MMSI (positions to 1e-5 degree, speed and course to 0.1, texts equal; an aid's name is
// gpsd's first 20 characters, the rest being the name extension the workstation does not
// read). On the sample and on a recorded receiver log, aisdump must decode as many
// messages of each type it takes as gpsdecode does: a shortfall is a dropped message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace fs = std::filesystem;

namespace {

// $ZAVIVU_SHARED_DATA/ais, else the shared folder beside the source tree.
fs::path SampleFolder() {
    const char* shared = std::getenv("ZAVIVU_SHARED_DATA");
    return fs::path(shared != nullptr ? shared : ZAVIVU_SHARED_DATA_DEFAULT) / "ais";
}

std::vector<QJsonObject> ReadObjects(std::istream& in) {
    std::vector<QJsonObject> objects;
    std::string line;
    while (std::getline(in, line)) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        if (doc.isObject()) objects.push_back(doc.object());
    }
    return objects;
}

// The JSON objects a command prints, one a line.
std::vector<QJsonObject> RunForObjects(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    ::pclose(pipe);
    std::istringstream in(text);
    return ReadObjects(in);
}

std::vector<QJsonObject> RunAisdump(const fs::path& log) {
    return RunForObjects(std::string(AISDUMP_PROGRAM) + " '" + log.string() + "'");
}

double Tolerance(const QString& key) {
    if (key == "lat" || key == "lon") return 1e-5;
    return 0.051;  // values in tenths (speed, course, draught, met values)
}

// Empty when our object agrees with gpsd's on every key both carry, else the first
// disagreement.
std::string Disagreement(const QJsonObject& ours, const QJsonObject& gpsd) {
    for (auto it = ours.begin(); it != ours.end(); ++it) {
        const QString key = it.key();
        if (!gpsd.contains(key)) continue;
        const QJsonValue mine = it.value(), theirs = gpsd.value(key);
        if (mine.isDouble() && theirs.isDouble()) {
            if (std::fabs(mine.toDouble() - theirs.toDouble()) > Tolerance(key))
                return key.toStdString() + ": " + std::to_string(mine.toDouble()) + " vs " +
                       std::to_string(theirs.toDouble());
        } else if (mine.isString() && theirs.isString()) {
            QString expected = theirs.toString();
            if (key == "name") expected = expected.left(20).trimmed();
            if (mine.toString() != expected)
                return key.toStdString() + ": \"" + mine.toString().toStdString() + "\" vs \"" +
                       expected.toStdString() + "\"";
        } else if (mine.isBool() && theirs.isBool()) {
            if (mine.toBool() != theirs.toBool()) return key.toStdString();
        }
    }
    return {};
}

TEST(AisDumpAgainstGpsd, SampleMessagesAgree) {
    const fs::path folder = SampleFolder();
    if (!fs::exists(folder / "sample.aivdm") || !fs::exists(folder / "sample.aivdm.js.chk"))
        GTEST_SKIP() << "the AIS sample is not in the shared data";
    std::ifstream chk(folder / "sample.aivdm.js.chk");
    const std::vector<QJsonObject> gpsd = ReadObjects(chk);
    const std::vector<QJsonObject> ours = RunAisdump(folder / "sample.aivdm");
    ASSERT_FALSE(ours.empty()) << "aisdump printed nothing";

    const std::set<int> checked = {1, 2, 3, 5, 8, 12, 14, 18, 21, 24};
    std::set<int> typesSeen;
    for (const QJsonObject& mine : ours) {
        const int type = mine.value("type").toInt();
        const qint64 mmsi = mine.value("mmsi").toInteger();
        if (checked.count(type) == 0) continue;
        typesSeen.insert(type);
        std::string firstDisagreement = "gpsd has no message of this type and MMSI";
        bool agreed = false;
        bool gpsdHasOne = false;
        for (const QJsonObject& theirs : gpsd) {
            if (theirs.value("type").toInt() != type || theirs.value("mmsi").toInteger() != mmsi) continue;
            gpsdHasOne = true;
            const std::string d = Disagreement(mine, theirs);
            if (d.empty()) {
                agreed = true;
                break;
            }
            firstDisagreement = d;
        }
        // gpsd reports a class B static message only once both its parts are in; a part
        // without its partner has nothing to compare with.
        if (type == 24 && !gpsdHasOne) continue;
        EXPECT_TRUE(agreed) << "type " << type << " MMSI " << mmsi << ": " << firstDisagreement;
    }
    // Every type is in the sample; one missing means the decoder dropped it.
    EXPECT_EQ(typesSeen, checked);
}

// The messages of each type the workstation takes, "24A" and "24B" for the two parts of
// a class B static report and "8" only for the meteorological and hydrographic report
// (DAC 1, function 11), the one binary broadcast it reads.
using TypeCounts = std::map<std::string, int>;

std::string TakenKind(const QJsonObject& o, bool gpsd) {
    static const std::set<int> kTaken = {1, 2, 3, 5, 12, 14, 18, 21};
    const int type = o.value("type").toInt();
    if (kTaken.count(type) != 0) return std::to_string(type);
    if (type == 8) return o.value("dac").toInt() == 1 && o.value("fid").toInt() == 11 ? "8" : "";
    if (type != 24) return "";
    // gpsdecode's split mode prints part A as "A", and part B as "B" or, when it holds
    // part A of the same MMSI, as the two parts joined without a part.
    if (gpsd) return o.value("part").toString() == "A" ? "24A" : "24B";
    return o.value("part").toInt() == 0 ? "24A" : "24B";
}

TypeCounts CountTaken(const std::vector<QJsonObject>& objects, bool gpsd) {
    TypeCounts counts;
    for (const QJsonObject& o : objects) {
        if (gpsd && o.value("class").toString() != "AIS") continue;
        const std::string kind = TakenKind(o, gpsd);
        if (!kind.empty()) ++counts[kind];
    }
    return counts;
}

std::string Describe(const TypeCounts& counts) {
    std::string text;
    for (const auto& [kind, n] : counts) text += kind + ":" + std::to_string(n) + " ";
    return text;
}

TEST(AisDumpAgainstGpsd, EveryTakenTypeIsDecodedAsOftenAsByGpsdecode) {
    if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gpsdecode is not installed (scripts/install-deps installs gpsd-clients)";
    const fs::path shared = SampleFolder().parent_path();
    const fs::path logs[] = {shared / "ais" / "sample.aivdm", shared / "nmea" / "gpsd" / "ais-nmea.log"};
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    int compared = 0;
    for (const fs::path& log : logs) {
        SCOPED_TRACE(log.string());
        if (!fs::exists(log)) continue;
        // The VDO of the own transponder are left out for both: aisdump without an own
        // MMSI takes none of them, gpsdecode cannot tell them from other vessels' VDM.
        const fs::path vdm = fs::path(scratch.path().toStdString()) / log.filename();
        {
            std::ifstream in(log);
            std::ofstream out(vdm);
            for (std::string line; std::getline(in, line);)
                if (!(line.size() > 6 && line[0] == '!' && line.compare(3, 4, "VDO,") == 0)) out << line << '\n';
        }
        const TypeCounts ours = CountTaken(RunAisdump(vdm), false);
        const TypeCounts gpsd = CountTaken(RunForObjects("gpsdecode -s < '" + vdm.string() + "' 2>/dev/null"), true);
        ASSERT_FALSE(gpsd.empty()) << "gpsdecode decoded nothing";
        EXPECT_EQ(ours, gpsd) << "aisdump " << Describe(ours) << "\ngpsd    " << Describe(gpsd);
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no AIS log in the shared data";
}

}  // namespace
