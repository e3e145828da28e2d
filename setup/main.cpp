// The setup program: configures what the workstation reads at its next start.
#include "setup/SetupEntry.h"

int main(int argc, char** argv) { return setup::SetupMain(argc, argv); }
