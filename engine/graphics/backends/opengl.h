// The OpenGL renderer of render mode 2 ("opengl"): texture records with memory statistics,
// sprite and palette uploads, sprite drawing through shader programs, offscreen render targets
// with their own framebuffer, read-back and present, the OpenGL primitives, and the shader
// programs with the start-up calibration (opengl_shaders.cpp). Mode 1 ("openglscreen") uses
// the screen-texture members. Everything else reaches the renderer through g_Render and
// g_SpriteBackend; this header is for the backends' own files, the tests and the benchmarks.
// Main thread only; a GL context must be current (the window of Video_SetMode).
#pragma once

#include <cstdint>
#include <cstdio>

struct DrawParams;
struct PalFX;
struct Palette;
struct SprSet;
struct SpriteRec;

// One GL texture. A positive use count keeps the record from being released.
struct GLTexture {
    uint32_t name; // 0 when none
    uint32_t width, height;
    uint32_t spare;
    uint32_t depthBuffer; // depth renderbuffer (render targets only)
    int32_t useCount;
    uint32_t byteSize; // estimated memory of the image, for the statistics
};

// One shader program variant and the locations of its uniforms.
struct ShaderProgram {
    uint32_t vertexShader, fragmentShader;
    uint32_t program; // 0 when not built
    int32_t texunit0, texunit1, mask, add, mul, invertall, colorbal, texsize, srcAlphamul;
};

enum { SHADER_VARIANTS = 9 };

// Index-correction modes of the calibration.
enum { INDEX_CORRECTION_STANDARD = 0, INDEX_CORRECTION_LEGACY = 1, INDEX_CORRECTION_SAFE = 2 };

struct GLRendererState {
    int initialised;
    int full;           // 1 in render mode 2, 0 for mode 1's presentation
    int maxTextureSize; // queried at start-up; Sprite_Init shrinks larger sprites
    GLTexture *spriteStream;
    GLTexture *paletteStream;
    float primOffsetX, primOffsetY;       // primitives (calibrated)
    float indexedOffsetX, indexedOffsetY; // indexed sprites (0.375)
    float rgbaOffsetX, rgbaOffsetY;       // 24- and 32-bit sprites (calibrated)
    int indexCorrection;                  // INDEX_CORRECTION_*
    int perspective;                      // 0 orthographic, 1 perspective
    float nearPlane, farPlane, depthScale;
    GLTexture *boundTarget; // null for the screen
    uint32_t framebuffer;   // shared by all render targets (made on first use)
    uint32_t boundProgram;
    int hasLogicOp; // EXT_blend_logic_op
    // Statistics.
    uint64_t statSpriteTexture, statSpriteStream, statPalTexture, statPalStream, statTexCompress;
    uint64_t texMemory, texMemoryMax;
    uint64_t programBinds; // program changes (sprite draws and primitives)
    // Shader programs: nine indexed, nine RGBA.
    ShaderProgram indexed[SHADER_VARIANTS];
    ShaderProgram rgba[SHADER_VARIANTS];
};
extern GLRendererState g_GL;

// ---- texture records ----
GLTexture *GLTexture_New(void);
int GL_TexFree(GLTexture *tex);
int GL_TexRelease(GLTexture *tex);
int GL_TexGenerate(GLTexture *tex);
int GL_TexAllocRGBA(GLTexture *tex, int width, int height);
int GL_TexUpload(GLTexture *tex, int width, int height, int depth, const uint8_t *data);
int GL_TexUpload2D(GLTexture *tex, int internalFormat, int width, int height, int format,
                   const uint8_t *data);
int GL_TexUploadPalette(GLTexture *tex, int count, const uint8_t *rgba);
uint8_t *GL_PremultiplyAlpha(int size, const uint8_t *rgba);
int GL_TexAttachDepth(GLTexture *tex);
// The screen texture of render mode 1: replaces its top-left width x height RGBA texels, and
// draws it over the window.
void GL_ScreenTexUpdate(int height, int width, const uint8_t *rgba);
void GL_ScreenTexDraw(int windowWidth, int windowHeight);
// The window's surface changed (a resize in mode 1, the borderless switch): mode 1 makes its
// screen texture anew at the next present.
void Render_MarkSurfaceChanged(void);

// ---- start-up and frame ----
// Starts the renderer on the current GL context: full = 1 for render mode 2 (requirement
// checks, calibration, shader programs), 0 for mode 1. 1, or 0 after logging why.
int GL_Init(int full);
void GL_Shutdown(void);
void GL_SetProjection(void);
void GL_BeginPrimitive(void);
void GL_ApplyClip(void);
// Binds the program when it is not the bound one (0 unbinds).
void GL_UseProgram(uint32_t program);

// ---- sprites ----
void DrawSprite(SprSet *set, int index, const DrawParams *params);
void GL_DrawSpriteDirect(SprSet *set, int index, const DrawParams *params);
// Corners are (x, y) pairs: top-left, top-right, bottom-left, bottom-right.
void GL_DrawQuadRGBA(const PalFX *fx, GLTexture *tex, const float *tl, const float *tr, const float *bl,
                     const float *br, const DrawParams *params);
void GL_DrawQuadIndexed(const PalFX *fx, GLTexture *tex, GLTexture *palette, const float *tl, const float *tr,
                        const float *bl, const float *br, const DrawParams *params);

// ---- targets, read-back, present ----
uint8_t *GL_ReadScreen(void);
// The CaptureNextPresent member of render modes 1 and 2, and the step of their Present that
// hands the window's picture over (the window's framebuffer bound, before the buffers swap).
void GL_CaptureNextPresent(void (*deliver)(const uint8_t *rgba, int width, int height));
void GL_DeliverCapture(void);
// Shows the frame drawn into the window: a double-buffered context (SDL's default, whether or
// not the configuration asked for page flipping) swaps its buffers, a single-buffered one is
// flushed. 1 when the buffers were swapped.
int GL_ShowFrame(void);
GLTexture *GL_VbufAlloc(int depth, int width, int height);
int GL_BindTarget(GLTexture *tex);
void GL_AttachFramebuffer(uint32_t texture, uint32_t depthBuffer);
void GL_Present(SprSet *set, int index, float x, float y, int width, int height);
// Borderless full-screen window on or off (opengl_window.cpp): 1, or 0 when the window cannot
// be reached.
int GL_SetBorderlessFullscreen(int on);

// ---- primitives (render backend slots 0 to 13) ----
void GL_Clear(uint32_t colour);
void GL_Pixel(int x, int y, uint32_t colour);
void GL_PixelAdd(int x, int y, uint32_t colour);
void GL_PixelInvert(int x, int y);
void GL_Line(float x1, float y1, float x2, float y2, uint32_t colour);
void GL_LineAdd(float x1, float y1, float x2, float y2, uint32_t colour);
void GL_Rect(int x1, int y1, int x2, int y2, uint32_t colour);
void GL_RectAdd(int x1, int y1, int x2, int y2, uint32_t colour);
void GL_RectWeighted(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha);
void GL_RectSub(int x1, int y1, int x2, int y2, uint32_t colour);
void GL_Fill(int x1, int y1, int x2, int y2, uint32_t colour);
void GL_FillAdd(int x1, int y1, int x2, int y2, uint32_t colour);
void GL_FillWeighted(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha);
void GL_FillSub(int x1, int y1, int x2, int y2, uint32_t colour);

// ---- shaders and calibration (opengl_shaders.cpp) ----
// A new string with the first "////*TK_DEFINES*////" replaced by `defines` (a copy of the
// source without the marker); null when memory runs out. Free with free().
char *Shader_InsertDefines(const char *source, const char *defines);
// Builds one program from <base>.vert and <base>.frag of the working folder with the defines
// (null-terminated list) and PREMUL. 1 when both files were read; the program stays 0 when a
// shader does not compile or the program does not link (the info log goes out at level 3).
int Shader_Load(ShaderProgram *program, const char *const *defines, const char *base);
// Builds all eighteen programs; the number that failed to build (0 when all did).
int Shader_BuildAll(void);
int Shader_FreeAll(void);
void Shader_LogInfo(uint32_t object, int level);
// Whole file (closed afterwards) as a new zero-terminated buffer, or null.
char *File_ReadAll(FILE *file);
void GL_Calibrate(void);
int DetectPrimitiveOffset(void);
int DetectSpriteOffset(void);
void DetectIndexCorrection(void);
// The index define of a correction mode ("INDEX_STANDARD", "INDEX_LEGACY", "INDEX_SAFE").
const char *Shader_IndexDefine(int mode);
