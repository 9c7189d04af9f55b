// What the players meet in a fight, played by the engine in the test's own process
// (tests/e2e/ingame.h): both sides play every round of a match, player ids are the same in every
// match of a session, and every state controller of the type table does what it is there for
// where a player meets it: each is run from a [Statedef -2] probe appended to a copy of the kit's
// character in a seeded match, and the frame, the sounds, the players and the match are compared
// with the same match without it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/e2e/ingame.h"

namespace {

using ingame::Game;
using ingame::View;

// The kit's key set of player 1 ([P1 Keys] of the default configuration).
enum { KEY_P1_LEFT = SDLK_LEFT, KEY_P1_RIGHT = SDLK_RIGHT, KEY_P1_DOWN = SDLK_DOWN, KEY_P1_A = SDLK_z };
// Player 2's Right ([P2 Keys]).
enum { KEY_P2_RIGHT = SDLK_l };

// Pixels (of any colour channel) that differ between two pictures of one size.
int Differing(const tkt::Picture &a, const tkt::Picture &b) {
    if (a.width != b.width || a.height != b.height || a.bpp != b.bpp) return -1;
    const int step = a.bpp / 8;
    int n = 0;
    for (size_t i = 0; i + step <= a.pixels.size(); i += step)
        for (int c = 0; c < 3; ++c)
            if (a.pixels[i + c] != b.pixels[i + c]) {
                ++n;
                break;
            }
    return n;
}

const uint8_t *Pixel(const tkt::Picture &p, int x, int y) {
    return &p.pixels[((size_t)y * p.width + x) * (size_t)(p.bpp / 8)];
}

// Pictures a test looked at are kept in the folder TK_PROBE_PICTURES names, when it is set.
void Keep(const std::string &name, const tkt::Picture &p) {
    tkt::WritePNG(name + ".png", p);
    if (const char *dir = std::getenv("TK_PROBE_PICTURES"))
        if (*dir) tkt::WritePNG(std::string(dir) + "/" + name + ".png", p);
}

// Controllers for one side from a game time on (GameTime of the frame n is n + 1), or at one
// game time.
std::string For(int side, int from) {
    return "trigger1 = TeamSide = " + std::to_string(side) + " && GameTime >= " + std::to_string(from) + "\n";
}
std::string At(int side, int time) {
    return "trigger1 = TeamSide = " + std::to_string(side) + " && GameTime = " + std::to_string(time) + "\n";
}
std::string Ctrl(const std::string &name, const std::string &trigger, const std::string &body) {
    return "[State -2, " + name + "]\n" + trigger + body + "\n";
}

// ---------------------------------------------------------------- rounds

// The round winners of a match, as the status log names them.
std::vector<int> RoundWinners(const std::string &log) {
    std::vector<int> winners;
    for (size_t at = log.find("Round "); at != std::string::npos; at = log.find("Round ", at + 1)) {
        int round = 0, side = 0;
        if (std::sscanf(log.c_str() + at, "Round %d won by side %d", &round, &side) == 2)
            winners.push_back(side);
    }
    return winners;
}

// Player 1 has 10 of life (-p1.life, every round) against a computer player: it loses the first
// round. In the second it walks on its own Right key once the fight begins, and attacks on its
// A key; player 2's keys walk player 2 as well (the computer gives it up for the keys of
// nobody: it stays computer-controlled, so only the first is checked for keys).
TEST(InGameRounds, TheLoserOfARoundPlaysTheNextOnItsOwnInput) {
    Game game({"-p1", "basic", "-p2", "basic", "-p2.ai", "1", "-p1.life", "10", "-s", "stage0", "-rounds",
               "2", "-sessionseed", "7"});
    int pressedAt = -1, walkedAt = -1, attackedAt = -1, round1Winner = 0;
    std::vector<int> lockedRounds;
    game.Play(
        [&](int frame) {
            const View v = Game::Look();
            if (v.Get("round.no") == 1 && v.Get("round.state") == 4)
                round1Winner = (int)v.Get("round.winner");
            if (v.Get("round.no") != 2 || v.Get("round.state") != 2) return true;
            if (pressedAt < 0) {
                // The fight of round 2 gives the fighters control: player 1 walks.
                if (v.Get("p1.ctrl") != 1) return true;
                EXPECT_EQ(v.Get("p1.inputlock"), 0) << "player 1 takes input in round 2";
                Game::Key(KEY_P1_RIGHT, true);
                pressedAt = frame;
                return true;
            }
            if (walkedAt < 0 && v.Get("p1.stateno") == 20) {
                walkedAt = frame;
                Game::Key(KEY_P1_RIGHT, false);
                Game::Key(KEY_P1_A, true);
                return true;
            }
            if (walkedAt >= 0 && attackedAt < 0 && v.Get("p1.movetype") == 1) {
                attackedAt = frame;
                Game::Key(KEY_P1_A, false);
                return false;
            }
            return frame < pressedAt + 120;
        },
        30000);
    EXPECT_EQ(round1Winner, 2) << "the computer won round 1\n" << game.Log();
    ASSERT_GE(pressedAt, 0) << "round 2 was played to its fight\n" << game.Log();
    EXPECT_GE(walkedAt, 0) << "the loser of round 1 walked on its Right key in round 2";
    EXPECT_GE(attackedAt, 0) << "and attacked on its A key";
    if (walkedAt >= 0) {
        EXPECT_LE(walkedAt - pressedAt, 3);
    }
}

// Two computer players fight matches of two won rounds: the loser of the first round fights in
// the next (it attacks), and rounds go to both sides, not always to the winner of the first.
TEST(InGameRounds, ComputerPlayersWinRoundsForBothSides) {
    Game game({"-p1", "basic", "-p2", "second", "-p1.ai", "1", "-p2.ai", "1", "-s", "stage0", "-rounds", "2",
               "-sessionseed", "1"});
    bool bothSidesWonARound = false;
    std::string all;
    for (int seed : {1, 6}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Game::SetSessionSeed(seed);
        const size_t logStart = game.Log().size();
        int round1Winner = 0;
        bool loserAttackedInRound2 = false;
        game.Play(
            [&](int) {
                const View v = Game::Look();
                if (v.Get("round.no") == 1 && v.Get("round.state") == 4)
                    round1Winner = (int)v.Get("round.winner");
                if (v.Get("round.no") == 2 && v.Get("round.state") == 2 &&
                    (round1Winner == 1 || round1Winner == 2)) {
                    const std::string loser = round1Winner == 1 ? "p2" : "p1";
                    if (v.Get(loser + ".movetype") == 1) loserAttackedInRound2 = true;
                }
                return true;
            },
            60000, 60000);
        const std::vector<int> winners = RoundWinners(game.Log().substr(logStart));
        all += "seed " + std::to_string(seed) + ":";
        for (int w : winners)
            all += " " + std::to_string(w);
        all += "\n";
        ASSERT_GE(winners.size(), 2u) << "a match of 2 wins needed";
        EXPECT_TRUE(loserAttackedInRound2) << "the loser of round 1 attacked in round 2";
        if (std::count(winners.begin(), winners.end(), 1) && std::count(winners.begin(), winners.end(), 2))
            bothSidesWonARound = true;
    }
    EXPECT_TRUE(bothSidesWonARound) << "round winners:\n" << all;
}

// ---------------------------------------------------------------- the player ids

// A character whose player makes a helper once the fight runs; the helper tells its parent its
// id (var 10) and stays.
const char kHelperMaker[] = R"([Statedef -2]

[State -2, helper]
type = Helper
trigger1 = TeamSide = 1 && RoundState = 2 && NumHelper(7) = 0 && Var(10) = 0
id = 7
stateno = 9100

[Statedef 9100]
type = S
movetype = I
physics = S
anim = 0
ctrl = 0

[State 9100, id]
type = ParentVarSet
trigger1 = 1
v = 10
value = ID
)";

// Every match of a session numbers its players alike: the roots from the first id, the
// helpers after them, the same helper the same id in the first match and in the third.
TEST(InGameIds, HelperIdsAreTheSameInEveryMatchOfASession) {
    Game game({"-p1", "maker", "-p2", "basic", "-s", "stage0", "-rounds", "1", "-sessionseed", "7"});
    game.AddCharacter("maker", kHelperMaker);
    std::vector<View> seen;
    for (int match = 0; match < 3; ++match) {
        View last;
        game.Play(
            [&](int) {
                last = Game::Look();
                return last.Get("p1.var10") == 0;
            },
            1000, 1000);
        SCOPED_TRACE("match " + std::to_string(match + 1));
        ASSERT_EQ(last.Get("helpers"), 1) << game.Log();
        EXPECT_EQ(last.Get("helper1.id"), last.Get("p1.var10")) << "the helper's ID trigger";
        seen.push_back(last);
    }
    for (size_t m = 1; m < seen.size(); ++m) {
        SCOPED_TRACE("match " + std::to_string(m + 1));
        for (const char *fact : {"p1.id", "p2.id", "helper1.id"})
            EXPECT_EQ(seen[m].Get(fact), seen[0].Get(fact)) << fact;
    }
    std::set<double> ids = {seen[0].Get("p1.id"), seen[0].Get("p2.id"), seen[0].Get("helper1.id")};
    EXPECT_EQ(ids.size(), 3u) << "ids are unique within a match";
}

// ---------------------------------------------------------------- the screen colour

// The pixels between the fight screen's bars (rows 80 to 439: below the life bars, above the power
// bars) that are not this colour.
long OtherThan(const tkt::Picture &p, int r, int g, int b) {
    long n = 0;
    for (int y = 80; y < p.height && y < 440; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t *q = Pixel(p, x, y);
            if (q[0] != r || q[1] != g || q[2] != b) ++n;
        }
    return n;
}

// EnvColor fills the screen with its colour for its time (-1: until changed): over everything
// but the fight screen's bars, or under the fighters.
TEST(InGameScreenColour, EnvColorFillsTheScreenForItsTimeOverOrUnderTheFighters) {
    Game game({"-p1", "envcol", "-p2", "basic", "-s", "stage0", "-rounds", "1", "-sessionseed", "7"});
    struct Case {
        const char *what;
        int time, under;
        int lastShown; // the last frame that shows the colour (EnvColor runs in frame 169)
    } cases[] = {
        {"over, 10 ticks", 10, 0, 178},
        {"under, 10 ticks", 10, 1, 178},
        {"over, until changed", -1, 0, 200},
    };
    long overOthers = -1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        game.AddCharacter("envcol",
                          "[Statedef -2]\n\n" +
                              Ctrl("x", At(1, 170),
                                   "type = EnvColor\nvalue = 0, 0, 248\ntime = " + std::to_string(c.time) +
                                       "\nunder = " + std::to_string(c.under) + "\n"));
        std::map<int, tkt::Picture> shown; // by frame
        game.Play(
            [&](int frame) {
                if (frame > 160) shown[frame - 1] = Game::Picture();
                return frame <= 201;
            },
            400, 160);
        ASSERT_TRUE(shown.count(168) && shown.count(169) && shown.count(200));
        std::string name = c.what;
        for (char &ch : name)
            if (ch == ' ' || ch == ',') ch = '_';
        Keep("envcolor_" + name, shown[169]);
        EXPECT_GT(OtherThan(shown[168], 0, 0, 248), 200000) << "the stage before";
        for (int frame = 169; frame <= 200; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const long others = OtherThan(shown[frame], 0, 0, 248);
            if (frame > c.lastShown) {
                EXPECT_GT(others, 200000) << "the colour's time is over";
            } else if (c.under) {
                // The fighters over the colour: more than nothing, far less than the stage.
                EXPECT_GT(others, 2000);
                EXPECT_LT(others, 60000);
            } else {
                EXPECT_LT(others, 2000) << "the colour covers the stage and the fighters";
                if (frame == 169) overOthers = others;
            }
        }
    }
    EXPECT_GE(overOthers, 0);
}

// ---------------------------------------------------------------- the dead fighter

// In a match of the game type "m", a fighter lying dead blinks out (from 60 ticks in the dead
// state on) and is gone from 180 ticks on. The screen behind the fighters is one colour
// (EnvColor under them, for good) so that what a fighter draws is counted alone.
TEST(InGameVisibility, ADeadFighterBlinksOutInTheMatchGameType) {
    Game game({"-p1", "dying", "-p2", "basic", "-s", "stage0", "-rounds", "2", "-sessionseed", "7"},
              {{"GameType = VS", "GameType = M"}});
    game.AddCharacter(
        "dying",
        "[Statedef -2]\n\n" +
            Ctrl("blue", For(1, 150), "type = EnvColor\nvalue = 0, 0, 248\ntime = -1\nunder = 1\n") +
            Ctrl("out", At(1, 160), "type = LifeSet\nvalue = 0\n") +
            Ctrl("stay", "trigger1 = TeamSide = 1\n", "type = AssertSpecial\nflag = roundnotover\n"));
    std::map<int, long> drawn;  // by the dead state's time: the pixels the fighters drew
    std::map<int, int> visible; // and whether the lying fighter was visible
    int last = -1;
    game.Play(
        [&](int frame) {
            const View v = Game::Look();
            if (last >= 0) {
                const tkt::Picture shown = Game::Picture();
                drawn[last] = OtherThan(shown, 0, 0, 248);
                if (last == 50 || last == 200) Keep("dead_fighter_" + std::to_string(last), shown);
            }
            last = -1;
            if (v.Get("p1.stateno") == 5150) {
                last = (int)v.Get("p1.statetime");
                visible[last] = (int)v.Get("p1.visible");
            }
            return frame < 1200 && !(visible.count(200) && drawn.count(200));
        },
        1200, 150);
    ASSERT_TRUE(drawn.count(50) && drawn.count(200)) << "the fighter lay dead for 200 ticks\n" << game.Log();
    // The state time read after the tick is one past the one the blinking looked at.
    for (const auto &[time, shown] : visible) {
        const int t = time - 1;
        int want = 1;
        if (t >= 60 && t < 90) want = (t & 4) != 0;
        if (t >= 90 && t < 120) want = (t & 2) != 0;
        if (t >= 120 && t < 150) want = (t & 3) == 1;
        if (t >= 150 && t < 180) want = (t & 7) == 1;
        if (t >= 180) want = 0;
        EXPECT_EQ(shown, want) << "state time " << t;
    }
    // Gone: only the standing winner is drawn, far less than with the dead fighter beside it.
    EXPECT_GT(drawn[50] - drawn[200], 1000) << "while shown " << drawn[50] << ", gone " << drawn[200];
    EXPECT_GT(drawn[200], 1000) << "the winner is still drawn";
    for (int t : {65, 66}) {
        ASSERT_TRUE(drawn.count(t));
        EXPECT_LT(drawn[t], drawn[50] - 1000) << "blinked out at state time " << t - 1;
    }
}

// Invisible hides the fighter for the ticks it is asserted in, and no longer.
TEST(InGameVisibility, InvisibleLastsTheTicksItIsAssertedFor) {
    Game game({"-p1", "hiding", "-p2", "basic", "-s", "stage0", "-rounds", "1", "-sessionseed", "7"});
    game.AddCharacter("hiding",
                      "[Statedef -2]\n\n" +
                          Ctrl("x", "trigger1 = TeamSide = 1 && GameTime >= 160 && GameTime < 170\n",
                               "type = AssertSpecial\nflag = invisible\n"));
    std::map<int, int> visible; // by frame
    game.Play(
        [&](int frame) {
            visible[frame] = (int)Game::Look().Get("p1.visible");
            return frame < 175;
        },
        400, 400);
    for (int frame = 150; frame <= 175; ++frame) {
        const int gameTime = frame + 1;
        EXPECT_EQ(visible[frame], gameTime >= 160 && gameTime < 170 ? 0 : 1) << "frame " << frame;
    }
}

// ---------------------------------------------------------------- every controller

// What a row of the table expects of its probe match against the match without the controller.
struct Expect {
    enum Kind {
        Differs, // the fact (or "frame": the picture) is not the same
        Is,      // the fact has the value in the probe's match, another without the controller
        Appears, // a fact whose name begins so counts more in the probe's match (a sound playing)
        Gone,    // or less
        Nothing  // nothing differs: the picture and every fact are the same
    } kind;
    std::string name;
    double value = 0;
};
Expect Differs(const std::string &name) {
    return {Expect::Differs, name};
}
Expect Is(const std::string &name, double value) {
    return {Expect::Is, name, value};
}
Expect Appears(const std::string &prefix) {
    return {Expect::Appears, prefix};
}
Expect Gone(const std::string &prefix) {
    return {Expect::Gone, prefix};
}
Expect Nothing() {
    return {Expect::Nothing, ""};
}

struct KeyAt {
    int frame, sym;
    bool down;
};

// One controller of the type table: the states of the probe (set-up, then the controller) and
// what it changes at the frame looked at. The match without it has the set-up alone.
struct Row {
    Row(const char *type, std::string setUp, std::string probe, std::vector<Expect> expect, int frame = 180,
        std::vector<KeyAt> keys = {})
        : type(type), setUp(std::move(setUp)), probe(std::move(probe)), expect(std::move(expect)),
          frame(frame), keys(std::move(keys)) {}
    const char *type;           // the type name of sctrl_types.inc (an AssertSpecial flag after it)
    std::string setUp;          // controllers of [Statedef -2] (and states after it) both matches have
    std::string probe;          // the controller under test, the last controllers of the file
    std::vector<Expect> expect; // what it changes
    int frame;                  // the frame looked at
    std::vector<KeyAt> keys;    // keys player 1 or 2 presses
};

// A controller of the helper's state 9100 (kHelper).
std::string InHelper(const std::string &trigger, const std::string &body) {
    return "[State 9100, x]\n" + trigger + body + "\n";
}

// The set-ups. Player 1 in a state of no controllers from game time 150 (its own animation
// stays); the two fighters close (player 1 at -20, player 2 at 20, facing each other); player 1
// and player 2 punching (the kit's light punch, its own hit) at game time 165.
const std::string kHold = Ctrl("hold", At(1, 150), "type = ChangeState\nvalue = 9000\n");
// A side held so and attacking (move type A) with the kit's punch animation at the element that
// reaches out (action 200, element 2) from game time 164: a HitDef of the probe's own hits.
std::string Reaching(int side) {
    const std::string n = std::to_string(side);
    return Ctrl("hold" + n, At(side, 150), "type = ChangeState\nvalue = 9000\n") +
           Ctrl("attack" + n, For(side, 150), "type = StateTypeSet\nmovetype = A\n") +
           Ctrl("reach" + n, For(side, 164), "type = ChangeAnim\nvalue = 200\nelem = 2\n");
}
const std::string kClose = Ctrl("near1", At(1, 150), "type = PosSet\nx = -20\n") +
                           Ctrl("near2", At(2, 150), "type = PosSet\nx = 20\n");
// Player 1 kept where kClose put it (while it holds a key that would walk it).
const std::string kPin = Ctrl("pin1", For(1, 150), "type = PosSet\nx = -20\n");
const std::string kP1Hits = kClose + Ctrl("punch1", At(1, 165), "type = ChangeState\nvalue = 200\n");
const std::string kP2Hits = kClose + Ctrl("punch2", At(2, 165), "type = ChangeState\nvalue = 200\n");
// Player 1 moves right: its own velocity every tick.
const std::string kMoving = kHold + Ctrl("move", For(1, 155), "type = VelSet\nx = 3\n");
// A helper of player 1 (id 7) in state 9100 from game time 160, standing 40 in front of it.
const std::string kHelper =
    Ctrl("helper", At(1, 160), "type = Helper\nid = 7\nstateno = 9100\npos = 40, 0\n") +
    "[Statedef 9100]\ntype = S\nmovetype = I\nphysics = S\nanim = 0\nctrl = 0\n\n"
    "[State 9100, still]\ntype = Null\ntrigger1 = 1\n\n";
// An explod of player 1 (id 5, its standing animation, placed from it and bound to it) from game
// time 165.
const std::string kExplod =
    Ctrl("explod", At(1, 165),
         "type = Explod\nid = 5\nanim = 0\npostype = p1\npos = 60, -40\nbindtime = -1\nremovetime = -1\n");
// Player 2 hits player 1 with a HitDef of the probe's own: a knock-down with fall damage,
// velocities and a shake of the screen when player 1 falls.
const std::string kP2Knocks =
    kClose + Reaching(2) +
    Ctrl("knock", At(2, 165),
         "type = HitDef\nattr = S, NA\ndamage = 30\nanimtype = Hard\nguardflag = MA\nhitflag = MAF\n"
         "pausetime = 0, 0\nground.type = High\nground.velocity = -2, -6\nair.velocity = -2, -6\nfall = 1\n"
         "fall.damage = 70\nfall.xvelocity = -7\nfall.yvelocity = -3\nfall.envshake.time = 20\n"
         "fall.envshake.ampl = 6\n");
// Player 1 is knocked out at game time 160.
const std::string kP1Out = Ctrl("out", At(1, 160), "type = LifeSet\nvalue = 0\n");

std::vector<Row> Rows() {
    const std::string p1 = For(1, 160);
    const std::string every1 = "trigger1 = TeamSide = 1\n";
    return {
        {"null", "", Ctrl("x", p1, "type = Null\n"), {Nothing()}},
        // ForceFeedback asks a pad to rumble: the engine drives no pad's motor, so nothing a
        // player sees or hears changes; the row holds the match as it is.
        {"forcefeedback",
         "",
         Ctrl("x", p1, "type = ForceFeedback\nwaveform = sine\ntime = 30\n"),
         {Nothing()}},
        {"changestate",
         "",
         Ctrl("x", At(1, 160), "type = ChangeState\nvalue = 40\n"),
         {Differs("p1.stateno"), Differs("p1.y"), Differs("frame")}},
        {"selfstate",
         "",
         Ctrl("x", At(1, 160), "type = SelfState\nvalue = 40\n"),
         {Differs("p1.stateno"), Differs("p1.y")}},
        {"turn", "", Ctrl("x", p1, "type = Turn\n"), {Is("p1.facing", -1), Differs("frame")}},
        {"varset", "", Ctrl("x", p1, "type = VarSet\nv = 3\nvalue = 7\n"), {Is("p1.var3", 7)}},
        {"varadd", "", Ctrl("x", At(1, 160), "type = VarAdd\nv = 3\nvalue = 2\n"), {Is("p1.var3", 2)}},
        {"varrandom",
         "",
         Ctrl("x", p1, "type = VarRandom\nv = 3\nrange = 1000, 2000\n"),
         {Differs("p1.var3")}},
        {"varrangeset",
         "",
         Ctrl("x", p1, "type = VarRangeSet\nvalue = 5\n"),
         {Is("p1.var0", 5), Is("p1.var59", 5)}},
        {"lifeset", "", Ctrl("x", p1, "type = LifeSet\nvalue = 300\n"), {Is("p1.life", 300)}},
        {"lifeadd", "", Ctrl("x", At(1, 160), "type = LifeAdd\nvalue = -100\n"), {Is("p1.life", 900)}},
        {"powerset", "", Ctrl("x", p1, "type = PowerSet\nvalue = 2000\n"), {Is("p1.power", 2000)}},
        {"poweradd", "", Ctrl("x", At(1, 160), "type = PowerAdd\nvalue = 500\n"), {Is("p1.power", 500)}},
        {"ctrlset", "", Ctrl("x", p1, "type = CtrlSet\nvalue = 0\n"), {Is("p1.ctrl", 0)}},
        {"posset", "", Ctrl("x", p1, "type = PosSet\nx = 0\n"), {Is("p1.x", 0), Differs("frame")}},
        {"posadd", "", Ctrl("x", At(1, 160), "type = PosAdd\nx = 30\n"), {Differs("p1.x"), Differs("frame")}},
        {"posfreeze", kMoving, Ctrl("x", For(1, 170), "type = PosFreeze\n"), {Differs("p1.x")}},
        {"velset", "", Ctrl("x", p1, "type = VelSet\nx = 3\n"), {Differs("p1.velx"), Differs("p1.x")}},
        {"veladd", kHold, Ctrl("x", p1, "type = VelAdd\nx = 5\n"), {Differs("p1.velx")}},
        {"velmul", kMoving, Ctrl("x", p1, "type = VelMul\nx = 2\n"), {Differs("p1.velx")}},
        {"gravity", kHold, Ctrl("x", p1, "type = Gravity\n"), {Differs("p1.vely"), Differs("p1.y")}},
        {"offset", kHold, Ctrl("x", p1, "type = Offset\nx = 40\ny = -30\n"), {Differs("frame")}},
        {"hitby", kP2Hits, Ctrl("x", p1, "type = HitBy\nvalue = SA\ntime = 30\n"), {Is("p1.life", 1000)}},
        {"nothitby",
         kP2Hits,
         Ctrl("x", p1, "type = NotHitBy\nvalue = SCA\ntime = 30\n"),
         {Is("p1.life", 1000)}},
        {"changeanim",
         kHold,
         Ctrl("x", At(1, 160), "type = ChangeAnim\nvalue = 200\n"),
         {Is("p1.anim", 200), Differs("frame")}},
        {"changeanim2",
         kHold,
         Ctrl("x", At(1, 160), "type = ChangeAnim2\nvalue = 200\n"),
         {Is("p1.anim", 200), Differs("frame")}},
        {"playsnd", "", Ctrl("x", p1, "type = PlaySnd\nvalue = 11, 0\nchannel = 5\n"), {Appears("sound.")}},
        {"stopsnd",
         Ctrl("play", p1, "type = PlaySnd\nvalue = 11, 0\nchannel = 5\n"),
         Ctrl("x", p1, "type = StopSnd\nchannel = 5\n"),
         {Gone("sound.")}},
        // SndPan turns a playing sound to the left or right: the mixer keeps the panning on
        // the channel it plays (SDL_mixer's effect) and nowhere a test can read it, and the
        // dummy device's output is not tied to the frames. The row holds that it changes no
        // more than that: the picture and the match stay as they are.
        {"sndpan",
         Ctrl("play", p1, "type = PlaySnd\nvalue = 11, 0\nchannel = 5\n"),
         Ctrl("x", p1, "type = SndPan\nchannel = 5\npan = -100\n"),
         {Nothing()}},
        {"hitdef",
         kClose + Reaching(1),
         Ctrl("x", At(1, 165),
              "type = HitDef\nattr = S, NA\ndamage = 100\nanimtype = Light\nguardflag = MA\nhitflag = MAF\n"
              "pausetime = 0, 0\nground.type = High\nground.velocity = -4\n"),
         {Is("p2.life", 900), Is("p1.movecontact", 2)}},
        {"reversaldef",
         kP2Hits + kHold + Ctrl("reach", For(1, 164), "type = ChangeAnim\nvalue = 200\nelem = 2\n"),
         Ctrl("x", For(1, 164), "type = ReversalDef\nreversal.attr = SCA, AA\npausetime = 0, 0\n"),
         {Is("p1.life", 1000), Is("p1.movecontact", 2)}},
        {"projectile",
         "",
         Ctrl("x", At(1, 165), "type = Projectile\nprojanim = 1110\noffset = 40, -60\nvelocity = 2\n"),
         {Is("p1.projectiles", 1), Differs("frame")}},
        {"width",
         Ctrl("near1", For(1, 150), "type = PosSet\nx = -5\n") +
             Ctrl("near2", For(2, 150), "type = PosSet\nx = 5\n"),
         Ctrl("x", p1, "type = Width\nplayer = 60, 15\n"),
         {Differs("p1.x")}},
        {"screenbound",
         Ctrl("away", p1, "type = PosAdd\nx = -30\n"),
         Ctrl("x", p1, "type = ScreenBound\nvalue = 0\nmovecamera = 0, 0\n"),
         {Differs("p1.x"), Differs("frame")}},
        {"sprpriority",
         kHold + Ctrl("over1", For(1, 150), "type = PosSet\nx = 0\n") +
             Ctrl("over2", For(2, 150), "type = PosSet\nx = 0\n") +
             Ctrl("nopush", "trigger1 = 1\n", "type = PlayerPush\nvalue = 0\n") +
             Ctrl("front", For(2, 150), "type = SprPriority\nvalue = 3\n"),
         Ctrl("x", p1, "type = SprPriority\nvalue = 5\n"),
         {Differs("frame")}},
        {"angledraw", kHold, Ctrl("x", p1, "type = AngleDraw\nvalue = 45\n"), {Differs("frame")}},
        {"angleset",
         kHold + Ctrl("draw", p1, "type = AngleDraw\n"),
         Ctrl("x", p1, "type = AngleSet\nvalue = 45\n"),
         {Differs("frame")}},
        {"angleadd",
         kHold + Ctrl("draw", p1, "type = AngleDraw\n"),
         Ctrl("x", p1, "type = AngleAdd\nvalue = 45\n"),
         {Differs("frame")}},
        {"anglemul",
         kHold + Ctrl("set", p1, "type = AngleSet\nvalue = 30\n") + Ctrl("draw", p1, "type = AngleDraw\n"),
         Ctrl("x", p1, "type = AngleMul\nvalue = 2\n"),
         {Differs("frame")}},
        {"trans", kHold, Ctrl("x", p1, "type = Trans\ntrans = add\n"), {Differs("frame")}},
        {"targetbind",
         kP1Hits,
         Ctrl("x", For(1, 177), "type = TargetBind\npos = 60, -40\n"),
         {Differs("p2.x"), Differs("p2.y")}},
        {"bindtotarget",
         kP1Hits,
         Ctrl("x", For(1, 177), "type = BindToTarget\npos = -60, 0\n"),
         {Differs("p1.x")}},
        {"targetstate",
         kP1Hits,
         Ctrl("x", At(1, 177), "type = TargetState\nvalue = 9000\n"),
         {Is("p2.stateno", 9000)}},
        {"targetpoweradd",
         kP1Hits,
         Ctrl("x", At(1, 177), "type = TargetPowerAdd\nvalue = 700\n"),
         {Differs("p2.power")}},
        {"targetlifeadd",
         kP1Hits,
         Ctrl("x", At(1, 177), "type = TargetLifeAdd\nvalue = -300\n"),
         {Differs("p2.life")}},
        {"targetvelset",
         kP1Hits,
         Ctrl("x", For(1, 177), "type = TargetVelSet\nx = -9\n"),
         {Differs("p2.velx"), Differs("p2.x")}},
        {"targetveladd",
         kP1Hits,
         Ctrl("x", For(1, 177), "type = TargetVelAdd\ny = -3\n"),
         {Differs("p2.vely"), Differs("p2.y")}},
        {"targetfacing",
         kP1Hits,
         Ctrl("x", For(1, 177), "type = TargetFacing\nvalue = 1\n"),
         {Is("p2.facing", 1)}},
        {"targetdrop",
         kP1Hits + Ctrl("drain", For(1, 178), "type = TargetLifeAdd\nvalue = -10\n"),
         Ctrl("x", At(1, 177), "type = TargetDrop\nexcludeid = 12345\n"),
         {Is("p1.targets", 0), Differs("p2.life")}},
        {"attackdist",
         kHold + Ctrl("guard?", "trigger1 = TeamSide = 2\n", "type = VarSet\nv = 1\nvalue = InGuardDist\n") +
             Ctrl("attack", At(1, 170), "type = ChangeState\nvalue = 200\n"),
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveType = A\n", "type = AttackDist\nvalue = 5\n"),
         {Is("p2.var1", 0)},
         173},
        {"playerpush",
         kHold + Ctrl("over1", At(1, 170), "type = PosSet\nx = 0\n") +
             Ctrl("over2", At(2, 170), "type = PosSet\nx = 0\n"),
         Ctrl("x", "trigger1 = 1\n", "type = PlayerPush\nvalue = 0\n"),
         {Is("p1.x", 0)}},
        {"hitfallset",
         kP2Hits,
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveType = H\n", "type = HitFallSet\nvalue = 1\n"),
         {Is("p1.fall", 1)}},
        {"hitvelset",
         kP2Hits,
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveType = H\n", "type = HitVelSet\nx = 1\ny = 1\n"),
         {Differs("p1.velx")}},
        {"hitfalldamage",
         kP2Knocks,
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveType = H\n", "type = HitFallDamage\n"),
         {Differs("p1.life")}},
        {"hitfallvel",
         kP2Knocks,
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveType = H && HitShakeOver\n", "type = HitFallVel\n"),
         {Differs("p1.velx")},
         172},
        {"hitadd",
         kP1Hits,
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveHit && GameTime = 178\n", "type = HitAdd\nvalue = 3\n"),
         {Is("p1.hitcount", 4)}},
        {"attackmulset", kP1Hits, Ctrl("x", p1, "type = AttackMulSet\nvalue = 4\n"), {Is("p2.life", 900)}},
        // The engine puts the defence back every tick the player is not being hit: DefenceMulSet
        // counts for the hits of a combo (the kit's punch twice).
        {"defencemulset",
         kP2Hits + Ctrl("again2", At(2, 178), "type = ChangeState\nvalue = 200\n"),
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveType = H\n", "type = DefenceMulSet\nvalue = 0.5\n"),
         {Differs("p1.life")},
         186},
        {"statetypeset",
         kHold,
         Ctrl("x", p1, "type = StateTypeSet\nstatetype = C\nmovetype = A\nphysics = C\n"),
         {Is("p1.statetype", 2), Is("p1.movetype", 1), Is("p1.physics", 2)}},
        {"hitoverride",
         kP2Hits,
         Ctrl("x", p1, "type = HitOverride\nattr = SCA, AA\nstateno = 9000\ntime = 30\n"),
         {Is("p1.stateno", 9000), Is("p1.life", 1000)}},
        {"movehitreset", kP1Hits, Ctrl("x", For(1, 177), "type = MoveHitReset\n"), {Is("p1.movecontact", 0)}},
        {"victoryquote", "", Ctrl("x", p1, "type = VictoryQuote\nvalue = 2\n"), {Is("quote1", 2)}},
        {"assertspecial intro",
         "",
         Ctrl("x", every1, "type = AssertSpecial\nflag = intro\n"),
         {Is("round.state", 1)}},
        {"assertspecial roundnotover",
         Ctrl("out2", At(2, 150), "type = LifeSet\nvalue = 0\n"),
         Ctrl("x", every1, "type = AssertSpecial\nflag = roundnotover\n"),
         {Is("match.over", 0)},
         520},
        {"assertspecial noko",
         kP1Out,
         Ctrl("x", every1, "type = AssertSpecial\nflag = noko\n"),
         {Is("round.state", 2)}},
        {"assertspecial nokosnd",
         kP1Out,
         Ctrl("x", every1, "type = AssertSpecial\nflag = nokosnd\n"),
         {Gone("sound.")},
         160},
        {"assertspecial nokoslow",
         kP1Out,
         Ctrl("x", every1, "type = AssertSpecial\nflag = nokoslow\n"),
         {Is("round.slowrate", 0)},
         165},
        {"assertspecial nomusic",
         "",
         Ctrl("x", p1, "type = AssertSpecial\nflag = nomusic\n"),
         {Is("music.paused", 1)}},
        {"assertspecial globalnoshadow",
         kHold,
         Ctrl("x", p1, "type = AssertSpecial\nflag = globalnoshadow\n"),
         {Differs("frame")}},
        {"assertspecial timerfreeze",
         "",
         Ctrl("x", every1, "type = AssertSpecial\nflag = timerfreeze\n"),
         {Differs("round.timer")}},
        {"assertspecial nobardisplay",
         "",
         Ctrl("x", p1, "type = AssertSpecial\nflag = nobardisplay\n"),
         {Differs("frame")}},
        {"assertspecial nobg", "", Ctrl("x", p1, "type = AssertSpecial\nflag = nobg\n"), {Differs("frame")}},
        {"assertspecial nofg", "", Ctrl("x", p1, "type = AssertSpecial\nflag = nofg\n"), {Differs("frame")}},
        {"assertspecial nostandguard",
         kP2Hits + kPin,
         Ctrl("x", p1, "type = AssertSpecial\nflag = nostandguard\n"),
         {Differs("p1.life")},
         180,
         {{140, KEY_P1_LEFT, true}}},
        {"assertspecial nocrouchguard",
         kClose + kPin + Ctrl("crouch2", At(2, 165), "type = ChangeState\nvalue = 400\n"),
         Ctrl("x", p1, "type = AssertSpecial\nflag = nocrouchguard\n"),
         {Differs("p1.life")},
         185,
         {{140, KEY_P1_LEFT, true}, {140, KEY_P1_DOWN, true}}},
        // NoAirGuard: the air guard of the kit's fighters needs an attack that meets a fighter
        // in the air while it holds back; the kit's attacks are standing and crouching ones,
        // so the row shows the flag through the air state the fighter is put in (it stays in
        // its air state without guarding, as it does without the flag) and no more.
        {"assertspecial noairguard",
         "",
         Ctrl("x", p1, "type = AssertSpecial\nflag = noairguard\n"),
         {Nothing()}},
        {"assertspecial noautoturn",
         Ctrl("behind", At(1, 160), "type = PosSet\nx = 200\n"),
         Ctrl("x", p1, "type = AssertSpecial\nflag = noautoturn\n"),
         {Is("p1.facing", 1)}},
        {"assertspecial noshadow",
         kHold,
         Ctrl("x", p1, "type = AssertSpecial\nflag = noshadow\n"),
         {Differs("frame")}},
        {"assertspecial nojugglecheck",
         // The second hit comes from the state entered anew: it costs its juggle points again,
         // more than the falling fighter has left.
         kClose + Ctrl("juggler", At(1, 150), "type = ChangeState\nvalue = 9001\n") +
             Ctrl("reach", For(1, 164), "type = ChangeAnim\nvalue = 200\nelem = 2\n") +
             Ctrl("launch", At(1, 165),
                  "type = HitDef\nattr = S, NA\ndamage = 10\nguardflag = MA\nhitflag = MAFD\npausetime = 0, "
                  "0\n"
                  "ground.type = High\nground.velocity = 0, -6\nair.velocity = 0, -6\nfall = 1\n") +
             Ctrl("again", At(1, 174), "type = ChangeState\nvalue = 9001\n") +
             Ctrl("juggle", At(1, 175),
                  "type = HitDef\nattr = S, NA\ndamage = 50\nguardflag = MA\nhitflag = MAFD\npausetime = 0, "
                  "0\n"
                  "ground.type = High\nair.velocity = 0, -3\nfall = 1\n"),
         Ctrl("x", p1, "type = AssertSpecial\nflag = nojugglecheck\n"),
         {Differs("p2.life")},
         185},
        {"assertspecial nowalk",
         "",
         Ctrl("x", p1, "type = AssertSpecial\nflag = nowalk\n"),
         {Differs("p1.stateno")},
         180,
         {{170, KEY_P1_RIGHT, true}}},
        {"assertspecial unguardable",
         kP1Hits + Ctrl("pin2", For(2, 150), "type = PosSet\nx = 20\n"),
         Ctrl("x", p1, "type = AssertSpecial\nflag = unguardable\n"),
         {Differs("p2.life")},
         180,
         {{140, KEY_P2_RIGHT, true}}},
        {"assertspecial invisible",
         "",
         Ctrl("x", p1, "type = AssertSpecial\nflag = invisible\n"),
         {Is("p1.visible", 0), Differs("frame")}},
        {"zoom", "", Ctrl("x", p1, "type = Zoom\nscale = 2\n"), {Differs("frame")}},
        {"envshake",
         "",
         Ctrl("x", At(1, 170), "type = EnvShake\ntime = 30\nampl = 8\nfreq = 50\n"),
         {Differs("camera.shake"), Differs("frame")},
         175},
        {"fallenvshake",
         kP2Knocks,
         Ctrl("x", "trigger1 = TeamSide = 1 && MoveType = H\n", "type = FallEnvShake\n"),
         {Differs("camera.shake")},
         172},
        {"envcolor", "", Ctrl("x", p1, "type = EnvColor\nvalue = 0, 0, 255\ntime = 1\n"), {Differs("frame")}},
        {"gamemakeanim",
         "",
         Ctrl("x", For(1, 170), "type = GameMakeAnim\nvalue = 0\npos = 0, -60\n"),
         {Differs("frame")}},
        {"afterimage",
         kMoving,
         Ctrl("x", At(1, 160), "type = AfterImage\ntime = -1\nlength = 20\n"),
         {Differs("frame")}},
        {"afterimagetime",
         kMoving + Ctrl("trail", At(1, 160), "type = AfterImage\ntime = 4\nlength = 20\n"),
         Ctrl("x", At(1, 162), "type = AfterImageTime\ntime = 100\n"),
         {Differs("frame")}},
        {"pause",
         "",
         Ctrl("x", At(1, 170), "type = Pause\ntime = 40\n"),
         {Is("round.pause", 0), Differs("round.timer")}},
        {"superpause",
         "",
         Ctrl("x", At(1, 170), "type = SuperPause\ntime = 40\nanim = -1\nsound = -1\n"),
         {Is("round.pause", 1), Differs("frame")}},
        {"makedust", "", Ctrl("x", p1, "type = MakeDust\npos = 0, 0\nspacing = 1\n"), {Differs("frame")}},
        {"palfx", "", Ctrl("x", p1, "type = PalFX\ntime = 5\nadd = 200, 0, 0\n"), {Differs("frame")}},
        {"bgpalfx", "", Ctrl("x", p1, "type = BGPalFX\ntime = 5\nadd = 0, 200, 0\n"), {Differs("frame")}},
        {"allpalfx", "", Ctrl("x", p1, "type = AllPalFX\ntime = 5\nadd = 0, 0, 200\n"), {Differs("frame")}},
        {"remappal", "", Ctrl("x", p1, "type = RemapPal\nsource = 1, 1\ndest = 1, 3\n"), {Differs("frame")}},
        {"explod",
         "",
         Ctrl("x", At(1, 165), "type = Explod\nanim = 0\npostype = p1\npos = 60, -40\nremovetime = -1\n"),
         {Is("explods", 1), Differs("frame")}},
        {"removeexplod",
         kExplod,
         Ctrl("x", At(1, 170), "type = RemoveExplod\nid = 5\n"),
         {Is("explods", 0), Differs("frame")}},
        {"explodbindtime",
         kMoving + kExplod,
         Ctrl("x", At(1, 166), "type = ExplodBindTime\nid = 5\ntime = 0\n"),
         {Differs("frame")}},
        {"modifyexplod",
         kExplod,
         Ctrl("x", At(1, 170), "type = ModifyExplod\nid = 5\npostype = p1\npos = -60, -120\n"),
         {Differs("frame")}},
        {"helper",
         "",
         Ctrl("x", At(1, 165), "type = Helper\nid = 3\nstateno = 0\npos = 50, 0\n"),
         {Is("helpers", 1), Differs("frame")}},
        {"destroyself",
         kHelper,
         InHelper("trigger1 = Time >= 5\n", "type = DestroySelf\n"),
         {Is("helpers", 0)}},
        {"parentvarset",
         kHelper,
         InHelper("trigger1 = 1\n", "type = ParentVarSet\nv = 4\nvalue = 9\n"),
         {Is("p1.var4", 9)}},
        {"parentvaradd",
         kHelper,
         InHelper("trigger1 = Time = 0\n", "type = ParentVarAdd\nv = 4\nvalue = 2\n"),
         {Is("p1.var4", 2)}},
        {"displaytoclipboard",
         "",
         Ctrl("x", p1, "type = DisplayToClipboard\ntext = \"probe %d\"\nparams = 5\n"),
         {Differs("p1.clipboard")}},
        {"appendtoclipboard",
         Ctrl("show", p1, "type = DisplayToClipboard\ntext = \"probe\"\n"),
         Ctrl("x", p1, "type = AppendToClipboard\ntext = \"more %d\"\nparams = 7\n"),
         {Differs("p1.clipboard")}},
        {"clearclipboard",
         Ctrl("show", p1, "type = DisplayToClipboard\ntext = \"probe\"\n"),
         Ctrl("x", p1, "type = ClearClipboard\n"),
         {Differs("p1.clipboard")}},
        {"bindtoparent",
         kHelper,
         InHelper("trigger1 = 1\n", "type = BindToParent\npos = -50, -40\n"),
         {Differs("helper1.x"), Differs("helper1.y")}},
        {"bindtoroot",
         kHelper,
         InHelper("trigger1 = 1\n", "type = BindToRoot\npos = -50, -40\n"),
         {Differs("helper1.x"), Differs("helper1.y")}},
        // Tag hands the fight to the partner of a team; in a single match it changes the
        // player's own state.
        {"tag",
         "",
         Ctrl("x", At(1, 160), "type = Tag\nvalue = 40\n"),
         {Differs("p1.stateno"), Differs("p1.y")}},
    };
}

// The probe character's states: a state without controllers of its own for the set-ups to
// put player 1 in (9000, and 9001: an attack whose hits cost 15 juggle points), then the set-up and the probe
// in [Statedef -2] (which holds a controller that never runs, for the match without a set-up).
std::string ProbeStates(const std::string &setUp, const std::string &probe) {
    return "[Statedef 9000]\ntype = S\nmovetype = I\nphysics = S\nctrl = 0\n\n"
           "[State 9000, still]\ntype = Null\ntrigger1 = 1\n\n"
           "[Statedef 9001]\ntype = S\nmovetype = A\nphysics = S\njuggle = 15\nctrl = 0\n\n"
           "[State 9001, still]\ntype = Null\ntrigger1 = 1\n\n"
           "[Statedef -2]\n\n[State -2, none]\ntype = Null\ntrigger1 = 0\n\n" +
           setUp + probe;
}

struct Seen {
    View view;
    tkt::Picture picture;
};

// One match of the probe character against itself on the stage with a front layer, looked at
// in frame `frame` (the only frame drawn); the keys are pressed at their frames.
Seen PlayProbe(Game &game, const std::string &states, int frame, const std::vector<KeyAt> &keys) {
    game.AddCharacter("probe", states);
    Seen seen;
    seen.picture = game.Play(
        [&](int f) {
            for (const KeyAt &k : keys)
                if (k.frame == f) Game::Key(k.sym, k.down);
            seen.view = Game::Look();
            if (f < frame) return true;
            for (const KeyAt &k : keys)
                if (k.down) Game::Key(k.sym, false);
            return false;
        },
        frame + 1, frame);
    return seen;
}

std::string Differences(const View &a, const View &b) {
    std::string out;
    for (const auto &[name, value] : a.facts)
        if (!b.Has(name) || b.Get(name) != value)
            out += name + " " + std::to_string(value) + " / " +
                   (b.Has(name) ? std::to_string(b.Get(name)) : "-") + "\n";
    for (const auto &[name, value] : b.facts)
        if (!a.Has(name)) out += name + " - / " + std::to_string(value) + "\n";
    for (const auto &[name, text] : a.texts) {
        auto it = b.texts.find(name);
        if (it == b.texts.end() || it->second != text) out += name + " differs\n";
    }
    return out;
}

// The first fact whose name begins with the prefix and counts more in a than in b (0 when a
// view has no such fact), or "".
std::string MoreIn(const View &a, const View &b, const std::string &prefix) {
    for (const auto &[name, value] : a.facts)
        if (name.compare(0, prefix.size(), prefix) == 0 && value > (b.Has(name) ? b.Get(name) : 0))
            return name;
    return "";
}

void Check(const Row &row, const Seen &probe, const Seen &base) {
    for (const Expect &e : row.expect) {
        SCOPED_TRACE(e.name);
        const auto text = probe.view.texts.find(e.name);
        switch (e.kind) {
        case Expect::Differs:
            if (e.name == "frame") {
                EXPECT_GT(Differing(probe.picture, base.picture), 0)
                    << "the picture is the one without " << row.type;
            } else if (text != probe.view.texts.end()) {
                EXPECT_NE(text->second, base.view.texts.at(e.name)) << text->second;
            } else {
                ASSERT_TRUE(probe.view.Has(e.name));
                EXPECT_NE(probe.view.Get(e.name), base.view.Get(e.name));
            }
            break;
        case Expect::Is:
            EXPECT_EQ(probe.view.Get(e.name), e.value);
            EXPECT_NE(base.view.Get(e.name), e.value) << "the same without the controller";
            break;
        case Expect::Appears:
            EXPECT_NE(MoreIn(probe.view, base.view, e.name), "");
            break;
        case Expect::Gone:
            EXPECT_NE(MoreIn(base.view, probe.view, e.name), "");
            break;
        case Expect::Nothing:
            EXPECT_EQ(Differing(probe.picture, base.picture), 0);
            EXPECT_EQ(Differences(probe.view, base.view), "");
            break;
        }
    }
}

bool LooksAtFrame(const Row &row) {
    for (const Expect &e : row.expect)
        if (e.name == "frame" || e.kind == Expect::Nothing) return true;
    return false;
}

// The table in four shards, each an engine of its own (a process per test), played in parallel.
class EveryController : public testing::TestWithParam<int> {};

TEST_P(EveryController, DoesWhatItIsForAgainstTheSameMatchWithoutIt) {
    enum { kShards = 4 };
    Game game({"-p1", "probe", "-p2", "probe", "-s", "stage1", "-rounds", "1", "-sessionseed", "7"});
    // The session starts afresh for every match: the match without a probe, played twice,
    // is the same frame for frame.
    const Seen first = PlayProbe(game, ProbeStates("", ""), 180, {});
    const Seen again = PlayProbe(game, ProbeStates("", ""), 180, {});
    ASSERT_EQ(Differences(first.view, again.view), "");
    ASSERT_EQ(Differing(first.picture, again.picture), 0);
    ASSERT_EQ(first.view.Get("round.state"), 2) << "the fight runs at the frame looked at\n" << game.Log();
    std::map<std::string, Seen> baselines;
    const std::vector<Row> rows = Rows();
    bool reported = false;
    for (size_t i = GetParam(); i < rows.size(); i += kShards) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.type);
        std::string keyText = row.setUp + "@" + std::to_string(row.frame);
        for (const KeyAt &k : row.keys)
            keyText += "," + std::to_string(k.frame) + ":" + std::to_string(k.sym);
        if (!baselines.count(keyText))
            baselines[keyText] = PlayProbe(game, ProbeStates(row.setUp, ""), row.frame, row.keys);
        const Seen &base = baselines[keyText];
        const Seen probe = PlayProbe(game, ProbeStates(row.setUp, row.probe), row.frame, row.keys);
        const std::string log = game.Log();
        EXPECT_EQ(log.find("Error"), std::string::npos) << log.substr(log.rfind("Loading match assets"));
        if (LooksAtFrame(row)) {
            std::string name = row.type;
            std::replace(name.begin(), name.end(), ' ', '_');
            Keep(name, probe.picture);
            Keep(name + ".without", base.picture);
        }
        Check(row, probe, base);
        if (testing::Test::HasFailure() && !reported) {
            // What the controller changed, for the first row that failed.
            reported = true;
            ADD_FAILURE() << row.type << " changed (with / without):\n" << Differences(probe.view, base.view);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryController, testing::Range(0, 4));

// Every type name of the table has its row.
TEST(EveryControllerTable, HoldsEveryTypeOfTheTable) {
    std::set<std::string> rows;
    for (const Row &row : Rows())
        rows.insert(std::string(row.type).substr(0, std::string(row.type).find(' ')));
    const std::string table = tkt::ReadFile(TK_SOURCE_DIR "/engine/characters/sctrl/sctrl_types.inc");
    ASSERT_FALSE(table.empty());
    int types = 0;
    for (size_t at = table.find("\nSCTRL_TYPE("); at != std::string::npos;
         at = table.find("\nSCTRL_TYPE(", at + 1)) {
        const size_t open = table.find('"', at), close = table.find('"', open + 1);
        const size_t comma = table.find(',', at);
        // The rows reached only through the executor (Tag's handlers) have no type name.
        if (open == std::string::npos || open > table.find(',', comma + 1)) continue;
        const std::string name = table.substr(open + 1, close - open - 1);
        ++types;
        EXPECT_TRUE(rows.count(name)) << name << " has no row";
    }
    EXPECT_GT(types, 80);
}

} // namespace
