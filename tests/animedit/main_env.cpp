// Every animedit test program starts Allegro as the editor's data layer needs it: without
// a display (SYSTEM_NONE), and ends it after the last test.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {
class AllegroEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0); }
    void TearDown() override { allegro_exit(); }
};
} // namespace

static ::testing::Environment *const allegroEnvironment =
    ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);
