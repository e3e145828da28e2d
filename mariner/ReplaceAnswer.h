#pragma once
// The answer of the "Replace ?" window to one stored object older than the one being
// read in: backups, restores and exchange files ask the same question.
enum class ReplaceAnswer { Yes, No, YesToAll, NoToAll };
