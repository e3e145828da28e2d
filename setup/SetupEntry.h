#pragma once
// Process entry of the setup program: one copy only, never beside the workstation; the
// main window and the wait window; SIGTERM, SIGINT and SIGHUP close the main window as
// its close button does (so the settings are saved), a second signal ends at once.
namespace setup {

// Returns the process exit code, 0 in every case.
int SetupMain(int argc, char** argv);

}  // namespace setup
