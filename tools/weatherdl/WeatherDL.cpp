// weatherdl: runs the weather download manager with a given program folder.
//   weatherdl --folder DIR subscribe
//   weatherdl --folder DIR request PRODUCT DAYS HOURS WEST SOUTH EAST NORTH PARAM...
//   weatherdl --folder DIR continue | cancel | list | age DAYS
// A request is polled every 500 ms, printing its percentage; the exit code is 0 on
// success, 1 on failure (and for "continue" with nothing pending), 2 for wrong
// arguments, 3 when the folder's transport is e-mail: the request file is written and
// the request waits for the reply files the navigator brings, which no polling here
// brings, so weatherdl ends at once saying where the file is and whom to send it to (the
// request stays pending for the workstation's weather panel; a later "subscribe" while it
// waits gives the same answer). A folder without a system identifier gets a new random
// one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Registry.h"
#include "weather/IWeatherDownloads.h"
#include "weatherdl/WeatherDLManager.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: weatherdl --folder DIR subscribe\n"
                 "       weatherdl --folder DIR request PRODUCT DAYS HOURS WEST SOUTH EAST NORTH PARAM...\n"
                 "       weatherdl --folder DIR continue | cancel | list | age DAYS\n");
    return 2;
}

bool Number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && end != text && *end == 0;
}

constexpr int kWaitsForReplyFiles = 3;

// Takes the manager's note of the e-mail request file that the workstation's weather
// panel would show; the file goes to the weather folder's Send folder.
class RequestFileNote : public IWeatherDownloadPanel {
public:
    std::string RequestFileName() const override { return name_; }
    std::string RequestFolder() const override { return {}; }
    void SetRequestFile(const std::string& name, const std::string& folder) override {
        name_ = name;
        folder_ = folder;
    }
    bool RequestFileLabelWanted() const override { return false; }
    void ShowRequestFileLabel() override {}
    fs::path Path() const { return name_.empty() ? fs::path() : fs::path(folder_) / name_; }

private:
    std::string name_, folder_;
};

bool ByMail(const WeatherDLManager& manager) { return manager.Config.ProtocolType == 5; }

// The e-mail transport's answer: the request file, whom to send it to, and where the reply
// files go. Returns the exit code of a request that waits for reply files.
int MailAnswer(WeatherDLManager& manager, const RequestFileNote& note) {
    const bool subscription = manager.SubscriptionRequestPending;
    std::string file = note.Path().string();
    // A request made by an earlier run: the file where the manager puts request files,
    // when it is there.
    if (file.empty()) {
        std::string path;
        std::error_code ec;
        if (manager.OnGetRequestFileName(&path) == S_OK && fs::is_regular_file(path, ec)) file = path;
    }
    if (file.empty())
        file = "the one written when the request was made (by default in " + (manager.WeatherFolder / "Send").string() +
               ")";
    const std::string address = manager.DataCentreMailAddress();
    const std::string sendTo =
        address.empty() ? "the data centre's e-mail address, which is not set: set DataCentreMailAddress in section "
                          "[Weather] of " +
                              (manager.WeatherFolder.parent_path() / "Zavivu.ini").string()
                        : "'" + address + "'";
    std::fprintf(stderr,
                 "weatherdl: the transport is e-mail: the %s request file is %s\n"
                 "weatherdl: send it by e-mail to %s, then load the reply files with 'Load Reply Files' on the "
                 "workstation's weather panel (Weather, Data); the request stays pending until then\n",
                 subscription ? "subscription" : "weather forecast", file.c_str(), sendTo.c_str());
    return kWaitsForReplyFiles;
}

// Polls until the request ends: 0 when it ended well, 1 when it failed, 3 when the
// e-mail transport waits for reply files, which no polling brings.
int Follow(WeatherDLManager& manager, const RequestFileNote& note) {
    int last = -2;
    for (;;) {
        bool pollAgain = true;
        const HRESULT hr = manager.TimerMethod(pollAgain);
        const int percent = manager.SubscriptionRequestPending ? manager.SubscriptionRequest.Percentage
                                                               : manager.RequestState.Percentage;
        if (percent != last && percent >= 0) {
            std::printf("%d%%\n", percent);
            std::fflush(stdout);
            last = percent;
        }
        if (IsWeatherDownloadFailure(hr)) {
            std::fprintf(stderr, "weatherdl: %s\n", manager.ErrorText.c_str());
            if (!pollAgain) manager.ClearPending();
            return 1;
        }
        // By e-mail nothing changes until the navigator loads reply files on the weather
        // panel: the engine reports no state at all for a request file just written.
        if (pollAgain && ByMail(manager)) return MailAnswer(manager, note);
        if (!pollAgain) {
            const std::string error =
                manager.SubscriptionRequestPending ? manager.SubscriptionRequest.Error : manager.RequestState.Error;
            manager.ClearPending();
            if (!error.empty()) {
                std::fprintf(stderr, "weatherdl: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "--folder") return Usage();
    const fs::path folder = fs::absolute(argv[2]);
    const std::string command = argv[3];
    std::vector<std::string> args(argv + 4, argv + argc);
    std::error_code ec;
    fs::create_directories(folder / "Weather" / "DORO", ec);
    fs::create_directories(folder / "Weather" / "Subscription", ec);
    platform::Registry registry(folder / "registry.ini");
    const char* kKey = "SOFTWARE\\Kovire\\KV93v3\\Enum";
    if (registry.ReadString(platform::RegistryRoot::LocalMachine, kKey, "SystemID").value_or("").empty()) {
        const auto id = NewGuidText();
        if (!id || !registry.WriteString(platform::RegistryRoot::LocalMachine, kKey, "SystemID", *id)) {
            std::fprintf(stderr, "weatherdl: cannot write a system identifier\n");
            return 1;
        }
    }

    RequestFileNote note;
    WeatherDLManager manager;
    manager.Panel = &note;
    manager.ProgramFolderOverride = folder;
    manager.ClientName = "Zavivu ECS";
    manager.ClientVersion = "4.7.0.0";
    const HRESULT init = manager.Init();
    if (FAILED(init)) {
        std::fprintf(stderr, "weatherdl: %s\n", manager.ErrorText.c_str());
        return 1;
    }
    int exitCode = 0;
    if (command == "subscribe" && args.empty() && manager.RequestPending && ByMail(manager)) {
        // An e-mail request made before still waits for its reply files: the same answer
        // as when it was made, the request file and whom to send it to.
        exitCode = MailAnswer(manager, note);
    } else if (command == "subscribe" && args.empty()) {
        const HRESULT hr = manager.RequestSubscription();
        if (IsWeatherDownloadFailure(hr)) {
            std::fprintf(stderr, "weatherdl: %s\n", manager.ErrorText.c_str());
            exitCode = 1;
        } else {
            exitCode = Follow(manager, note);
        }
    } else if (command == "request" && args.size() >= 8) {
        double v[7];
        for (int k = 0; k < 7; ++k)
            if (!Number(args[static_cast<std::size_t>(k)].c_str(), v[k])) return Usage();
        WeatherRequestProduct product;
        product.ProductId = static_cast<std::int32_t>(v[0]);
        product.Period = static_cast<std::int32_t>(v[1]);
        product.TimeStep = static_cast<std::int32_t>(v[2]);
        product.West = v[3];
        product.South = v[4];
        product.East = v[5];
        product.North = v[6];
        for (std::size_t k = 7; k < args.size(); ++k) {
            double p = 0;
            if (!Number(args[k].c_str(), p)) return Usage();
            product.Parameters.push_back(static_cast<std::int32_t>(p));
        }
        WeatherRequest request;
        request.Products.push_back(product);
        const HRESULT hr = manager.RequestData(request);
        if (IsWeatherDownloadFailure(hr)) {
            std::fprintf(stderr, "weatherdl: %s\n", manager.ErrorText.c_str());
            exitCode = 1;
        } else {
            exitCode = Follow(manager, note);
            for (const auto& f : manager.DownloadedFiles) std::printf("%s\n", f.FileName.c_str());
        }
    } else if (command == "continue" && args.empty()) {
        const HRESULT hr = manager.ContinueRequest();
        if (hr == S_FALSE) {
            std::fprintf(stderr, "weatherdl: no request is pending\n");
            exitCode = 1;
        } else if (IsWeatherDownloadFailure(hr)) {
            std::fprintf(stderr, "weatherdl: %s\n", manager.ErrorText.c_str());
            exitCode = 1;
        } else {
            exitCode = Follow(manager, note);
            for (const auto& f : manager.DownloadedFiles) std::printf("%s\n", f.FileName.c_str());
        }
    } else if (command == "cancel" && args.empty()) {
        const HRESULT hr = manager.CancelRequest();
        if (IsWeatherDownloadFailure(hr)) std::fprintf(stderr, "weatherdl: %s\n", manager.ErrorText.c_str());
        exitCode = hr == S_OK ? 0 : 1;
    } else if (command == "list" && args.empty()) {
        for (const auto& f : manager.ForecastFiles)
            std::printf("%s\t%s\t%d\t%d\n", fs::path(f.FileName).filename().c_str(), f.Name.c_str(), f.Period,
                        f.TimeStep);
        if (manager.RequestPending) std::printf("request is pending\n");
    } else if (command == "age" && args.size() == 1) {
        double days = 0;
        if (!Number(args[0].c_str(), days)) return Usage();
        std::int32_t deleted = 0;
        const HRESULT hr = manager.DeleteOldWeatherFiles(days, deleted);
        if (hr == E_ABORT) {
            std::printf("0 deleted\n");
        } else {
            std::printf("%d deleted\n", deleted);
            if (IsWeatherDownloadFailure(hr)) {
                std::fprintf(stderr, "weatherdl: %s\n", manager.ErrorText.c_str());
                exitCode = 1;
            }
        }
    } else {
        return Usage();
    }
    manager.Close();
    return exitCode;
}
