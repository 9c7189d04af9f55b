// The match tick and the fight record the players read while a match runs (see match.h).
#include "engine/match/match.h"

#include <cmath>
#include <cstring>

#include "engine/characters/afterimage.h"
#include "engine/characters/ai.h"
#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/projectile.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/graphics/anim.h"
#include "engine/match/camera.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/round.h"
#include "engine/match/stage.h"
#include "engine/statelang/expr.h"
#include "engine/support/slotarray.h"
#include "engine/support/satmath.h"
#include "engine/match/matchown.h"
#include "engine/match/matchstate.h"

namespace {

// The match's hooks of its fight record: each finds the match's state through the record.
int TrigRand(FightRec *w) {
    return Match_Rand(MatchState_OfFight(w));
}

int TrigExplodCount(const PlayerRec *p, int id) {
    const MatchState *ms = MatchState_OfFight(p->fight);
    return ms->fightScreen.playerExplods ? Explod_CountById(ms->fightScreen.playerExplods, id, p->id) : 0;
}

void ShadowReflection(const FightRec *w, AnimInst *item, const DrawParams *params, float height,
                      float offsetX, float offsetY, float scaleX, float scaleY, int shadow) {
    const MatchState *ms = MatchState_OfFight(w);
    Stage_DrawShadowReflection(Match_StageView(ms), item, params, ms->stage.stage.reflectionIntensity, height,
                               offsetX, offsetY, scaleX, scaleY,
                               shadow && !w->specialFlags[ASSERT_GLOBALNOSHADOW]);
}

// The engine's services that the players use, from the match's import table: the one place
// the fight's imported hooks are filled.
// The camera origin the runtime gives the fight's match (left as it is when the table has none).
void CameraOriginOfFight(const FightRec *w, double *x, double *y) {
    const MatchState *ms = MatchState_OfFight(w);
    if (ms->imports.cameraOrigin) ms->imports.cameraOrigin(ms, x, y);
}

void ImportServices(MatchState *ms) {
    const MatchImports &im = ms->imports;
    FightRec &f = ms->fight;
    f.cameraOrigin = CameraOriginOfFight;
    f.keyHeld = im.keyHeld;
}

bool Runs(MatchState *ms, int i) {
    return ms->runs[i] != 0;
}

// The stage heights of the screen's top and bottom rows (the topedge and bottomedge triggers).
double TopEdge(const FightRec *w) {
    return Camera_ScreenToWorldEdge(MatchState_OfFight(w), 0, 0).y;
}

double BottomEdge(const FightRec *w) {
    const MatchState *ms = MatchState_OfFight(w);
    return Camera_ScreenToWorldEdge(ms, 0, Host_ScreenHeight(ms->imports.host)).y;
}

// A helper made during the state-machine passes takes part in this tick: it runs, and the
// second pass runs again for it.
void HelperSpawned(FightRec *w, int index) {
    if (index < 0 || index >= PLAYER_TABLE_SLOTS) return;
    MatchState *ms = MatchState_OfFight(w);
    ms->runs[index] = 1;
    ms->fight.rerunStates = 1;
}

int MatchIsOver(const FightRec *w) {
    return Match_IsOver(MatchState_OfFight(w));
}
int TeamAtFullLife(const FightRec *w, int side) {
    return Match_TeamAtFullLife(&MatchState_OfFight(w)->players, side);
}
ScaledVec WorldToScreen(const FightRec *w, double x, double y) {
    return Camera_WorldToScreen(Match_StageView(MatchState_OfFight(w)), x, y);
}
ScaledVec ScreenToWorld(const FightRec *w, double x, double y) {
    return Camera_ScreenToWorld(Match_StageView(MatchState_OfFight(w)), x, y);
}
void ComboAdd(FightRec *w, int side, int hits) {
    Fight_ComboAdd(Match_FightDrawing(MatchState_OfFight(w)), side, hits);
}
void AddWinIcon(FightRec *w, int side, int loserSide, int attr) {
    Round_AddWinIcon(Match_RoundMachine(MatchState_OfFight(w)), side, loserSide, attr);
}
void SetWinIconType(FightRec *w, int side, int type, int flag) {
    Round_SetWinIcon(Match_RoundMachine(MatchState_OfFight(w)), side, type, flag);
}
void CameraUpdate(FightRec *w) {
    Camera_Update(Match_CameraScene(MatchState_OfFight(w)));
}
void SkipByButton(FightRec *w) {
    Round_SkipByButton(Match_RoundMachine(MatchState_OfFight(w)));
}

} // namespace

void Match_WireFight(MatchState *ms) {
    FightRec &f = ms->fight;
    f.round = &ms->round;
    f.camera = &ms->camera;
    f.teams = ms->teamCopies;
    f.players = &ms->players;
    f.hitScratch = &ms->hitScratch;
    f.rules = &ms->config.rules;
    f.host = ms;
    FightRec_Init(&f);
}

void Match_InstallFight(MatchState *ms) {
    const MatchConfig &c = ms->config;
    FightRec &f = ms->fight;
    // The console's max-power switch holds from match to match.
    const int fullPower = f.fullPower;
    Match_WireFight(ms);
    f.fullPower = fullPower;
    // The screen and the stage.
    double width = Host_ScreenWidth(ms->imports.host);
    f.coordScale = c.gameWidth > 0 ? c.gameWidth : 320;
    f.screenWidth = width;
    f.screenHeight = Host_ScreenHeight(ms->imports.host);
    f.ticksPerSecond = 60;
    const StageRec &st = ms->stage.stage;
    f.stageName = st.name;
    f.stageDisplayName = st.displayName;
    f.stageAuthor = st.author;
    f.stageLocalW = st.localW;
    f.leftBound = st.playerLeftBound;
    f.rightBound = st.playerRightBound;
    f.screenLeft = st.screenLeft;
    f.screenRight = st.screenRight;
    // The widest view of the camera (the screen at the stage's zoomout): projectiles fly until
    // half of it beyond the stage bounds.
    double zoomOut = st.zoomOut > 0 ? st.zoomOut : 1.0;
    double widest = (double)(int)width / zoomOut;
    double cf = Stage_CoordFactor(&ms->stage, ms->imports.host);
    f.stageBoundLeft = st.boundLeft * cf;
    f.stageBoundRight = st.boundRight * cf;
    f.cameraCentreX = (f.stageBoundLeft + f.stageBoundRight) / 2;
    f.screenWidthStage = widest;
    f.coordScaleFactor = cf;
    f.autoTurn = st.autoTurn;
    // The rules and the loop.
    f.gameTypeM = c.rules.gameType == 1;
    f.matchNo = c.matchNo > 0 ? c.matchNo : 1;
    f.playersPosed = 0;
    f.commandsOn = 1;
    f.playerProjectileMax = c.rules.projectileMax > 0 ? c.rules.projectileMax : 50;
    const FightRound &r = Match_RoundSettings(ms);
    f.overHitTime = r.overHitTime;
    f.overWinTime = r.overWinTime;
    f.roundTime = r.roundTime;
    // The computer players' level.
    f.humanSideSet = ms->teams.arcadeSide != 0;
    if (f.humanSideSet) {
        const TeamRec &computer = ms->teams.side[2 - ms->teams.arcadeSide].records[0];
        f.computerTeam = computer.mode != TEAM_SINGLE;
    }
    f.survival = ms->teams.survivalSide != 0;
    f.survivalMatch = c.matchNo > 0 ? c.matchNo - 1 : 0;
    // Fight effects and pools.
    f.fightFxList = c.animList;
    f.fightFxAnims = ms->fightScreen.screen.fxAnims;
    f.fightFxSprites = ms->fightScreen.screen.fxSprites;
    f.fightFxSounds = ms->fightScreen.screen.commonSounds;
    f.fightFxScale = ms->fightScreen.screen.fxScale;
    f.afterImagePool = c.afterImagePool;
    f.explods = ms->fightScreen.playerExplods;
    // The fight screen's hooks and the match's.
    f.comboAdd = ComboAdd;
    f.addWinIcon = AddWinIcon;
    f.setWinIconType = SetWinIconType;
    f.rand = TrigRand;
    f.matchIsOver = MatchIsOver;
    f.teamAtFullLife = TeamAtFullLife;
    f.skipByButton = SkipByButton;
    f.topEdge = TopEdge;
    f.bottomEdge = BottomEdge;
    f.cameraUpdate = CameraUpdate;
    f.explodCount = TrigExplodCount;
    f.worldToScreen = WorldToScreen;
    f.screenToWorld = ScreenToWorld;
    f.drawShadowReflection = ShadowReflection;
    f.drawBoxes = Clsn_DrawBoxes;
    f.helperSpawned = HelperSpawned;
    ImportServices(ms);
    Players_FillTriggerQueries(&f);
    ms->fightInForce = true;
}

int Match_FightRoundNo(MatchState *ms) {
    return FightRec_RoundNo(Match_Fight(ms));
}

int Match_FightRoundState(MatchState *ms) {
    return FightRec_RoundState(Match_Fight(ms));
}

int Match_FightMatchNo(MatchState *ms) {
    return FightRec_MatchNo(Match_Fight(ms));
}

int Match_FightWinningSide(MatchState *ms) {
    return FightRec_MatchOver(Match_Fight(ms));
}

int Match_FightSpecialFlag(MatchState *ms, int flag) {
    return FightRec_SpecialFlag(Match_Fight(ms), flag);
}

void Match_UninstallFight(MatchState *ms) {
    ms->fightInForce = false;
}

int Match_DemoTick(MatchState *ms, MatchLoop *loop) {
    RoundState &rs = ms->round;
    if (rs.state != RoundPhase::Fight || !Host_DemoMode(ms->imports.host)) return 0;
    int end = Host_DemoFightEndTime(ms->imports.host);
    if (rs.demoTimer == end - 120 && ms->imports.startFade) ms->imports.startFade(120, 1);
    if (rs.demoTimer >= end) {
        if (loop && loop->exitFlag) *loop->exitFlag = 1;
        if (loop && loop->exitValue) *loop->exitValue = 0;
        if (ms->imports.demoFightEnded) ms->imports.demoFightEnded();
        return 1;
    }
    ++rs.demoTimer;
    return 0;
}

int Match_FrameHook(MatchState *ms, int paused) {
    RoundState &rs = ms->round;
    if (rs.slowRate > 0 && !paused)
        rs.slowPhase = rs.slowPhase > 0 ? rs.slowPhase - 100 : rs.slowPhase + rs.slowRate;
    FightRec *w = &ms->fight;
    if (!paused) {
        rs.pauseIndex = w->pause[1].time > 0 ? 1 : (w->pause[0].time > 0 ? 0 : -1);
        if (rs.pauseIndex >= 0 && rs.slowPhase <= 0) --w->pause[rs.pauseIndex].time;
    }
    rs.pauseHoldsBG = rs.pauseIndex >= 0 && w->pause[rs.pauseIndex].pauseBG != 0;
    return rs.pauseIndex;
}

int Match_TickBody(MatchState *ms, MatchLoop *loop, int paused, const int *keys, int keyCount) {
    RoundState &rs = ms->round;
    const MatchConfig &c = ms->config;
    PlayerTable *t = &ms->players;
    const LoopMode loopMode = loop ? loop->loopMode : LoopMode::Match;
    bool matchLoop = loopMode == LoopMode::Match;
    const int posed = loop ? loop->playersPosed : 0;
    // 1. The loop ends once the match is over.
    if (matchLoop && rs.matchOver && loop && loop->exitFlag && !*loop->exitFlag) {
        *loop->exitFlag = 1;
        if (loop->exitValue) *loop->exitValue = 0;
    }
    // 2. No KO in training, demo and outside the match loop.
    rs.noKO = c.rules.mode == MatchMode::Training || Host_DemoMode(ms->imports.host) || !matchLoop;
    FightRec &fight = ms->fight;
    ++fight.tick;
    fight.playersPosed = posed;
    // 3. Max power: the power setter keeps the gauges full.
    if (fight.fullPower)
        PlayerTable_ForActive(&ms->players, [](int, PlayerRec *p) {
            if (p->power) Player_SetPower(p, *p->power);
        });
    // 4. Who runs (and who was active as the tick began).
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i)
        ms->runs[i] = Player_IsEnabled(t->slots[i]);
    // 5. Positions and p2.
    for (int i = 0; i <= t->maxIndex && i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = t->slots[i];
        if (!p) continue;
        ms->lastX[i] = SatTrunc(p->pos.x);
        if (!p->enabled) continue;
        Player_UpdateP2(p);
    }
    // 6. The pause holds those that may not move during it.
    int pause = rs.pauseIndex;
    if (pause >= 0)
        PlayerTable_ForActive(&ms->players, [pause, ms](int i, PlayerRec *p) {
            if (p->pauseMoveTime[pause] == 0) ms->runs[i] = 0;
        });
    // 7. Input mirror follows facing.
    PlayerTable_ForActive(&ms->players,
                          [](int, PlayerRec *p) { PlayerInput_SetMirror(&p->input, p->facing < 0); });
    // 8. Key events.
    for (int k = 0; k < keyCount; ++k) {
        int code = keys[k];
        if (code == 0) break;
        if (paused && !(code & 0x1000)) continue;
        PlayerTable_ForActive(&ms->players, [code](int, PlayerRec *p) {
            if (p->aiOn) return;
            int cc = PlayerInput_MapKey(code, p->keySet);
            if (cc == 0 || (cc & 15) == 0 || p->input.disabled) return;
            if (p->input.mirrored) {
                if ((cc & 15) == 4)
                    cc = (cc & ~15) | 2;
                else if ((cc & 15) == 2)
                    cc = (cc & ~15) | 4;
            }
            PlayerInput_Push(&p->input, cc);
        });
    }
    // 9. The rest only while not paused and not held by slow motion.
    if (paused || rs.slowPhase > 0) return 0;
    // The AI: the ends of the moves the players had announced, then the computer players' keys.
    PlayerTable_ForActive(&ms->players, [](int, PlayerRec *p) { AI_PostMoveEnd(p); });
    PlayerTable_ForActive(&ms->players, [](int, PlayerRec *p) { AI_Step(p); });
    if (matchLoop) {
        if (Round_Step(ms, loop)) return 1;
        if (!paused && Host_DemoMode(ms->imports.host) && Match_DemoTick(ms, loop)) return 1;
    }
    PlayerTable_ForActive(&ms->players, [ms](int i, PlayerRec *p) {
        if (p->held) ms->runs[i] = 0;
    });
    // Automatic turning: toward p2, or from the round's end on (an enemy lying down is no p2)
    // toward the current enemy.
    if (ms->stage.stage.autoTurn && !posed)
        PlayerTable_ForActive(&ms->players, [&rs, ms](int i, PlayerRec *p) {
            if (p->kind != PlayerKind::Root || !Runs(ms, i)) return;
            PlayerRec *enemy = p->p2;
            if (!Player_IsEnabled(enemy) && rs.state >= RoundPhase::PreOver) enemy = p->enemyNear;
            if (!Player_IsEnabled(enemy)) return;
            int s = p->stateno;
            bool turnable = s == 0 || s == 11 || s == 20 || s == 40;
            if (s == 52 && p->animInst && p->animInst->set && p->animInst->cur) {
                // 52 turns on its animation's last element.
                AnimAction *a =
                    (AnimAction *)SlotArray_At(p->animInst->set->actions, p->animInst->actionSlot);
                turnable = a && p->animInst->curIndex >= a->elementCount - 1;
            }
            if (turnable) Player_TurnToEnemy(p, enemy);
        });
    PlayerTable_ForActive(&ms->players, [](int, PlayerRec *p) { Player_CommandStep(p); });
    // Assert flags and the zoom request of this tick.
    std::memset(fight.specialFlags, 0, sizeof fight.specialFlags);
    fight.zoom.active = 0;
    fight.zoom.x = fight.zoom.y = 0;
    fight.zoom.scale = 1.0f;
    // The camera shows no zoom window until it reads this tick's request (the players' drawing
    // positions of the state machines and the projectiles are taken without one).
    ms->camera.zoomActive = 0;
    PlayerTable_ForActive(&ms->players, [ms](int i, PlayerRec *p) {
        if (Runs(ms, i)) std::memset(p->specialFlags, 0, sizeof p->specialFlags);
    });
    // State machines, attackers first.
    PlayerTable_ForActive(&ms->players, [ms](int i, PlayerRec *p) {
        if (Runs(ms, i) && p->moveType == MoveType::Attack) Player_RunStateMachine(p);
    });
    auto secondPass = [ms] {
        PlayerTable_ForActive(&ms->players, [ms](int i, PlayerRec *p) {
            if (Runs(ms, i) && p->lastRunTick != ms->fight.tick) Player_RunStateMachine(p);
        });
    };
    fight.rerunStates = 0;
    secondPass();
    while (fight.rerunStates) {
        fight.rerunStates = 0;
        secondPass();
    }
    // Binds.
    PlayerTable_ForActive(&ms->players, [ms](int i, PlayerRec *p) {
        if (Runs(ms, i)) Player_ApplyBind(p);
    });
    // Screen shake.
    EnvShake &shake = fight.shake;
    if (shake.time > 0) {
        double cf = Stage_CoordFactor(&ms->stage, ms->imports.host);
        ms->camera.shakeOffset = SatTrunc(std::floor(
            shake.ampl / cf * std::sin((shake.freq * shake.counter + shake.phase) * M_PI / 180.0) + 0.5));
        Camera_UpdateVertical(Match_CameraScene(ms));
        if (++shake.counter >= shake.time) {
            shake.time = 0;
            ms->camera.shakeOffset = 0;
            Camera_UpdateVertical(Match_CameraScene(ms));
            Camera_UpdateVertical(Match_CameraScene(ms));
        }
    }
    // Animations.
    PlayerTable_ForActive(&ms->players, [ms](int i, PlayerRec *p) {
        if (Runs(ms, i) && !p->inHitPause && p->animInst) AnimInst_Advance(p->animInst);
    });
    // Projectiles: those of running players fly, everyone's are made ready to draw.
    PlayerTable_ForActive(
        &ms->players,
        [ms](int i, PlayerRec *p) {
            if (Runs(ms, i)) Proj_Update(p->fight, p->projs);
            Proj_UpdateDrawParams(p->fight, p->projs);
        },
        true);
    // Afterimages: a running player's captures its frame (an ended one frees its record), then
    // its projectiles' afterimages step.
    PlayerTable_ForActive(
        &ms->players,
        [ms](int i, PlayerRec *p) {
            if (Runs(ms, i) && !p->held && p->afterImage &&
                !AfterImage_AddFrame(p->fight, &p->drawPersist, p->afterImage, p->remap, !p->inHitPause)) {
                p->afterImage->source = nullptr;
                p->afterImage = nullptr;
            }
            Proj_AfterImageStep(p->fight, p->projs);
        },
        true);
    // Hit pause.
    PlayerTable_ForActive(
        &ms->players,
        [ms](int i, PlayerRec *p) {
            if (Runs(ms, i) && p->hitPauseTime > 0) --p->hitPauseTime;
        },
        true);
    // Hit phase.
    if (rs.hitPhase) Player_ResolveHits(&ms->fight);
    // Dust.
    if (rs.pauseIndex < 0)
        PlayerTable_ForActive(
            &ms->players,
            [ms](int i, PlayerRec *p) {
                if (SatTrunc(p->pos.x) != ms->lastX[i]) Player_MakeDust(p);
            },
            true);
    // What the players learned this tick.
    PlayerTable_ForActive(
        &ms->players,
        [ms](int, PlayerRec *p) {
            if (!p->held) AI_LearnStep(p, p->lastRunTick == ms->fight.tick);
        },
        true);
    // Camera and the stage background.
    Camera_Update(Match_CameraScene(ms));
    Camera_UpdateZoom(Match_CameraScene(ms), fight.zoom);
    if (!posed) Stage_UpdateBG(Match_StageScene(ms), loop ? loop->frame : 0, posed);
    // Drawing parameters, combos, explods, the fight screen.
    PlayerTable_ForActive(&ms->players, [](int, PlayerRec *p) { Player_UpdateDrawParams(p, 1); });
    if (c.animList) AnimObjList_Update(c.animList);
    const FightDrawing fd = Match_FightDrawing(ms);
    PlayerTable_ForActive(&ms->players, [&fd](int, PlayerRec *p) { Fight_ComboTrack(fd, p); });
    if (ms->fightScreen.playerExplods) Explod_UpdateAll(&ms->fight, ms->fightScreen.playerExplods);
    Fight_Update(fd);
    return 0;
}

int Match_Tick(MatchState *ms, MatchLoop *loop, int paused, const int *keys, int keyCount) {
    // The palette effects start every frame from identity; the running timers count on while
    // neither a pause nor slow motion holds the match.
    if (!paused) PalFXList_ResetAll(&ms->palFX);
    // The pause of this tick (-1 none, 0 Pause, 1 SuperPause).
    const int activePause = Match_FrameHook(ms, paused);
    if (!paused && ms->round.slowPhase <= 0) PalFXList_AdvanceTimers(&ms->fight, &ms->players, activePause);
    if (ms->round.assetsLoaded && Match_TickBody(ms, loop, paused, keys, keyCount)) return 1;
    if (!paused && activePause >= 0) {
        const PauseRec &pause = ms->fight.pause[activePause];
        if (pause.darken) {
            // A darkening pause: the stage and the fight screen darker, the players it holds
            // less so (the frame's mask stays so until the next loop begins).
            const uint32_t screen[PALFX_MASK_WORDS] = {2816u, 0, 0, 0, 0};
            std::memcpy(ms->frameMask, screen, sizeof ms->frameMask);
            PalFXList_MulMasked(&ms->palFX, screen, 80, 80, 128);
            PalFXList_MulMasked(&ms->palFX, pause.darkenMask, 128, 128, 192);
        }
    }
    PalFXList_ApplyTimers(&ms->palFX, ms->imports.host, &ms->fight, &ms->players, ms->frameMask);
    // The screen colour of EnvColor lasts its time (-1: until changed).
    ScreenColour &env = Match_FightInForce(ms)->screenColour;
    if (!paused && ms->round.slowRate <= 0 && env.time > 0) --env.time;
    return 0;
}

void Match_BeginLoop(MatchState *ms) {
    Explod_ClearList(ms->fightScreen.sysExplods);
    ms->camera.shakeOffset = 0;
    Camera_UpdateVertical(Match_CameraScene(ms));
    const uint32_t all[PALFX_MASK_WORDS] = {0xFFFFFFFFu, 0, 0, 0, 0};
    std::memcpy(ms->frameMask, all, sizeof ms->frameMask);
}

void Match_EndLoop(MatchState *ms) {
    PalFXList_Clear(&ms->palFX, &ms->stage);
    Fight_ClearExplods(&ms->fightScreen);
}
