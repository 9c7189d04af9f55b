// The fight screen definition: reading and freeing.
#include "engine/match/fightscreen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/audio/sndload.h"
#include "engine/audio/sound.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/characters/explod.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/match/matchhost.h"
#include "engine/records/fight.h"
#include "engine/records/playerrec.h"

namespace {

// ---- formatting ----

// One conversion of a format: "%", flags, width, precision, length letters, the letter.
bool ParseConversion(const char *p, int *length, char *letter) {
    // Index 0 is the "%" the caller has found. For "%03d" the scan passes the flag 0 and the width
    // 3, stops at d, and gives length 4 and letter d.
    int i = 1;
    // strchr also finds the terminating zero of its list, so p[i] is tested first; without that
    // test the scan would run past the end of the text.
    while (p[i] && std::strchr("-+ #0", p[i]))
        ++i;
    while (std::isdigit((unsigned char)p[i]))
        ++i;
    if (p[i] == '.') {
        ++i;
        while (std::isdigit((unsigned char)p[i]))
            ++i;
    }
    while (p[i] && std::strchr("hlLqjzt", p[i]))
        ++i;
    // The text ended before a letter came. Both outputs stay unset, so the caller must not advance
    // by the length.
    if (!p[i]) return false;
    *letter = p[i];
    *length = i + 1;
    return true;
}

} // namespace

// Arguments are taken in order, one for each conversion whose letter suits the argument's type. A
// conversion that does not suit is copied as written and uses up no argument: "%s %i" with the one
// number 3 gives "%s 3". The result is gathered in a string and cut to size - 1 characters at the
// end, with a terminator. A null format gives an empty text; a null out or a size below 1 does
// nothing.
void Fight_FormatText(char *out, int size, const char *format, const FightFormatArg *args, int count) {
    if (!out || size < 1) return;
    std::string s;
    int next = 0;
    for (const char *p = format ? format : ""; *p;) {
        if (*p != '%') {
            s += *p++;
            continue;
        }
        if (p[1] == '%') {
            s += '%';
            p += 2;
            continue;
        }
        int length = 0;
        char letter = 0;
        // A "%" with no letter after it, as at the end of "100%", sends the rest of the text
        // through unchanged and ends the loop.
        if (!ParseConversion(p, &length, &letter)) {
            s += p;
            break;
        }
        std::string spec(p, (size_t)length);
        bool wantsText = letter == 's';
        bool wantsNumber = std::strchr("dicxXuo", letter) != nullptr;
        // snprintf reads its argument by the letter alone, and the format comes from outside this
        // function, so letter and argument type must agree before the call. Passing a number to
        // "%s" would make it read the number as an address.
        if (next < count && ((wantsText && args[next].isText) || (wantsNumber && !args[next].isText))) {
            // Only the flags, width and precision are kept; the length letters are dropped.
            std::string clean;
            for (char c : spec)
                if (!std::strchr("hlLqjzt", c)) clean += c;
            // One conversion gives at most 511 characters; a larger width or a longer text is cut
            // here.
            char piece[512];
            if (wantsText)
                std::snprintf(piece, sizeof piece, clean.c_str(), args[next].text ? args[next].text : "");
            else
                std::snprintf(piece, sizeof piece, clean.c_str(), args[next].number);
            s += piece;
            ++next;
        } else {
            s += spec;
        }
        p += length;
    }
    // Copied through "%s", because the finished text may still hold per cent signs that must not
    // be read as conversions again.
    std::snprintf(out, (size_t)size, "%s", s.c_str());
}

namespace {

// ---- reading ----

struct Reader {
    TxtParse *tp = nullptr;
    char folder[TK_PATH_MAX] = "";
};

// Callers that want a default store it in the targets before the call.
void ReadPos(TxtParse *tp, const char *key, int *x, int *y) {
    TP_GetTuple(tp, key, "%i,%i", x, y);
}

void ReadSound(TxtParse *tp, const char *key, FightSound *s) {
    TP_GetTuple(tp, key, "%i,%i", &s->group, &s->number);
}

// Returns the buffer so that a key can be built inside the call that uses it. The next Fmt or Fmt2
// on the same buffer overwrites the key, so no call may keep it or build two keys in one buffer at
// once.
const char *Fmt(char *buffer, size_t size, const char *format, int n) {
    std::snprintf(buffer, size, format, n);
    return buffer;
}

const char *Fmt2(char *buffer, size_t size, const char *format, int n, int m) {
    std::snprintf(buffer, size, format, n, m);
    return buffer;
}

// Reads the keys p1 to p<count> of the group found last, so Group must have run for the right one;
// the same key names serve several groups. Entry i takes player i + 1: bars[2] reads "p3.pos".
// Only the power bars have a counter element.
void ReadBars(TxtParse *tp, int *serial, FightBar *bars, int count, bool power) {
    char key[64];
    for (int i = 0; i < count; ++i) {
        FightBar &b = bars[i];
        int p = i + 1;
        ReadPos(tp, Fmt(key, sizeof key, "p%i.pos", p), &b.posX, &b.posY);
        TP_GetTuple(tp, Fmt(key, sizeof key, "p%i.range.x", p), "%i,%i", &b.rangeStart, &b.rangeEnd);
        for (int k = 0; k < 3; ++k)
            Elem_Read(Fmt2(key, sizeof key, "p%i.bg%i", p, k), &b.bg[k], tp, serial);
        Elem_Read(Fmt(key, sizeof key, "p%i.mid", p), &b.mid, tp, serial);
        Elem_Read(Fmt(key, sizeof key, "p%i.front", p), &b.front, tp, serial);
        if (power) Elem_Read(Fmt(key, sizeof key, "p%i.counter", p), &b.counter, tp, serial);
    }
}

// "<prefix>.bg" when it names a sprite or an animation, into the place of bg0.
void ReadPlainBg(TxtParse *tp, int *serial, const char *prefix, DisplayElem *bg0) {
    // bg0 has already been read under its numbered key, so it is read again only when the plain
    // prefix really names a picture. Either key is enough.
    std::string key = std::string(prefix) + ".spr";
    bool has = TP_GetValue(tp, key.c_str()) != nullptr;
    key = std::string(prefix) + ".anim";
    has = has || TP_GetValue(tp, key.c_str()) != nullptr;
    if (has) Elem_Read(prefix, bg0, tp, serial);
}

void ReadFaces(TxtParse *tp, int *serial, FightFace *faces, int count, bool turns) {
    char key[80];
    for (int i = 0; i < count; ++i) {
        FightFace &f = faces[i];
        int p = i + 1;
        // The default by side: players 1 and 3 face 1, players 2 and 4 face -1. It is set before
        // "p<n>.facing" is read, so that a given value replaces it.
        f.facing = (p == 1 || p == 3) ? 1 : -1;
        ReadPos(tp, Fmt(key, sizeof key, "p%i.pos", p), &f.posX, &f.posY);
        for (int k = 0; k < 3; ++k)
            Elem_Read(Fmt2(key, sizeof key, "p%i.bg%i", p, k), &f.bg[k], tp, serial);
        // Runs after the loop over bg0 to bg2, so a plain "p1.bg" is read over what "p1.bg0" left.
        ReadPlainBg(tp, serial, Fmt(key, sizeof key, "p%i.bg", p), &f.bg[0]);
        Elem_Read(Fmt(key, sizeof key, "p%i.face", p), &f.face, tp, serial);
        TP_GetInt(tp, Fmt(key, sizeof key, "p%i.facing", p), &f.facing);
        // The teammate keys are read for the turns layout only; in the other layouts these fields
        // keep the zeros of the cleared record.
        if (!turns) continue;
        ReadPos(tp, Fmt(key, sizeof key, "p%i.teammate.pos", p), &f.teammatePosX, &f.teammatePosY);
        ReadPos(tp, Fmt(key, sizeof key, "p%i.teammate.spacing", p), &f.teammateSpacingX,
                &f.teammateSpacingY);
        for (int k = 0; k < 3; ++k)
            Elem_Read(Fmt2(key, sizeof key, "p%i.teammate.bg%i", p, k), &f.teammateBg[k], tp, serial);
        ReadPlainBg(tp, serial, Fmt(key, sizeof key, "p%i.teammate.bg", p), &f.teammateBg[0]);
        Elem_Read(Fmt(key, sizeof key, "p%i.teammate.face", p), &f.teammateFace, tp, serial);
        Elem_Read(Fmt(key, sizeof key, "p%i.teammate.ko", p), &f.teammateKo, tp, serial);
        TP_GetInt(tp, Fmt(key, sizeof key, "p%i.teammate.facing", p), &f.facing);
    }
}

void ReadNames(TxtParse *tp, int *serial, FightName *names, int count) {
    char key[64];
    for (int i = 0; i < count; ++i) {
        int p = i + 1;
        ReadPos(tp, Fmt(key, sizeof key, "p%i.pos", p), &names[i].posX, &names[i].posY);
        Elem_Read(Fmt(key, sizeof key, "p%i.bg", p), &names[i].bg, tp, serial);
        Elem_Read(Fmt(key, sizeof key, "p%i.name", p), &names[i].name, tp, serial);
    }
}

// Keeps the texts as read, as formats apart from the elements. An empty counter text becomes "%i"
// (the doubled sign is snprintf's escape), so the hit count has a conversion to go into. The text
// format has no such default and may stay empty.
void SaveComboFormats(FightCombo *c) {
    std::snprintf(c->counterFormat, sizeof c->counterFormat, "%s", c->counter.text);
    if (!c->counterFormat[0]) std::snprintf(c->counterFormat, sizeof c->counterFormat, "%%i");
    std::snprintf(c->textFormat, sizeof c->textFormat, "%s", c->text.text);
}

void ReadCombo(TxtParse *tp, int *serial, FightCombo combo[2]) {
    // The key "pos" chooses between two forms of the group. With it, one set of keys serves both
    // sides and side 2 is derived from it afterwards; without it, each side has its own keys,
    // "team1.pos" and "team2.pos" and so on, and no defaults are stored first.
    if (TP_GetValue(tp, "pos")) {
        // The same keys are read twice, so that each side owns its elements, with serial numbers
        // of their own.
        for (int t = 0; t < 2; ++t) {
            FightCombo &c = combo[t];
            // Defaults of the shared form, stored before the reads that may replace them.
            c.posX = 10;
            c.posY = 80;
            c.startX = -40;
            c.displayTime = 90;
            ReadPos(tp, "pos", &c.posX, &c.posY);
            TP_GetInt(tp, "start.x", &c.startX);
            Elem_Read("counter", &c.counter, tp, serial);
            TP_GetInt(tp, "counter.shake", &c.counterShake);
            Elem_Read("text", &c.text, tp, serial);
            TP_GetInt(tp, "displaytime", &c.displayTime);
        }
        // Side 2 mirrors side 1 in its placement: its texts run right-aligned toward the centre
        // (the letters themselves are not mirrored).
        combo[0].counter.alignment = combo[0].text.alignment = 1;
        combo[1].counter.alignment = combo[1].text.alignment = -1;
        // Mirrors the start across the screen. With a game width of 320 and the default -40 this
        // gives 320 + 40 - 1 = 359, as far beyond the right edge as side 1 starts beyond the left.
        combo[1].startX = g_Video.gameWidth - combo[1].startX - 1;
        combo[1].posX = 319 - combo[1].posX;
    } else {
        char key[64];
        for (int t = 0; t < 2; ++t) {
            FightCombo &c = combo[t];
            int n = t + 1;
            ReadPos(tp, Fmt(key, sizeof key, "team%i.pos", n), &c.posX, &c.posY);
            TP_GetInt(tp, Fmt(key, sizeof key, "team%i.start.x", n), &c.startX);
            Elem_Read(Fmt(key, sizeof key, "team%i.counter", n), &c.counter, tp, serial);
            TP_GetInt(tp, Fmt(key, sizeof key, "team%i.counter.shake", n), &c.counterShake);
            Elem_Read(Fmt(key, sizeof key, "team%i.text", n), &c.text, tp, serial);
            TP_GetInt(tp, Fmt(key, sizeof key, "team%i.displaytime", n), &c.displayTime);
        }
    }
    // Done last for both forms, once the element texts are final.
    SaveComboFormats(&combo[0]);
    SaveComboFormats(&combo[1]);
}

// A text element with no text of its own gets the default.
void DefaultText(DisplayElem *e, const char *text) {
    if (e->kind == ELEM_TEXT && !e->text[0]) std::snprintf(e->text, sizeof e->text, "%s", text);
}

// An element whose own ".offset" is not given sits at half the video size.
void ReadCentred(TxtParse *tp, int *serial, const char *prefix, DisplayElem *e) {
    Elem_Read(prefix, e, tp, serial);
    char key[64];
    std::snprintf(key, sizeof key, "%s.offset", prefix);
    // Tested after Elem_Read, so the centre replaces whatever offset the element was left with.
    // The key counts as a whole: when it is present, neither axis is centred.
    if (!TP_GetValue(tp, key)) {
        // Whole-number halves: a width of 321 gives 160.
        e->offsetX = (float)(g_Video.gameWidth / 2);
        e->offsetY = (float)(g_Video.gameHeight / 2);
    }
}

// Turns each "%%" into "%" and leaves other signs alone: "100%%" becomes "100%", and "%%%" becomes
// "%%". At most size - 1 characters are written before the terminator, so size must be at least 1.
void CollapsePercents(const char *in, char *out, size_t size) {
    size_t n = 0;
    for (const char *p = in; *p && n + 1 < size; ++p) {
        out[n++] = *p;
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    out[n] = 0;
}

// Defaults come first and the reads may replace them. Values without a default here, such as the
// round, fight and control times, start at 0 because Fight_Load clears the whole record
// beforehand.
void ReadRound(TxtParse *tp, int *serial, FightRound *r) {
    char key[64];
    r->matchWins = 2;
    r->maxDrawGames = 1;
    r->startWaitTime = 30;
    r->introTime = 70;
    r->winTime = 60;
    r->slowTime = 60;
    r->overHitTime = 10;
    r->overWinTime = 45;
    r->overTime = 150;
    // Group -1 marks a sound that was not given. The cleared record holds 0,0, which could not be
    // told from a real group 0, number 0.
    for (FightSound *s :
         {&r->fightSnd, &r->koSnd, &r->dkoSnd, &r->toSnd, &r->winSnd, &r->loseSnd, &r->drawSnd})
        s->group = -1;
    for (FightSound &s : r->roundSnd)
        s.group = -1;
    TP_GetInt(tp, "match.wins", &r->matchWins);
    TP_GetInt(tp, "match.maxdrawgames", &r->maxDrawGames);
    TP_GetInt(tp, "start.waittime", &r->startWaitTime);
    TP_GetInt(tp, "intro.time", &r->introTime);
    ReadPos(tp, "pos", &r->posX, &r->posY);
    Elem_Read("round.default", &r->roundDefault, tp, serial);
    // The collapsed text is made in the format buffer and then copied back, so the element and the
    // saved format hold the same text.
    CollapsePercents(r->roundDefault.text, r->roundDefaultFormat, sizeof r->roundDefaultFormat);
    std::snprintf(r->roundDefault.text, sizeof r->roundDefault.text, "%s", r->roundDefaultFormat);
    TP_GetInt(tp, "round.time", &r->roundTime);
    // The sound follows the announcement unless it has a time of its own. The copy must stand
    // between the two reads: a "round.time" of 20 with no "round.sndtime" gives 20 for both.
    r->roundSndTime = r->roundTime;
    TP_GetInt(tp, "round.sndtime", &r->roundSndTime);
    // Indexed by the round number itself, so entry 0 of both arrays is not read here.
    for (int i = 1; i <= 9; ++i) {
        ReadSound(tp, Fmt(key, sizeof key, "round%i.snd", i), &r->roundSnd[i]);
        Elem_Read(Fmt(key, sizeof key, "round%i", i), &r->round[i], tp, serial);
    }
    ReadCentred(tp, serial, "fight", &r->fight);
    // Must follow the read, since the default applies only when the element turned out to be a
    // text and came without words.
    DefaultText(&r->fight, "Fight!");
    TP_GetInt(tp, "fight.time", &r->fightTime);
    r->fightSndTime = r->fightTime;
    TP_GetInt(tp, "fight.sndtime", &r->fightSndTime);
    ReadSound(tp, "fight.snd", &r->fightSnd);
    TP_GetInt(tp, "ctrl.time", &r->ctrlTime);
    ReadCentred(tp, serial, "KO", &r->ko);
    DefaultText(&r->ko, "K.O");
    Elem_Read("DKO", &r->dko, tp, serial);
    Elem_Read("TO", &r->to, tp, serial);
    TP_GetInt(tp, "KO.time", &r->koTime);
    // Copied before the 10 ticks are added below, so that the sound time gets them once and not
    // twice.
    r->koSndTime = r->koTime;
    TP_GetInt(tp, "KO.sndtime", &r->koSndTime);
    ReadSound(tp, "KO.snd", &r->koSnd);
    ReadSound(tp, "DKO.snd", &r->dkoSnd);
    ReadSound(tp, "TO.snd", &r->toSnd);
    // Both times are moved 10 ticks later, whether given or not. A "KO.time" of 5 with no
    // "KO.sndtime" ends as 15 and 15.
    r->koTime += 10;
    r->koSndTime += 10;
    TP_GetInt(tp, "win.time", &r->winTime);
    ReadCentred(tp, serial, "win", &r->win);
    Elem_Read("win2", &r->win2, tp, serial);
    Elem_Read("draw", &r->draw, tp, serial);
    ReadSound(tp, "win.snd", &r->winSnd);
    ReadSound(tp, "lose.snd", &r->loseSnd);
    ReadSound(tp, "draw.snd", &r->drawSnd);
    TP_GetInt(tp, "slow.time", &r->slowTime);
    TP_GetInt(tp, "over.waittime", &r->overWaitTime);
    TP_GetInt(tp, "over.hittime", &r->overHitTime);
    TP_GetInt(tp, "over.wintime", &r->overWinTime);
    TP_GetInt(tp, "over.time", &r->overTime);
}

void ReadWinIcons(TxtParse *tp, int *serial, FightScreen *f) {
    // A name's place here is its index in the icons array, so the order must stay in step with the
    // numbering of the win types. "p2.suicide" fills icons[6] of side 2.
    static const char *const kIcons[WINICON_TYPES] = {"n",     "s",       "h",        "c",      "t",
                                                      "throw", "suicide", "teammate", "perfect"};
    char key[64];
    for (int i = 0; i < 2; ++i) {
        FightWinIcon &w = f->winIcon[i];
        int p = i + 1;
        ReadPos(tp, Fmt(key, sizeof key, "p%i.pos", p), &w.posX, &w.posY);
        ReadPos(tp, Fmt(key, sizeof key, "p%i.iconoffset", p), &w.iconOffsetX, &w.iconOffsetY);
        Elem_Read(Fmt(key, sizeof key, "p%i.bg0", p), &w.bg0, tp, serial);
        Elem_Read(Fmt(key, sizeof key, "p%i.counter", p), &w.counter, tp, serial);
        for (int k = 0; k < WINICON_TYPES; ++k) {
            std::snprintf(key, sizeof key, "p%i.%s", p, kIcons[k]);
            Elem_Read(key, &w.icons[k], tp, serial);
        }
    }
    TP_GetInt(tp, "useiconupto", &f->useIconUpTo);
    // It counts icon slots of the ten-entry win tables.
    if (f->useIconUpTo > 9) f->useIconUpTo = 9;
    // The value ends within 0 to 9: 12 becomes 9 and -1 becomes 0.
    if (f->useIconUpTo < 0) f->useIconUpTo = 0;
}

// Makes a group the one the next reads apply to. The progress text is logged before the search, so
// a failure shows in the log after the group it concerns. A false result makes ReadDef give up.
bool Group(TxtParse *tp, const char *name, const char *log, const char *missing) {
    StatusLog_Printf("%s", log);
    if (TP_FindGroup(tp, name) >= 0) return true;
    ErrorPrintf("%s", missing);
    return false;
}

// A file of [Files]: found (its own message when not) and loaded ("Can't load %s: %s\n" with why).
template <typename T, typename Load>
bool LoadFile(TxtParse *tp, const char *key, const char *folder, bool wanted, T **out, Load load) {
    char name[TK_PATH_MAX];
    // A missing key and an empty name are the same failure.
    if (!TP_GetString(tp, key, name, (int)sizeof name) || !name[0]) {
        ErrorPrintf("Can't read Files|%s\n", key);
        return false;
    }
    TP_Unquote(name);
    // When the file is not wanted, its key must still be there, but nothing is searched or loaded
    // and *out stays null. ReadDef uses this for the two sound files while the sound system is
    // closed.
    if (!wanted) return true;
    char found[TK_PATH_MAX];
    if (!FindDataFile(name, found, nullptr, folder)) return false;
    *out = load(found);
    // What earlier calls loaded is not freed here; it already sits in the record, where Fight_Load
    // releases it.
    if (!*out) {
        ErrorPrintf("Can't load %s: %s\n", found, Platform_FileError());
        return false;
    }
    return true;
}

// The elements read are numbered on from *serial.
bool ReadDef(FightVars *fv, const MatchHost *host, const char *path, int *serial) {
    // Fills the record in place and returns false at the first required thing that fails, leaving
    // it half filled for Fight_Load to release. The elements take their serial numbers in reading
    // order, so moving a group changes the numbers of those after it.
    FightScreen *f = &fv->screen;
    StatusLog_Printf("    Opening fight data file %s...", path);
    TxtParse *tp = TP_Open(path);
    if (!tp) {
        ErrorPrintf("Can't open %s: %s\n", path, Platform_FileError());
        return false;
    }
    StatusLog_Printf("OK\n");
    // Frees the parser on each way out, so the many early returns below need no clean-up of their
    // own.
    struct Closer {
        TxtParse *tp;
        ~Closer() { TP_Free(tp); }
    } closer{tp};
    char folder[TK_PATH_MAX];
    // The folder of the definition file, from which the files it names are looked up.
    SplitPath(nullptr, folder, path);

    if (!Group(tp, "Files", "    Reading [Files]...", "Missing files info\n")) return false;
    bool sound = Host_SoundOpen(host) != 0;
    if (!LoadFile(tp, "sff", folder, true, &f->sprites, SFF_Load)) return false;
    if (!LoadFile(tp, "snd", folder, sound, &f->sounds, Sound_LoadFile)) return false;
    if (!LoadFile(tp, "fightfx.sff", folder, true, &f->fxSprites, SFF_Load)) return false;
    if (!LoadFile(tp, "fightfx.air", folder, true, &f->fxAnims, AIR_Load)) return false;
    if (!LoadFile(tp, "common.snd", folder, sound, &f->commonSounds, Sound_LoadFile)) return false;
    StatusLog_Printf("OK\n");

    StatusLog_Printf("    Loading fonts...");
    const char *folders[] = {folder, Host_MotifDir(host), "./", "data/", "font/", nullptr};
    Font_LoadList(tp, f->fonts, folders);
    StatusLog_Printf("OK\n");

    // The screen's own animations stand in this same file, as "begin action" groups. The search
    // stops at the first one and AIR_Parse reads on from there. A file without such a group is
    // accepted and leaves the set null.
    for (const char *header = TP_FirstGroup(tp); header; header = TP_NextGroup(tp)) {
        // The header is compared without its bracket, if it has one; 13 is the length of "begin
        // action " with its closing space.
        const char *h = header[0] == '[' ? header + 1 : header;
        if (StrNEqualNoCase(h, "begin action ", 13)) {
            StatusLog_Printf("    Load fight anim...");
            f->anims = AIR_Parse(tp);
            if (!f->anims) {
                ErrorPrintf("Error loading anim in Files\n");
                return false;
            }
            // A second parse would overwrite f->anims and lose the set just loaded.
            break;
        }
    }

    f->fxScale = 1.0f;
    // Searched directly and not through Group, because this group may be missing; the scale then
    // stays 1.
    if (TP_FindGroup(tp, "fightfx") >= 0) TP_GetFloat(tp, "scale", &f->fxScale);

    // Each reader below uses bare keys such as "p1.pos", which recur from group to group, so each
    // must directly follow the Group call that selects its own. From here on a missing group fails
    // the whole load.
    if (!Group(tp, "Lifebar", "    Reading [Lifebar]...", "Missing lifebar info\n")) return false;
    ReadBars(tp, serial, f->lifeSingle, 2, false);
    if (!Group(tp, "Turns Lifebar", "[Turns Lifebar]...", "Missing turns lifebar info\n")) return false;
    ReadBars(tp, serial, f->lifeTurns, 2, false);
    if (!Group(tp, "Simul Lifebar", "[Simul Lifebar]...", "Missing simul lifebar info\n")) return false;
    ReadBars(tp, serial, f->lifeSimul, 4, false);
    if (!Group(tp, "Powerbar", "[Powerbar]...", "Missing Powerbar info\n")) return false;
    // Marked as not given before the level keys are read, as with the round's sounds.
    for (FightSound &s : f->levelSnd)
        s.group = -1;
    ReadBars(tp, serial, f->power, 2, true);
    char key[32];
    for (int i = 0; i < 10; ++i)
        ReadSound(tp, Fmt(key, sizeof key, "level%i.snd", i), &f->levelSnd[i]);

    if (!Group(tp, "Face", "\n    [Face]...", "Missing face info\n")) return false;
    ReadFaces(tp, serial, f->faceSingle, 2, false);
    if (!Group(tp, "Simul Face", "[Simul Face]...", "Missing simul face info\n")) return false;
    ReadFaces(tp, serial, f->faceSimul, 4, false);
    if (!Group(tp, "Turns Face", "[Turns Face]...", "Missing turns face info\n")) return false;
    ReadFaces(tp, serial, f->faceTurns, 2, true);

    if (!Group(tp, "Name", "\n    [Name]...", "Missing name info\n")) return false;
    ReadNames(tp, serial, f->nameSingle, 2);
    if (!Group(tp, "Simul Name", "[Simul Name]...", "Missing simul name info\n")) return false;
    ReadNames(tp, serial, f->nameSimul, 4);
    if (!Group(tp, "Turns Name", "[Turns Name]...", "Missing turns name info\n")) return false;
    ReadNames(tp, serial, f->nameTurns, 4);

    if (!Group(tp, "Time", "\n    [Time]...", "Missing time info\n")) return false;
    // 60 frames to a count unless the file says otherwise.
    f->time.framesPerCount = 60;
    ReadPos(tp, "pos", &f->time.posX, &f->time.posY);
    Elem_Read("bg", &f->time.bg, tp, serial);
    Elem_Read("counter", &f->time.counter, tp, serial);
    TP_GetInt(tp, "framespercount", &f->time.framesPerCount);
    // The round timer and the life recovery divide by it.
    if (f->time.framesPerCount < 1) f->time.framesPerCount = 1;

    if (!Group(tp, "Combo", "[Combo]...", "Missing combo info\n")) return false;
    ReadCombo(tp, serial, f->combo);
    if (!Group(tp, "Round", "[Round]...", "Missing round info\n")) return false;
    ReadRound(tp, serial, &f->round);
    if (!Group(tp, "WinIcon", "[WinIcon]...", "Missing winicon info\n")) return false;
    ReadWinIcons(tp, serial, f);
    StatusLog_Printf("OK\n");

    StatusLog_Printf("    Allocating explods...");
    // The configuration keeps both capacities at 8 or more; so does a host that has not read it.
    int explodMax = Host_ExplodMax(host) < 8 ? 8 : Host_ExplodMax(host);
    int sysExplodMax = Host_SysExplodMax(host) < 8 ? 8 : Host_SysExplodMax(host);
    // Allocated last, with the definition already read. A failure here still discards everything,
    // since the caller releases the record on false.
    fv->playerExplods = Explod_NewList(explodMax);
    if (!fv->playerExplods) {
        ErrorPrintf("Can't allocate explods\n");
        return false;
    }
    fv->sysExplods = Explod_NewList(sysExplodMax);
    if (!fv->sysExplods) {
        ErrorPrintf("Can't allocate sysexplods\n");
        return false;
    }
    StatusLog_Printf("OK\n");
    return true;
}

} // namespace

// Replaces whatever fv held. The first step frees the pointers in it, so fv must be zeroed or
// loaded before the first call. Returns 1 with the record filled, or 0 with the record cleared to
// zeros and the error already printed.
int Fight_Load(FightVars *fv, const MatchHost *host, int *elemSerial, const char *path) {
    Fight_Release(fv);
    // The host may supply the number to start from; *elemSerial is handed to it along with the
    // request.
    int serial = Host_ElemSerial(host, *elemSerial);
    const bool read = ReadDef(fv, host, path, &serial);
    // Handed back even when the read failed, so the numbers given out by the failed attempt are
    // not lost from the count.
    Host_SetElemSerial(host, serial, elemSerial);
    if (!read) {
        Fight_Release(fv);
        return 0;
    }
    PalFX_Init(&fv->palFX, nullptr);
    // Set only after the whole read has succeeded; on failure the release has put it back to 0.
    fv->loaded = 1;
    return 1;
}
// Frees what the record owns and clears it, so a second call finds only nulls. It also serves a
// half-filled record after a failed load. The fonts and the explod lists are passed on without a
// null test, even when there are none.
void Fight_Release(FightVars *fv) {
    FightScreen *f = &fv->screen;
    if (f->sprites) SprSet_Free(f->sprites);
    if (f->fxSprites) SprSet_Free(f->fxSprites);
    if (f->anims) AnimSet_Free(f->anims);
    if (f->fxAnims) AnimSet_Free(f->fxAnims);
    if (f->sounds) SoundSet_Free(f->sounds);
    if (f->commonSounds) SoundSet_Free(f->commonSounds);
    for (Font *font : f->fonts)
        Font_Free(font);
    Explod_FreeList(fv->playerExplods);
    Explod_FreeList(fv->sysExplods);
    // Clears the plain values too: bars, combos and pending power settings go with the assets, and
    // the next load relies on these zeros as defaults.
    std::memset(fv, 0, sizeof *fv);
}

// Empties both lists but keeps them in the record for further use. Only Fight_Release gives them
// up.
void Fight_ClearExplods(FightVars *fv) {
    Explod_ClearList(fv->playerExplods);
    Explod_ClearList(fv->sysExplods);
}

// Run with the players' lives already set for the round, since they are copied into the bars here.
void Fight_ResetRound(FightVars *fv, const PlayerTable *players) {
    // The life bars show each root player's life at once, without the red part running down.
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        const PlayerRec *p = players->slots[i];
        // The bars are indexed by slot - 1, so a slot outside 1 to 4 would write outside the root
        // players' bars. Slots of the table that are empty, have no character or hold another kind
        // of player are passed over.
        if (!p || !p->chr || p->kind != PlayerKind::Root || p->slot < 1 || p->slot > 4) continue;
        FightBarValues &b = fv->bars[p->slot - 1];
        b.shownLife = b.redLife = p->life;
    }
    // The power bars given a power set outright show it at once; the others run on.
    for (int i = 0; i < 4; ++i) {
        // The flag works once: it is cleared below, so a later round leaves the bar alone until
        // Fight_ShowPower sets it again.
        if (!fv->powerSet[i]) continue;
        fv->bars[i].shownPower = fv->powerSetTo[i];
        // The level is the number of whole thousands, 2500 giving 2. It is set along with the
        // shown power so that the two agree from the first frame.
        fv->bars[i].powerLevel = fv->powerSetTo[i] / 1000;
        fv->powerSet[i] = 0;
    }
    Fight_ClearExplods(fv);
    std::memset(fv->combos, 0, sizeof fv->combos);
}

// Only notes the value; the bar changes at the next Fight_ResetRound. A second call for the same
// slot before then replaces the first, and a slot outside 1 to 4 is ignored. The power is stored
// as given, without a range check.
void Fight_ShowPower(FightVars *fv, int slot, int power) {
    if (slot < 1 || slot > 4) return;
    fv->powerSet[slot - 1] = 1;
    fv->powerSetTo[slot - 1] = power;
}
