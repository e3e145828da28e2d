#pragma once
// Process entry of the workstation: refuses a second copy and a start beside the setup
// program, shows the splash, creates every window once and runs the event loop.
#include <string>
#include <string_view>

// True when the command line holds "/NOSPLASH" in any letter case, anywhere.
bool HasNoSplashSwitch(std::string_view commandLine);

// The command line as one text: the arguments after the program name, joined by blanks.
std::string CommandLineText(int argc, char** argv);

// The program: returns the process exit code, 0 in every case.
int WinMain(int argc, char** argv);
