// The safe replace puts the new bytes on disk before it renames them over the file they replace:
// this program interposes fsync (calls from the support library reach this definition first) and
// records what the file looked like when it was flushed.
#include "engine/support/platform.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

struct Flush {
    int calls = 0;
    off_t size = -1;       // size of the flushed file at the time
    ino_t inode = 0;       // which file was flushed
    bool atTarget = false; // the flushed file was already the target (renamed before the flush)
} g_flush;
const char *g_target = nullptr;

} // namespace

extern "C" int fsync(int fd) {
    struct stat st, target;
    if (fstat(fd, &st) == 0) {
        g_flush.calls++;
        g_flush.size = st.st_size;
        g_flush.inode = st.st_ino;
        g_flush.atTarget = g_target && stat(g_target, &target) == 0 && target.st_ino == st.st_ino;
    }
    return (int)syscall(SYS_fsync, fd);
}

TEST(SafeOutputSync, FlushesTheWholeFileToDiskBeforeItReplacesTheOld) {
    tkt::WriteFile("game.cfg", "old");
    g_target = "game.cfg";
    const std::string text(100000, 'x'); // more than the stream's buffer holds
    SafeOutput out;
    ASSERT_EQ(SafeOutput_Open(&out, "game.cfg", "w"), 1);
    std::fputs(text.c_str(), out.file);
    ASSERT_EQ(SafeOutput_Commit(&out), 1) << out.error;
    ASSERT_EQ(g_flush.calls, 1);
    EXPECT_EQ(g_flush.size, off_t(text.size()));
    EXPECT_FALSE(g_flush.atTarget);
    struct stat st;
    ASSERT_EQ(stat("game.cfg", &st), 0);
    EXPECT_EQ(st.st_ino, g_flush.inode);
    EXPECT_EQ(tkt::ReadFile("game.cfg"), text);
    g_target = nullptr;
}
