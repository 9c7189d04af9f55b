/*
 * Runs a built program as a child process with its standard streams tied to temporary files, and
 * supplies the file helpers around such a run. The folder from ScratchDir can serve as the child's
 * working folder, filled through WriteFile beforehand and examined through ListDir and ReadFile
 * afterwards. Failed setup throws std::runtime_error, but a file that cannot be opened reads as an
 * empty string and such a folder lists as empty.
 */
#include "tests/tools/tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <algorithm>

#include <gtest/gtest.h>

namespace tooltest {

// Uses lstat so that a symbolic link is unlinked itself and its target is left alone. Errors are
// ignored here; a leftover folder makes the second mkdir in ScratchDir throw.
static void RemoveTree(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                RemoveTree(path + "/" + n);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::string ScratchDir() {
    // Null outside a running test, so this must be called from within one.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests carry slashes: "Sizes/Pack.Works/0" becomes "Sizes_Pack.Works_0", a
    // single folder level.
    std::replace(name.begin(), name.end(), '/', '_');
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd");
    std::string dir = std::string(cwd) + "/scratch";
    mkdir(dir.c_str(), 0777);
    dir += "/" + name;
    RemoveTree(dir);
    if (mkdir(dir.c_str(), 0777) != 0) throw std::runtime_error("mkdir " + dir);
    return dir;
}

std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool FileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> ListDir(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting keeps comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

ToolRun RunTool(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                const std::string &input) {
    // Standard streams go through files so that no pipe can fill up and block.
    char inPath[] = "/tmp/tooltest-in-XXXXXX";
    char outPath[] = "/tmp/tooltest-out-XXXXXX";
    char errPath[] = "/tmp/tooltest-err-XXXXXX";
    int inFd = mkstemp(inPath), outFd = mkstemp(outPath), errFd = mkstemp(errPath);
    if (inFd < 0 || outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp");
    if (!input.empty() && write(inFd, input.data(), input.size()) != ssize_t(input.size()))
        throw std::runtime_error("write stdin");
    // The child shares this file offset, so without the rewind it would start at the end of the
    // input.
    lseek(inFd, 0, SEEK_SET);

    std::string exe = std::string(TK_BIN_DIR) + "/" + program;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(exe.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // A relative program path would resolve against dir from here on. _exit skips the parent's
        // exit handlers and copied stdio buffers.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    ToolRun r;
    int status = 0;
    // A child killed by a signal keeps exitCode at -1, while 126 and 127 can also mean that chdir
    // or execv failed.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    close(inFd);
    close(outFd);
    close(errFd);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    unlink(inPath);
    unlink(outPath);
    unlink(errPath);
    return r;
}

} // namespace tooltest
