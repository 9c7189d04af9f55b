// The game's second stage, "Lantern Shrine": a shrine at dusk under the moon, with its own
// palette and layers (a sky, drifting clouds, mountains and a row of shrines at three depths,
// animated stone lanterns, a parallax floor of boards and posts in front of the fighters) and
// its own music (sound/stage1.wav, written by gamegen).
#pragma once

namespace gen {

// Writes stages/stage1.def and the pictures with stage1-sff.def, from which kelbin2 builds
// stage1.sff, into the output root.
void WriteLanternShrine();

} // namespace gen
