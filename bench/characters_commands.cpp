// Command recognition: Player_CommandStep for a character of 100 commands (motions, charges
// held with "/", "$" directions, "~" releases with a hold time, ">" strict elements, button
// combinations) over a full input history, one key event a tick, against feeding the same
// keys into the history alone (the ring and Cmd_FeedKey, no matching). The row gives the
// time per player-tick of both sides; the target of the command step is under 20 us per
// player-tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/characters/commands.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/support/txtparse.h"
#include "engine/statelang/expr.h"
#include "engine/characters/sctrl/sctrl.h"
#include "tests/common/testfight.h"
#include "tests/common/standins/calls.h"
#include "tests/common/files.h"

namespace {

// 100 commands: 25 shapes with 4 buttons each.
std::string CommandText() {
    const char *shapes[] = {
        "~D, DF, F, %s",
        "~D, DB, B, %s",
        "F, D, DF, %s",
        "B, D, DB, %s",
        "~F, DF, D, DB, B, %s",
        "~B, DB, D, DF, F, %s",
        "~30$B, F, %s",
        "~30$D, U, %s",
        "F, F, %s",
        "B, B, %s",
        "D, D, %s",
        "~D, DF, F, D, DF, F, %s",
        "/%s",
        "/$F, %s",
        "/$B, %s",
        "/D, %s",
        ">~D, >DF, >F, %s",
        "$D, $F, %s",
        "~U, D, %s",
        "%s+b",
        "%s, %s",
        "~%s",
        "F, %s",
        "DF, %s",
        "UB, UF, %s",
    };
    const char *buttons[] = {"x", "y", "z", "a"};
    std::string s = "[Defaults]\ncommand.time = 15\ncommand.buffer.time = 3\n\n";
    int n = 0;
    for (const char *shape : shapes)
        for (const char *b : buttons) {
            char cmd[128];
            std::snprintf(cmd, sizeof cmd, shape, b, b);
            s += "[Command]\nname = \"cmd" + std::to_string(n++) + "\"\ncommand = " + cmd + "\n\n";
        }
    return s;
}

// A key event a tick: presses and releases of directions and buttons, cycling.
const int kKeys[] = {3, 2, 3 | 0x10, 8,        8 | 0x10, 2 | 0x10, 4,         4 | 0x10, 4,        4 | 0x10,
                     2, 9, 9 | 0x10, 2 | 0x10, 1,        1 | 0x10, 3,         4,        3 | 0x10, 4 | 0x10,
                     5, 6, 5 | 0x10, 6 | 0x10, 2,        10,       10 | 0x10, 2 | 0x10, 7,        7 | 0x10};
const int kKeyCount = (int)(sizeof kKeys / sizeof kKeys[0]);

struct Fixture {
    CommandList list{};
    PlayerRec *player = nullptr;
    tkt::TestFight fight;
    // The peer's own ring and history.
    PlayerInputRing ring{};
    InputHistory history{};
    int next = 0, peerNext = 0, peerTick = 0;

    bool Setup() {
        tkt::WriteFile("bench100.cmd", CommandText());
        TxtParse *tp = TP_Open("bench100.cmd");
        if (!tp) return false;
        int ok = Cmd_Read(tp, &list);
        TP_Free(tp);
        if (!ok || list.count != 100) return false;
        fight.fight.coordScale = 320;
        fight.round.state = RoundPhase::Fight;
        fight.fight.commandsOn = 1;
        StandIn_SetRecording(0);
        player = (PlayerRec *)std::calloc(1, sizeof(PlayerRec));
        if (!player) return false;
        player->fight = &fight.fight;
        player->commands = &list;
        player->customOwner = -1;
        player->aiOn = 1;                   // no intro skips
        player->stateType = StateType::Air; // in the air without control: no built-in movement
        for (int &t : player->cmdLastTick)
            t = -1;
        // A full history: 200 ticks of events first.
        for (int i = 0; i < 200; i++)
            Project();
        for (int i = 0; i < 200; i++)
            Peer();
        return true;
    }
    ~Fixture() {
        std::free(player);
        CommandList_Free(&list);
    }
    void Project() {
        fight.fight.tick++;
        PlayerInput_Push(&player->input, kKeys[next++ % kKeyCount]);
        Player_CommandStep(player);
    }
    void Peer() {
        peerTick++;
        PlayerInput_Push(&ring, kKeys[peerNext++ % kKeyCount]);
        int code = PlayerInput_Next(&ring);
        history.held = PlayerInput_HeldBits(&ring);
        Cmd_FeedKey(code, &history, &ring, peerTick);
    }
};

void BM_CommandStep100Commands(benchmark::State &state) {
    Fixture f;
    if (!f.Setup()) {
        state.SkipWithError("the commands could not be set up");
        return;
    }
    const int ticks = 1000;
    tkb::Timing t;
    for (auto _ : state) {
        t = tkb::Compare(
            [&] {
                for (int i = 0; i < ticks; i++)
                    f.Project();
                benchmark::DoNotOptimize(f.player->cmdActive);
            },
            [&] {
                for (int i = 0; i < ticks; i++)
                    f.Peer();
                benchmark::DoNotOptimize(f.history.keys);
            });
    }
    tkb::Report(state,
                {"engine: command step, 100 commands, full history, a key event a tick (target < 20 us)",
                 "Player_CommandStep", "the keys fed into the history alone (Cmd_FeedKey)", "", 0, false},
                tkb::Timing{t.project / ticks, t.peer / ticks}, "per player-tick");
    state.counters["us_per_player_tick"] = t.project / ticks * 1e6;
}
BENCHMARK(BM_CommandStep100Commands)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
