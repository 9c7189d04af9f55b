// STAND-IN for the font module (see fonts.h).
#include "engine/runtime/standins/fonts.h"

#include <cstdio>
#include <cstdlib>

// A font record that draws nothing.
struct Font {
    char path[512];
};

Font *Font_Load(const char *path) {
    Font *f = (Font *)std::calloc(1, sizeof(Font));
    if (f) std::snprintf(f->path, sizeof f->path, "%s", path ? path : "");
    return f;
}
void Font_Free(Font *font) {
    std::free(font);
}
void Font_PrintBanner(Font *, int, int, const char *) {}
