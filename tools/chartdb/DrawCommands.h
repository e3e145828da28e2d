#pragma once
// The drawing subcommands of chartdb:
//   chartdb render <db...> --lat D --lon D --scale N [--rotation D] [--width N] [--height N]
//                  [--palette 0..4] [--category 0..2] [--safety-contour M] [--safety-depth M]
//                  [--density PX_PER_M] [--text] [--simplified] -o out.png
//   chartdb pick <db> --lat D --lon D [--radius-px N] [--scale N] [--width N] [--height N] [--rotation D]
// A database is a file path (with '/' or ending in .db) or the name of an installed
// database. argv[0] is the subcommand name. Return the process exit code.
int RunRender(int argc, char** argv);
int RunPick(int argc, char** argv);
