#include "setup/SetupEntry.h"

#include <exception>

#include <QApplication>

#include "platform/libs/MessageBox.h"
#include "platform/libs/SingleInstance.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TerminationSignals.h"
#include "platform/win/Trace.h"
#include "setup/SetupManager.h"
#include "setup/TForm1.h"

namespace setup {

int SetupMain(int argc, char** argv) {
    QApplication app(argc, argv);
    // The own title first, then the other program's: of two programs starting together
    // at least one sees the other, so they never run side by side.
    TitleHold title;
    if (!title.Take(kSetupProgramTitle)) {
        platform::Trace("<setup> The setup program is already running");
        return 0;
    }
    // The workstation on this program folder is found also when it was started with
    // another temporary folder or by another user: it holds the folder itself.
    if (IsTitleHeld(kOtherEditionTitle) || IsTitleHeld(kMainProgramTitle) ||
        IsFolderHeld(platform::ProgramFolder(), kMainProgramTitle)) {
        title.Release();
        ShowMessageBox("Stop Ruruza and try again!", "Error !", BoxIcon::Warning);
        return 0;
    }
    QApplication::setApplicationName(QString::fromUtf8(kSetupProgramTitle));
    // No display name: the platform would append it to every window's caption ("... —
    // Ruruza Setup"), and the captions are the program's own as they stand.
    // Installed before the window exists, so that no signal finds the default action
    // (which would end the program without saving). Signals are delivered from the event
    // loop, after the window has been shown and loaded.
    TForm1* window = nullptr;
    platform::TerminationSignals terminationSignals;
    terminationSignals.Install([&window](int) {
        if (window != nullptr) {
            window->close();
        } else {
            QApplication::quit();
        }
    });
    try {
        TForm1 form(SetupManager::CreateDefault());
        window = &form;
        form.show();
        QApplication::exec();
        form.FormClose();
        window = nullptr;
    } catch (const std::exception& e) {
        platform::Trace(std::string("<setup> Caught: ") + e.what());
        ShowMessageBox(e.what(), kSetupProgramTitle, BoxIcon::Error);
    } catch (...) {
        ShowMessageBox("", kSetupProgramTitle, BoxIcon::Error);
    }
    title.Release();
    return 0;
}

}  // namespace setup
