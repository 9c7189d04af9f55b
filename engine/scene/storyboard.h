// Storyboards: scripted sequences of scenes (intros, endings, credits). Each scene shows a
// background, up to 100 layers of animations or texts that appear and disappear at given
// times, plays sounds and music, fades in and out and lasts a fixed number of ticks.
//
// File: [Info] localcoord; [SceneDef] spr (required), snd, font0 .. font9, startscene;
// "Begin Action" groups anywhere; the scene groups "[Scene]" and "[Scene <anything>]" in file
// order. The frame-loop runner plays a loaded storyboard (Storyboard_Play, engine/runtime):
// it calls Storyboard_Tick, Storyboard_ApplyFade and Storyboard_Draw every frame until the tick
// reports the end. Load failures leave their reason in the library error text (LibError_Text).
// Main thread only.
#pragma once

#include <cstddef>

#include "engine/audio/bgm.h"
#include "engine/graphics/anim.h"
#include "engine/scene/scenescreen.h"

struct BGDef;
struct SprSet;
struct SoundSet;
struct Font;
struct SlotArray;

enum { STORYBOARD_LAYERS = 100, STORYBOARD_SOUNDS = 100 };
enum { SBLAYER_NONE = -1, SBLAYER_ANIM = 0, SBLAYER_TEXT = 1 };

struct StoryboardLayer {
    int kind; // SBLAYER_*
    float offsetX, offsetY;
    int startTime, endTime;
    int action; // animation layers
    char *text; // text layers (owned)
    int font, bank, alignment;
    int red, green, blue;
    int textDelay;
};

struct StoryboardSound {
    int group, number;
    double volumeScale; // percent
    int pan;
    int startTime;
};

struct StoryboardScene {
    BGMDesc music; // empty path: none
    int stopMusic;
    int fadeInTime, fadeInColour, fadeOutTime, fadeOutColour;
    int clearR, clearG, clearB; // r -1: none
    int window;                 // off when x1 is -1 or x2 < x1
    int windowX1, windowY1, windowX2, windowY2;
    BGDef *background;
    StoryboardLayer layers[STORYBOARD_LAYERS];
    StoryboardSound sounds[STORYBOARD_SOUNDS];
    int soundCount;
    float layerAllX, layerAllY;
    int endTime; // -1: forever
};

struct Storyboard {
    StoryboardScene *scenes;
    int sceneCount;
    SprSet *sprites;
    SoundSet *sounds; // null when the mixer is closed or no snd is given
    Font *fonts[10];
    AnimSet *anims;
    SceneScreen screen; // the screen the scenes' backgrounds are drawn across
    char directory[512];
    float scaleX, scaleY;   // draw scale
    float offsetX, offsetY; // draw offset
    int startScene;
    // Playback.
    int active;
    int scene;
    int time; // ticks of the current scene
    AnimInst layerAnims[STORYBOARD_LAYERS];
    int layerActive[STORYBOARD_LAYERS];
};

// Loads a storyboard; fonts are searched in the storyboard's folder, then in fontFolder (may be
// null); the scenes' backgrounds are drawn across the screen it is handed (null: the neutral
// screen). Null with the reason in the library error text. Restarted when loaded.
Storyboard *Storyboard_Load(const char *path, const char *fontFolder, const SceneScreen *screen);
// Queues a music unload and frees everything.
void Storyboard_Free(Storyboard *sb);
// Draw scale; values not above 0 become 1.
void Storyboard_SetScale(Storyboard *sb, float sx, float sy);
// Active, the start scene, time 0, no active layer; queues a music unload.
void Storyboard_Restart(Storyboard *sb);
// 1 while the storyboard plays (the frame loop runs its scenes).
int Storyboard_SceneRunning(Storyboard *sb);
// One tick: 1 when the storyboard has ended, else 0.
int Storyboard_Tick(Storyboard *sb);
// The scene's fade on the global palette effect (after the tick).
void Storyboard_ApplyFade(Storyboard *sb);
// Clear colour, background layer 0, the layers, background layer 1.
void Storyboard_Draw(Storyboard *sb);
// Byte length of the first n letters of a text, read as the fonts read it (a valid UTF-8
// sequence is one letter, any other byte a Latin-1 letter): the ideographic space (E3 80 80,
// shown with the letter after it) does not count; the length never ends inside a letter.
size_t Storyboard_TextLen(const char *text, int n);
