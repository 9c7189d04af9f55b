#include "sprites_support.h"

// The archives' cache filters and the default settings, before any test.
class SpritesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        QStreamCache::registerCacheFilters();
        tarkoModel()->loadDefaults();
    }
};

static ::testing::Environment *const spritesEnvironment =
    ::testing::AddGlobalTestEnvironment(new SpritesEnvironment);
