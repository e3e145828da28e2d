#pragma once
// The language files ("*.lng") of the program folder kept up with the installed ones.

namespace platform {

// Brings the language files of the program folder up to the installed defaults: a file
// whose installed version was changed after it (a program update with new or mended
// texts) is replaced, atomically, and takes the installed file's time. A file changed in
// the folder after the installed one (edited there, or a language of its own) is kept, and
// a missing one is left to seeding. Returns false if a replacement failed (the old file
// then stays).
bool RefreshLanguageFiles();

}  // namespace platform
