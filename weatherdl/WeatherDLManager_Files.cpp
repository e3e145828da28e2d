// The described forecast files of the weather download manager.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "weatherdl/WeatherDLManager.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"
#include "weatherdl/xml/WeatherDocuments.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGribMark = ".prognosis.grb";
constexpr const char* kCycloneMark = ".cyclones.xml";
// A file stamped up to this long before the request was sent still counts as its own
// (days; 5 seconds).
constexpr double kStampTolerance = 0.00005787037;
// Two day counts closer than this are taken as the same whole second; testing for equality instead
// would fail on the rounding of fractions such as 43201/86400.
constexpr double kOneSecond = 1.0 / 86400.0;

// The search starts again from the front after each removal, so a mark formed when its two sides
// join goes too: with the part "ab", "aabb" becomes "ab" and then nothing. The part must not be
// empty, or the loop would not end.
void RemoveAll(std::string& text, const std::string& part) {
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
}

// Days since 30 December 1899 of a civil date (proleptic Gregorian).
double DaysFromCivil(int y, int m, int d) {
    // The year is counted from March, so that the leap day comes last: January and February belong
    // to the year before. 29 February 2024 is day 365 of the year that began in March 2023,
    // counted from 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 1 March of year 0 to 1 January 1970, and 25569 the distance from
    // 30 December 1899 to that same day. For 1 January 1970 the era is 4, the year of the era 369
    // and the day of the era 135080: 584388 + 135080 - 719468 = 0, so the result is 25569.
    const long days1970 = static_cast<long>(era) * 146097 + doe - 719468;
    return static_cast<double>(days1970 + 25569);
}

// The description file of a forecast file.
fs::path InfoPathOf(const fs::path& weatherFolder, const std::string& forecastName) {
    // Both kinds of forecast file lead here by their stem, so a ".prognosis.grb" and a
    // ".cyclones.xml" with the same stem share one description.
    return weatherFolder / "winfo" / (WeatherDLManager::ForecastStem(forecastName) + ".winfo");
}

// The part of a stored path after its last separator ("/" or "\\").
std::string LastPathPart(const std::string& path) {
    // The backslash is looked for as well because std::filesystem takes it for an ordinary
    // character on POSIX systems. A path that ends in a separator gives an empty name, which
    // LoadInfoFiles passes over.
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// A file that was not there gives false as well, since fs::remove then returns false without an
// error. The delete methods therefore report a missing file as a failure.
bool RemoveFile(const fs::path& path) {
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

}  // namespace

bool WeatherDLManager::IsForecastFileName(const std::string& name) {
    return name.find(kGribMark) != std::string::npos || name.find(kCycloneMark) != std::string::npos;
}

// The stem keeps the stamp and the model: "2024-03-05 06-00-00 ABC.prognosis.grb" gives
// "2024-03-05 06-00-00 ABC". A name without a mark comes back unchanged.
std::string WeatherDLManager::ForecastStem(const std::string& name) {
    std::string stem = name;
    RemoveAll(stem, kGribMark);
    RemoveAll(stem, kCycloneMark);
    return stem;
}

// Digits are read at fixed positions and the characters between them are not compared. "2024-03-05
// 06-00-00 ABC" gives 45356.25: day 45356 and six of 24 hours. The scale is that of SendTime, so
// the two can be subtracted.
double WeatherDLManager::StemTimeStamp(const std::string& stem) {
    if (stem.size() < 19) return -1.0;
    auto number = [&](std::size_t from, std::size_t count, int& out) {
        out = 0;
        for (std::size_t k = from; k < from + count; ++k) {
            // The cast matters for bytes above 127: std::isdigit is undefined for a negative char.
            if (!std::isdigit(static_cast<unsigned char>(stem[k]))) return false;
            out = out * 10 + (stem[k] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) || !number(14, 2, mi) ||
        !number(17, 2, s))
        return -1.0;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it indexes kDays. The table gives February 29 days, and the leap
    // test then refuses that day in common years, so 2023-02-29 is unreadable while 2024-02-29 is
    // not.
    if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 ||
        mi > 59 || s > 59)
        return -1.0;
    return DaysFromCivil(y, mo, d) + (h * 3600 + mi * 60 + s) / 86400.0;
}

bool WeatherDLManager::IsOwnForecastPath(const fs::path& path) const {
    // Only a forecast file right inside the weather folder: a description pointing
    // anywhere else must not make us load or delete that file.
    const std::string name = path.filename().string();
    // The folders are compared as paths, without a look at the disk, so another spelling of the
    // same folder through a link does not match. An empty WeatherFolder is refused first because a
    // bare file name has an empty parent and would equal it.
    return !WeatherFolder.empty() && path.parent_path() == WeatherFolder && IsForecastFileName(name) &&
           name.find("..") == std::string::npos;
}

// Newest first; forecasts with equal send times keep their order. The index given to
// DeleteWeatherFile counts in this list.
void WeatherDLManager::SortForecastFiles() {
    std::stable_sort(ForecastFiles.begin(), ForecastFiles.end(),
                     [](const WeatherFileInfo& a, const WeatherFileInfo& b) { return a.SendTime > b.SendTime; });
}

// Descriptions are added to ForecastFiles without emptying it first, so a second call would list
// them again. Ready is not asked here; only WeatherFolder has to be set.
HRESULT WeatherDLManager::LoadInfoFiles() {
    try {
        std::error_code ec;
        // With the error code form, a winfo folder that does not exist just ends the loop, and the
        // result is S_OK with nothing added.
        for (fs::directory_iterator it(WeatherFolder / "winfo", ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() != ".winfo") continue;
            WeatherFileInfo info;
            if (!LoadWeatherFileInfo(info, file)) continue;
            if (!IsOwnForecastPath(fs::path(info.FileName))) {
                // A description written where the program folder was before (moved or
                // restored elsewhere) names its file by a path that is no more: the file
                // of that name in this weather folder is meant, when the description is
                // its own and the file is there.
                const std::string name = LastPathPart(info.FileName);
                std::error_code there;
                if (name.empty() || !IsOwnForecastPath(WeatherFolder / name) ||
                    file.filename().string() != ForecastStem(name) + ".winfo" ||
                    !fs::is_regular_file(WeatherFolder / name, there))
                    continue;
                // Only the entry in memory gets the new path. The description on disk keeps the
                // old one and is matched anew at each load.
                info.FileName = (WeatherFolder / name).string();
            }
            ForecastFiles.push_back(std::move(info));
        }
        SortForecastFiles();
        return S_OK;
    } catch (const std::exception&) {
        ErrorText = "Exception occurred in LoadInfoFiles.";
        return E_FAIL;
    }
}

// TimerMethod calls this once the final report is in RequestState. A file belongs to the request
// when its model names a product of SentRequest in CurrentSubscription and its stamp fits the send
// time. With no such file the result is E_FAIL; a failed save also ends the walk with E_FAIL,
// while files described before it stay in the lists.
HRESULT WeatherDLManager::CreateInfoFromRequest() {
    return Guarded("CreateInfoFromRequest", [&]() -> HRESULT {
        HRESULT result = E_FAIL;
        bool described = false;
        std::error_code ec;
        for (fs::directory_iterator it(WeatherFolder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!IsForecastFileName(name)) continue;
            const fs::path path = WeatherFolder / name;
            const auto known = std::find_if(ForecastFiles.begin(), ForecastFiles.end(),
                                            [&](const WeatherFileInfo& f) { return f.FileName == path.string(); });
            const std::string stem = ForecastStem(name);
            // The stamp takes 19 characters and a space follows, so the model starts at 20; 22
            // asks for a model of at least two characters.
            if (stem.size() < 22) continue;
            const std::string model = stem.substr(20);
            const double stamp = StemTimeStamp(stem);
            if (stamp < 0) continue;
            if (known != ForecastFiles.end()) {
                // Two requests sent within one second share their stamp, so the second
                // download wrote its files over the first's: those are described anew. A
                // file an earlier download wrote stays as it was described.
                std::error_code written;
                const auto writtenAt = fs::last_write_time(path, written);
                if (written || writtenAt < DataRequestedAt || std::abs(RequestState.SendTime - stamp) >= kOneSecond)
                    continue;
            }
            const WeatherRequestProduct* product = nullptr;
            const WeatherSub_Product* subscribed = nullptr;
            for (const auto& p : SentRequest.Products) {
                const WeatherSub_Product* s = CurrentSubscription.FindProduct(p.ProductId);
                // Only a stamp older than the request is limited. For a request sent at 12:00:10,
                // a file stamped 12:00:07 is 0.0000347 days older and passes, while one stamped
                // 12:00:00 is 0.000116 days older and does not. A later stamp passes whatever the
                // distance.
                if (s && s->Name == model && RequestState.SendTime - stamp <= kStampTolerance) {
                    product = &p;
                    subscribed = s;
                    break;
                }
            }
            if (!product) continue;
            described = false;
            WeatherFileInfo info;
            info.FileName = path.string();
            info.SendTime = RequestState.SendTime;
            info.StartDate = RequestState.StartDate;
            info.Name = subscribed->Name;
            info.Description = subscribed->Description;
            info.Period = product->Period;
            info.TimeStep = product->TimeStep;
            info.North = product->North;
            info.South = product->South;
            info.West = product->West;
            info.East = product->East;
            for (std::int32_t id : product->Parameters)
                if (const WeatherSub_Object* o = subscribed->FindObject(id)) info.Objects.push_back(*o);
            // A description needs a parameter to be read back. When the subscription
            // names none of the parameters asked for, the file holds what the product
            // gives: its parameters describe it, so that it stays listed and ages out.
            if (info.Objects.empty())
                for (const auto& [id, object] : subscribed->Objects) info.Objects.push_back(object);
            std::error_code mk;
            if (!fs::is_directory(WeatherFolder / "winfo", mk)) fs::create_directory(WeatherFolder / "winfo", mk);
            if (SaveWeatherFileInfo(info, WeatherFolder / "winfo" / (stem + ".winfo"))) {
                if (known != ForecastFiles.end())
                    *known = info;
                else
                    ForecastFiles.push_back(info);
                DownloadedFiles.push_back(info);
                described = true;
            } else {
                ErrorText = "Failed to generate .winfo file xml data for downloaded model.";
            }
            if (!described) {
                ErrorText = "Failed to create .winfo file for downloaded model.";
                break;
            }
        }
        if (described) {
            SortForecastFiles();
            result = S_OK;
        }
        return result;
    });
}

HRESULT WeatherDLManager::DeleteWeatherFile(std::uint32_t index) {
    return Guarded("DeleteWeatherFile", [&]() -> HRESULT {
        if (ForecastFiles.empty()) {
            ErrorText = "No weather files are present!";
            return E_ABORT;
        }
        if (index >= ForecastFiles.size()) {
            ErrorText = FormatComError(E_INVALIDARG);
            return E_INVALIDARG;
        }
        const WeatherFileInfo chosen = ForecastFiles[index];
        bool dataDeleted = false, infoDeleted = false;
        const auto found = std::find_if(ForecastFiles.begin(), ForecastFiles.end(),
                                        [&](const WeatherFileInfo& f) { return f.FileName == chosen.FileName; });
        if (found != ForecastFiles.end()) {
            const fs::path path(found->FileName);
            if (IsOwnForecastPath(path)) {
                dataDeleted = RemoveFile(path);
                infoDeleted = RemoveFile(InfoPathOf(WeatherFolder, path.filename().string()));
            }
            // The entry goes even when a removal failed, so a forecast whose file is already gone
            // can still be taken off the list. The result tells of the failure afterwards, the
            // data file first.
            ForecastFiles.erase(found);
        }
        if (!dataDeleted) {
            ErrorText = "Failed to erase weather data file!";
            return E_FAIL;
        }
        if (!infoDeleted) {
            ErrorText = "Failed to erase weather info file!";
            return E_FAIL;
        }
        return S_OK;
    });
}

// The count is set only once there are forecasts to look at; on an earlier return the caller's
// value is left as it was.
HRESULT WeatherDLManager::DeleteOldWeatherFiles(double days, std::int32_t& deleted) {
    return Guarded("DeleteOldWeatherFiles", [&]() -> HRESULT {
        if (ForecastFiles.empty()) {
            ErrorText = "No weather files are present!";
            return E_ABORT;
        }
        const double now = CurrentLocalDateTime();
        deleted = 0;
        bool all = true;
        for (std::size_t k = 0; k < ForecastFiles.size();) {
            const WeatherFileInfo& f = ForecastFiles[k];
            // The age must exceed the limit: with days = 7 and now = 45363.5, a forecast sent at
            // 45356.25 goes and one sent at 45356.5 stays. Written as a negation, an age that is
            // not a number keeps the file.
            if (!(now - f.SendTime > days)) {
                ++k;
                continue;
            }
            const fs::path path(f.FileName);
            bool dataDeleted = false, infoDeleted = false;
            if (IsOwnForecastPath(path)) {
                dataDeleted = RemoveFile(path);
                infoDeleted = RemoveFile(InfoPathOf(WeatherFolder, path.filename().string()));
            }
            if (dataDeleted && infoDeleted)
                ++deleted;
            else
                all = false;
            // An entry stays listed as long as its description could not be removed, so a later
            // call tries it again. It is then stepped over, or the loop would never end; after an
            // erase, k already points at the next entry.
            if (infoDeleted)
                ForecastFiles.erase(ForecastFiles.begin() + static_cast<std::ptrdiff_t>(k));
            else
                ++k;
        }
        if (all) return S_OK;
        ErrorText = "Failed to delete one or more files.";
        return E_FAIL;
    });
}
