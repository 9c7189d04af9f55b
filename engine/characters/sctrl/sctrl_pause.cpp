// Pause, palette-effect and sound controllers: Pause, SuperPause, PalFX, BGPalFX, AllPalFX,
// RemapPal, PlaySnd, StopSnd and SndPan; and the palette-effect parameter group that HitDef
// reads with the key prefix "palfx.".
#include <cstdlib>
#include <cstring>

#include "engine/audio/sound.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/sprite.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/sl_report.h"
#include "engine/support/satmath.h"

namespace {

// Gives c a zeroed record of type T. No constructor runs, so T must be plain data for which
// all-zero bytes are a valid start. The record belongs to c from here on, so a reader that fails
// later just returns 0 and does not free it.
template <class T> T *NewParams(StateController *c) {
    return (T *)SC_NewParams(c, sizeof(T));
}

// Reads the keys Pause and SuperPause have in common. They differ only in the default time: 30 for
// a SuperPause and 0 for a Pause.
int ReadPauseParams(SCRead &r, PauseParams *p, int superPause) {
    return SC_Int(r, "time"_key, &p->time, superPause ? 30 : 0) &&
           SC_Int(r, "movetime"_key, &p->moveTime, 0) &&
           SC_Int(r, "endcmdbuftime"_key, &p->endCmdBufTime, 0) && SC_Int(r, "pausebg"_key, &p->pauseBG, 1);
}

// Follows one pattern throughout: the default is stored first and the key, when present, writes
// over it. The numbers alone do not identify an animation or a sound; animFight and soundFight say
// whether they belong to the fight's set or the character's, and both start at the fight's.
int ReadSuperPauseParams(SCRead &r, SuperPauseParams *s) {
    if (!ReadPauseParams(r, &s->pause, 1)) return 0;
    s->animFight = 1;
    Expr_SetInt(&s->anim, 100);
    if (const char *v = SC_Value(r, "anim"_key))
        if (!Param_ReadSoundValue(v, &s->animFight, &s->anim, r.chr)) return 0;
    int got = 0;
    SC_SetFloats(s->pos, 2, 0);
    Expr *pos[2] = {&s->pos[0], &s->pos[1]};
    if (!SC_List(r, "pos"_key, "ff", pos, &got)) return 0;
    // A p2defmul of 0 means not given: SCtrl_ApplyPause then takes the multiplier from the fight's
    // rules.
    if (!SC_Int(r, "darken"_key, &s->darken, 1) || !SC_Float(r, "p2defmul"_key, &s->p2DefMul, 0.0f) ||
        !SC_Int(r, "poweradd"_key, &s->powerAdd, 0) || !SC_Int(r, "unhittable"_key, &s->unhittable, 1))
        return 0;
    s->soundFight = 1;
    Expr_SetInt(&s->sound[0], -1);
    Expr_SetInt(&s->sound[1], 0);
    if (const char *v = SC_Value(r, "sound"_key))
        if (!Param_ReadSoundPair(v, &s->soundFight, &s->sound[0], &s->sound[1], r.chr)) return 0;
    return 1;
}

// Reads the same keys for the PalFX controllers (empty prefix) and for a hit ("palfx."). The
// defaults add 0 and multiply by 256, and they are stored before the lists are read, so absent
// keys keep them.
int ReadPalFXParams(SCRead &r, PalFXParams *f, const char *prefix) {
    int got = 0;
    if (!SC_IntP(r, prefix, "time", &f->time, 0) || !SC_IntP(r, prefix, "color", &f->color, 256) ||
        !SC_IntP(r, prefix, "invertall", &f->invertall, 0))
        return 0;
    SC_SetInts(f->add, 3, 0);
    SC_SetInts(f->mul, 3, 256);
    SC_SetInts(f->sinadd, 4, 0);
    Expr *add[3] = {&f->add[0], &f->add[1], &f->add[2]};
    Expr *mul[3] = {&f->mul[0], &f->mul[1], &f->mul[2]};
    Expr *sin[4] = {&f->sinadd[0], &f->sinadd[1], &f->sinadd[2], &f->sinadd[3]};
    // A list is taken whole or not at all: an absent key gives got = 0 and passes, while "add =
    // 10, 20" gives 2 and rejects the group.
    if (!SC_ListP(r, prefix, "add", "iii", add, &got) || (got && got != 3)) return 0;
    if (!SC_ListP(r, prefix, "mul", "iii", mul, &got) || (got && got != 3)) return 0;
    // The fourth number is optional here: "sinadd = 10, 20, 30" gives got = 3 and leaves the
    // period at its default 0.
    if (!SC_ListP(r, prefix, "sinadd", "iiii", sin, &got) || (got && got < 3)) return 0;
    return 1;
}

int ReadPlaySndParams(SCRead &r, PlaySndParams *s) {
    const char *v = SC_Value(r, "value"_key);
    if (!v) return 0;
    s->fight = 0;
    SC_SetInts(&s->group, 1, -1);
    SC_SetInts(&s->number, 1, -1);
    if (!Param_ReadSoundPair(v, &s->fight, &s->group, &s->number, r.chr)) return 0;
    // The mere presence of "abspan" selects absolute panning, and "pan" is then not read at all.
    // SCtrl_ApplyPlaySnd needs the choice, since both keys share the one pan expression.
    s->absPan = SC_Value(r, "abspan"_key) != nullptr;
    return SC_Int(r, "volume"_key, &s->volume, 0) &&
           SC_Float(r, "volumescale"_key, &s->volumeScale, 100.0f) &&
           SC_Int(r, "channel"_key, &s->channel, -1) && SC_Int(r, "lowpriority"_key, &s->lowPriority, 0) &&
           SC_Float(r, "freqmul"_key, &s->freqMul, 1.0f) && SC_Int(r, "loop"_key, &s->loop, 0) &&
           SC_Int(r, s->absPan ? "abspan"_key : "pan"_key, &s->pan, 0);
}

} // namespace

// ---------------------------------------------------------------- readers and release

int SC_ReadPalFXGroup(SCRead &outer, PalFXParams *rec) {
    StateController none;
    memset(&none, 0, sizeof none);
    SCRead r{outer.tp, &none, outer.chr, "palfx", outer.filter};
    // The key check goes on in the inner read. Absent makes that check before it looks at noKeys,
    // so it works even when the group has no such keys.
    r.listed = outer.listed;
    // Within another controller (a hit's palfx.* keys), most groups have none of them.
    r.noKeys = !SC_HasKeysFrom(outer.tp, outer.filter, "palfx.");
    const int ok = ReadPalFXParams(r, rec, "palfx.");
    // An unlisted key is noted in the inner reader, which ends with this function, so the note has
    // to be handed to the outer one.
    outer.TakeUnlisted(r);
    return ok;
}

// Releases the expressions and not the record they sit in. An expression added to PauseParams has
// to be added to this list too.
void SCtrl_FreePause(PauseParams *p) {
    Expr *all[] = {&p->time, &p->moveTime, &p->endCmdBufTime, &p->pauseBG};
    for (Expr *e : all)
        Expr_Free(e);
}

// The embedded pause part goes through SCtrl_FreePause, so its expressions must not be listed
// again here.
void SCtrl_FreeSuperPause(SuperPauseParams *s) {
    SCtrl_FreePause(&s->pause);
    Expr *all[] = {&s->anim,     &s->pos[0],     &s->pos[1],   &s->darken,  &s->p2DefMul,
                   &s->powerAdd, &s->unhittable, &s->sound[0], &s->sound[1]};
    for (Expr *e : all)
        Expr_Free(e);
}

void SCtrl_FreePalFX(PalFXParams *f) {
    Expr_Free(&f->time);
    Expr_Free(&f->color);
    Expr_Free(&f->invertall);
    SC_FreeN(f->add, 3);
    SC_FreeN(f->mul, 3);
    SC_FreeN(f->sinadd, 4);
}

void SCtrl_FreePlaySnd(PlaySndParams *s) {
    Expr *all[] = {&s->group,       &s->number,  &s->volume, &s->volumeScale, &s->channel,
                   &s->lowPriority, &s->freqMul, &s->loop,   &s->pan};
    for (Expr *e : all)
        Expr_Free(e);
}

// ---------------------------------------------------------------- evaluation

void SCtrl_ApplyPalFX(PalFXTimer *t, const PalFXParams *f, PlayerRec *p, const StateController *c) {
    // Starts the effect from a clean state: fields of a running effect that are not assigned below
    // do not carry over into the new one.
    memset(t, 0, sizeof *t);
    t->time = SC_EvalI(p, &f->time);
    // A time of -1 is let through as it is; anything lower is replaced, so -5 gives a warning and
    // a time of 0.
    if (t->time < -1) {
        SC_Warn(p, c, "invalid PalFX time");
        t->time = 0;
    }
    t->colour = SC_EvalI(p, &f->color);
    if (t->colour < 0 || t->colour > 256) SC_Warn(p, c, "invalid PalFX color value");
    t->addR = SC_EvalI(p, &f->add[0]);
    t->addG = SC_EvalI(p, &f->add[1]);
    t->addB = SC_EvalI(p, &f->add[2]);
    t->mulR = SC_EvalI(p, &f->mul[0]);
    t->mulG = SC_EvalI(p, &f->mul[1]);
    t->mulB = SC_EvalI(p, &f->mul[2]);
    if (t->mulR < 0 || t->mulG < 0 || t->mulB < 0) SC_Warn(p, c, "invalid PalFX mul value");
    t->sinR = SC_EvalI(p, &f->sinadd[0]);
    t->sinG = SC_EvalI(p, &f->sinadd[1]);
    t->sinB = SC_EvalI(p, &f->sinadd[2]);
    t->invertAll = SC_EvalI(p, &f->invertall);
    // The period travels as the fourth number of sinadd, after the three colour amounts.
    t->period = SC_EvalI(p, &f->sinadd[3]);
}

// Runs both pause types. kind is 0 for Pause and nonzero for SuperPause, and rec must point at the
// record type that goes with it, because it is cast without a check. The common part fills the
// pause slot of that kind in the fight, and a SuperPause goes on to darkening, spark, target
// defence, power, protection and sound.
void SCtrl_ApplyPause(int kind, PlayerRec *p, const void *rec, const StateController *c,
                      PlayerRelations *ctx) {
    FightRec *w = p->fight;
    const PauseParams *pp = kind ? &((const SuperPauseParams *)rec)->pause : (const PauseParams *)rec;
    PauseRec &pr = w->pause[kind ? 1 : 0];
    // The time comes first because the move time and the command buffer time are checked against
    // it.
    pr.time = SC_EvalI(p, &pp->time);
    if (pr.time < 0) {
        SC_Warn(p, c, "set illegal pausetime");
        pr.time = 0;
    }
    int move = SC_EvalI(p, &pp->moveTime);
    // The player cannot move for longer than the pause lasts. A move time that is out of range is
    // dropped and not cut: with a time of 30, a movetime of 40 becomes 0.
    if (move < 0 || move > pr.time) {
        SC_Warn(p, c, kind ? "set illegal supermovetime" : "set illegal pausemovetime");
        move = 0;
    }
    p->pauseMoveTime[kind ? 1 : 0] = move;
    pr.pauseBG = SC_EvalI(p, &pp->pauseBG);
    pr.endCmdBufTime = SC_EvalI(p, &pp->endCmdBufTime);
    if (pr.endCmdBufTime < 0 || pr.endCmdBufTime > pr.time) {
        SC_Warn(p, c, "set illegal endcmdbuftime");
        pr.endCmdBufTime = 0;
    }
    if (!kind) return;
    const SuperPauseParams *s = (const SuperPauseParams *)rec;
    if (SC_EvalI(p, &s->darken)) {
        // Slots 1 and 3 get the complement of the player's mask and the other three the mask
        // itself.
        for (int i = 0; i < 5; i++)
            pr.darkenMask[i] = (i == 1 || i == 3) ? ~p->slotMask[i] : p->slotMask[i];
        pr.darken = 1;
    } else {
        pr.darken = 0;
    }
    int anim = SC_EvalI(p, &s->anim);
    // -1 is the quiet way to ask for no spark; only lower numbers earn a warning.
    if (anim < -1) {
        SC_Warn(p, c, "negative spark animno ignored");
    } else if (anim != -1) {
        float px = SC_EvalF(p, &s->pos[0]);
        float py = SC_EvalF(p, &s->pos[1]);
        // The x offset is mirrored by facing and the y offset is not. With the player at 100, a
        // converted offset of 30, a draw offset of 10 and facing -1, the spark appears at 100 - 20
        // = 80.
        int x = SatTrunc(p->pos.x + (Player_LocalToGame(p, px) - p->drawOffset.x) * p->facing);
        int y = SatTrunc(p->pos.y + Player_LocalToGame(p, py) - p->drawOffset.y);
        Player_SpawnHitSpark(anim, p, x, y, !s->animFight, p->facing < 0, 0);
    }
    float mul = SC_EvalF(p, &s->p2DefMul);
    if (mul < 0) SC_Warn(p, c, "negative p2defmul for SuperPause");
    // An omitted p2defmul arrives here as 0 and takes the rules' value without a warning; a
    // negative one takes it after the warning above.
    if (mul <= 0) mul = w->rules->superTargetDefenceMul;
    if (mul != 1.0f) {
        // Targets that are not guarding have their defence multiplier divided: a mul of 2 turns
        // 1.0 into 0.5. The division works on the current multiplier, so repeated super pauses add
        // up. Empty entries are skipped.
        for (TargetEntry &t : p->targets)
            if (t.target && !t.target->guarding) t.target->defenceMul /= mul;
    }
    int power = SC_EvalI(p, &s->powerAdd);
    // Unlike the power controllers, this one accepts a null ctx and then uses p itself.
    PlayerRec *owner = ctx && ctx->powerOwner ? ctx->powerOwner : p;
    Player_SetPower(owner, SatAdd(owner->power ? *owner->power : 0, power));
    // Protection lasts one tick more than the pause and is only ever lengthened: a pause of 30
    // gives 31, and a player who already has 50 keeps 50. The + 1 cannot overflow, as SC_EvalI
    // limits the time.
    if (SC_EvalI(p, &s->unhittable) && p->unhittableTime < pr.time + 1) p->unhittableTime = pr.time + 1;
    int group = SC_EvalI(p, &s->sound[0]);
    int number = SC_EvalI(p, &s->sound[1]);
    // Sounds of the fight play at volume 100, those of the character at the character's own
    // volume.
    if (s->soundFight)
        GameSnd_PlayPanned(w, group, w->fightFxSounds, p->screenPos.x, number, 100.0);
    else
        GameSnd_PlayPanned(w, group, p->chr ? p->chr->sounds : nullptr, p->screenPos.x, number,
                           p->chr ? p->chr->soundVolume : 100);
}

// Every expression is evaluated before the first early return, so evaluation does not depend on
// whether sound is on. After that come the choice of sound set and channel, the preparation of a
// slot, its settings and, last of all, the start.
void SCtrl_ApplyPlaySnd(PlayerRec *p, const PlaySndParams *s, const StateController *c) {
    FightRec *w = p->fight;
    int channel = SC_EvalI(p, &s->channel);
    int group = SC_EvalI(p, &s->group);
    int number = SC_EvalI(p, &s->number);
    SC_EvalI(p, &s->volume); // read and evaluated, not used
    float volumeScale = SC_EvalF(p, &s->volumeScale);
    int lowPriority = SC_EvalI(p, &s->lowPriority);
    float freqMul = SC_EvalF(p, &s->freqMul);
    int loop = SC_EvalI(p, &s->loop);
    int pan = SC_EvalI(p, &s->pan);
    if (!g_SoundMixer.active || g_SoundMixer.muted) return;
    SoundSet *set = s->fight ? w->fightFxSounds : (p->chr ? p->chr->sounds : nullptr);
    if (!set) return;
    // A bad channel does not silence the sound; it is played as if no channel had been asked for.
    if (channel < -1 || channel > 31) {
        SC_Warn(p, c, "Illegal playsnd channel.");
        channel = -1;
    }
    int key = GameSnd_PlayerChannel(channel, p);
    // A low-priority sound gives way to one still playing on its channel. With key -1 there is no
    // particular channel to be busy, so the test is skipped.
    if (lowPriority && key != -1 && Sound_IsPlaying(key) == 1) return;
    if (group < -1) {
        SC_Warn(p, c, "Illegal playsnd groupno.");
        group = -1;
    }
    if (number < -1) {
        SC_Warn(p, c, "Illegal playsnd sndno.");
        number = -1;
    }
    int slot = Sound_Prepare(key, set, group, number);
    // Group -1 leaves only after Sound_Prepare has run for the channel, so it reaches that call
    // but starts no sound.
    if (slot < 0 || group == -1) return;
    double x = (double)pan * p->facing;
    // A relative pan is added to the player's distance from the camera's centre. With the player
    // 50 to the right, pan 20 and facing -1, x is 50 - 20 = 30. An absolute pan leaves the
    // position out.
    if (!s->absPan) x = (double)SatTrunc(p->pos.x - w->cameraCentreX + x);
    int stereo = w->rules->stereoEffects ? GameSnd_PanFromX(w, x) : 0;
    // Volumes are percentages that multiply: master 80, effects 50 and a scale of 100 give 40. The
    // character's own volume then applies only to its own sounds, so 50 there would make it 20.
    double volume = w->rules->masterVolume * w->rules->sfxVolume / 100.0 * volumeScale / 100.0;
    if (!s->fight && p->chr) volume = volume * p->chr->soundVolume / 100.0;
    if (freqMul <= 0) SC_Warn(p, c, "Non-positive freqmul.");
    Sound_SetSlotVolume(slot, volume);
    Sound_SetSlotPan(slot, stereo);
    if (loop) Sound_SetSlotLoop(slot, 1);
    // Started last, so that the sound does not begin with a volume, pan or loop setting other than
    // its own.
    Sound_StartSlot(slot);
}

// ---------------------------------------------------------------- the controllers

namespace {

// PalFX, BGPalFX and AllPalFX: one type, the kind telling which palette the effect is on.
int ReadPalFX(SCRead &r, int kind) {
    PalFXParams *f = NewParams<PalFXParams>(r.c);
    if (!f) return 0;
    // SC_RunPalFX chooses the timer by this number: 1 is the background's, 2 the one for all, and
    // 0 the player's own.
    f->kind = kind;
    return ReadPalFXParams(r, f, "");
}

// Separates a missing channel, which rejects the controller with a message, from a channel of 0,
// which is also the default the callers pass to SC_Int.
int RequiredChannel(SCRead &r) {
    if (!SC_Value(r, "channel"_key)) {
        SL_ErrorRing("Missing channel parameter\n");
        return 0;
    }
    return 1;
}

} // namespace

int SC_ReadPause(SCRead &r) {
    PauseParams *p = NewParams<PauseParams>(r.c);
    if (!p) return 0;
    if (!ReadPauseParams(r, p, 0)) {
        SL_ErrorRing("Error parsing Pause\n");
        return 0;
    }
    return 1;
}

int SC_ReadSuperPause(SCRead &r) {
    SuperPauseParams *s = NewParams<SuperPauseParams>(r.c);
    if (!s) return 0;
    if (!ReadSuperPauseParams(r, s)) {
        SL_ErrorRing("Error parsing SuperPause\n");
        return 0;
    }
    return 1;
}

int SC_ReadPalFX(SCRead &r) {
    return ReadPalFX(r, 0);
}

int SC_ReadBGPalFX(SCRead &r) {
    return ReadPalFX(r, 1);
}

int SC_ReadAllPalFX(SCRead &r) {
    return ReadPalFX(r, 2);
}

// Needs "dest"; "source" may be left out. The source goes into e[0], e[1] and the destination into
// e[3], e[4]. The source group default of -1 is what DoRemapPal takes as the order to drop the
// earlier remaps.
int SC_ReadRemapPal(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    if (!SC_Value(r, "dest"_key)) return 0;
    Expr_SetInt(&c->e[0], -1);
    Expr_SetInt(&c->e[3], -1);
    Expr *src[2] = {&c->e[0], &c->e[1]};
    Expr *dst[2] = {&c->e[3], &c->e[4]};
    return SC_List(r, "source"_key, "ii", src, &got) && SC_List(r, "dest"_key, "ii", dst, &got);
}

int SC_ReadPlaySnd(SCRead &r) {
    PlaySndParams *s = NewParams<PlaySndParams>(r.c);
    if (!s) return 0;
    if (!ReadPlaySndParams(r, s)) {
        SL_ErrorRing("Error parsing PlaySnd\n");
        return 0;
    }
    return 1;
}

int SC_ReadStopSnd(SCRead &r) {
    return RequiredChannel(r) && SC_Int(r, "channel"_key, &r.c->e[0], 0);
}

// As in PlaySnd, "abspan" wins over "pan" by being present. The choice is kept in e[2], since both
// keys are compiled into e[1].
int SC_ReadSndPan(SCRead &r) {
    StateController *c = r.c;
    if (!RequiredChannel(r)) return 0;
    bool abs = SC_Value(r, "abspan"_key) != nullptr;
    Expr_SetInt(&c->e[2], abs ? 1 : 0);
    return SC_Int(r, "channel"_key, &c->e[0], 0) && SC_Int(r, abs ? "abspan"_key : "pan"_key, &c->e[1], 0);
}

namespace {

// Records one palette replacement for the player. Palettes that cannot be found are only warned
// about, and the entry is still handed to PalRemap_Set.
void DoRemapPal(PlayerRec *p, StateController *c) {
    int sg = SC_EvalI(p, &c->e[0]), sn = SC_EvalI(p, &c->e[1]);
    int dg = SC_EvalI(p, &c->e[3]), dn = SC_EvalI(p, &c->e[4]);
    PalRemapList *list = p->remap;
    if (sg == -1) {
        // The old entries must go before the new one is set below, or the new one would be lost
        // with them. The source number is forced to 0, so these entries share the one source -1,0.
        if (list) list->count = 0;
        sn = 0;
        if (dg != -1 && !SprSet_FindPalette(p->sprites, dg, dn))
            SC_Warn(p, c, "RemapPal player does not have a dest palette %i,%i", dg, dn);
    } else if (dg != -1) {
        if (!SprSet_FindPalette(p->sprites, sg, sn))
            SC_Warn(p, c, "RemapPal player does not have a source palette %i,%i", sg, sn);
        if (!SprSet_FindPalette(p->sprites, dg, dn))
            SC_Warn(p, c, "RemapPal player does not have a dest palette %i,%i", dg, dn);
    }
    PalRemapEntry e{sg, sn, dg, dn};
    if (list && !PalRemap_Set(list, &e))
        SC_Warn(p, c, "RemapPal player exceeded max remaps on %i,%i -> %i,%i", sg, sn, dg, dn);
}

void DoStopSnd(PlayerRec *p, StateController *c) {
    int ch = SC_EvalI(p, &c->e[0]);
    // An illegal channel is ignored here, whereas SCtrl_ApplyPlaySnd falls back to -1. Here -1 is
    // legal and is passed on through GameSnd_PlayerChannel.
    if (ch < -1 || ch > 31) {
        SC_Warn(p, c, "stopped illegal channel number %i", ch);
        return;
    }
    Sound_Stop(GameSnd_PlayerChannel(ch, p));
}

void DoSndPan(PlayerRec *p, StateController *c) {
    FightRec *w = p->fight;
    int ch = SC_EvalI(p, &c->e[0]);
    int pan = SC_EvalI(p, &c->e[1]);
    int abs = SC_EvalI(p, &c->e[2]);
    // Panning works on one particular slot, so -1, which StopSnd accepts, is illegal here.
    if (ch < 0 || ch > 31) {
        SC_Warn(p, c, "attemted to pan illegal channel number %i", ch);
        return;
    }
    int slot = Sound_FindSlot(GameSnd_PlayerChannel(ch, p));
    // Without a slot for that channel there is nothing to pan, and this is no cause for a warning.
    if (slot < 0) return;
    double x = Player_LocalToGame(p, pan) * p->facing;
    // The same rule as for a new sound: a relative pan starts from the player's place on screen,
    // an absolute one does not.
    if (!abs) x = (double)SatTrunc(p->pos.x - w->cameraCentreX + x);
    Sound_SetSlotPan(slot, GameSnd_PanFromX(w, x));
}

} // namespace

int SC_RunPause(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    SCtrl_ApplyPause(0, p, c->params, c, ctx);
    return 0;
}

int SC_RunSuperPause(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    SCtrl_ApplyPause(1, p, c->params, c, ctx);
    return 0;
}

int SC_RunPalFX(PlayerRec *p, StateController *c, PlayerRelations *) {
    FightRec *w = p->fight;
    const PalFXParams *f = (const PalFXParams *)c->params;
    // The background and common timers belong to the fight, so a later controller of any player
    // overwrites them; kind 0 touches only this player.
    PalFXTimer *t = f->kind == 1 ? &w->bgPalFX : f->kind == 2 ? &w->allPalFX : &p->palTimer;
    SCtrl_ApplyPalFX(t, f, p, c);
    return 0;
}

int SC_RunRemapPal(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoRemapPal(p, c);
    return 0;
}

int SC_RunPlaySnd(PlayerRec *p, StateController *c, PlayerRelations *) {
    SCtrl_ApplyPlaySnd(p, (const PlaySndParams *)c->params, c);
    return 0;
}

int SC_RunStopSnd(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoStopSnd(p, c);
    return 0;
}

int SC_RunSndPan(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoSndPan(p, c);
    return 0;
}

// Like the other releases here, this trusts the controller's type: params must be the record that
// the reader of the same type made, because the cast is not checked.
void SC_FreePause(StateController *c) {
    SCtrl_FreePause((PauseParams *)c->params);
}

void SC_FreeSuperPause(StateController *c) {
    SCtrl_FreeSuperPause((SuperPauseParams *)c->params);
}

void SC_FreePalFX(StateController *c) {
    SCtrl_FreePalFX((PalFXParams *)c->params);
}

void SC_FreePlaySnd(StateController *c) {
    SCtrl_FreePlaySnd((PlaySndParams *)c->params);
}
