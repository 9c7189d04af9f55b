// STAND-IN for the motif loader: its game-wide record now, its calls below until the
// module lands.
#pragma once

// Motif files and the screen data the motif names (the loader writes, the game flow reads):
// GameVars->motif.
struct MotifVars {
    char logoStoryboard[512];
    char introStoryboard[512];
    char continueStoryboard[512];
    int continueStoryboardEnabled;
    char gameOverStoryboard[512];
    int gameOverEnabled;
    char defaultEnding[512];
    int defaultEndingEnabled;
    char endCredits[512];
    int endCreditsEnabled;
    int introPlayed;
    int continueScreenEnabled;
    int resultScreenEnabled;
    int winScreenEnabled;
    int victoryScreenEnabled;
    char motifFile[512];
    char motifDir[512];
    double motifLocalW;
    double motifLocalH;
};

int LoadMotif(void);
void Motif_Unload(void);
void Motif_Reload(void);
void Motif_UnloadForMatch(void);
void SetScreenAspect(double width, double height, int fit);
