// Text output with bitmap fonts into the current render target: aligned, multi-line text
// in one 5-6-5 colour or with one of the font's palette banks. y is the bottom row of the
// first line; lines are split at line feeds; tab stops are every 4 x (size w + spacing x)
// from the line's start. Character codes are unsigned bytes. A null font draws nothing.
#ifndef TK_ANIMEDIT_GFX_TEXT_H
#define TK_ANIMEDIT_GFX_TEXT_H

#include <cstdint>

struct BitmapFont;

enum { TEXT_LEFT = 1, TEXT_CENTRE = 0, TEXT_RIGHT = -1 };

void Text_DrawLeft(const char *text, const BitmapFont *font, int32_t x, int32_t y, uint16_t colour);
void Text_DrawRight(const char *text, const BitmapFont *font, int32_t x, int32_t y, uint16_t colour);
void Text_DrawCentre(const char *text, const BitmapFont *font, int32_t x, int32_t y, uint16_t colour);
void Text_DrawLeftBank(const char *text, const BitmapFont *font, int32_t x, int32_t y, int32_t bank);
void Text_DrawRightBank(const char *text, const BitmapFont *font, int32_t x, int32_t y, int32_t bank);
void Text_DrawCentreBank(const char *text, const BitmapFont *font, int32_t x, int32_t y, int32_t bank);
void Text_PrintfLeft(const BitmapFont *font, int32_t x, int32_t y, uint16_t colour, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void Text_PrintfRight(const BitmapFont *font, int32_t x, int32_t y, uint16_t colour, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void Text_PrintfLeftBank(const BitmapFont *font, int32_t x, int32_t y, int32_t bank, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// align: TEXT_LEFT, TEXT_CENTRE or TEXT_RIGHT.
void Text_DrawAligned(const char *text, const BitmapFont *font, int32_t x, int32_t y, uint16_t colour,
                      int align);
void Text_DrawAlignedBank(const char *text, const BitmapFont *font, int32_t x, int32_t y, int32_t bank,
                          int align);
// With word wrap on, cuts the text into pieces that fit the clip rectangle's width; else
// the same as the aligned draw. bank < 0 draws in the colour.
void Text_DrawWrapped(const char *text, const BitmapFont *font, int32_t x, int32_t y, uint16_t colour,
                      int32_t bank, int align);
// One line (up to a line feed or max characters; -1 no limit).
void Text_DrawLineMono(const char *text, int32_t max, const BitmapFont *font, int32_t x, int32_t y,
                       uint16_t colour);
void Text_DrawLineBank(const char *text, int32_t max, const BitmapFont *font, int32_t x, int32_t y,
                       int32_t bank);

int32_t Text_Width(const BitmapFont *font, const char *line);
void Text_Extent(const BitmapFont *font, const char *text, int32_t *widest, int32_t *last);
int32_t Text_FitCount(const BitmapFont *font, const char *text, int32_t width, int dropSpace);
void Text_SetWordWrap(int mode);

#endif
