// aisdump against gpsd: the real-traffic sample is decoded by aisdump and every message
// of the types the workstation takes must agree with gpsd's decode of the same type and
// MMSI (positions to 1e-5 degree, speed and course to 0.1, texts equal; an aid's name is
// gpsd's first 20 characters, the rest being the name extension the workstation does not
// read).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>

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

std::vector<QJsonObject> RunAisdump(const fs::path& log) {
    const std::string command = std::string(AISDUMP_PROGRAM) + " '" + log.string() + "'";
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

}  // namespace
