// Whole-or-nothing file writes.
#include "animedit/base/safefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Open creates a uniquely named temporary file in the target's directory, the caller writes
// through f->file, and Commit or Abort finishes the job and sets file to null, which turns a
// further call of either into a no-op.
int SafeFile_Open(SafeFile *f, const char *path) {
    if (!f || !path || !*path) return 0;
    f->target = path;
    std::string pattern = f->target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return 0;
    f->temp = name.data();
    // The new file keeps the target's permissions, or gets those of a newly created file.
    struct stat st;
    mode_t mode;
    if (stat(path, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask
        // of 022 gives mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    f->file = fdopen(fd, "w");
    if (!f->file) {
        close(fd);
        unlink(f->temp.c_str());
        return 0;
    }
    return 1;
}

int SafeFile_Commit(SafeFile *f) {
    if (!f || !f->file) return 0;
    bool ok = fflush(f->file) == 0 && !ferror(f->file);
    // fclose stands before ok so that it runs even after a failed flush.
    ok = fclose(f->file) == 0 && ok;
    f->file = nullptr;
    if (ok) ok = rename(f->temp.c_str(), f->target.c_str()) == 0;
    if (!ok) unlink(f->temp.c_str());
    return ok ? 1 : 0;
}

void SafeFile_Abort(SafeFile *f) {
    if (!f || !f->file) return;
    fclose(f->file);
    f->file = nullptr;
    unlink(f->temp.c_str());
}
