#pragma once
// How the two programs find each other by title. A running program holds its title: a
// lock file plus a local server named after the title, both in the temporary folder and
// scoped to this computer (its network namespace) whatever program folder a copy works
// in: two copies would open the same ports. Another process asks whether a
// title is held: it connects to the server, and falls back to the lock file (whose
// owner is checked alive, so a crashed program does not block the next start).
// GUI thread only (the server needs the event loop to accept and drop connections).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLockFile;
class QLocalServer;

constexpr const char* kMainProgramTitle = "Zavivu ECS";
constexpr const char* kOtherEditionTitle = "Ruruza";
constexpr const char* kSetupProgramTitle = "Ruruza Setup";

class TitleHold {
public:
    TitleHold();
    ~TitleHold();
    TitleHold(const TitleHold&) = delete;
    TitleHold& operator=(const TitleHold&) = delete;

    // Takes the title. False when another live process holds it.
    bool Take(const std::string& title);
    void Release();
    bool Held() const { return lock_ != nullptr; }
    // Called (on the GUI thread) when another process asks the holder to come forward
    // (AskToComeForward): a second copy that is refused.
    void OnComeForward(std::function<void()> handler) { *comeForward_ = std::move(handler); }

private:
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::string lockFile_;
    std::shared_ptr<std::function<void()>> comeForward_ = std::make_shared<std::function<void()>>();
};

// How a running program holds its program folder, whatever temporary folder, user or
// display a second copy is started with: an exclusive lock on a file in the folder, which
// the system drops when the holder ends however it ends (a killed copy blocks nothing),
// plus a local server in the abstract namespace named after the folder's canonical path,
// through which a refused copy asks the holder to come forward. GUI thread only.
class FolderHold {
public:
    FolderHold();
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    // Takes `folder` for the program `title`. False when another process holds it, or
    // when its lock file is there but cannot be opened (whether a copy runs cannot be
    // told). A folder where no lock file can be made is taken without one.
    bool Take(const std::filesystem::path& folder, const std::string& title);
    void Release();
    bool Held() const { return held_; }
    // Called (on the GUI thread) when a refused copy asks the holder to come forward.
    void OnComeForward(std::function<void()> handler) { *comeForward_ = std::move(handler); }

private:
    int fd_ = -1;
    bool held_ = false;
    std::unique_ptr<QLocalServer> server_;
    std::shared_ptr<std::function<void()>> comeForward_ = std::make_shared<std::function<void()>>();
};

// Asks the process that holds `folder` for `title` to bring its windows forward. False
// when no holder took the request.
bool AskFolderHolderToComeForward(const std::filesystem::path& folder, const std::string& title);

// True when a live process holds `folder` for `title` (this one included): its server
// answers, or, where it does not (still starting, or in another network namespace), the
// system lists a lock on the folder's lock file. Only looks: the lock is never taken, not
// even for a moment, so that a copy starting meanwhile never finds it taken by a probe.
bool IsFolderHeld(const std::filesystem::path& folder, const std::string& title);

// The lock file and the local server name (abstract namespace) of a program folder.
std::filesystem::path FolderLockFile(const std::filesystem::path& folder, const std::string& title);
std::string FolderServerName(const std::filesystem::path& folder, const std::string& title);

// Asks the process that holds `title` to bring its window forward. False when no holder
// took the request.
bool AskToComeForward(const std::string& title);

// True when a live process (this one included) holds the title.
bool IsTitleHeld(const std::string& title);

// The local server name and the lock file of a title on this computer.
std::string TitleServerName(const std::string& title);
std::string TitleLockFile(const std::string& title);
