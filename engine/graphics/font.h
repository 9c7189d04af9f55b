// Fonts and text rendering.
//
// A Font is a bitmap font, whose glyphs are sprites of a sprite set, or a TrueType font drawn
// through SDL_ttf. Bitmap fonts come from the binary font file (signature "VandelorFnt",
// version 0x100: a PCX strip of glyphs and a text part with [Def] and [Map]) or from a font
// definition ("FNT v2": a text-group file naming a sprite archive or a TrueType file).
// Colour banks: the glyphs of a bitmap font draw with palette (0, bank) (palette banks) or are
// sprites (bank, code) (sprite banks); red, green and blue tint them (255 unchanged). For a
// TrueType font they are the text colour. Main thread only; the wrap mode, the line counter
// and the current extra palette effect are process-wide.
// Every text is read here, letter by letter, in one way for every screen: a valid UTF-8 sequence
// is one letter (its code point), any other byte a letter of its own (ASCII, or Latin-1 above
// 0x7F), so that a definition written in UTF-8 and one written in Latin-1 show the same letters.
// A bitmap font has glyphs for the codes 1 to 255 (Latin-1); a letter it has no glyph for is a
// blank of the size width. A TrueType font is handed the letters in UTF-8.
#ifndef TK_ENGINE_GRAPHICS_FONT_H
#define TK_ENGINE_GRAPHICS_FONT_H

#include "engine/graphics/drawparams.h"

struct SprSet;
struct Stream;
struct TxtParse;
struct TextRing;
typedef struct _TTF_Font TTF_Font;

enum { FONT_BITMAP = 0, FONT_TRUETYPE = 1 };
enum { FONT_BANK_PALETTE = 0, FONT_BANK_SPRITE = 1 };
// Alignment: the position is the left edge, the centre or the right edge (last column).
enum { FONT_ALIGN_LEFT = 1, FONT_ALIGN_CENTER = 0, FONT_ALIGN_RIGHT = -1 };
// Wrap modes of Font_DrawText.
enum { FONT_WRAP_OFF = 0, FONT_WRAP_CHAR = 1, FONT_WRAP_WORD = 2 };

struct Font {
    int type;     // FONT_BITMAP or FONT_TRUETYPE
    int bankType; // FONT_BANK_SPRITE or FONT_BANK_PALETTE
    int offsetX, offsetY;
    int sizeWidth, sizeHeight; // width of a space and of missing glyphs; line height
    int variableWidth;         // 0 when a version-1 font declares a fixed type (stored only)
    int spacingX, spacingY;
    int blend;      // TrueType: 0 solid, else blended
    SprSet *glyphs; // bitmap glyphs (owned)
    TTF_Font *ttf;  // TrueType font (owned)
    char name[65];
};

// Header of a version-1 font file (the first 64 bytes, decoded).
struct FontHeaderV1 {
    char signature[12];
    unsigned version;
    unsigned pcxOffset;
    unsigned textOffset;
};

// ---- loading ----
// Loads a font file; the folder of the path (up to its last '\' or '/') is where a version-2
// definition's glyph file is looked for. heightOverride > 0 rescales a TrueType font. Null on
// failure (the reasons that the loader names go to the leveled log at level 3).
Font *Font_Load(const char *path, int heightOverride);
// Reads a version-1 font or a version-2 definition from the stream (position restored).
Font *Font_Read(Stream *stream, const char *folder, int heightOverride);
Font *Font_ReadV1(Stream *stream, const FontHeaderV1 *header);
Font *Font_ReadV2(Stream *stream, const char *folder, int heightOverride);
// Frees the glyph set, closes the TrueType font and frees the record; null is accepted.
void Font_Free(Font *font);
// Loads the fonts named by font0 .. font9 (with fontN.height) of the parser's current group
// into fonts[0..9] (each entry set to null first). folders: null-terminated list of folders
// tried in order, or null for the name as written.
void Font_LoadList(TxtParse *parser, Font *fonts[10], const char *const *folders);
// Folder where a TrueType file that does not open as named is looked for (the system fonts
// folder), or null when it is unknown. Set by start-up; the text is copied.
void Font_SetSystemFolder(const char *folder);

// ---- measuring ----
// The letter at `text`, as every text is read when drawn: a valid UTF-8 sequence of two to four
// bytes is one letter, any other byte a letter of its own (ASCII, or Latin-1). Reads at most
// `avail` bytes (< 0: to the end of the text); returns the letter's bytes, its code in *code
// when code is not null. text must not be empty.
int Font_ReadLetter(const char *text, int avail, int *code);
// The baseline of a line whose cell (the size height) starts at `top`: its letters stand in the
// rows from `top` down. A font's offset moves what it draws from there, as wherever it draws (the
// kit's small font lifts its glyph strip by the rows of its accents, which then lie above `top`).
int Font_Baseline(const Font *font, int top);
int Font_CharWidth(int character, const Font *font);
// Width in pixels of the widest line.
int Font_TextWidth(const char *text, const Font *font);
// Characters of text that fit on one line of the available width (word flag: cut after white
// space or '-').
int Font_FitChars(const char *text, const Font *font, int width, int wordFlag);

// ---- drawing ----
// One line (to the end, a '\n' or limit characters; limit -1 none) at params' position and
// scale; the position's y is the line's baseline for a bitmap font.
void Font_DrawLine(const DrawParams *params, const Font *font, const char *text, int limit, int bank, int red,
                   int green, int blue);
// The text line by line, aligned.
void Font_DrawLines(const char *text, int limit, const Font *font, const DrawParams *params, int alignment,
                    int bank, int red, int green, int blue);
// The text, wrapped at the clip rectangle's right edge when the wrap mode is on.
void Font_DrawText(const char *text, const Font *font, const DrawParams *params, int alignment, int bank,
                   int red, int green, int blue);
void Font_Print(const char *text, const Font *font, int x, int y, int alignment, int bank, int red, int green,
                int blue);
void Font_PrintScaled(const char *text, const Font *font, float x, float y, float scaleX, float scaleY,
                      int alignment, int bank, int red, int green, int blue);
void Font_Printf(const Font *font, int x, int y, int alignment, int bank, int red, int green, int blue,
                 const char *format, ...) __attribute__((format(printf, 9, 10)));

// Names in the status log the letters of each line of `text` that a bitmap font has no glyph
// for, as drawing a line does (once per font and line), for a text drawn in parts: a text that
// types itself out is named whole once, not once per letter.
void Font_NoteLettersNotDrawn(const Font *font, const char *text);

// Wrap mode (FONT_WRAP_*): screens set it around their own text and restore it.
int Font_GetWrapMode(void);
void Font_SetWrapMode(int mode);
// Lines drawn by the last Font_DrawText, Font_Print or Font_DrawLines call.
int Font_LinesDrawn(void);

// ---- text rings on screen ----
// Prints the ring's last n lines (-1: all) at x 10 from y down, left-aligned, bank 0, word
// wrapped; each line moves y down by the font's line height times the lines it took.
void TextRing_Draw(const TextRing *ring, int n, const Font *font, int y);

#endif
