// Writing a file whole or not at all: the text goes to a temporary file beside the
// target, which replaces the target only when every byte was written and closed.
#ifndef TK_ANIMEDIT_BASE_SAFEFILE_H
#define TK_ANIMEDIT_BASE_SAFEFILE_H

#include <cstdio>
#include <string>

struct SafeFile {
    FILE *file = nullptr;
    std::string target;
    std::string temp;
};

// 1 when the temporary file is open for writing.
int SafeFile_Open(SafeFile *f, const char *path);
// Closes and renames over the target; 1 on success. On failure the temporary file is
// removed and the target is left as it was.
int SafeFile_Commit(SafeFile *f);
void SafeFile_Abort(SafeFile *f);

#endif
