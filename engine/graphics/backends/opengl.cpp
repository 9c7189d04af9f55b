// Render mode 2, "opengl": OpenGL 2.0 with shaders. Texture records and uploads, sprite
// drawing, render targets, read-back, present, the OpenGL primitives and the backend table.
// The shader programs and the start-up calibration are in opengl_shaders.cpp.
#include "engine/graphics/backends/opengl.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/softrender.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/util.h"

GLRendererState g_GL;

namespace {

// The screen texture of render mode 1 and the frame size it holds.
GLuint s_screenTex = 0;
int s_screenTexW = 0, s_screenTexH = 0;
int s_screenFrameW = 0, s_screenFrameH = 0;
bool s_screenTexReset = false;

void DrainErrors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool NoError() {
    bool ok = true;
    for (int i = 0; i < 64; ++i) {
        if (glGetError() == GL_NO_ERROR) break;
        ok = false;
    }
    return ok;
}

// A start-up failure: the renderer's own message at level 3, and to the error report.
void InitFailure(const char *message) {
    Log_Printf(3, "%s", message);
    ErrorPrintf("%s", message);
}

uint32_t BytesPerTexel(int internalFormat) {
    switch (internalFormat) {
    case GL_LUMINANCE:
    case GL_LUMINANCE8:
        return 1;
    default:
        return 4; // RGBA, and RGB as the driver keeps it
    }
}

void AccountImage(GLTexture *tex, uint64_t bytes) {
    // The record's image is replaced: its old size leaves the memory in use.
    g_GL.texMemory = g_GL.texMemory > tex->byteSize ? g_GL.texMemory - tex->byteSize : 0;
    tex->byteSize = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
    g_GL.texMemory += tex->byteSize;
    if (g_GL.texMemory > g_GL.texMemoryMax) g_GL.texMemoryMax = g_GL.texMemory;
}

int TargetWidth() {
    return g_GL.boundTarget ? static_cast<int>(g_GL.boundTarget->width) : g_Video.windowWidth;
}
int TargetHeight() {
    return g_GL.boundTarget ? static_cast<int>(g_GL.boundTarget->height) : g_Video.windowHeight;
}

void ColourOf(uint32_t c, GLubyte *rgb) {
    rgb[0] = static_cast<GLubyte>(c & 0xFF);
    rgb[1] = static_cast<GLubyte>((c >> 8) & 0xFF);
    rgb[2] = static_cast<GLubyte>((c >> 16) & 0xFF);
}

// ---- primitive blends (source GL_CONSTANT_COLOR, destination GL_CONSTANT_ALPHA) ----
enum PrimBlend { PB_NONE, PB_ADD, PB_WEIGHTED, PB_SUB };

void PrimBlendOn(PrimBlend kind, float s, float d) {
    if (kind == PB_NONE) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_COLOR, GL_CONSTANT_ALPHA);
    if (kind == PB_WEIGHTED)
        glBlendColor(s, s, s, d);
    else
        glBlendColor(1, 1, 1, 1);
    glBlendEquation(kind == PB_SUB ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
}

void PrimBlendOff() {
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
}

void PrimPoint(int x, int y, uint32_t colour, PrimBlend kind) {
    GL_BeginPrimitive();
    GLubyte c[3];
    ColourOf(colour, c);
    PrimBlendOn(kind, 1, 1);
    glColor4ub(c[0], c[1], c[2], 255);
    glBegin(GL_POINTS);
    glVertex2f(static_cast<float>(x), static_cast<float>(y));
    glEnd();
    PrimBlendOff();
}

void PrimLine(float x1, float y1, float x2, float y2, uint32_t colour, PrimBlend kind) {
    GL_BeginPrimitive();
    GLubyte c[3];
    ColourOf(colour, c);
    PrimBlendOn(kind, 1, 1);
    glColor4ub(c[0], c[1], c[2], 255);
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
    PrimBlendOff();
}

// Fills span from the smaller corner to the larger one + 0.9999, so that both corner pixels
// are covered. Outlines run through the corner pixels themselves: a line on x + 0.9999 would
// light the column after the rectangle (its right and bottom edges one pixel too far out).
void PrimRect(int x1, int y1, int x2, int y2, uint32_t colour, PrimBlend kind, float s, float d, bool fill) {
    GL_BeginPrimitive();
    const float far = fill ? 0.9999f : 0.0f;
    const float l = static_cast<float>(x1 < x2 ? x1 : x2), t = static_cast<float>(y1 < y2 ? y1 : y2);
    const float r = static_cast<float>(x1 < x2 ? x2 : x1) + far;
    const float b = static_cast<float>(y1 < y2 ? y2 : y1) + far;
    GLubyte c[3];
    ColourOf(colour, c);
    PrimBlendOn(kind, s, d);
    glColor4ub(c[0], c[1], c[2], 255);
    if (fill) {
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2f(l, t);
        glVertex2f(r, t);
        glVertex2f(l, b);
        glVertex2f(r, b);
    } else {
        glBegin(GL_LINE_LOOP);
        glVertex2f(l, t);
        glVertex2f(r, t);
        glVertex2f(r, b);
        glVertex2f(l, b);
    }
    glEnd();
    PrimBlendOff();
}

// Pixels of a system-memory sprite packed row after row (surfaces may have wider rows).
const uint8_t *PackedPixels(const SpriteRec *rec, const uint8_t *px, uint8_t **scratch) {
    *scratch = nullptr;
    if (rec->kind != SPRITE_SURFACE) return px;
    const SDL_Surface *s = static_cast<const SDL_Surface *>(rec->data);
    const size_t row = static_cast<size_t>(rec->width) * ((rec->depth + 7) / 8);
    if (!s || static_cast<size_t>(s->pitch) == row) return px;
    *scratch = static_cast<uint8_t *>(malloc(row * rec->height + 1));
    if (!*scratch) {
        SetOutOfMemory();
        return nullptr;
    }
    for (int y = 0; y < rec->height; ++y)
        memcpy(*scratch + row * y, px + static_cast<size_t>(s->pitch) * y, row);
    return *scratch;
}

void SetUniforms(const ShaderProgram *sp, const PalFX *fx, const GLTexture *tex, const DrawParams *p) {
    if (!sp->program) return;
    glUniform1i(sp->texunit0, 0);
    glUniform1i(sp->texunit1, 1);
    glUniform1i(sp->mask, p->alphaBlend != 0);
    glUniform3f(sp->add, fx->addR / 255.0f, fx->addG / 255.0f, fx->addB / 255.0f);
    glUniform3f(sp->mul, fx->mulR / 256.0f, fx->mulG / 256.0f, fx->mulB / 256.0f);
    glUniform1i(sp->invertall, fx->invert != 0);
    glUniform1f(sp->colorbal, fx->colour / 256.0f);
    glUniform2f(sp->texsize, static_cast<float>(tex->width), static_cast<float>(tex->height));
    glUniform1f(sp->srcAlphamul, p->srcFactor);
}

int PalFXLevel(const PalFX *fx) {
    if (fx->invert || fx->colour != 256) return 2;
    if (fx->addR == 0 && fx->addG == 0 && fx->addB == 0 && fx->mulR == 256 && fx->mulG == 256 &&
        fx->mulB == 256)
        return 0;
    return 1;
}

bool Tiling(const DrawParams *p) {
    return p->topWidthRatio != 1.0f || p->tileTopCount != 1.0f || p->tileBottomCount != 1.0f ||
           p->tileTopOffset != 0.0f || p->tileBottomOffset != 0.0f;
}

void EmitQuad(const float *tl, const float *tr, const float *bl, const float *br, const DrawParams *p,
              bool tiling) {
    glBegin(GL_TRIANGLE_STRIP);
    if (!tiling) {
        glTexCoord2f(0, 0);
        glVertex2f(tl[0], tl[1]);
        glTexCoord2f(1, 0);
        glVertex2f(tr[0], tr[1]);
        glTexCoord2f(0, 1);
        glVertex2f(bl[0], bl[1]);
        glTexCoord2f(1, 1);
        glVertex2f(br[0], br[1]);
    } else {
        const float nt = p->tileTopCount > 0 ? p->tileTopCount : 1.0f;
        const float nb = p->tileBottomCount > 0 ? p->tileBottomCount : 1.0f;
        const float ot = p->tileTopOffset, ob = p->tileBottomOffset;
        const float r = p->topWidthRatio;
        const float q = r != 0.0f ? (nt / nb) / r : nt / nb;
        glTexCoord2f((1 - nt) / 2 - ot, 0);
        glVertex2f(tl[0], tl[1]);
        glTexCoord2f((1 + nt) / 2 - ot, 0);
        glVertex2f(tr[0], tr[1]);
        glTexCoord4f(q * ((1 - nb) / 2 - ob), 1, 0, q);
        glVertex2f(bl[0], bl[1]);
        glTexCoord4f(q * ((1 + nb) / 2 - ob), 1, 0, q);
        glVertex2f(br[0], br[1]);
    }
    glEnd();
}

// ---- the software rasteriser's sampling for indexed sprites ----
// Indexed sprites on plain quads are sampled the way the software rasteriser samples them:
// every target pixel shows the sprite pixel that mode 0 would put there, with the same 16.16
// steps, placement, edges and clipping, so that both modes draw the same picture. The engine
// hands the shader that map in the texture matrices of units 0 and 1 (the programs of the
// plain quads read them; a zero mode word, as in the identity, means plain texture sampling).
enum { MAP_NONE = 0, MAP_AXIS = 1, MAP_ROTATED = 2 };
bool s_mapLoaded = false;

void LoadTextureMatrices(const GLfloat *unit0, const GLfloat *unit1) {
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE1);
    if (unit1)
        glLoadMatrixf(unit1);
    else
        glLoadIdentity();
    glActiveTexture(GL_TEXTURE0);
    if (unit0)
        glLoadMatrixf(unit0);
    else
        glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void ClearSamplingMap() {
    if (!s_mapLoaded) return;
    LoadTextureMatrices(nullptr, nullptr);
    s_mapLoaded = false;
}

// Every value the shader works with is a whole number (or a ratio) that single precision holds
// exactly; a draw whose numbers do not fit keeps plain sampling.
bool Fits(double v) {
    return std::fabs(v) < 16777216.0;
}

// Loads the map of a draw whose software placement is `pl`; false (nothing loaded) when its
// numbers are out of range.
bool LoadSamplingMap(const SWPlacement &pl, const SpriteRec *rec) {
    GLfloat m0[16] = {0}, m1[16] = {0};
    m1[1] = static_cast<GLfloat>(TargetHeight());
    m1[2] = g_GL.boundTarget ? 0.0f : 1.0f; // the window counts rows from its bottom
    if (pl.kind == SW_PLACE_AXIS) {
        const SWAxisMap *axes[2] = {&pl.cols, &pl.rows};
        for (int a = 0; a < 2; ++a) {
            const SWAxisMap &m = *axes[a];
            const double v[6] = {static_cast<double>(m.first), static_cast<double>(m.last),
                                 static_cast<double>(m.base),  static_cast<double>(m.frac),
                                 static_cast<double>(m.step),  m.flip ? 1.0 : 0.0};
            for (int i = 0; i < 6; ++i) {
                if (!Fits(v[i])) return false;
                m0[a * 8 + i] = static_cast<GLfloat>(v[i]);
            }
        }
        m1[3] = MAP_AXIS;
    } else if (pl.kind == SW_PLACE_ROTATED) {
        const SWRotation &r = pl.rot;
        const double sx = r.sx1024, sy = r.sy1024;
        const double v0[16] = {static_cast<double>(r.x0),
                               static_cast<double>(r.y0),
                               r.mirror ? 1.0 : 0.0,
                               static_cast<double>(rec->axisX),
                               static_cast<double>(rec->axisY),
                               static_cast<double>(r.cosT) * 65536.0 / sx,
                               static_cast<double>(r.sinT) * 65536.0 / sx,
                               static_cast<double>(r.sinT) * 65536.0 / sy,
                               static_cast<double>(r.cosT) * 65536.0 / sy,
                               1.0 / r.screenScaleX,
                               1.0 / r.screenScaleY,
                               static_cast<double>(r.du),
                               static_cast<double>(r.dv),
                               static_cast<double>(r.rowTop),
                               static_cast<double>(r.rowBottom),
                               static_cast<double>(r.spanMin)};
        const double v1[7] = {static_cast<double>(r.spanMax),
                              static_cast<double>(r.leftEdge),
                              static_cast<double>(r.rightEdge),
                              static_cast<double>(r.slopeL),
                              static_cast<double>(r.slopeR),
                              static_cast<double>(r.rowLeft - r.rowTop),
                              static_cast<double>(r.rowRight - r.rowTop)};
        for (int i = 0; i < 16; ++i) {
            if (!Fits(v0[i])) return false;
            m0[i] = static_cast<GLfloat>(v0[i]);
        }
        for (int i = 0; i < 7; ++i) {
            if (!Fits(v1[i])) return false;
            m1[4 + i] = static_cast<GLfloat>(v1[i]);
        }
        m1[3] = MAP_ROTATED;
    } else {
        return false;
    }
    LoadTextureMatrices(m0, m1);
    s_mapLoaded = true;
    return true;
}

} // namespace

// ================================================================ texture records ==

int GL_TexGenerate(GLTexture *tex) {
    if (!tex) return 0;
    DrainErrors();
    memset(tex, 0, sizeof *tex);
    GLuint name = 0;
    glGenTextures(1, &name);
    tex->name = name;
    return name != 0 && NoError();
}

GLTexture *GLTexture_New(void) {
    GLTexture *tex = static_cast<GLTexture *>(calloc(1, sizeof(GLTexture)));
    if (!tex) {
        SetOutOfMemory();
        return nullptr;
    }
    if (!GL_TexGenerate(tex)) {
        if (tex->name) glDeleteTextures(1, &tex->name);
        free(tex);
        return nullptr;
    }
    return tex;
}

int GL_TexRelease(GLTexture *tex) {
    if (!tex) return 1;
    if (tex->useCount > 0) return 0;
    if (tex->depthBuffer) {
        GLuint rb = tex->depthBuffer;
        glDeleteRenderbuffersEXT(1, &rb);
        tex->depthBuffer = 0;
    }
    if (tex->name) {
        GLuint name = tex->name;
        if (g_GL.boundTarget == tex) GL_BindTarget(nullptr);
        glDeleteTextures(1, &name);
    }
    g_GL.texMemory = g_GL.texMemory > tex->byteSize ? g_GL.texMemory - tex->byteSize : 0;
    tex->byteSize = 0;
    tex->name = 0;
    return 1;
}

int GL_TexFree(GLTexture *tex) {
    if (!tex) return 1;
    if (!GL_TexRelease(tex)) return 0;
    free(tex);
    return 1;
}

int GL_TexUpload2D(GLTexture *tex, int internalFormat, int width, int height, int format,
                   const uint8_t *data) {
    if (!tex || !tex->name || width <= 0 || height <= 0) return 0;
    DrainErrors();
    glBindTexture(GL_TEXTURE_2D, tex->name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (data && tex->width == static_cast<uint32_t>(width) && tex->height == static_cast<uint32_t>(height) &&
        tex->spare == static_cast<uint32_t>(internalFormat)) {
        // Same image size and format (the stream textures): the texels are replaced in place.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, static_cast<GLenum>(format), GL_UNSIGNED_BYTE,
                        data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, static_cast<GLenum>(format),
                     GL_UNSIGNED_BYTE, data);
    }
    if (!NoError()) return 0;
    tex->width = static_cast<uint32_t>(width);
    tex->height = static_cast<uint32_t>(height);
    tex->spare = static_cast<uint32_t>(internalFormat);
    AccountImage(tex, static_cast<uint64_t>(width) * height * BytesPerTexel(internalFormat));
    return 1;
}

int GL_TexAllocRGBA(GLTexture *tex, int width, int height) {
    return GL_TexUpload2D(tex, GL_RGBA8, width, height, GL_RGBA, nullptr);
}

uint8_t *GL_PremultiplyAlpha(int size, const uint8_t *rgba) {
    if (size < 0 || !rgba) return nullptr;
    uint8_t *out = static_cast<uint8_t *>(malloc(static_cast<size_t>(size) + 1));
    if (!out) {
        SetOutOfMemory();
        return nullptr;
    }
    for (int i = 0; i + 3 < size; i += 4) {
        const unsigned a = rgba[i + 3];
        out[i] = static_cast<uint8_t>(rgba[i] * a / 255);
        out[i + 1] = static_cast<uint8_t>(rgba[i + 1] * a / 255);
        out[i + 2] = static_cast<uint8_t>(rgba[i + 2] * a / 255);
        out[i + 3] = static_cast<uint8_t>(a);
    }
    return out;
}

int GL_TexUpload(GLTexture *tex, int width, int height, int depth, const uint8_t *data) {
    if (!tex || !data || width <= 0 || height <= 0) return 0;
    if (depth <= 8) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        return GL_TexUpload2D(tex, GL_LUMINANCE8, width, height, GL_LUMINANCE, data);
    }
    if (depth == 24) {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        return GL_TexUpload2D(tex, GL_RGB8, width, height, GL_RGB, data);
    }
    if (depth == 32) {
        const int64_t bytes = static_cast<int64_t>(width) * height * 4;
        if (bytes > INT32_MAX) return 0;
        uint8_t *pre = GL_PremultiplyAlpha(static_cast<int>(bytes), data);
        if (!pre) return 0;
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const int ok = GL_TexUpload2D(tex, GL_RGBA8, width, height, GL_RGBA, pre);
        free(pre);
        return ok;
    }
    return 0;
}

int GL_TexUploadPalette(GLTexture *tex, int count, const uint8_t *rgba) {
    if (!tex || !tex->name || count <= 0 || !rgba) return 0;
    DrainErrors();
    glBindTexture(GL_TEXTURE_1D, tex->name);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (tex->width == static_cast<uint32_t>(count) && tex->height == 0 && tex->spare == GL_RGBA8)
        glTexSubImage1D(GL_TEXTURE_1D, 0, 0, count, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, count, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (!NoError()) return 0;
    tex->width = static_cast<uint32_t>(count);
    tex->height = 0;
    tex->spare = GL_RGBA8;
    AccountImage(tex, static_cast<uint64_t>(count) * 4);
    return 1;
}

int GL_TexAttachDepth(GLTexture *tex) {
    if (!tex) return 0;
    if (tex->depthBuffer) return 1;
    DrainErrors();
    GLuint rb = 0;
    glGenRenderbuffersEXT(1, &rb);
    if (!rb) return 0;
    tex->depthBuffer = rb;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, static_cast<GLsizei>(tex->width),
                             static_cast<GLsizei>(tex->height));
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return NoError();
}

// ================================================================ screen texture (mode 1) ==

void Render_MarkSurfaceChanged(void) {
    s_screenTexReset = true;
}

void GL_ScreenTexUpdate(int height, int width, const uint8_t *rgba) {
    if (width <= 0 || height <= 0 || !rgba) return;
    if (!s_screenTex || s_screenTexReset || width > s_screenTexW || height > s_screenTexH) {
        s_screenTexReset = false;
        int tw = 1, th = 1;
        while (tw < width && tw < (1 << 30))
            tw <<= 1;
        while (th < height && th < (1 << 30))
            th <<= 1;
        if (s_screenTex) glDeleteTextures(1, &s_screenTex);
        s_screenTex = 0;
        glGenTextures(1, &s_screenTex);
        glBindTexture(GL_TEXTURE_2D, s_screenTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        s_screenTexW = tw;
        s_screenTexH = th;
    }
    glBindTexture(GL_TEXTURE_2D, s_screenTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    s_screenFrameW = width;
    s_screenFrameH = height;
}

void GL_ScreenTexDraw(int windowWidth, int windowHeight) {
    if (!s_screenTex) return;
    const float tu = static_cast<float>(s_screenFrameW) / s_screenTexW;
    const float tv = static_cast<float>(s_screenFrameH) / s_screenTexH;
    const float W = static_cast<float>(windowWidth), H = static_cast<float>(windowHeight);
    ClearSamplingMap(); // the fixed-function texturing applies the texture matrix
    glBindTexture(GL_TEXTURE_2D, s_screenTex);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(tu, 0);
    glVertex2f(W, 0);
    glTexCoord2f(tu, tv);
    glVertex2f(W, H);
    glTexCoord2f(0, tv);
    glVertex2f(0, H);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glFlush();
}

// ================================================================ start-up ==

int GL_Init(int full) {
    if (g_GL.initialised) return 1;
    // Fresh state: the offsets as they are before calibration.
    g_GL = GLRendererState{};
    g_GL.full = full;
    g_GL.primOffsetX = g_GL.primOffsetY = 0.375f;
    g_GL.indexedOffsetX = g_GL.indexedOffsetY = 0.375f;
    g_GL.rgbaOffsetX = g_GL.rgbaOffsetY = 0.0f;
    g_GL.nearPlane = 1000.0f;
    g_GL.farPlane = 10000.0f;
    g_GL.depthScale = 1.0f;

    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        char text[256];
        snprintf(text, sizeof text, "GL: Could not load the OpenGL functions (%s).\n",
                 reinterpret_cast<const char *>(glewGetErrorString(glew)));
        InitFailure(text);
        return 0;
    }
    const struct {
        GLenum name;
        const char *format;
    } strings[] = {{GL_VERSION, "Version: %s\n"},
                   {GL_RENDERER, "Renderer: %s\n"},
                   {GL_VENDOR, "Vendor: %s\n"},
                   {GL_SHADING_LANGUAGE_VERSION, "GLSL version: %s\n"},
                   {GL_EXTENSIONS, "Extensions: %s\n"}};
    for (const auto &s : strings) {
        const GLubyte *text = glGetString(s.name);
        if (text) Log_Printf(7, s.format, reinterpret_cast<const char *>(text));
    }
    DrainErrors();
    if (full) {
        if (!GLEW_VERSION_2_0) {
            InitFailure("GL: OpenGL version is below 2.0 (2.0 or higher required).\n");
            return 0;
        }
        if (!GLEW_ARB_texture_non_power_of_two) {
            InitFailure("GL: Video driver does not support ARB_texture_non_power_of_two.\n");
            return 0;
        }
        if (!GLEW_EXT_framebuffer_object) {
            InitFailure("GL: Video driver does not support EXT_framebuffer_object.\n");
            return 0;
        }
        if (!GLEW_ARB_fragment_program) {
            InitFailure("GL: Video driver does not support ARB_fragment_program.\n");
            return 0;
        }
    }
    g_GL.hasLogicOp = GLEW_EXT_blend_logic_op ? 1 : 0;
    GLint maxTex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    g_GL.maxTextureSize = maxTex;
    Log_Printf(7, "GL: Max texture size %i.\n", maxTex);

    g_GL.spriteStream = GLTexture_New();
    g_GL.paletteStream = GLTexture_New();
    if (!g_GL.spriteStream || !g_GL.paletteStream) {
        GL_TexFree(g_GL.spriteStream);
        GL_TexFree(g_GL.paletteStream);
        g_GL.spriteStream = g_GL.paletteStream = nullptr;
        InitFailure("GL: Could not create system texture.\n");
        return 0;
    }
    glViewport(0, 0, g_Video.windowWidth, g_Video.windowHeight);
    if (full) GL_Calibrate();
    g_GL.perspective = 0;
    GL_SetProjection();
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g_GL.initialised = 1;
    return 1;
}

void GL_Shutdown(void) {
    if (!g_GL.spriteStream && !g_GL.paletteStream && !g_GL.initialised && !s_screenTex) return;
    Shader_FreeAll();
    GL_UseProgram(0);
    if (g_GL.boundTarget) GL_BindTarget(nullptr);
    GL_TexFree(g_GL.spriteStream);
    GL_TexFree(g_GL.paletteStream);
    g_GL.spriteStream = g_GL.paletteStream = nullptr;
    if (g_GL.framebuffer) {
        GLuint fb = g_GL.framebuffer;
        glDeleteFramebuffersEXT(1, &fb);
        g_GL.framebuffer = 0;
    }
    if (s_screenTex) glDeleteTextures(1, &s_screenTex);
    s_screenTex = 0;
    s_screenTexW = s_screenTexH = 0;
    g_GL.initialised = 0;
    Log_Printf(7,
               "GL draw statistics:\nSprite Texture: %llu\nSprite Stream : %llu\nPal Texture   : %llu\n"
               "Pal Stream    : %llu\nTex compress  : %llu\nMax used tex mem: %lluk\n",
               static_cast<unsigned long long>(g_GL.statSpriteTexture),
               static_cast<unsigned long long>(g_GL.statSpriteStream),
               static_cast<unsigned long long>(g_GL.statPalTexture),
               static_cast<unsigned long long>(g_GL.statPalStream),
               static_cast<unsigned long long>(g_GL.statTexCompress),
               static_cast<unsigned long long>(g_GL.texMemoryMax / 1024));
}

void GL_SetProjection(void) {
    const double W = TargetWidth(), H = TargetHeight();
    const bool offscreen = g_GL.boundTarget != nullptr;
    const double n = g_GL.nearPlane, f = g_GL.farPlane;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (!g_GL.perspective) {
        if (offscreen)
            glOrtho(0, W, 0, H, n, f);
        else
            glOrtho(0, W, H, 0, n, f);
        glTranslated(0, 0, -2 * n);
    } else {
        if (offscreen)
            glFrustum(-W / 4, W / 4, -H / 4, H / 4, n, f);
        else
            glFrustum(-W / 4, W / 4, H / 4, -H / 4, n, f);
        glTranslated(-W / 2, -H / 2, -2 * n);
    }
    glScaled(1, 1, g_GL.depthScale);
    glMatrixMode(GL_MODELVIEW);
}

void GL_UseProgram(uint32_t program) {
    if (program == g_GL.boundProgram) return;
    glUseProgram(program);
    g_GL.boundProgram = program;
    ++g_GL.programBinds;
}

void GL_BeginPrimitive(void) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(g_GL.primOffsetX, g_GL.primOffsetY, 0);
    GL_UseProgram(0);
}

void GL_ApplyClip(void) {
    const RenderClip &c = g_RenderClip;
    const int W = g_RenderTarget.width, H = g_RenderTarget.height;
    if (c.x1 <= 0 && c.y1 <= 0 && c.x2 >= W && c.y2 >= H) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    if (g_GL.boundTarget)
        glScissor(c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1);
    else
        glScissor(c.x1, H - c.y2, c.x2 - c.x1, c.y2 - c.y1);
}

// ================================================================ sprites ==

void DrawSprite(SprSet *set, int index, const DrawParams *params) {
    GL_DrawSpriteDirect(set, index, params);
}

void GL_DrawSpriteDirect(SprSet *set, int index, const DrawParams *params) {
    if (!params) return;
    DrawParams p = *params;
    if (p.scaleX == 0 || p.scaleY == 0 || p.screenScaleX == 0 || p.screenScaleY == 0) return;
    // Blend operations other than none, add and subtract draw nothing, as in the software modes.
    if (p.blendOp != BLENDOP_NONE && p.blendOp != BLENDOP_ADD && p.blendOp != BLENDOP_SUB) return;
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec || rec->width <= 0 || rec->height <= 0) return;
    const bool indexed = rec->depth <= 8;
    // Indexed sprites on plain quads take the software rasteriser's placement: what it would
    // not draw (wholly clipped, a zero scale in a turned draw) is not drawn here either.
    SWPlacement placement;
    placement.kind = SW_PLACE_NONE;
    const bool sampleAsSoftware = indexed && !Tiling(&p) && p.shearX == 0 && p.shearY == 0 && p.xAngle == 0 &&
                                  p.yAngle == 0 && g_SineTable != nullptr;
    if (sampleAsSoftware && SW_Placement(&p, set, index, &placement) == SW_PLACE_NONE) return;

    // Palette first (indexed sprites): a sprite without one is not drawn, and nothing is uploaded.
    GLTexture *palTex = nullptr;
    const Palette *pal = nullptr;
    if (indexed) {
        pal = SprSet_GetPalette(set, rec->paletteSlot);
        if (!pal || !pal->data) return;
    }
    GLTexture *tex = nullptr;
    if (rec->kind == SPRITE_TEXTURE) {
        tex = static_cast<GLTexture *>(rec->data);
        if (!tex || !tex->name) return;
        ++g_GL.statSpriteTexture;
    } else {
        const uint8_t *px = Sprite_GetPixels(set, index);
        if (!px || !g_GL.spriteStream) return;
        uint8_t *scratch = nullptr;
        const uint8_t *packed = PackedPixels(rec, px, &scratch);
        const int ok = packed && GL_TexUpload(g_GL.spriteStream, rec->width, rec->height, rec->depth, packed);
        free(scratch);
        if (!ok) return;
        tex = g_GL.spriteStream;
        ++g_GL.statSpriteStream;
    }
    if (indexed) {
        if (pal->isGL) {
            palTex = static_cast<GLTexture *>(pal->data);
            ++g_GL.statPalTexture;
        } else {
            uint8_t colours[1024];
            memset(colours, 0, sizeof colours);
            const int n = pal->colourCount < 256 ? pal->colourCount : 256;
            memcpy(colours, pal->data, static_cast<size_t>(n > 0 ? n : 0) * 4);
            if (!g_GL.paletteStream || !GL_TexUploadPalette(g_GL.paletteStream, 256, colours)) return;
            palTex = g_GL.paletteStream;
            ++g_GL.statPalStream;
        }
    }

    // The palette effect of this draw; an inverted effect on an additive or subtractive draw
    // turns into the other operation with negated additions.
    PalFX fx = *PalFX_GetEffective();
    if (fx.invert && ((p.blendOp == BLENDOP_ADD && p.dstFactor == 1.0f) || p.blendOp == BLENDOP_SUB)) {
        p.blendOp = p.blendOp == BLENDOP_ADD ? BLENDOP_SUB : BLENDOP_ADD;
        fx.addR = -fx.addR;
        fx.addG = -fx.addG;
        fx.addB = -fx.addB;
        fx.invert = 0;
    }

    // Model-view: the last call applies first to a vertex.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (indexed)
        glTranslatef(g_GL.indexedOffsetX, g_GL.indexedOffsetY, 0);
    else
        glTranslatef(g_GL.rgbaOffsetX, g_GL.rgbaOffsetY, 0);
    const float sfx = (p.screenFlip & DP_FLIP_H) ? -1.0f : 1.0f,
                sfy = (p.screenFlip & DP_FLIP_V) ? -1.0f : 1.0f;
    const float fx_ = (p.flip & DP_FLIP_H) ? -1.0f : 1.0f, fy_ = (p.flip & DP_FLIP_V) ? -1.0f : 1.0f;
    const float mx = sfx * p.screenScaleX * fx_ * p.scaleX, my = sfy * p.screenScaleY * fy_ * p.scaleY;
    if (mx < 0) glTranslatef(0.999999f, 0, 0);
    if (my < 0) glTranslatef(0, 0.999999f, 0);
    glTranslatef(p.offsetX, p.offsetY, 0);
    glScalef(sfx * p.screenScaleX, sfy * p.screenScaleY, 1);
    if (p.xAngle != 0) glRotatef(p.xAngle, 1, 0, 0);
    if (p.yAngle != 0) glRotatef(p.yAngle, 0, 1, 0);
    if (p.angle != 0) glRotatef(-p.angle, 0, 0, 1);
    if (p.shearX != 0 || p.shearY != 0) {
        const GLfloat shear[16] = {1, p.shearY, 0, 0, p.shearX, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glMultMatrixf(shear);
    }
    glScalef(fx_ * p.scaleX, fy_ * p.scaleY, 1);
    glTranslatef(static_cast<float>(-rec->axisX), static_cast<float>(-rec->axisY), 0);

    // Blending: the shader output already carries the source factor.
    if (p.blendOp != BLENDOP_NONE) {
        glEnable(GL_BLEND);
        glBlendColor(p.srcFactor, p.srcFactor, p.srcFactor, p.dstFactor);
        if (p.blendOp == BLENDOP_ADD) {
            glBlendEquation(GL_FUNC_ADD);
            const float sum = p.srcFactor + p.dstFactor;
            glBlendFunc(GL_ONE, sum >= 0.999f && sum <= 1.001f ? GL_ONE_MINUS_SRC_ALPHA : GL_CONSTANT_ALPHA);
        } else {
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            glBlendFunc(GL_ONE, GL_CONSTANT_ALPHA);
        }
    } else if (p.alphaBlend) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }

    const float w = static_cast<float>(rec->width), h = static_cast<float>(rec->height);
    float tl[2] = {0, 0}, tr[2] = {w, 0};
    const float bl[2] = {0, h}, br[2] = {w, h};
    if (p.topWidthRatio != 1.0f) {
        const float D = w * (p.topWidthRatio - 1);
        tl[0] = -p.topAnchor * D;
        tr[0] = w + (1 - p.topAnchor) * D;
    }
    if (indexed) {
        if (!(sampleAsSoftware && LoadSamplingMap(placement, rec))) ClearSamplingMap();
        GL_DrawQuadIndexed(&fx, tex, palTex, tl, tr, bl, br, &p);
    } else {
        GL_DrawQuadRGBA(&fx, tex, tl, tr, bl, br, &p);
    }
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
}

void GL_DrawQuadRGBA(const PalFX *fx, GLTexture *tex, const float *tl, const float *tr, const float *bl,
                     const float *br, const DrawParams *p) {
    const bool tiling = Tiling(p);
    const ShaderProgram *sp = &g_GL.rgba[PalFXLevel(fx) + 3 * (tiling ? 2 : 0)];
    GL_UseProgram(sp->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex->name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, tiling ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    SetUniforms(sp, fx, tex, p);
    EmitQuad(tl, tr, bl, br, p, tiling);
    // Other draws of this texture (render targets read as pixels) keep nearest filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void GL_DrawQuadIndexed(const PalFX *fx, GLTexture *tex, GLTexture *palette, const float *tl, const float *tr,
                        const float *bl, const float *br, const DrawParams *p) {
    const bool tiling = Tiling(p);
    const ShaderProgram *sp = &g_GL.indexed[PalFXLevel(fx) + 3 * (tiling ? 2 : 0)];
    GL_UseProgram(sp->program);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, palette ? palette->name : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex->name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, tiling ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SetUniforms(sp, fx, tex, p);
    EmitQuad(tl, tr, bl, br, p, tiling);
}

// ================================================================ targets ==

void GL_AttachFramebuffer(uint32_t texture, uint32_t depthBuffer) {
    if (!texture) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return;
    }
    if (!g_GL.framebuffer) {
        GLuint fb = 0;
        glGenFramebuffersEXT(1, &fb);
        g_GL.framebuffer = fb;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, g_GL.framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 depthBuffer);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        Log_Printf(7, "Framebuffer status %i\n", static_cast<int>(status));
}

int GL_BindTarget(GLTexture *tex) {
    if (tex) {
        if (!tex->name || !tex->width || !tex->height) return 0;
        GL_AttachFramebuffer(tex->name, tex->depthBuffer);
        if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
            GL_AttachFramebuffer(0, 0);
            g_GL.boundTarget = nullptr;
            glViewport(0, 0, g_Video.windowWidth, g_Video.windowHeight);
            GL_SetProjection();
            return 0;
        }
        g_GL.boundTarget = tex;
        glViewport(0, 0, static_cast<GLsizei>(tex->width), static_cast<GLsizei>(tex->height));
    } else {
        GL_AttachFramebuffer(0, 0);
        g_GL.boundTarget = nullptr;
        glViewport(0, 0, g_Video.windowWidth, g_Video.windowHeight);
    }
    GL_SetProjection();
    return 1;
}

GLTexture *GL_VbufAlloc(int depth, int width, int height) {
    if (depth <= 16) {
        Log_Printf(3, "GL_VbufAlloc does not support coldepth %i\n", depth);
        return nullptr;
    }
    if (width <= 0 || height <= 0) return nullptr;
    GLTexture *tex = GLTexture_New();
    if (!tex) return nullptr;
    const int ok = depth == 24 ? GL_TexUpload2D(tex, GL_RGB8, width, height, GL_RGB, nullptr)
                               : GL_TexAllocRGBA(tex, width, height);
    if (!ok || !GL_TexAttachDepth(tex)) {
        GL_TexFree(tex);
        return nullptr;
    }
    return tex;
}

// RGBA rows read from GL (upwards) turned top down, alpha made opaque.
static int FlipRowsOpaque(uint8_t *buf, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 4;
    uint8_t *tmp = static_cast<uint8_t *>(malloc(row));
    if (!tmp) {
        SetOutOfMemory();
        return 0;
    }
    for (int y = 0; y < height / 2; ++y) {
        memcpy(tmp, buf + row * y, row);
        memcpy(buf + row * y, buf + row * (height - 1 - y), row);
        memcpy(buf + row * (height - 1 - y), tmp, row);
    }
    free(tmp);
    for (size_t i = 3; i < row * height; i += 4)
        buf[i] = 255;
    return 1;
}

static void (*s_captureDeliver)(const uint8_t *rgba, int width, int height) = nullptr;

void GL_CaptureNextPresent(void (*deliver)(const uint8_t *rgba, int width, int height)) {
    s_captureDeliver = deliver;
}

void GL_DeliverCapture(void) {
    if (!s_captureDeliver) return;
    void (*deliver)(const uint8_t *, int, int) = s_captureDeliver;
    s_captureDeliver = nullptr;
    const int W = g_Video.windowWidth, H = g_Video.windowHeight;
    if (W <= 0 || H <= 0) return;
    uint8_t *buf = static_cast<uint8_t *>(malloc(static_cast<size_t>(W) * 4 * H));
    if (!buf) {
        SetOutOfMemory();
        return;
    }
    // What the frame was drawn into: the back buffer of a double-buffered window.
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glReadBuffer(drawBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, buf);
    if (FlipRowsOpaque(buf, W, H)) deliver(buf, W, H);
    free(buf);
}

uint8_t *GL_ReadScreen(void) {
    const int W = TargetWidth(), H = TargetHeight();
    if (W <= 0 || H <= 0) return nullptr;
    const size_t row = static_cast<size_t>(W) * 4;
    uint8_t *buf = static_cast<uint8_t *>(malloc(row * H));
    if (!buf) {
        SetOutOfMemory();
        return nullptr;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!g_GL.boundTarget) glReadBuffer(GL_BACK);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, buf);
    if (!g_GL.boundTarget) {
        // GL rows run upwards: row 0 becomes the top row.
        if (!FlipRowsOpaque(buf, W, H)) {
            free(buf);
            return nullptr;
        }
        return buf;
    }
    for (size_t i = 3; i < row * H; i += 4)
        buf[i] = 255;
    return buf;
}

int GL_ShowFrame(void) {
    int doubleBuffered = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered) == 0 && doubleBuffered) {
        SDL_GL_SwapBuffers();
        return 1;
    }
    glFlush();
    return 0;
}

void GL_Present(SprSet *set, int index, float x, float y, int width, int height) {
    SprSet *prevSet = g_RenderTarget.set;
    const int prevIndex = g_RenderTarget.index;
    const RenderClip prevClip = g_RenderClip;
    if (set) {
        SpriteRec *rec = SprSet_GetSprite(set, index);
        if (!rec || rec->kind != SPRKIND_GLTARGET || rec->width <= 0 || rec->height <= 0) return;
        if (width == 0 && height == 0) {
            width = rec->width;
            height = rec->height;
        }
        Render_SelectTarget(nullptr, 0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawParams p;
        DrawParams_Init(&p);
        p.alphaBlend = 0;
        p.offsetX = x;
        p.offsetY = y;
        p.scaleX = static_cast<float>(width) / rec->width;
        p.scaleY = static_cast<float>(height) / rec->height;
        GL_DrawSpriteDirect(set, index, &p);
    } else {
        Render_SelectTarget(nullptr, 0);
    }
    Render_RunPrePresentHook(nullptr, 0);
    GL_DeliverCapture();
    if (GL_ShowFrame()) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Render_SelectTarget(prevSet, prevIndex);
    Render_SetClip(prevClip.x1, prevClip.y1, prevClip.x2, prevClip.y2);
}

// ================================================================ primitives ==

void GL_Clear(uint32_t colour) {
    uint8_t in[4] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                     static_cast<uint8_t>((colour >> 16) & 0xFF), 255};
    uint8_t out[4];
    PalFX_ApplyGlobalRGBA(in, out);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(out[0] / 255.0f, out[1] / 255.0f, out[2] / 255.0f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    GL_ApplyClip();
}
void GL_Pixel(int x, int y, uint32_t colour) {
    PrimPoint(x, y, colour, PB_NONE);
}
void GL_PixelAdd(int x, int y, uint32_t colour) {
    PrimPoint(x, y, colour, PB_ADD);
}
void GL_PixelInvert(int x, int y) {
    if (!g_GL.hasLogicOp) return;
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    PrimPoint(x, y, 0xFFFFFF, PB_NONE);
    glDisable(GL_COLOR_LOGIC_OP);
}
void GL_Line(float x1, float y1, float x2, float y2, uint32_t colour) {
    PrimLine(x1, y1, x2, y2, colour, PB_NONE);
}
void GL_LineAdd(float x1, float y1, float x2, float y2, uint32_t colour) {
    PrimLine(x1, y1, x2, y2, colour, PB_ADD);
}
void GL_Rect(int x1, int y1, int x2, int y2, uint32_t colour) {
    PrimRect(x1, y1, x2, y2, colour, PB_WEIGHTED, 1, 0, false);
}
void GL_RectAdd(int x1, int y1, int x2, int y2, uint32_t colour) {
    PrimRect(x1, y1, x2, y2, colour, PB_ADD, 1, 1, false);
}
void GL_RectWeighted(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha) {
    PrimRect(x1, y1, x2, y2, colour, PB_WEIGHTED, srcAlpha / 256.0f, dstAlpha / 256.0f, false);
}
void GL_RectSub(int x1, int y1, int x2, int y2, uint32_t colour) {
    PrimRect(x1, y1, x2, y2, colour, PB_SUB, 1, 1, false);
}
void GL_Fill(int x1, int y1, int x2, int y2, uint32_t colour) {
    PrimRect(x1, y1, x2, y2, colour, PB_WEIGHTED, 1, 0, true);
}
void GL_FillAdd(int x1, int y1, int x2, int y2, uint32_t colour) {
    PrimRect(x1, y1, x2, y2, colour, PB_ADD, 1, 1, true);
}
void GL_FillWeighted(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha) {
    PrimRect(x1, y1, x2, y2, colour, PB_WEIGHTED, srcAlpha / 256.0f, dstAlpha / 256.0f, true);
}
void GL_FillSub(int x1, int y1, int x2, int y2, uint32_t colour) {
    PrimRect(x1, y1, x2, y2, colour, PB_SUB, 1, 1, true);
}

// ================================================================ backend table ==

namespace {

int GLTargetDepth() {
    return g_RenderTarget.depth;
}
int GLMaxTextureSize() {
    return g_GL.maxTextureSize;
}
void *GLTextureCreate(const uint8_t *pixels, int width, int height, int depth) {
    GLTexture *tex = GLTexture_New();
    if (!tex) return nullptr;
    if (!GL_TexUpload(tex, width, height, depth, pixels)) {
        GL_TexFree(tex);
        return nullptr;
    }
    return tex;
}
void GLTextureFree(void *tex) {
    GL_TexFree(static_cast<GLTexture *>(tex));
}
uint32_t GLTextureBytes(const void *tex) {
    return tex ? static_cast<const GLTexture *>(tex)->byteSize : 0;
}
void *GLPaletteCreate(const uint8_t *rgba256) {
    GLTexture *tex = GLTexture_New();
    if (!tex) return nullptr;
    if (!GL_TexUploadPalette(tex, 256, rgba256)) {
        GL_TexFree(tex);
        return nullptr;
    }
    return tex;
}
void GLDrawTexture(const DrawParams *params, int index, SprSet *set) {
    DrawSprite(set, index, params);
}
float GLIndexedQuadOffsetX() {
    return g_GL.indexedOffsetX;
}

// Sprites and palettes become textures as the archive loads (decoded first); sprites kept in
// system memory are streamed through the shared texture at each draw.
const SpriteBackend kGLSprites = [] {
    SpriteBackend b{};
    b.usesTextures = 1;
    b.decodeAtLoad = 1;
    b.drawTexture = GLDrawTexture;
    b.indexedQuadOffsetX = GLIndexedQuadOffsetX;
    b.targetDepth = GLTargetDepth;
    b.maxTextureSize = GLMaxTextureSize;
    b.textureCreate = GLTextureCreate;
    b.textureFree = GLTextureFree;
    b.textureBytes = GLTextureBytes;
    b.paletteTextureCreate = GLPaletteCreate;
    b.paletteTextureFree = GLTextureFree;
    b.drawsTrueColour = 1;
    return b;
}();

SDL_Surface *GLOpenWindow(int width, int height, int depth, int flags, uint32_t *sdlFlags) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (flags & VIDEOFLAG_DOUBLEBUF) SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 f = SDL_OPENGL | SDL_HWSURFACE | SDL_HWACCEL;
    if ((flags & VIDEOFLAG_RESIZABLE) && !(flags & VIDEOFLAG_FULLSCREEN)) f |= SDL_RESIZABLE;
    if (g_Video.swapControl) SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    if (flags & VIDEOFLAG_FULLSCREEN) f |= SDL_FULLSCREEN;
    if (flags & VIDEOFLAG_DOUBLEBUF) f |= SDL_DOUBLEBUF;
    *sdlFlags = f;
    return SDL_SetVideoMode(width, height, depth, f);
}

int GLWindowReady(void) {
    return GL_Init(1);
}

// Only the stored window size changes; the viewport follows at the next selection of the screen.
void GLResize(int width, int height) {
    g_Video.windowWidth = width;
    g_Video.windowHeight = height;
}

uint32_t GLMapRGB(int r, int g, int b) {
    return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
           static_cast<uint32_t>(b & 0xFF) << 16;
}

void GLSetSwapControl(int value) {
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, value ? 1 : 0);
}

int GLCreateTarget(SpriteRec *rec, int depth, int width, int height) {
    GLTexture *tex = GL_VbufAlloc(depth, width, height);
    if (!tex) return 0;
    rec->kind = SPRKIND_GLTARGET;
    rec->data = tex;
    rec->size = 4;
    rec->ownsData = 1;
    rec->rows = nullptr;
    rec->ownsRows = 0;
    return 1;
}

int GLBindTarget(SpriteRec *rec) {
    if (!rec || rec->kind != SPRKIND_GLTARGET) return 0;
    return GL_BindTarget(static_cast<GLTexture *>(rec->data));
}

void GLBindScreen(void) {
    GL_BindTarget(nullptr);
}

const RenderBackend kOpenGL = [] {
    RenderBackend t{};
    t.apiVersion = RENDER_API_VERSION;
    t.name = "opengl";
    t.Clear = GL_Clear;
    t.Pixel = GL_Pixel;
    t.PixelAdd = GL_PixelAdd;
    t.PixelInvert = GL_PixelInvert;
    t.Line = GL_Line;
    t.LineAdd = GL_LineAdd;
    t.Rect = GL_Rect;
    t.RectAdd = GL_RectAdd;
    t.RectWeighted = GL_RectWeighted;
    t.RectSub = GL_RectSub;
    t.Fill = GL_Fill;
    t.FillAdd = GL_FillAdd;
    t.FillWeighted = GL_FillWeighted;
    t.FillSub = GL_FillSub;
    t.ReadScreen = GL_ReadScreen;
    t.Present = GL_Present;
    t.windowIsGameSize = 0;
    t.CaptureNextPresent = GL_CaptureNextPresent;
    t.OpenWindow = GLOpenWindow;
    t.WindowReady = GLWindowReady;
    t.Resize = GLResize;
    t.MapRGB = GLMapRGB;
    t.SetSwapControl = GLSetSwapControl;
    t.SetBorderlessFullscreen = GL_SetBorderlessFullscreen;
    t.Shutdown = GL_Shutdown;
    t.CreateTarget = GLCreateTarget;
    t.BindTarget = GLBindTarget;
    t.BindScreen = GLBindScreen;
    t.ApplyClip = GL_ApplyClip;
    t.sprites = &kGLSprites;
    return t;
}();

int GLAvailable(void) {
    return 1;
}

const RenderBackend *GLCreate(int apiVersion) {
    return apiVersion == RENDER_API_VERSION ? &kOpenGL : nullptr;
}

} // namespace

extern const RenderBootstrap g_OpenGLBootstrap;
const RenderBootstrap g_OpenGLBootstrap = {
    .name = "opengl", .mode = RENDERMODE_OPENGL, .available = GLAvailable, .create = GLCreate};
