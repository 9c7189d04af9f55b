// The screens' loop contexts (see screenctx.h).
#include "engine/runtime/loop/screenctx.h"

#include <cstdlib>
#include <cstring>

#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/support/util.h"

// Prepares the context a screen's loop runs with and starts the fade that ends the loop. The wipe
// comes first, so a failed allocation leaves ctx->user null.
int Screen_MakeContext(LoopContext *ctx, ScreenContext *screen, size_t userSize) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->user = std::calloc(1, userSize);
    if (!ctx->user) {
        SetOutOfMemory();
        return 0;
    }
    ctx->screen = screen;
    ctx->match = screen->match;
    ctx->mode = screen->loopMode;
    ctx->frameRate = 60;
    ctx->fadeInTime = 10;
    ctx->fadeOutTime = 10;
    ctx->needsMotif = 1;
    return 1;
}

// The fade record and the loop's fadeOutCount get the same number of frames, so both count the
// same span.
void Screen_FadeOut(LoopContext *ctx, int frames) {
    ScreenFadeRec *f = GameVars->fade;
    f->kind = 1;
    f->fadeOut = 1;
    f->duration = frames;
    f->frame = 0;
    ctx->finishing = 1;
    ctx->fadeOutCount = frames;
}

int Screen_NoOpCallback(LoopContext *, void *) {
    return 1;
}
