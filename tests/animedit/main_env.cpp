// Every animedit test program starts Allegro as the editor's data layer needs it: without
// a display (SYSTEM_NONE), and ends it after the last test. Each test runs in a folder of
// its own under the program's working folder, so tests that ctest runs side by side never
// share the files they write.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {
class AllegroEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0); }
    void TearDown() override { allegro_exit(); }
};

class FolderPerTest : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo &info) override {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return;
        base_ = cwd;
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        for (char &c : name)
            if (c == '/') c = '_';
        std::string dir = base_ + "/cwd";
        mkdir(dir.c_str(), 0755);
        dir += "/" + name;
        mkdir(dir.c_str(), 0755);
        if (chdir(dir.c_str()) != 0) base_.clear();
    }
    void OnTestEnd(const ::testing::TestInfo &) override {
        if (!base_.empty() && chdir(base_.c_str()) != 0) base_.clear();
    }

  private:
    std::string base_;
};

bool Register() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest);
    return true;
}
} // namespace

static ::testing::Environment *const allegroEnvironment =
    ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);
static const bool folderPerTest = Register();
