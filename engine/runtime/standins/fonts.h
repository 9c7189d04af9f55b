// STAND-IN for the font module until it lands: fonts that load and draw nothing.
#pragma once

struct Font;

Font *Font_Load(const char *path);
void Font_Free(Font *font);
// Prints text centred at (x, y) in white with the given font.
void Font_PrintBanner(Font *font, int x, int y, const char *text);
