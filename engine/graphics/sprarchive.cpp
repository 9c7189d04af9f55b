// Sprite archive reader (versions 1.01, 2.00, 2.01) and PCX pictures.
#include "engine/graphics/sprarchive.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/graphics/codecs.h"
#include "engine/graphics/pcx.h"
#include "engine/graphics/sff1.h"
#include "engine/graphics/sff2.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"

static int s_bufferedRead = 0;
void SFF_SetBufferedRead(int on) {
    s_bufferedRead = on ? 1 : 0;
}

static SffReportFn s_reportHook = nullptr;
// The name of the archive this thread reads (null when the reader was given a stream only) and
// the reports of the read so far: a damaged archive of thousands of sprites says the first few.
static thread_local const char *t_readName = nullptr;
static thread_local int t_reports = 0;
static const int kMaxReports = 16;

void SFF_SetReportHook(SffReportFn hook) {
    s_reportHook = hook;
}

// A problem of the archive being read: an error that refuses it (level 3) or a warning about a
// sprite that loads all the same (level 5). Both go to the leveled log as "SFF: ..." and to the
// report hook with the archive's name.
static void Report(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void Report(int level, const char *format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Log_Printf(level, "SFF: %s", text);
    if (level <= 3) {
        // the reason a refusal gives the reader's caller
        const size_t n = strlen(text);
        Platform_SetFileError("%.*s", (int)(n && text[n - 1] == '\n' ? n - 1 : n), text);
    }
    if (s_reportHook && t_reports <= kMaxReports) {
        size_t n = strlen(text);
        if (n && text[n - 1] == '\n') text[n - 1] = 0;
        if (t_reports++ == kMaxReports)
            snprintf(text, sizeof text, "further problems of the archive are not listed");
        s_reportHook(level, t_readName, text);
    }
}

// The true-colour sprites named so far in this run, by archive and (group, number): a sprite is
// named once however often its archive loads (characters and stages load again for each match).
// Archives load on the pre-caching thread too, hence the lock. One read names at most
// kMaxNamed of them and counts the rest (an archive of many thousands would fill the log; a
// later read of the archive names the next ones).
static std::mutex s_namedLock;
static std::set<std::string> s_named;
static thread_local int t_named = 0, t_notNamed = 0;
static const int kMaxNamed = 256;

// What the reports say of the modes that draw true-colour sprites, after "RenderMode = ".
static const char *TrueColourModes() {
    const char *modes = g_SpriteBackend.trueColourModes;
    return modes && modes[0] ? modes : nullptr;
}

// A sprite the render mode in use does not draw: one of 24 or 32 bits when the mode's sprite
// services draw indexed sprites only. It loads all the same (another mode may draw it), and the
// report names it, once per run, beside the archive's problems but not counted with them.
static void NameUndrawable(uint32_t index, int32_t group, int32_t number, int depth) {
    const SpriteBackend &b = g_SpriteBackend;
    if (depth <= 8 || b.drawsTrueColour || !b.modeName) return;
    char key[64];
    snprintf(key, sizeof key, "%d,%d", (int)group, (int)number);
    {
        std::lock_guard<std::mutex> lock(s_namedLock);
        const std::string named = std::string(t_readName ? t_readName : "") + '\0' + key;
        if (s_named.count(named)) return;
        if (t_named >= kMaxNamed) {
            t_notNamed++;
            return;
        }
        s_named.insert(named);
        t_named++;
    }
    char text[512];
    const char *modes = TrueColourModes();
    snprintf(
        text, sizeof text,
        "sprite %d,%d (#%u) is a %d-bit true-colour sprite: render mode %s draws indexed sprites only%s%s%s",
        (int)group, (int)number, index + 1, depth, b.modeName, modes ? " (RenderMode = " : "",
        modes ? modes : "", modes ? " draws it)" : "");
    Log_Printf(5, "SFF: %s\n", text);
    if (s_reportHook) s_reportHook(5, t_readName, text);
}

// The true-colour sprites of a read past kMaxNamed, counted in one report.
static void NameUndrawableRest() {
    if (t_notNamed == 0) return;
    char text[512];
    const char *modes = TrueColourModes();
    snprintf(
        text, sizeof text,
        "%d more true-colour sprites are not named here: render mode %s draws indexed sprites only%s%s%s",
        t_notNamed, g_SpriteBackend.modeName, modes ? " (RenderMode = " : "", modes ? modes : "",
        modes ? " draws them)" : "");
    Log_Printf(5, "SFF: %s\n", text);
    if (s_reportHook) s_reportHook(5, t_readName, text);
}

// Names the archive for the reports of one read on this thread.
struct ReadName {
    const char *saved;
    explicit ReadName(const char *name) : saved(t_readName) {
        if (name) t_readName = name;
    }
    ~ReadName() { t_readName = saved; }
};

// Each read starts its own count of reports.
struct ReportCount {
    int saved, savedNamed, savedNotNamed;
    ReportCount() : saved(t_reports), savedNamed(t_named), savedNotNamed(t_notNamed) {
        t_reports = t_named = t_notNamed = 0;
    }
    ~ReportCount() {
        t_reports = saved;
        t_named = savedNamed;
        t_notNamed = savedNotNamed;
    }
};

int SFF_ReadHeader(Stream *s, SffHeader *h, SffIdentity *id) {
    if (!s || !h || !id) return 0;
    memset(h, 0, sizeof *h);
    uint8_t header[SFF_HEADER_SIZE];
    const size_t got = Stream_Read(header, 1, SFF_HEADER_SIZE, s);
    *id = Sff_Identify(header, got, SFF_READER_ENGINE);
    switch (id->verdict) {
    case SFF_NOT_ARCHIVE:
    case SFF_CUT_IN_SIGNATURE:
        Platform_SetFileError("not a sprite archive");
        return 0;
    case SFF_CUT_IN_HEADER:
        Platform_SetFileError("cut short in its 512-byte header");
        return 0;
    case SFF_UNKNOWN_VERSION:
        Platform_SetFileError("a sprite archive of an unknown version (%08X)", id->version);
        return 0;
    case SFF_KNOWN:
    case SFF_NEWER_READER:
        break;
    }
    memcpy(h->signature, header, 12);
    h->version = id->version;
    if (id->body == 1)
        Sff1_ReadHeader(header, &h->v1);
    else
        Sff2_ReadWords(header, h->v2);
    return 1;
}

// ---------------------------------------------------------------------------------
// PCX
// ---------------------------------------------------------------------------------

// The engine's PCX rules: 8-bit indexed and 24-bit pictures, a picture without a size of its
// own is one pixel, at most 63 bytes from every two after the header (and 2 GB), runs end with
// their row, a cut picture is refused, the palette's mark is searched for and a cut palette
// keeps black entries.
const PcxRules kEnginePcx = {
    .requireVersion5 = 0,
    .layouts = PCX_LAYOUT_8x1 | PCX_LAYOUT_8x3,
    .emptyIsOnePixel = 1,
    .decodedPer = 63,
    .per = 2,
    .slack = 0,
    .maxBytes = INT32_MAX,
    .runsCrossRows = 0,
    .cutIsError = 1,
    .searchPalette = 1,
    .paletteWholeEntries = 0,
};

uint8_t *PCX_Read(Palette *pal, Stream *s, int sysMem, int *outW, int *outH, int *outDepth, int *outSize) {
    if (!s) return nullptr;
    long start = Stream_Tell(s);
    long total = Stream_Size(s);
    auto failRestore = [&]() -> uint8_t * {
        Stream_Seek(s, start, 0);
        return nullptr;
    };
    if (start < 0 || total < start) return failRestore();
    std::vector<uint8_t> bytes((size_t)(total - start));
    if (Stream_Read(bytes.data(), 1, bytes.size(), s) != bytes.size()) return failRestore();
    PcxInfo info;
    if (Pcx_Inspect(bytes.data(), bytes.size(), kEnginePcx, &info) != PCX_OK) return failRestore();
    const int bpp = info.depth / 8;
    const int size = info.width * info.height * bpp;
    uint8_t *pixels = (uint8_t *)calloc((size_t)size, 1);
    if (!pixels) {
        SetOutOfMemory();
        return failRestore();
    }
    // 24-bit pixels are blue, green, red
    const PcxTarget target = {pixels, (size_t)info.width * bpp, bpp, {2, 1, 0, 3}};
    size_t end = 0;
    int complete = 0;
    if (Pcx_Decode(bytes.data(), bytes.size(), kEnginePcx, info, target, &end, &complete) != PCX_OK) {
        free(pixels);
        return failRestore();
    }
    if (info.depth == 8 && pal) {
        uint8_t *rgba = (uint8_t *)calloc(256, 4);
        if (!rgba) {
            free(pixels);
            SetOutOfMemory();
            return failRestore();
        }
        uint8_t rgb[768];
        if (Pcx_Palette(bytes.data(), bytes.size(), kEnginePcx, end, complete, rgb) > 0) {
            for (int i = 0; i < 256; i++)
                rgba[i * 4] = rgb[i * 3], rgba[i * 4 + 1] = rgb[i * 3 + 1], rgba[i * 4 + 2] = rgb[i * 3 + 2],
                         rgba[i * 4 + 3] = 255;
            rgba[3] = 0;
        } else {
            const uint8_t *pal16 = info.header.palette16;
            for (int i = 0; i < 16; i++)
                rgba[i * 4] = pal16[i * 3], rgba[i * 4 + 1] = pal16[i * 3 + 1],
                         rgba[i * 4 + 2] = pal16[i * 3 + 2], rgba[i * 4 + 3] = 255;
        }
        int ok = Pal_Init(pal, 256, rgba, PAL_COPY | (sysMem ? PAL_SYSMEM : 0));
        free(rgba);
        if (!ok) {
            free(pixels);
            return failRestore();
        }
    }
    Stream_Seek(s, start, 0);
    if (outW) *outW = info.width;
    if (outH) *outH = info.height;
    if (outDepth) *outDepth = info.depth;
    if (outSize) *outSize = size;
    return pixels;
}

SprSet *SprSet_LoadPCX(Stream *s, int sysMem) {
    Palette pal;
    memset(&pal, 0, sizeof pal);
    int w, h, depth, size;
    uint8_t *px = PCX_Read(&pal, s, sysMem, &w, &h, &depth, &size);
    if (!px) return nullptr;
    SprSet *set = SprSet_Create(depth == 8 ? 1 : 0, 1);
    SpriteRec rec;
    int mode = SPR_OWN | SPR_DECODE | (sysMem ? SPR_SYSMEM : 0);
    if (!set) {
        free(px);
        Pal_Free(&pal);
        return nullptr;
    }
    if (!Sprite_Init(mode, &rec, SPRITE_RAW, px, size, w, h, depth, 0, 0)) {
        Pal_Free(&pal);
        SprSet_Free(set);
        return nullptr;
    }
    if (depth == 8) {
        if (!SprSet_AddPalette(set, &pal, 0, 0)) {
            Pal_Free(&pal);
            Sprite_Free(&rec);
            SprSet_Free(set);
            return nullptr;
        }
        rec.paletteSlot = 0;
    }
    if (!SprSet_AddSprite(set, &rec, 0, 0)) {
        Sprite_Free(&rec);
        SprSet_Free(set);
        return nullptr;
    }
    return set;
}

// ---------------------------------------------------------------------------------
// Version 1
// ---------------------------------------------------------------------------------

static int select_count(const SffSelect *list) {
    int n = 0;
    if (list)
        while (list[n].group != -1)
            n++;
    return n;
}
static bool selected(const SffSelect *list, int group, int number) {
    if (!list || list[0].group == -1) return true;
    for (int i = 0; list[i].group != -1; i++)
        if (list[i].group == group && list[i].number == number) return true;
    return false;
}

// The engine's version-1 rules: the first subfile where the header says, room for the subfiles
// after the header, a length of 0 or below marks a link, any value but 0 a shared palette, a
// picture as long as its length says, and the next subfile where its subheader says.
const Sff1Rules kEngineSff1 = {
    .subfilesAfterHeader = 0,
    .roomCountsHeader = 0,
    .signedLength = 1,
    .samePaletteIsOne = 0,
    .pictureEnd = SFF1_PICTURE_LENGTH,
    .nextAfterPicture = 0,
};

static SprSet *read_v1(Stream *s, const SffHeader *h, const SffSelect *list) {
    bool all = !list || list[0].group == -1;
    int wanted = select_count(list);
    long total = Stream_Size(s);
    if (total < 0) return nullptr;
    const uint32_t imageCount = h->v1.imageCount;
    if (imageCount > Sff1_MostSubfiles((uint64_t)total, kEngineSff1)) {
        Report(3, "image count %u does not fit in the file\n", imageCount);
        return nullptr;
    }
    if (imageCount == 0) Report(5, "the archive holds no sprites\n");
    SprSet *set = SprSet_Create(1, all ? (int)imageCount : (wanted > 0 ? wanted : 1));
    if (!set) return nullptr;
    auto failSet = [&]() -> SprSet * {
        SprSet_Free(set);
        return nullptr;
    };
    // palettes come one per picture: grow their array in larger steps
    if (set->palettes) set->palettes->growStep = 64;
    int paletteCounter = 0;
    int lastPalette = -1; // slot of the last palette read
    int loaded = 0;
    uint64_t offset = Sff1_FirstSubfile(h->v1, kEngineSff1);
    Sff1Chain chain;
    Sff1_ChainStart(&chain, (uint64_t)total, kEngineSff1);
    for (uint32_t i = 0; i < imageCount; i++) {
        if (!all && loaded >= wanted) break;
        if (offset + SFF1_SUBHEADER_SIZE > (uint64_t)total) {
            Report(3, "subfile %u lies outside the file\n", i);
            return failSet();
        }
        uint8_t subheader[SFF1_SUBHEADER_SIZE];
        if (Stream_Seek(s, (long)offset, 0) != 0 ||
            Stream_Read(subheader, 1, SFF1_SUBHEADER_SIZE, s) != SFF1_SUBHEADER_SIZE)
            return failSet();
        Sff1Subfile sub;
        Sff1_ReadSubfile(subheader, offset, (uint64_t)total, kEngineSff1, &sub);
        const SffV1Subheader &sh = sub.head;
        switch (Sff1_ChainVisit(&chain, sub)) {
        case SFF1_CHAIN_AGAIN:
            Report(3, "subfile %u at offset %llu is subfile %u again: the chain of subfiles goes round\n", i,
                   (unsigned long long)offset, chain.earlier);
            return failSet();
        case SFF1_CHAIN_TOO_LONG:
            Report(3, "subfiles 0 to %u take %llu bytes, more than the %llu bytes after the header\n", i,
                   (unsigned long long)chain.bytes, (unsigned long long)chain.room);
            return failSet();
        default:
            break;
        }
        offset = sub.nextAt;
        if (!all) {
            bool want = !sub.link && selected(list, sh.group, sh.number) &&
                        SprSet_FindSprite(set, sh.group, sh.number) < 0;
            if (!want) continue;
        }
        SpriteRec rec;
        if (sub.link) {
            // a link may only name a sprite already loaded before this one
            SpriteRec *src = sh.linked < (uint32_t)i ? SprSet_GetSprite(set, sh.linked) : nullptr;
            if (!src) {
                Report(3, "sprite %u,%u (#%u) linked to #%u, which is not an earlier sprite\n", sh.group,
                       sh.number, i + 1, sh.linked + 1u);
                return failSet();
            }
            rec = *src;
            rec.ownsData = 0;
            rec.ownsRows = 0;
            rec.axisX = sh.axisX;
            rec.axisY = sh.axisY;
        } else {
            // the picture is read from its own bytes only
            const uint64_t len = sub.pictureSize;
            std::vector<uint8_t> bytes((size_t)len);
            if (Stream_Seek(s, (long)sub.pictureAt, 0) != 0 ||
                Stream_Read(bytes.data(), 1, (size_t)len, s) != (size_t)len)
                return failSet();
            Stream *ms = Stream_OpenMemory(bytes.data(), (long)len);
            if (!ms) return failSet();
            bool wantPalette = !(sub.samePalette && lastPalette >= 0);
            Palette pal;
            memset(&pal, 0, sizeof pal);
            int w, hgt, depth, size;
            uint8_t *px = PCX_Read(wantPalette ? &pal : nullptr, ms, 0, &w, &hgt, &depth, &size);
            Stream_Close(ms);
            if (!px) {
                Report(3, "sprite %u,%u (#%u): unreadable PCX picture\n", sh.group, sh.number, i + 1);
                return failSet();
            }
            if (bytes.size() >= 12) {
                // a picture whose far corner lies before its near one is read as one pixel
                auto at = [&](size_t k) { return bytes[k] | bytes[k + 1] << 8; };
                if (at(8) < at(4) || at(10) < at(6))
                    Report(5, "sprite %u,%u (#%u): its PCX picture has no size\n", sh.group, sh.number,
                           i + 1);
            }
            if (!Sprite_Init(SPR_OWN | SPR_DECODE, &rec, SPRITE_RAW, px, size, w, hgt, depth, sh.axisX,
                             sh.axisY)) {
                Pal_Free(&pal);
                return failSet();
            }
            if (depth > 8) {
                Pal_Free(&pal);
            } else if (wantPalette) {
                if (!SprSet_AddPalette(set, &pal, 0, paletteCounter)) {
                    Pal_Free(&pal);
                    Sprite_Free(&rec);
                    return failSet();
                }
                int slot = SlotArray_FindIndex(set->palettes, 0, paletteCounter);
                paletteCounter++;
                lastPalette = slot;
                if (pal.colourCount == rec.colourCount) rec.paletteSlot = slot;
            } else {
                const Palette *last = (const Palette *)SlotArray_At(set->palettes, lastPalette);
                if (last && last->colourCount == rec.colourCount) rec.paletteSlot = lastPalette;
            }
        }
        if (!SprSet_AddSprite(set, &rec, sh.group, sh.number)) {
            if (rec.ownsData || rec.ownsRows) Sprite_Free(&rec);
            return failSet();
        }
        NameUndrawable(i, sh.group, sh.number, rec.depth);
        loaded++;
    }
    return set;
}

// ---------------------------------------------------------------------------------
// Version 2
// ---------------------------------------------------------------------------------

struct LdataReader {
    Stream *s;
    uint64_t base;
};
static int read_at(uint64_t offset, uint64_t length, uint8_t *to, void *user) {
    const LdataReader *r = (const LdataReader *)user;
    return Stream_Seek(r->s, (long)(r->base + offset), 0) == 0 &&
           Stream_Read(to, 1, (size_t)length, r->s) == (size_t)length;
}

// Whether a set may take over the block of an owned memory stream (that the caller closes right
// after the read) as its data block instead of copying the sprite data out of it.
enum Adopt {
    ADOPT_NEVER,
    ADOPT_ALWAYS, // buffered reading: the whole file stays with the set
    // read whole unbuffered: only when the sprite data fill all but an eighth of the file, so
    // that the set keeps little beyond what a copy would hold and the copy is saved
    ADOPT_MOSTLY_DATA,
};

static SprSet *read_v2(Stream *s, const SffHeader *h, const SffSelect *list, Adopt adopt) {
    bool all = !list || list[0].group == -1;
    long total = Stream_Size(s);
    if (total < 0) return nullptr;
    const uint64_t fileSize = (uint64_t)total;
    Sff2Layout header;
    Sff2_LayoutFromWords(h->v2, &header);
    Sff2Tables tables;
    LdataReader whole{s, 0};
    switch (Sff2_ReadTables(header, fileSize, read_at, &whole, &tables)) {
    case SFF2_TABLES_OUTSIDE:
        Report(3, "node tables (%u palettes, %u sprites) do not fit in the file\n",
               tables.layout.paletteCount, tables.layout.spriteCount);
        return nullptr;
    case SFF2_TABLES_UNREADABLE:
        return nullptr;
    case SFF2_TABLES_READ:
        break;
    }
    const Sff2Layout &layout = tables.layout;
    const uint32_t P = layout.paletteCount, S = layout.spriteCount;
    const uint64_t ldOff = layout.ldataOffset, tdOff = layout.tdataOffset;
    const std::vector<SffPaletteNode> &pals = tables.palettes;
    const std::vector<SffSpriteNode> &sprs = tables.sprites;

    // check every node against its area before anything is built
    Sff2Fault fault;
    const bool sound = Sff2_CheckNodes(tables, fileSize, &fault);
    if (fault.kind == SFF2_FAULT_AREAS) {
        Report(3, "data areas do not fit in the file\n");
        return nullptr;
    }
    if (S == 0) Report(5, "the archive holds no sprites\n");
    if (!sound) {
        const uint32_t i = fault.index;
        switch (fault.kind) {
        case SFF2_FAULT_PALETTE_EMPTY:
            Report(3, "palette %u has no colours (0 colours and no colour data)\n", i);
            break;
        case SFF2_FAULT_PALETTE_LINK:
            Report(3, "palette %u linked to index %u, which is not an earlier palette\n", i, pals[i].linked);
            break;
        case SFF2_FAULT_PALETTE_COLOURS:
            Report(3, "palette %u has bad colour data (%u colours, offset %u, length %u)\n", i,
                   pals[i].colourCount, pals[i].offset, pals[i].length);
            break;
        case SFF2_FAULT_SPRITE_LINK:
            Report(3, "sprite %u,%u (#%u) linked to #%u, which is not an earlier sprite\n", sprs[i].group,
                   sprs[i].number, i + 1, sprs[i].linked + 1u);
            break;
        case SFF2_FAULT_SPRITE_DATA:
            Report(3, "sprite %u,%u (#%u): its data (offset %u, length %u) lies outside its area\n",
                   sprs[i].group, sprs[i].number, i + 1, sprs[i].offset, sprs[i].length);
            break;
        case SFF2_FAULT_SPRITE_DEPTH:
            Report(3, "sprite %u,%u (#%u) has colour depth %u\n", sprs[i].group, sprs[i].number, i + 1,
                   sprs[i].depth);
            break;
        case SFF2_FAULT_SPRITE_CODE:
            Report(3, "sprite %u,%u (#%u): compression code %u does not match colour depth %u\n",
                   sprs[i].group, sprs[i].number, i + 1, sprs[i].format, sprs[i].depth);
            break;
        case SFF2_FAULT_NONE:
        case SFF2_FAULT_AREAS:
            break;
        }
        return nullptr;
    }
    std::vector<uint32_t> root(S); // node holding the data of each sprite
    for (uint32_t k = 0; k < S; k++)
        root[k] = sprs[k].length == 0 ? root[sprs[k].linked] : k;

    // which nodes are loaded, and which data records the block must hold
    std::vector<char> want(S, 0), needData(S, 0);
    for (uint32_t k = 0; k < S; k++) {
        want[k] = selected(list, sprs[k].group, sprs[k].number) ? 1 : 0;
        if (want[k]) needData[root[k]] = 1;
    }
    SprSet *set = SprSet_Create((int)P, (int)S);
    if (!set) return nullptr;
    auto failSet = [&]() -> SprSet * {
        SprSet_Free(set);
        return nullptr;
    };

    // the data block: ldata whole, or the pieces a selection needs, packed
    std::vector<uint64_t> palAt(P, 0), sprAt(S, 0);
    uint64_t blockSize = 0;
    const char *need = all ? nullptr : needData.data();
    const bool mostlyData = layout.ldataLength >= fileSize - fileSize / 8;
    if (all && (adopt == ADOPT_ALWAYS || (adopt == ADOPT_MOSTLY_DATA && mostlyData)) &&
        s->kind == STREAM_MEMORY && s->ownsBuffer && s->start) {
        // the whole file is in memory already: its block becomes the set's, with the offsets
        // counted from the file's start
        set->data = s->start;
        s->ownsBuffer = 0;
        for (uint32_t i = 0; i < P; i++)
            palAt[i] = ldOff + pals[i].offset;
        for (uint32_t k = 0; k < S; k++)
            sprAt[k] = ldOff + sprs[k].offset;
    } else {
        blockSize = Sff2_PlanBlock(layout, pals.data(), sprs.data(), need, palAt.data(), sprAt.data());
    }
    if (blockSize > 0) {
        set->data = (uint8_t *)malloc((size_t)blockSize);
        if (!set->data) {
            SetOutOfMemory();
            return failSet();
        }
        LdataReader reader{s, ldOff};
        if (!Sff2_FillBlock(layout, pals.data(), sprs.data(), need, palAt.data(), sprAt.data(), set->data,
                            read_at, &reader))
            return failSet();
    }

    // palettes
    for (uint32_t i = 0; i < P; i++) {
        const SffPaletteNode &n = pals[i];
        Palette pal;
        if (n.length) {
            uint8_t *colours = set->data + palAt[i];
            if (!Sff_KeepsPaletteAlpha(h->version)) {
                colours[3] = 0;
                for (int c = 1; c < n.colourCount; c++)
                    colours[c * 4 + 3] = 255;
            }
            if (!Pal_Init(&pal, n.colourCount, colours, 0)) return failSet();
        } else {
            // palette slots follow the node order
            pal = *(const Palette *)SlotArray_At(set->palettes, n.linked);
            pal.owns = 0;
        }
        if (!SprSet_AddPalette(set, &pal, n.group, n.number)) {
            Pal_Free(&pal);
            return failSet();
        }
    }

    // sprites
    std::vector<int32_t> slotOf(S, -1);
    const int decodeAtLoad = g_SpriteBackend.decodeAtLoad;
    // Their row tables: a table depends on the length of a row alone, so the sprites of one row
    // length (most of an archive's sprites have one size) share one, as long as the tallest of
    // them, in one block of the set's, each made when a sprite first asks for it. A size
    // without a table, or a block that cannot be had, leaves a sprite to make its own.
    struct RowTable {
        int32_t length; // the bytes of a row
        uint32_t height;
        int32_t *rows;
    };
    std::vector<RowTable> rowTables;
    std::vector<int32_t> tableOf(S, -1); // of each data node
    {
        std::unordered_map<int32_t, int32_t> byLength;
        int32_t last = -1; // the table of the node before (nodes of one size come together)
        for (uint32_t k = 0; k < S; k++) {
            const uint32_t r = root[k];
            if (!want[k] || tableOf[r] >= 0) continue;
            const SffSpriteNode &d = sprs[r];
            const int32_t length = Sprite_RowBytes(d.width, d.height, d.depth);
            if (length < 0) continue;
            if (last < 0 || rowTables[(size_t)last].length != length) {
                const auto at = byLength.emplace(length, (int32_t)rowTables.size());
                if (at.second) rowTables.push_back({length, 0, nullptr});
                last = at.first->second;
            }
            RowTable &t = rowTables[(size_t)last];
            if (d.height > t.height) t.height = d.height;
            tableOf[r] = last;
        }
    }
    size_t rowRoom = 0;
    for (const RowTable &t : rowTables)
        rowRoom += t.height;
    if (rowRoom > 0) set->rows = (int32_t *)malloc(rowRoom * sizeof(int32_t));
    size_t rowsMade = 0;
    bool rowsTaken = false;
    // the table of data node r, made at its first use; null for none
    auto rowsFor = [&](uint32_t r) -> int32_t * {
        if (!set->rows || tableOf[r] < 0) return nullptr;
        RowTable &t = rowTables[(size_t)tableOf[r]];
        if (!t.rows) {
            t.rows = set->rows + rowsMade;
            rowsMade += t.height;
            Sprite_FillRows(t.rows, (int)t.height, t.length);
        }
        return t.rows;
    };
    for (uint32_t k = 0; k < S; k++) {
        if (!want[k]) continue;
        const SffSpriteNode &n = sprs[k];
        SpriteRec rec;
        uint32_t r = root[k];
        if (r != k && slotOf[r] >= 0) {
            rec = *SprSet_GetSprite(set, slotOf[r]);
            rec.ownsData = 0;
            rec.ownsRows = 0;
            rec.axisX = n.axisX;
            rec.axisY = n.axisY;
        } else {
            const SffSpriteNode &d = sprs[r];
            int code = d.format;
            bool known = code == 0 || (code >= 2 && code <= 4) || (code >= 10 && code <= 12);
            if (d.width == 0 || d.height == 0)
                Report(5, "sprite %u,%u (#%u) has no size (%u x %u)\n", d.group, d.number, r + 1, d.width,
                       d.height);
            if (!known) {
                // no decoder for this code: the sprite exists but has no pixels
                Report(5, "sprite %u,%u (#%u) uses compression code %u, which has no decoder\n", d.group,
                       d.number, r + 1, code);
                if (!Sprite_Init(0, &rec, SPRITE_RAW, nullptr, 0, d.width, d.height, d.depth, n.axisX,
                                 n.axisY, rowsFor(r)))
                    return failSet();
            } else if (d.flags & 1) {
                std::vector<uint8_t> buf(d.length);
                if (Stream_Seek(s, (long)(tdOff + d.offset), 0) != 0 ||
                    Stream_Read(buf.data(), 1, d.length, s) != d.length)
                    return failSet();
                void *data = buf.data();
                int size = (int)d.length;
                if (code == 0) data = buf.data() + 4, size -= 4;
                if (!Sprite_Init(SPR_DECODE | SPR_COPY, &rec, code, data, size, d.width, d.height, d.depth,
                                 n.axisX, n.axisY, rowsFor(r))) {
                    Report(3, "sprite %u,%u (#%u) cannot be decoded\n", d.group, d.number, r + 1);
                    return failSet();
                }
            } else {
                uint8_t *data = set->data + sprAt[r];
                int size = (int)d.length;
                if (code == 0) data += 4, size -= 4;
                int mode = decodeAtLoad ? SPR_DECODE : 0;
                if (!Sprite_Init(mode, &rec, code, data, size, d.width, d.height, d.depth, n.axisX, n.axisY,
                                 rowsFor(r))) {
                    Report(3, "sprite %u,%u (#%u) cannot be decoded\n", d.group, d.number, r + 1);
                    return failSet();
                }
            }
            if (rec.rows && !rec.ownsRows) rowsTaken = true;
            if (r != k) {
                rec.axisX = n.axisX;
                rec.axisY = n.axisY;
            }
        }
        rec.paletteSlot = -1;
        if (n.depth <= 8 && n.palette >= P)
            Report(5, "sprite %u,%u (#%u) names palette %u, which the archive does not hold\n", n.group,
                   n.number, k + 1, n.palette);
        if (n.depth <= 8 && n.palette < P) {
            const Palette *p = (const Palette *)SlotArray_At(set->palettes, n.palette);
            if (p && p->colourCount == rec.colourCount) rec.paletteSlot = n.palette;
        }
        int slot = SlotArray_FindFree(set->sprites);
        if (!SprSet_AddSprite(set, &rec, n.group, n.number)) {
            if (rec.ownsData || rec.ownsRows) Sprite_Free(&rec);
            return failSet();
        }
        NameUndrawable(k, n.group, n.number, rec.depth);
        slotOf[k] = slot;
    }
    if (set->rows && !rowsTaken) {
        // no sprite took a table (they are textures)
        free(set->rows);
        set->rows = nullptr;
    }
    return set;
}

// ---------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------

static SprSet *read_any(Stream *s, const SffSelect *list, Adopt adopt = ADOPT_NEVER) {
    if (!s) return nullptr;
    Platform_ClearFileError();
    ReportCount count;
    long pos = Stream_Tell(s);
    SffHeader h;
    SffIdentity id;
    if (!SFF_ReadHeader(s, &h, &id)) {
        Stream_Seek(s, pos, 0);
        return nullptr;
    }
    const uint32_t version = id.version;
    uint32_t compat = id.body == 1 ? h.v1.firstSubfile : id.compat;
    Log_Printf(7, "SFF version %08X (compatver %08X)\n", version, compat);
    SprSet *set = nullptr;
    if (id.body == 1) {
        set = read_v1(s, &h, list);
    } else if (id.verdict == SFF_NEWER_READER) {
        Log_Printf(3, "SFF version not supported: %08X (compatver %08X)\n", version, compat);
        Platform_SetFileError("a sprite archive that asks for a newer reader (compatible version %08X)",
                              compat);
    } else {
        set = read_v2(s, &h, list, adopt);
    }
    if (set) set->version = version;
    if (set) NameUndrawableRest();
    if (!set && !Platform_HasFileError()) Platform_SetFileError("a damaged sprite archive");
    Stream_Seek(s, pos, 0);
    return set;
}

SprSet *SFF_Read(Stream *s) {
    return read_any(s, nullptr);
}

SprSet *SFF_ReadSelected(Stream *s, const SffSelect *list) {
    static const SffSelect allList[1] = {{-1, 0}};
    return read_any(s, list ? list : allList);
}

SprSet *SFF_ReadNamed(Stream *s, const char *name) {
    ReadName named(name);
    return read_any(s, nullptr);
}

SprSet *SFF_ReadSelectedNamed(Stream *s, const SffSelect *list, const char *name) {
    ReadName named(name);
    return SFF_ReadSelected(s, list);
}

SprSet *SFF_Load(const char *path) {
    if (!path) return nullptr;
    ReadName named(path);
    // The file is read whole from its descriptor either way (a file larger than a whole read
    // takes is read piece by piece unbuffered). A buffered read hands its copy of the file over
    // to the set: no second copy is made; unbuffered, the set copies out the sprite data alone
    // and the file's bytes go when the read is done, unless the sprite data are nearly all of
    // the file (the set then takes the block over as well).
    Stream *s = s_bufferedRead ? Stream_LoadFile(path) : Stream_OpenWhole(path);
    if (!s) return nullptr;
    Stream_Seek(s, 0, 0);
    const bool pcx = GetFileType(path) == FILETYPE_PCX;
    SprSet *set =
        pcx ? SprSet_LoadPCX(s, 0) : read_any(s, nullptr, s_bufferedRead ? ADOPT_ALWAYS : ADOPT_MOSTLY_DATA);
    if (!set && pcx) Platform_SetFileError("not a readable PCX picture");
    if (set && pcx) {
        const SpriteRec *picture = SprSet_GetSprite(set, SprSet_FindSprite(set, 0, 0));
        if (picture) NameUndrawable(0, 0, 0, picture->depth);
    }
    Stream_Close(s);
    if (set) {
        uint32_t sys = 0, tex = 0;
        SprSet_EstimateMemory(set, &sys, &tex);
        Log_Printf(7, "SFF %s estimated mem use: %uk sys %uk tex\n", path, sys >> 10, tex >> 10);
    }
    return set;
}
