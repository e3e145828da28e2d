#include "frame/app/ProgramEntry.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MessageBox.h"
#include "frame/app/SingleInstance.h"
#include "frame/app/TForm1.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/WindowsInSight.h"
#include "frame/core/SettingsFile.h"
#include "languages/LanguageSwitch.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TerminationSignals.h"
#include "platform/win/Trace.h"

bool HasNoSplashSwitch(std::string_view commandLine) {
    std::string upper(commandLine);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("/NOSPLASH") != std::string::npos;
}

std::string CommandLineText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

namespace {

// "The chart workstation is already running." in the language the settings choose (the
// refused copy has loaded nothing else).
std::string AlreadyRunningText() {
    constexpr const char* kEnglish = "The chart workstation is already running.";
    const std::filesystem::path folder = platform::ProgramFolder();
    const platform::IniFile settings(SettingsFilePath());
    const std::vector<std::string> languages = languages::ListLanguageFiles(folder);
    const std::int64_t index = settings.ReadInteger("ShipData", "language", 0);
    if (index < 0 || index >= static_cast<std::int64_t>(languages.size())) return kEnglish;
    const platform::IniFile file(languages::LanguageFilePath(folder, languages[static_cast<std::size_t>(index)]));
    return file.ReadString("Kovire", "116", kEnglish);
}

// The refused copy says why it ends on standard error and ends at once: the running
// copy coming forward is what the officer sees, and a start-up script that starts the
// program twice does not wait on a box.
void TellAlreadyRunning() {
    const std::string text = AlreadyRunningText();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

int WinMain(int argc, char** argv) {
    // The other programs are found before any window exists; the event loop is not
    // needed to ask, only the application object for the local sockets.
    QApplication app(argc, argv);
    // The own title first, then the others': of two programs starting together at least
    // one sees the other, so the workstation and the setup program never run together.
    // The program folder first: a copy started with another temporary folder, as another
    // user or on another display would otherwise run on the same settings and records.
    FolderHold folder;
    if (!folder.Take(platform::ProgramFolder(), kMainProgramTitle)) {
        platform::Trace("<WinMain> The workstation already runs on this program folder");
        AskFolderHolderToComeForward(platform::ProgramFolder(), kMainProgramTitle);
        TellAlreadyRunning();
        return 0;
    }
    TitleHold title;
    if (!title.Take(kMainProgramTitle) || IsTitleHeld(kOtherEditionTitle)) {
        platform::Trace("<WinMain> The workstation is already running");
        // The running copy's window comes to the front, where its platform lets it.
        AskToComeForward(title.Held() ? kOtherEditionTitle : kMainProgramTitle);
        TellAlreadyRunning();
        return 0;
    }
    if (IsTitleHeld(kSetupProgramTitle)) {
        title.Release();
        ShowMessageBox("Stop Setup and try again!", "Error !", BoxIcon::Warning);
        return 0;
    }

    QApplication::setApplicationName(QString::fromUtf8(kMainProgramTitle));
    // SIGTERM, SIGINT and SIGHUP end the program in order, from the event loop.
    bool endBeforeLoop = false;
    platform::TerminationSignals terminationSignals;
    terminationSignals.Install([&endBeforeLoop](int signalNumber) {
        // Taken before exec() (while the splash draws), quit() would be lost: the flag
        // keeps the loop from starting.
        endBeforeLoop = true;
        if (Form1 != nullptr) {
            Form1->ExitOnSignal(signalNumber);
        } else {
            QApplication::quit();  // before the main window: nothing to save yet
        }
    });
    try {
        if (!HasNoSplashSwitch(CommandLineText(argc, argv))) {
            frmSplash = new TfrmSplash();
            frmSplash->show();
            QApplication::processEvents();
        }
        QApplication::setApplicationDisplayName(QString::fromUtf8(kMainProgramTitle));
        SplashProgress("Create UI forms");
        Form1 = new TForm1();
        CreateAppWindows(Form1);
        const auto comeForward = [] {
            if (Form1 == nullptr) return;
            platform::Trace("<WinMain> A second copy was refused: the window comes forward");
            WindowsInSight::BringForward(Form1);
        };
        title.OnComeForward(comeForward);
        folder.OnComeForward(comeForward);
        FormsReady = true;
        Form1->PaceStartUp();
        // The main window shows itself with its first chart picture; until then the splash
        // alone is seen.
        SplashProgress("Run application");
        if (!endBeforeLoop) QApplication::exec();
    } catch (const std::exception& e) {
        // Errors of start-up are handled where they arise; this is the last resort.
        platform::Trace(std::string("<WinMain> Caught: ") + e.what());
        if (SettingsApplyMarker == kApplyingSettings) {
            ShowMessageBox("Loading defaut. RESTART Zavivu ECS !", "Corrupted setup parameters", BoxIcon::Error);
        } else {
            ShowMessageBox(e.what(), kMainProgramTitle, BoxIcon::Error);
        }
    }
    delete Form1;  // the destructor releases the managers in order and closes the devices
    Form1 = nullptr;
    if (frmSplash != nullptr) {
        delete frmSplash;
        frmSplash = nullptr;
    }
    title.Release();
    folder.Release();
    return 0;
}
