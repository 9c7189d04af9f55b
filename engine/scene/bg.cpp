// Background definitions and controllers: reading, step and view.
#include "engine/scene/bg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// The prepared rows of one parallax sprite hold at most this many pixels in all.
const int64_t kMaxParallaxPixels = int64_t(1) << 24;
// The most elements a background keeps (a stage or screen uses a few dozen).
const int kMaxElements = 1024;

// The sizes are compared first, so a prefix does not count as a match: "anim" differs from
// "animation". Two empty strings are equal without calling StrNEqualNoCase.
bool EqualNoCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() && (a.empty() || StrNEqualNoCase(a.c_str(), b.c_str(), (int)a.size()));
}

// The result of one pass over the group names, made before anything is read. The indexes count
// groups from the start of the file and are what TP_SelectGroup takes later. elementNames runs
// parallel to elements, and ctrlIsDef and ctrlNames to ctrls; the names serve the log messages.
struct GroupPlan {
    std::vector<int> elements;   // group indexes of the elements, in file order
    std::vector<int> ctrls;      // controller definitions and controllers, in file order
    std::vector<bool> ctrlIsDef; // parallel to ctrls
    std::vector<std::string> ctrlNames;
    std::vector<std::string> elementNames;
    bool hasActions = false;
};

// Sorts the groups by name without reading their keys. Definitions and controllers go into one
// shared list because their relative order carries meaning: a controller inherits from the
// definition before it.
GroupPlan PlanGroups(TxtParse *tp, const std::string &prefix) {
    GroupPlan plan;
    const std::string ctrlDef = prefix + "ctrldef", ctrl = prefix + "ctrl";
    int index = 0;
    // index advances for every group, matching or not, so it stays the group's position in the
    // file.
    for (const char *h = TP_FirstGroup(tp); h; h = TP_NextGroup(tp), ++index) {
        std::string name = TP_GroupName(h);
        if (name.size() >= 13 && StrNEqualNoCase(name.c_str(), "begin action ", 13)) plan.hasActions = true;
        if (TP_GroupNamedAs(name, ctrlDef)) {
            plan.ctrls.push_back(index);
            plan.ctrlIsDef.push_back(true);
            plan.ctrlNames.push_back(name);
        } else if (TP_GroupNamedAs(name, ctrl)) {
            plan.ctrls.push_back(index);
            plan.ctrlIsDef.push_back(false);
            plan.ctrlNames.push_back(name);
        } else if (TP_GroupNamedAs(name, prefix)) {
            plan.elements.push_back(index);
            plan.elementNames.push_back(name);
        }
    }
    return plan;
}

// Clearing the struct after freeing leaves null pointers, so a second call does no harm, and an
// element that never got rows can be passed too.
void FreeRows(BGParallaxRows *rows) {
    std::free(rows->width);
    std::free(rows->start);
    std::free(rows->pixels);
    std::memset(rows, 0, sizeof *rows);
}

// Stores the parallax widths and, for an 8-bit sprite element, prepares its software rows:
// with the widths given directly row i of h takes the width top + (bottom - top) x i / (h - 1)
// (a sprite one row high takes the top width), source pixel (sprite width x x) / row width for
// its pixel x; otherwise each row is a copy. 0 when memory runs out or the rows would be too
// large.
int BG_InitParallax(BGElem *e, SprSet *sprites, float top, float bottom, int direct) {
    e->topWidth = top;
    e->bottomWidth = bottom;
    // A zero top width gives ratio 0 instead of a division by zero.
    e->widthRatio = top != 0 ? bottom / top : 0.0f;
    e->directWidth = direct;
    // Any nonzero tile value becomes 1 and vertical tiling is dropped, whatever the tile key held.
    // ReadElem therefore has to read tile before it calls this.
    e->tileX = e->tileX ? 1 : 0;
    e->tileY = 0;
    // Success without rows: animations, missing sprites, sprites deeper than 8 bits and empty ones
    // keep the widths stored above and leave e->rows zeroed.
    if (e->hasAnim || e->spriteSlot < 0) return 1;
    SpriteRec *rec = SprSet_GetSprite(sprites, e->spriteSlot);
    if (!rec || rec->depth > 8 || rec->height <= 0 || rec->width <= 0) return 1;
    const int h = rec->height, sw = rec->width;
    std::vector<int32_t> widths((size_t)h);
    int64_t total = 0;
    for (int i = 0; i < h; ++i) {
        double w = sw;
        // With top 100, bottom 200 and 5 rows, row 2 gets 100 + 100 x 2 / 4 = 150. The one-row
        // case is split off because h - 1 would be zero.
        if (direct) w = h > 1 ? top + (double)(bottom - top) * i / (h - 1) : top;
        // The width is clamped while still a double, since converting a value outside the int32_t
        // range is undefined. Widths below 1 become 0, an empty row; fractions are cut off.
        int32_t wi = w >= 1 ? (w < (double)kMaxParallaxPixels ? (int32_t)w : (int32_t)kMaxParallaxPixels) : 0;
        widths[(size_t)i] = wi;
        total += wi;
        // Checked after each row and before any allocation, so total stays small enough for the
        // int32_t row offsets stored below.
        if (total > kMaxParallaxPixels) return 0;
    }
    const uint8_t *src = Sprite_GetPixels(sprites, e->spriteSlot);
    if (!src) return 1;
    BGParallaxRows rows;
    rows.count = h;
    rows.width = (int32_t *)std::malloc(sizeof(int32_t) * (size_t)h);
    rows.start = (int32_t *)std::malloc(sizeof(int32_t) * (size_t)h);
    // When every row is empty one byte is still requested, because malloc(0) may return null and
    // that would be taken for running out of memory.
    rows.pixels = (uint8_t *)std::malloc(total > 0 ? (size_t)total : 1);
    if (!rows.width || !rows.start || !rows.pixels) {
        FreeRows(&rows);
        SetOutOfMemory();
        return 0;
    }
    int64_t at = 0;
    for (int i = 0; i < h; ++i) {
        // rec->rows, when present, gives the offset of each source row; without it the rows lie
        // one after another, sw bytes apart.
        const uint8_t *line = src + (rec->rows ? rec->rows[i] : (int64_t)i * sw);
        const int32_t wi = widths[(size_t)i];
        rows.width[i] = wi;
        rows.start[i] = (int32_t)at;
        uint8_t *out = rows.pixels + at;
        if (direct) {
            // Nearest-pixel sampling: a row 8 pixels wide drawn into 4 takes source pixels 0, 2, 4
            // and 6. As x stays below wi the source index stays below sw, and an empty row never
            // reaches the division.
            for (int32_t x = 0; x < wi; ++x)
                out[x] = line[(int64_t)sw * x / wi];
        } else {
            std::memcpy(out, line, (size_t)wi);
        }
        at += wi;
    }
    // The element takes over the three buffers; BG_Free releases them through FreeRows.
    e->rows = rows;
    return 1;
}

// Up to BGCTRL_MAX_IDS ids from a list "a, b, c"; 0 when the key is absent.
int ReadIds(TxtParse *tp, const char *key, int ids[BGCTRL_MAX_IDS]) {
    // An absent key leaves ids untouched, which is how a controller keeps the ids of its
    // definition. A key that is present replaces the whole list.
    const char *value = TP_GetValue(tp, key);
    if (!value) return 0;
    int n = 0;
    const char *p = value;
    while (*p && n < BGCTRL_MAX_IDS) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        // Text that is not a number ends the list and keeps what was read: "3, 5, x" gives 3 and
        // 5.
        if (end == p) break;
        ids[n++] = (int)v;
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p != ',') break;
        ++p;
    }
    // The unused places become -1, the end mark CtrlTargets looks for. With no number read, the
    // first id is -1 too and the controller applies to every element.
    for (int i = n; i < BGCTRL_MAX_IDS; ++i)
        ids[i] = -1;
    return 1;
}

// Controller type names are matched in full, ignoring case, unlike element types, where ReadElem
// looks at the first letter alone.
struct CtrlType {
    const char *name;
    int type;
};
const CtrlType kCtrlTypes[] = {
    {"visible", BGCTRL_VISIBLE}, {"enable", BGCTRL_ENABLE}, {"posset", BGCTRL_POSSET},
    {"velset", BGCTRL_VELSET},   {"posadd", BGCTRL_POSADD}, {"veladd", BGCTRL_VELADD},
    {"anim", BGCTRL_ANIM},       {"sinx", BGCTRL_SINX},     {"siny", BGCTRL_SINY},
    {"null", BGCTRL_NULL},       {"dummy", BGCTRL_DUMMY}};

// Turns the planned controller groups into bg->ctrls, carrying the latest definition along as a
// template. Returns 0 on failure, with bg->ctrls possibly allocated; BG_ReadDef then frees the
// whole background.
int BG_ReadCtrls(TxtParse *tp, const GroupPlan &plan, BGDef *bg) {
    int count = 0;
    // Definitions take no place in the array, so only controllers are counted. Having none is not
    // an error.
    for (bool isDef : plan.ctrlIsDef)
        if (!isDef) ++count;
    if (count == 0) return 1;
    bg->ctrls = (BGCtrl *)Mem_Calloc(count, (int)sizeof(BGCtrl));
    if (!bg->ctrls) return 0;
    // Template for controllers that come before the first definition: no loop and every element as
    // target.
    BGCtrl def;
    std::memset(&def, 0, sizeof def);
    def.loopTime = -1;
    for (int &id : def.ids)
        id = -1;
    int n = 0;
    for (size_t k = 0; k < plan.ctrls.size(); ++k) {
        if (TP_SelectGroup(tp, plan.ctrls[k]) < 0) return 0;
        if (plan.ctrlIsDef[k]) {
            // Each definition starts again from the defaults, so nothing carries over from the one
            // before it.
            std::memset(&def, 0, sizeof def);
            def.loopTime = -1;
            for (int &id : def.ids)
                id = -1;
            TP_GetInt(tp, "looptime", &def.loopTime);
            TP_GetInt(tp, "eventid", &def.eventId);
            ReadIds(tp, "ctrlid", def.ids);
            continue;
        }
        // Copies loop time, event id and ids from the definition. The values and times are then
        // set to "not given", so that ApplyCtrl and BG_Tick can tell a missing key from a zero.
        BGCtrl c = def;
        c.x = c.y = c.third = BGCTRL_UNSET;
        c.startTime = c.endTime = -1;
        ReadIds(tp, "ctrlid", c.ids);
        char type[64];
        if (!TP_GetString(tp, "type", type, sizeof type)) {
            Log_Printf(3, "%i/%i %s: Missing \"type\" parameter.\n", n + 1, count, plan.ctrlNames[k].c_str());
            return 0;
        }
        c.type = -1;
        for (const CtrlType &t : kCtrlTypes)
            if (EqualNoCase(type, t.name)) c.type = t.type;
        if (c.type < 0) {
            Log_Printf(3, "Invalid ctrl type: %s\n", type);
            return 0;
        }
        int start = -1, end = -1, loop = c.loopTime;
        int got = TP_GetTuple(tp, "time", "%i,%i,%i", &start, &end, &loop);
        if (got >= 1) {
            c.startTime = start;
            // A single time means one tick: "time = 5" gives start 5 and end 5. A third value
            // replaces the loop time of the definition for this controller alone.
            c.endTime = got >= 2 ? end : start;
            if (got >= 3) c.loopTime = loop;
        }
        switch (c.type) {
        case BGCTRL_VISIBLE:
        case BGCTRL_ENABLE:
        case BGCTRL_ANIM:
            TP_GetInt(tp, "value", &c.value);
            break;
        case BGCTRL_POSSET:
        case BGCTRL_VELSET:
        case BGCTRL_POSADD:
        case BGCTRL_VELADD:
            TP_GetFloat(tp, "x", &c.x);
            TP_GetFloat(tp, "y", &c.y);
            break;
        case BGCTRL_SINX:
        case BGCTRL_SINY:
            // The sine types need real numbers, because ApplyCtrl copies all three without testing
            // for BGCTRL_UNSET; values left out count as 0.
            c.x = c.y = c.third = 0;
            TP_GetTuple(tp, "value", "%f,%f,%f", &c.x, &c.y, &c.third);
            break;
        default:
            break;
        }
        bg->ctrls[n++] = c;
    }
    // The count is published after every controller has been read, so it covers complete entries
    // only.
    bg->ctrlCount = n;
    return 1;
}

// Reads one element group (selected). 0 after logging the reason.
int ReadElem(TxtParse *tp, const char *group, BGDef *bg, BGElem *e) {
    e->layer = 0;
    TP_GetInt(tp, "layerno", &e->layer);
    char type[64];
    if (!TP_GetString(tp, "type", type, sizeof type)) {
        Log_Printf(3, "Missing type in %s\n", group);
        return 0;
    }
    // The first letter decides, in either case: "parallax" and "P" mean the same.
    switch (ToLowerAscii((unsigned char)type[0])) {
    case 'n':
        e->kind = BGELEM_NORMAL;
        break;
    case 'p':
        e->kind = BGELEM_PARALLAX;
        break;
    case 'h':
        e->kind = BGELEM_KIND2;
        break;
    case 'a':
        e->kind = BGELEM_ANIM;
        break;
    case 'd':
        e->kind = BGELEM_DUMMY;
        break;
    default:
        Log_Printf(3, "Invalid type: %s in %s\n", type, group);
        return 0;
    }
    float sx = 0, sy = 0, dx = 1, dy = 1, ssx = 1, ssy = 1, sdx = 0, sdy = 0, zd = 1, vx = 0, vy = 0;
    TP_GetTuple(tp, "start", "%f,%f", &sx, &sy);
    TP_GetTuple(tp, "delta", "%f,%f", &dx, &dy);
    TP_GetTuple(tp, "scalestart", "%f,%f", &ssx, &ssy);
    TP_GetTuple(tp, "scaledelta", "%f,%f", &sdx, &sdy);
    TP_GetFloat(tp, "zoomdelta", &zd);
    TP_GetTuple(tp, "velocity", "%f,%f", &vx, &vy);
    e->startX = sx, e->startY = sy;
    // The camera deltas are negated once here, so BG_UpdateView can add delta x camera: delta 1
    // with the camera at 20 moves the element by -20.
    e->deltaX = -dx, e->deltaY = -dy;
    e->scaleStartX = ssx, e->scaleStartY = ssy;
    e->scaleDeltaX = -sdx, e->scaleDeltaY = -sdy;
    e->zoomDelta = zd;
    e->velX = vx, e->velY = vy;

    int sprGroup = -1, sprNumber = -1;
    int spriteValues = TP_GetTuple(tp, "spriteno", "%i,%i", &sprGroup, &sprNumber);
    // Either no sprite number or a complete group and number pair; a lone group number is an
    // error.
    if (spriteValues != 0 && spriteValues != 2) {
        Log_Printf(3, "Invalid number of args for spriteno in %s\n", group);
        return 0;
    }
    int action = -1;
    int hasAction = TP_GetInt(tp, "actionno", &action);
    bool hasSprite = spriteValues == 2;
    // The key that is present overrides the type: a normal element with just an actionno becomes
    // an animation, and an animation with just a spriteno becomes a normal sprite.
    if (e->kind == BGELEM_NORMAL && !hasSprite && hasAction) e->kind = BGELEM_ANIM;
    if (e->kind == BGELEM_ANIM && !hasAction && hasSprite) e->kind = BGELEM_NORMAL;
    if ((e->kind == BGELEM_NORMAL || e->kind == BGELEM_ANIM || e->kind == BGELEM_PARALLAX) && !hasSprite &&
        !hasAction) {
        Log_Printf(3, "Either spriteno or actionno must be specified in %s\n", group);
        return 0;
    }

    char trans[64];
    int src = 256, dst = 0;
    e->trans = -1;
    if (TP_GetString(tp, "trans", trans, sizeof trans)) {
        int kind = Render_ParseTrans(trans, &src, &dst);
        if (kind == -2) {
            Log_Printf(3, "Invalid argument: trans = %s in %s\n", trans, group);
            return 0;
        }
        e->trans = kind;
    }
    // Read after trans, so an explicit alpha replaces the factors that the blend name may have
    // set.
    TP_GetTuple(tp, "alpha", "%i,%i", &src, &dst);
    e->alphaSrc = src, e->alphaDst = dst;
    // These three blend modes turn masking on by default; the mask key, read next, has the last
    // word.
    e->mask = e->trans == BLEND_ADDFACTORS || e->trans == BLEND_ADD || e->trans == BLEND_SUB ? 1 : 0;
    TP_GetInt(tp, "mask", &e->mask);

    e->spriteSlot = -1;
    e->action = -1;
    // Looks the sprite up and records its size. The size is needed later to turn xscale into
    // widths.
    auto addSprite = [&]() {
        e->spriteSlot = SprSet_FindSprite(bg->sprites, sprGroup, sprNumber);
        SpriteRec *rec = SprSet_GetSprite(bg->sprites, e->spriteSlot);
        if (e->spriteSlot < 0 || !rec) {
            Log_Printf(3, "Sprite doesn't exist: %i,%i\n", sprGroup, sprNumber);
            Log_Printf(3, "Error adding BG sprite %i,%i for %s\n", sprGroup, sprNumber, group);
            return false;
        }
        e->spriteW = rec->width;
        e->spriteH = rec->height;
        return true;
    };
    // hasAnim is set before the action is looked up, but a failed lookup makes ReadElem fail, so
    // such an element is not kept. The instance refers to the background's sets rather than to
    // copies.
    auto addAnim = [&]() {
        e->hasAnim = 1;
        e->action = action;
        std::memset(&e->anim, 0, sizeof e->anim);
        e->anim.set = bg->anims;
        e->anim.sprites = bg->sprites;
        if (!bg->anims || !AnimInst_SetAction(&e->anim, action)) {
            Log_Printf(3, "Error adding BG anim %i for %s\n", action, group);
            return false;
        }
        AnimInst_Restart(&e->anim);
        return true;
    };
    bool ok = true;
    switch (e->kind) {
    case BGELEM_DUMMY:
        break;
    case BGELEM_ANIM:
        ok = addAnim();
        break;
    case BGELEM_NORMAL:
        ok = addSprite();
        break;
    case BGELEM_PARALLAX:
        // When both keys are given a parallax element prefers the sprite, while BGELEM_KIND2 below
        // prefers the action.
        ok = hasSprite ? addSprite() : addAnim();
        break;
    case BGELEM_KIND2:
        ok = hasAction ? addAnim() : addSprite();
        break;
    }
    if (!ok) return 0;

    TP_GetInt(tp, "id", &e->id);
    TP_GetTuple(tp, "tile", "%i,%i", &e->tileX, &e->tileY);
    TP_GetTuple(tp, "tilespacing", "%i,%i", &e->tileSpacingX, &e->tileSpacingY);
    // No size is recorded for an animation (spriteW and spriteH stay 0), so it tiles along an axis
    // only when a spacing of at least 1 is given there.
    if (e->hasAnim) {
        if (e->tileSpacingX < 1) e->tileX = 0;
        if (e->tileSpacingY < 1) e->tileY = 0;
    }
    float w[4];
    if (TP_GetTuple(tp, "window", "%f,%f,%f,%f", &w[0], &w[1], &w[2], &w[3]) == 4) {
        // The corners may come in any order and are inclusive, hence the + 1: "window =
        // 319,239,0,0" is stored as 0 to 320 and 0 to 240.
        e->winX1 = w[0] < w[2] ? w[0] : w[2];
        e->winX2 = (w[0] < w[2] ? w[2] : w[0]) + 1;
        e->winY1 = w[1] < w[3] ? w[1] : w[3];
        e->winY2 = (w[1] < w[3] ? w[3] : w[1]) + 1;
        e->window = 1;
        e->windowFromKey = 1;
    }
    // Read second, so it wins over window. Its values are kept as given, without sorting or + 1,
    // and clearing windowFromKey exempts it from BG_ShiftWindows.
    if (TP_GetTuple(tp, "maskwindow", "%f,%f,%f,%f", &w[0], &w[1], &w[2], &w[3]) == 4) {
        e->winX1 = w[0], e->winY1 = w[1], e->winX2 = w[2], e->winY2 = w[3];
        e->window = 1;
        e->windowFromKey = 0;
    }
    TP_GetTuple(tp, "windowdelta", "%f,%f", &e->windowDeltaX, &e->windowDeltaY);
    TP_GetInt(tp, "positionlink", &e->positionLink);
    TP_GetTuple(tp, "sin.x", "%f,%f,%f", &e->sinAmpX, &e->sinPeriodX, &e->sinPhaseX);
    TP_GetTuple(tp, "sin.y", "%f,%f,%f", &e->sinAmpY, &e->sinPeriodY, &e->sinPhaseY);

    if (e->kind == BGELEM_PARALLAX) {
        float top = 0, bottom = 0;
        float ysStart = 100, ysDelta = 0;
        TP_GetFloat(tp, "yscalestart", &ysStart);
        TP_GetFloat(tp, "yscaledelta", &ysDelta);
        e->yScaleStart = ysStart / 100.0f;
        e->yScaleDelta = -ysDelta / 100.0f;
        int direct = 1;
        // The first complete pair wins, in the order paralwidth, width, xscale. paralwidth turns
        // centreAnchor off and the other two turn it on.
        if (TP_GetTuple(tp, "paralwidth", "%f,%f", &top, &bottom) == 2) {
            e->centreAnchor = 0;
        } else if (TP_GetTuple(tp, "width", "%f,%f", &top, &bottom) == 2) {
            e->centreAnchor = 1;
        } else if (TP_GetTuple(tp, "xscale", "%f,%f", &top, &bottom) == 2) {
            if (e->hasAnim) {
                Log_Printf(3, "Animated parallax not supported when using xscale parameter in %s.\n", group);
                return 0;
            }
            // The scales become widths in pixels: xscale 1,2 on a sprite 320 wide gives 320 and
            // 640. An animation has no spriteW to multiply, which is why it is refused above.
            top *= (float)e->spriteW;
            bottom *= (float)e->spriteW;
            e->centreAnchor = 1;
            direct = 0;
        } else {
            Log_Printf(3, "Missing or invalid width or xscale for parallax in %s.\n", group);
            return 0;
        }
        if (!BG_InitParallax(e, bg->sprites, top, bottom, direct)) {
            Log_Printf(3, "Can't init parallax in %s.\n", group);
            return 0;
        }
    }
    return 1;
}

} // namespace

// Plans the groups, then reads the definition, the sprites, the animations, the elements and last
// the controllers. The caller owns the result and releases it with BG_Free; sets the caller passed
// in are borrowed and must outlive it.
BGDef *BG_ReadDef(TxtParse *tp, const char *prefix, const char *directory, SprSet *sprites, AnimSet *anims,
                  const SceneScreen *screen) {
    if (!tp || !prefix) return nullptr;
    const std::string p(prefix);
    GroupPlan plan = PlanGroups(tp, p);
    if (plan.elements.empty()) {
        Log_Printf(3, "Need at least one [%s] type bg\n", prefix);
        return nullptr;
    }
    // Every element is drawn every frame, tiled ones many times: a background keeps at most
    // kMaxElements of them, and says so when it had more.
    if (plan.elements.size() > (size_t)kMaxElements) {
        StatusLog_Message("Warning: the background [%sDef] has %zu elements; the first %d are kept\n", prefix,
                          plan.elements.size(), kMaxElements);
        plan.elements.resize(kMaxElements);
        plan.elementNames.resize(kMaxElements);
    }
    // Zeroed memory is what lets BG_Free run from any failure below: pointers not yet set are
    // null, counts are 0 and nothing counts as owned.
    BGDef *bg = (BGDef *)Mem_Calloc(1, (int)sizeof(BGDef));
    if (!bg) return nullptr;
    bg->screen = SceneScreen_Or(screen);
    bg->zoom = 1.0f;
    bg->clearR = bg->clearG = bg->clearB = -1;
    auto fail = [&]() {
        BG_Free(bg);
        return (BGDef *)nullptr;
    };
    const std::string defName = p + "def";
    if (TP_FindGroup(tp, defName.c_str()) < 0) {
        Log_Printf(3, "Can't access group %s\n", defName.c_str());
        return fail();
    }
    char spr[TK_PATH_MAX];
    if (TP_GetString(tp, "spr", spr, sizeof spr) && spr[0]) {
        char path[TK_PATH_MAX * 2];
        JoinPath(spr, directory ? directory : "", path);
        // The buffer is twice TK_PATH_MAX to leave room for the join; a result that reaches the
        // limit is refused instead of loaded.
        bg->sprites = std::strlen(path) < TK_PATH_MAX ? SFF_Load(path) : nullptr;
        if (!bg->sprites) {
            // said with its reason (a FIFO or a folder at the name, a damaged archive)
            ErrorPrintf("Error reading the sprite file %s: %s\n", path, Platform_FileError());
            return fail();
        }
        // Ownership is marked only for a set loaded here. A caller's set, taken below, must not be
        // freed with the background.
        bg->ownsSprites = 1;
    } else if (sprites) {
        bg->sprites = sprites;
    } else {
        Log_Printf(3, "Error: sff file must be specified\n");
        return fail();
    }
    int debug = 0;
    // bgclearcolor is read only when the debugbg key is absent. A nonzero debugbg gives magenta.
    if (TP_GetInt(tp, "debugbg", &debug)) {
        if (debug) bg->clearR = 255, bg->clearG = 0, bg->clearB = 255;
    } else {
        int r = 0, g = 0, b = 0;
        if (TP_GetTuple(tp, "bgclearcolor", "%i,%i,%i", &r, &g, &b) >= 1)
            bg->clearR = r, bg->clearG = g, bg->clearB = b;
    }
    bg->curClearR = bg->clearR, bg->curClearG = bg->clearG, bg->curClearB = bg->clearB;

    // The caller's animations win even when the file has its own action groups. With neither
    // source bg->anims stays null, and an element that needs an animation fails.
    if (anims) {
        bg->anims = anims;
    } else if (plan.hasActions) {
        bg->anims = AIR_Parse(tp);
        if (!bg->anims) {
            Log_Printf(3, "Error loading anim\n");
            return fail();
        }
        bg->ownsAnims = 1;
    }

    bg->elems = (BGElem *)Mem_Calloc((int)plan.elements.size(), (int)sizeof(BGElem));
    if (!bg->elems) return fail();
    for (size_t i = 0; i < plan.elements.size(); ++i) {
        BGElem *e = &bg->elems[i];
        // The defaults that are not zero, set before ReadElem so that keys can still replace them.
        e->enabled = e->visible = 1;
        e->drawScaleX = e->drawScaleY = 1.0f;
        e->spriteSlot = -1;
        e->yScaleFactor = 1.0f;
        // Raised before the element is read, so that BG_Free also covers one that fails halfway.
        bg->elemCount = (int)i + 1;
        if (TP_SelectGroup(tp, plan.elements[i]) < 0 || !ReadElem(tp, plan.elementNames[i].c_str(), bg, e))
            return fail();
    }
    if (!BG_ReadCtrls(tp, plan, bg)) {
        Log_Printf(3, "Error reading bg control data\n");
        return fail();
    }
    return bg;
}

// The owned sets go with the background, so pointers taken from it, including those from
// BG_FindElemById, are invalid afterwards.
void BG_Free(BGDef *bg) {
    if (!bg) return;
    for (int i = 0; i < bg->elemCount; ++i)
        FreeRows(&bg->elems[i].rows);
    std::free(bg->elems);
    std::free(bg->ctrls);
    if (bg->ownsSprites) SprSet_Free(bg->sprites);
    if (bg->ownsAnims) AnimSet_Free(bg->anims);
    std::free(bg);
}

void BG_Reset(BGDef *bg) {
    if (!bg) return;
    bg->curClearR = bg->clearR, bg->curClearG = bg->clearG, bg->curClearB = bg->clearB;
    for (int i = 0; i < bg->ctrlCount; ++i)
        bg->ctrls[i].timer = 0;
    for (int i = 0; i < bg->elemCount; ++i) {
        BGElem *e = &bg->elems[i];
        if (e->hasAnim) AnimInst_Restart(&e->anim);
        e->ctrlOffsetX = e->ctrlOffsetY = 0;
        e->ctrlVelX = e->ctrlVelY = 0;
        e->visible = e->enabled = 1;
        e->sinTimeX = e->sinTimeY = 0;
    }
    // With tick back at 0, controllers without a start time run again on the next BG_Tick.
    bg->tick = 0;
}

namespace {

// An id list ends at its first -1 or after BGCTRL_MAX_IDS entries. An element whose own id is -1
// can be reached only by a controller that targets everything.
bool CtrlTargets(const BGCtrl &c, const BGElem &e) {
    if (c.ids[0] == -1) return true;
    for (int id : c.ids) {
        if (id == -1) break;
        if (id == e.id) return true;
    }
    return false;
}

void ApplyCtrl(const BGCtrl &c, BGElem *e) {
    switch (c.type) {
    case BGCTRL_VISIBLE:
        e->visible = c.value;
        break;
    case BGCTRL_ENABLE:
        e->enabled = c.value;
        break;
    case BGCTRL_POSSET:
        // BGCTRL_UNSET marks an axis that was not given, so "y = 5" alone leaves x as it was. The
        // exact comparison works because the same constant was stored.
        if (c.x != BGCTRL_UNSET) e->ctrlOffsetX = c.x;
        if (c.y != BGCTRL_UNSET) e->ctrlOffsetY = c.y;
        break;
    case BGCTRL_VELSET:
        if (c.x != BGCTRL_UNSET) e->ctrlVelX = c.x;
        if (c.y != BGCTRL_UNSET) e->ctrlVelY = c.y;
        break;
    case BGCTRL_POSADD:
        if (c.x != BGCTRL_UNSET) e->ctrlOffsetX += c.x;
        if (c.y != BGCTRL_UNSET) e->ctrlOffsetY += c.y;
        break;
    case BGCTRL_VELADD:
        if (c.x != BGCTRL_UNSET) e->ctrlVelX += c.x;
        if (c.y != BGCTRL_UNSET) e->ctrlVelY += c.y;
        break;
    case BGCTRL_ANIM:
        // The new action is recorded and restarted only if it could be set, and elements without
        // an animation are passed over.
        if (e->hasAnim && AnimInst_SetAction(&e->anim, c.value)) {
            e->action = c.value;
            AnimInst_Restart(&e->anim);
        }
        break;
    case BGCTRL_SINX:
        e->sinAmpX = c.x, e->sinPeriodX = c.y, e->sinPhaseX = c.third;
        break;
    case BGCTRL_SINY:
        e->sinAmpY = c.x, e->sinPeriodY = c.y, e->sinPhaseY = c.third;
        break;
    default:
        break;
    }
}

} // namespace

// Controllers run before the elements step, so a velocity set now already moves its target in this
// tick, and an element disabled now does not animate. Later controllers can override earlier ones
// on the same target.
void BG_Tick(BGDef *bg) {
    if (!bg) return;
    bg->curClearR = bg->clearR, bg->curClearG = bg->clearG, bg->curClearB = bg->clearB;
    for (int k = 0; k < bg->ctrlCount; ++k) {
        BGCtrl &c = bg->ctrls[k];
        // Both ends are inclusive. With time 0,1 and loop time 3 the timer goes 0, 1, 2, 0, so the
        // controller acts on two ticks of every three. Without a start time it acts once, while
        // tick is still 0.
        if ((c.startTime <= c.timer && c.timer <= c.endTime) || (c.startTime == -1 && bg->tick == 0)) {
            for (int i = 0; i < bg->elemCount; ++i)
                if (CtrlTargets(c, bg->elems[i])) ApplyCtrl(c, &bg->elems[i]);
        }
        // Advanced after the test, so the first tick sees timer 0. A loop time of -1 lets the
        // timer run on without wrapping.
        ++c.timer;
        if (c.loopTime != -1 && c.timer >= c.loopTime) c.timer = 0;
    }
    for (int i = 0; i < bg->elemCount; ++i) {
        BGElem *e = &bg->elems[i];
        // Disabling freezes the animation and the sine motion but not the controller velocity
        // below, which goes on moving the element.
        if (e->enabled) {
            if (e->hasAnim) AnimInst_Advance(&e->anim);
            if (e->sinPeriodX != 0) ++e->sinTimeX;
            if (e->sinPeriodY != 0) ++e->sinTimeY;
        }
        e->ctrlOffsetX += e->ctrlVelX;
        e->ctrlOffsetY += e->ctrlVelY;
    }
    ++bg->tick;
}

// Recomputes each element's place from the tick count and the current offsets instead of
// accumulating, so calling it again with the same arguments gives the same result. Elements must
// be visited in order because of the position links.
void BG_UpdateView(BGDef *bg, float cameraX, float cameraY, float offsetX, float offsetY, float zoom,
                   float zoomCenterX, float zoomCenterY) {
    if (!bg) return;
    bg->cameraX = cameraX, bg->cameraY = cameraY;
    bg->zoom = zoom;
    bg->zoomCenterX = zoomCenterX, bg->zoomCenterY = zoomCenterY;
    const double t = bg->tick, cx = zoomCenterX, cy = zoomCenterY;
    const double twoPi = 6.283185307179586;
    // Position of the latest element without a link, before its controller offset and zoom. Linked
    // elements read it without changing it, so several in a row share one anchor; a linked first
    // element starts from 0.
    double linkX = 0, linkY = 0;
    for (int i = 0; i < bg->elemCount; ++i) {
        BGElem *e = &bg->elems[i];
        // zoomDelta says how much of the zoom the element follows: zoom 2 with zoomDelta 0.5 gives
        // 1.5, and zoomDelta 0 keeps the scale at 1.
        const double E = (zoom - 1.0) * e->zoomDelta + 1.0;
        // A period of 0 means no sine motion and avoids the division. Amplitude 10, period 60 and
        // phase 0 reach 10 at sine time 15.
        const double sx = e->sinPeriodX != 0
                              ? std::sin(twoPi * (e->sinTimeX + e->sinPhaseX) / e->sinPeriodX) * e->sinAmpX
                              : 0;
        const double sy = e->sinPeriodY != 0
                              ? std::sin(twoPi * (e->sinTimeY + e->sinPhaseY) / e->sinPeriodY) * e->sinAmpY
                              : 0;
        double x, y, moveX, moveY;
        if (!e->positionLink) {
            // delta is stored negated: the element moves by -delta x the camera.
            const double dx = e->velX * t + e->deltaX * (double)cameraX + sx;
            const double dy = e->velY * t + e->deltaY * (double)cameraY + sy;
            // Scaling happens around the zoom centre, so a point there stays put. The screen
            // offset is added afterwards and is not zoomed.
            x = cx + E * (e->startX + dx + e->ctrlOffsetX - cx);
            y = cy + E * (e->startY + dy + e->ctrlOffsetY - cy);
            linkX = e->startX + dx;
            linkY = e->startY + dy;
            moveX = dx + e->ctrlOffsetX;
            moveY = dy + e->ctrlOffsetY;
        } else {
            x = cx + E * (linkX + e->startX + e->ctrlOffsetX + sx - cx);
            y = cy + E * (linkY + e->startY + e->ctrlOffsetY + sy - cy);
            moveX = e->startX + e->ctrlOffsetX + sx;
            moveY = e->startY + e->ctrlOffsetY + sy;
        }
        e->x = (float)(x + offsetX);
        e->y = (float)(y + offsetY);
        // scaledelta is stored negated as well.
        e->scaleX = (float)(E * (e->scaleStartX + e->scaleDeltaX * moveX));
        e->scaleY = (float)(E * (e->scaleStartY + e->scaleDeltaY * moveY));
        // The window follows the camera by its own delta, which is not negated and so is
        // subtracted. With zoom 1, no offset and delta 1, a window from 0 to 320 covers -20 to 300
        // when the camera is at 20.
        e->viewX1 = (float)(offsetX + cx + E * (e->winX1 - cameraX * e->windowDeltaX - cx));
        e->viewX2 = (float)(offsetX + cx + E * (e->winX2 - cameraX * e->windowDeltaX - cx));
        e->viewY1 = (float)(offsetY + cy + E * (e->winY1 - cameraY * e->windowDeltaY - cy));
        e->viewY2 = (float)(offsetY + cy + E * (e->winY2 - cameraY * e->windowDeltaY - cy));
        if (e->kind == BGELEM_PARALLAX) {
            // yscaledelta is stored negated: f = yscalestart + camera y x yscaledelta.
            const double f = e->yScaleStart - (double)cameraY * e->yScaleDelta;
            // yscalestart 100 and yscaledelta 1 with the camera at y 50 give f = 1.5 and a factor
            // of about 0.67. At f of 0 or below a huge fixed factor avoids dividing by zero or
            // turning negative.
            e->yScaleFactor = f > 0 ? (float)(1.0 / f) : 1000000.0f;
        }
    }
}

// Sets the drawing scale only; the camera position comes from BG_UpdateView. Until this is called
// the scale is 1.
void BG_SetCamera(BGDef *bg, float sx, float sy) {
    if (!bg) return;
    for (int i = 0; i < bg->elemCount; ++i) {
        bg->elems[i].drawScaleX = sx;
        bg->elems[i].drawScaleY = sy;
    }
}

// The flag is copied into the elements that exist now, so this belongs after BG_ReadDef.
void BG_MarkOldVersion(BGDef *bg) {
    if (!bg) return;
    bg->oldVersion = 1;
    for (int i = 0; i < bg->elemCount; ++i)
        bg->elems[i].oldVersion = 1;
}

// With distance 160 a window from 0 to 320 becomes -160 to 160; the vertical edges stay. Each call
// shifts again, because windowShifted is set but not tested here.
void BG_ShiftWindows(float distance, BGDef *bg) {
    if (!bg) return;
    for (int i = 0; i < bg->elemCount; ++i) {
        BGElem *e = &bg->elems[i];
        if (!e->window || !e->windowFromKey) continue;
        e->winX1 -= distance;
        e->winX2 -= distance;
        e->windowShifted = 1;
    }
}

// Elements without an id key keep id 0, so searching for 0 can return one of them. The pointer
// leads into the background's own array.
BGElem *BG_FindElemById(BGDef *bg, int id) {
    if (!bg) return nullptr;
    for (int i = 0; i < bg->elemCount; ++i)
        if (bg->elems[i].id == id) return &bg->elems[i];
    return nullptr;
}
