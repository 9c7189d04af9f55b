// The character generator: writes the sources of a complete small fighter, drawn and
// written by code, into a folder of the generator's output (genfiles.h):
//   <name>.def                 definition ([Info], [Files], [Arcade])
//   <name>.cns                 constants ([Data], [Size], [Velocity], [Movement], [Quotes])
//                              and the character's own states (attacks, win and intro poses)
//   <name>.cmd                 commands, [Statedef -1] choosing the attacks
//   <name>.air                 animations with collision boxes: every action the engine
//                              requires and the character's own
//   common.cns                 the common states the engine enters (stand, crouch, walk,
//                              jump, run, guard, get-hit, fall, lie down, get up, KO)
//   pal1.act ... palN.act      its palettes (a colour scheme each)
//   sprites/*.pcx, <name>-sff.def   the figure's pictures (a body with head, arms and legs in
//                              poses) and portraits, with the definition kelbin2 builds
//                              <name>.sff from (8-bit sprites, palette (1,1))
//   sounds/*.wav, <name>-snd.txt    synthesised voice and hit sounds, with the answers
//                              tolvek builds <name>.snd from
// Used by gamegen for the default game (chars/basic), and by tests and benchmarks that
// need a whole character (with options for its coordinates or a large state file).
#pragma once

#include <string>

namespace gen {

// The figure's look: 0 the slim fighter with long hair and a headband (chars/basic), 1 the heavy
// fighter with a crest of hair, broad limbs and the colour schemes from the seventh on
// (chars/second).
enum { LOOK_SLIM = 0, LOOK_HEAVY = 1 };

struct CharOptions {
    std::string name = "basic";        // file names and [Info] name
    std::string displayName = "Basic"; // [Info] displayname
    int look = LOOK_SLIM;
    int localcoordW = 320, localcoordH = 240;
    int palettes = 6; // 1..12
    // Extra filler states (numbers 3000 and up) appended to the state file until it holds
    // about this many more bytes of state text (0: none); for load benchmarks.
    size_t extraStateBytes = 0;
};

// Writes the character's sources into `folder` (relative to the output root).
void WriteCharacter(const std::string &folder, const CharOptions &options);
// The common states text alone (also installed in the game's data folder).
std::string CommonStatesText();

} // namespace gen
