// The engine run inside the test's own process, as tarko runs it: a copy of the kit's game
// folder in the test's scratch folder, the real start-up from a command line, and matches set
// up as a quick match from that command line and played through the real frame loop (the
// match layer's tick and drawing, the frames presented to the dummy video driver, key events
// through SDL's event queue). Between matches the session is put back to its start (the session
// generator, the match counter, the roster the command line fills, the character cache), so
// that every match of a test is played from the same seed: two matches whose characters differ
// only by a controller differ only by what the controller does.
//
// One engine per process: a test starts it (Game) and stops it at its end; the tests that use
// it run each in a process of their own (SPLIT_SUITES).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/image_fixtures.h"

namespace ingame {

// What a match shows at the end of a frame's tick, by name: "p1.stateno", "p1.x", "p1.var3",
// "round.state", "helpers", "sound.1007" (the sounds the match has started and not stopped, by
// the owner key of their channel: the audio device takes no samples, so that no sound ends by
// itself while the frames run) and more (Game::Look in ingame.cpp lists them all), and texts
// such as "p1.clipboard".
struct View {
    std::map<std::string, double> facts;
    std::map<std::string, std::string> texts;
    double Get(const std::string &name) const; // NaN when the view has no such fact
    bool Has(const std::string &name) const { return facts.count(name) != 0; }
};

class Game {
  public:
    // Copies the kit's game folder into the working folder (the configuration with the edits
    // given, each "old text" -> "new text", and Speedup on) and starts the engine there with
    // the command line `args` (without the program's name).
    Game(const std::vector<std::string> &args,
         const std::vector<std::pair<std::string, std::string>> &edits = {});
    ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // The kit's character "basic" as chars/<name>/<name>.def, its state file ending with
    // `states`; the next match reads it afresh.
    void AddCharacter(const std::string &name, const std::string &states);

    // Plays a match set up by the command line. After every frame's tick `each` is called with
    // the frame's number (from 0) and answers whether the match goes on; the match ends after
    // the first frame it answers false for, or after `maxFrames`, or when it is over. Frames
    // before `drawFrom` are not drawn. Returns the picture presented for the last frame.
    tkt::Picture Play(const std::function<bool(int frame)> &each, int maxFrames, int drawFrom = 0);

    // The match as it stands (between ticks, inside `each`).
    static View Look();
    // The picture the last frame presented (inside `each` of frame n: frame n - 1's, when it was
    // drawn).
    static tkt::Picture Picture();
    // The session seed of the next matches (as -sessionseed gives it).
    static void SetSessionSeed(int seed);
    // A key of the keyboard goes down or up (an SDL key code), read by the next frame.
    static void Key(int sym, bool down);
    // The status log written so far.
    std::string Log() const;

    const std::string &folder() const { return folder_; }

  private:
    std::string folder_;
};

} // namespace ingame
