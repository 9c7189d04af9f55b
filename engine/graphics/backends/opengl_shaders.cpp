// Render mode 2: the eighteen shader programs read from the shader files of the working folder,
// and the start-up calibration that measures how the driver rasterises.
#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/backends/opengl.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/util.h"

namespace {

// Builds the GLSL programs of render mode 2 and finds, by drawing and reading back, the pixel
// offsets and index scaling that suit the driver. GL_Calibrate runs the steps in order: line
// drawings settle the primitive offset, two throwaway programs settle the index correction,
// Shader_BuildAll compiles the variants, and checkerboards drawn as sprites settle the sprite
// offset. Results are kept in g_GL, where later steps pick them up, so indexCorrection must be set
// before Shader_BuildAll turns it into a define. Shader_Load combines file reading, define
// insertion, compiling and linking for one program, and Shader_FreeAll releases what it stored.
const char kMarker[] = "////*TK_DEFINES*////";

// Defines of the nine variants after the index define (palette-effect level + 3 x perspective).
const char *const kVariantDefines[SHADER_VARIANTS][3] = {
    {"PERSPECTIVE_NONE", "PALFX_DISABLE", nullptr},
    {"PERSPECTIVE_NONE", "PALFX_DISABLE_COLORBAL", "PALFX_DISABLE_INVERTALL"},
    {"PERSPECTIVE_NONE", nullptr, nullptr},
    {"PERSPECTIVE_STANDARD", "PALFX_DISABLE", nullptr},
    {"PERSPECTIVE_STANDARD", "PALFX_DISABLE_COLORBAL", "PALFX_DISABLE_INVERTALL"},
    {"PERSPECTIVE_STANDARD", nullptr, nullptr},
    {"PERSPECTIVE_EVEN", "PALFX_DISABLE", nullptr},
    {"PERSPECTIVE_EVEN", "PALFX_DISABLE_COLORBAL", "PALFX_DISABLE_INVERTALL"},
    {"PERSPECTIVE_EVEN", nullptr, nullptr},
};

// Uses the fixed-function matrices, so the test quad follows the projection in force and the
// modelview translation that IndexTest sets.
const char kIndexTestVertex[] = "#version 120\nvoid main()\n{\n  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n}\n";
// An 8-bit index i is sampled as i / 255 and used directly as the palette coordinate. In a
// 256-entry palette, 128 gives 0.502, inside entry 128, but 255 gives exactly 1.0, the outer edge
// of the last entry, where drivers may differ.
const char kIndexTestStandard[] =
    "#version 120\nuniform sampler2D texunit0;\nuniform sampler1D texunit1;\nvoid main()\n{\n"
    "  vec4 idxv = texture2D(texunit0, gl_TexCoord[0].st);\n  float idx = idxv.r;\n"
    "  vec4 color = texture1D(texunit1, idx);\n  gl_FragColor = color;\n}\n";
// The scaling pulls the top index back from the edge: 255 gives 255.99 / 256, inside entry 255,
// while index 1 lands at about 1.004 / 256, still inside entry 1.
const char kIndexTestLegacy[] =
    "#version 120\nuniform sampler2D texunit0;\nuniform sampler1D texunit1;\nvoid main()\n{\n"
    "  vec4 idxv = texture2D(texunit0, gl_TexCoord[0].st);\n  float idx = idxv.r;\n"
    "  vec4 color = texture1D(texunit1, idx * 255.99 / 256.0);\n  gl_FragColor = color;\n}\n";

// The info log of a shader or program object, or an empty string.
std::string InfoLog(GLuint object) {
    GLint length = 0;
    // GL has separate queries for shaders and programs, so the kind of object is looked up first
    // and one helper serves both.
    const bool isShader = glIsShader(object) == GL_TRUE;
    if (isShader)
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero, so 1 also means an empty log.
    if (length <= 1) return std::string();
    // The buffer is zero-filled and one byte longer than asked for, so the text is terminated
    // whatever the driver writes.
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    GLsizei got = 0;
    if (isShader)
        glGetShaderInfoLog(object, length, &got, text.data());
    else
        glGetProgramInfoLog(object, length, &got, text.data());
    return std::string(text.data());
}

// Returns the shader object even when compiling fails, so that the caller can still read its log
// and must still delete it. Only a failed creation gives 0; success is reported through ok alone.
GLuint CompileShader(GLenum kind, const char *source, bool *ok) {
    GLuint shader = glCreateShader(kind);
    if (!shader) {
        *ok = false;
        return 0;
    }
    // Without a length array GL reads the source up to its terminating zero, so the string must
    // have one.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    *ok = status == GL_TRUE;
    return shader;
}

// The calibration's common start: the screen, orthographic projection, cleared, whole clip.
void TestPrelude() {
    Render_SelectTarget(nullptr, 0);
    g_GL.perspective = 0;
    GL_BindTarget(nullptr);
    glDisable(GL_LIGHTING);
    // The scissor test also limits glClear, so it has to be off before the clear or old pixels
    // outside the rectangle would survive into the next test.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
}

// Every even (odd) row drawn white must read exactly white, every other row opaque black.
bool LineTest(int parity) {
    TestPrelude();
    const int W = g_RenderTarget.width, H = g_RenderTarget.height;
    for (int y = parity; y < H; y += 2)
        GL_Line(-10.0f, static_cast<float>(y), static_cast<float>(W + 10), static_cast<float>(y), 0xFFFFFF);
    // The buffer returned here belongs to the caller and is released with free once the comparison
    // is over.
    uint32_t *px = reinterpret_cast<uint32_t *>(GL_ReadScreen());
    if (!px) return false;
    bool ok = true;
    for (int y = 0; y < H && ok; ++y) {
        // With parity 1 and a height of 4, rows 1 and 3 must be 0xFFFFFFFF and rows 0 and 2 must
        // be 0xFF000000. A line that lands one row off therefore fails twice.
        const uint32_t want = (y % 2 == parity) ? 0xFFFFFFFFu : 0xFF000000u;
        for (int x = 0; x < W; ++x)
            if (px[static_cast<size_t>(y) * W + x] != want) {
                // Clearing ok also ends the outer loop through its condition, so the first wrong
                // pixel stops the scan.
                ok = false;
                break;
            }
    }
    free(px);
    return ok;
}

// A 32-bit checkerboard drawn through DrawSprite must come out as exact white and black.
bool SpriteTest(int x, int y, int w, int h, int flip) {
    TestPrelude();
    // On a target narrower or lower than 4 pixels the quarter-size tests get a zero dimension,
    // which counts as a failure.
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // The colour follows the sum of the screen position and the sprite position, so
            // neighbours always differ: at x = y = 0, pixel (0, 0) is white and (1, 0) is black.
            const uint8_t v = ((x + y + i + j) % 2 == 0) ? 255 : 0;
            uint8_t *p = &pixels[(static_cast<size_t>(j) * w + i) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    SprSet *set = SprSet_Create(0, 1);
    if (!set) return false;
    SpriteRec rec;
    bool ok = false;
    if (Sprite_Init(SPR_COPY | SPR_SYSMEM, &rec, SPRITE_RAW, pixels.data(), static_cast<int>(pixels.size()),
                    w, h, 32, 0, 0)) {
        // Once added, the record is left to the set and goes with SprSet_Free; only a record the
        // set refused is freed here.
        if (SprSet_AddSprite(set, &rec, 0, 0)) {
            DrawParams p;
            DrawParams_Init(&p);
            p.offsetX = static_cast<float>(x);
            p.offsetY = static_cast<float>(y);
            p.flip = flip;
            DrawSprite(set, 0, &p);
            ok = true;
        } else {
            Sprite_Free(&rec);
        }
    }
    SprSet_Free(set);
    if (!ok) return false;
    const int W = g_RenderTarget.width, H = g_RenderTarget.height;
    uint32_t *px = reinterpret_cast<uint32_t *>(GL_ReadScreen());
    if (!px) return false;
    // The scan looks for impure colours and not for the position of each square. Sampling between
    // two texels mixes black and white into a grey, which matches neither value. Pixels outside
    // the sprite count too and must read as opaque black.
    for (size_t i = 0; i < static_cast<size_t>(W) * H && ok; ++i)
        ok = px[i] == 0xFFFFFFFFu || px[i] == 0xFF000000u;
    free(px);
    return ok;
}

// Draws 16 x 16 indexed sprites of every index through the test program and checks that the
// grey palette entry of that index comes back.
bool IndexTest(const char *fragment) {
    // Drains errors left by earlier GL calls, so that the check after linking sees only those
    // raised by this build.
    while (glGetError() != GL_NO_ERROR) {
    }
    bool vsOk = false, fsOk = false;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, kIndexTestVertex, &vsOk);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, &fsOk);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    bool pass = vsOk && fsOk && linked == GL_TRUE && glGetError() == GL_NO_ERROR;
    GLTexture *palette = nullptr;
    if (pass) {
        uint8_t grey[1024];
        for (int i = 0; i < 256; ++i) {
            // Entry i holds the grey level i, so the byte read back is the number of the palette
            // entry that was really sampled.
            grey[i * 4] = grey[i * 4 + 1] = grey[i * 4 + 2] = static_cast<uint8_t>(i);
            grey[i * 4 + 3] = 255;
        }
        palette = GLTexture_New();
        pass = palette && GL_TexUploadPalette(palette, 256, grey);
    }
    // Counting down tries index 255 first, the one at the edge of the palette, so a driver that
    // misses it fails in the first round.
    for (int v = 255; v >= 0 && palette && pass; --v) {
        TestPrelude();
        uint8_t pixels[16 * 16];
        memset(pixels, v, sizeof pixels);
        GLTexture *sprite = GLTexture_New();
        if (!sprite || !GL_TexUpload(sprite, 16, 16, 8, pixels)) {
            GL_TexFree(sprite);
            pass = false;
            break;
        }
        GL_UseProgram(program);
        glDisable(GL_BLEND);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The indexed offset is taken from g_GL as it stands; no calibration step in this file
        // changes it.
        glTranslatef(g_GL.indexedOffsetX, g_GL.indexedOffsetY, 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_1D, palette->name);
        // Unit 0 is made active last, so the sprite binding and the wrap setting below go to the
        // sprite's unit and leave the palette on unit 1.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sprite->name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        // glUniform1i writes to the program in use, so these calls must come after GL_UseProgram.
        glUniform1i(glGetUniformLocation(program, "texunit0"), 0);
        glUniform1i(glGetUniformLocation(program, "texunit1"), 1);
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(16, 0);
        glTexCoord2f(0, 1);
        glVertex2f(0, 16);
        glTexCoord2f(1, 1);
        glVertex2f(16, 16);
        glEnd();
        GL_UseProgram(0);
        uint8_t back[16 * 16 * 4];
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        // The sprite sits at the top of the screen while GL counts rows from the bottom: with a
        // height of 480 the block read starts at row 464.
        glReadPixels(0, g_RenderTarget.height - 16, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, back);
        // GL rows run upwards: row 8 from the top is row 7 of the block read.
        const uint8_t *c = &back[(7 * 16 + 8) * 4];
        // Only one pixel near the middle is compared, at byte (7 * 16 + 8) * 4 = 480, so the edges
        // of the quad play no part in the result.
        if (c[0] != v || c[1] != v || c[2] != v || c[3] != 255) {
            Log_Printf(7, "Index correction detected color %i as %i\n", v, c[0]);
            pass = false;
        }
        GL_TexFree(sprite);
    }
    GL_TexFree(palette);
    // Passing and failing runs both come through here. Detaching first lets glDeleteShader remove
    // the shaders at once instead of when the program goes.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!pass) Log_Printf(7, "Index correction test failed\n");
    return pass;
}

} // namespace

// ================================================================ shader files ==

const char *Shader_IndexDefine(int mode) {
    if (mode == INDEX_CORRECTION_STANDARD) return "INDEX_STANDARD";
    if (mode == INDEX_CORRECTION_LEGACY) return "INDEX_LEGACY";
    // Any value other than the two above, not just INDEX_CORRECTION_SAFE, ends up here.
    return "INDEX_SAFE";
}

// Returns a new malloc string that the caller frees, or null for a null source or when memory runs
// out. Only the first marker is replaced, and a source without one is copied unchanged, so its
// defines are dropped.
char *Shader_InsertDefines(const char *source, const char *defines) {
    if (!source) return nullptr;
    if (!defines) defines = "";
    const char *at = strstr(source, kMarker);
    const size_t srcLen = strlen(source), defLen = strlen(defines), markLen = sizeof kMarker - 1;
    // The marker is 20 characters long: a source of 100 with 30 characters of defines gives 100 -
    // 20 + 30 = 110, plus the terminator.
    const size_t outLen = at ? srcLen - markLen + defLen : srcLen;
    char *out = static_cast<char *>(malloc(outLen + 1));
    if (!out) {
        SetOutOfMemory();
        return nullptr;
    }
    if (!at) {
        memcpy(out, source, srcLen + 1);
        return out;
    }
    const size_t head = static_cast<size_t>(at - source);
    memcpy(out, source, head);
    memcpy(out + head, defines, defLen);
    // The extra byte carries the source's own terminating zero across.
    memcpy(out + head + defLen, at + markLen, srcLen - head - markLen + 1);
    return out;
}

// Takes over the file: it is closed on success and on failure, so the caller must not close it
// again. The result is a zero-terminated malloc buffer for the caller to free, or null.
char *File_ReadAll(FILE *file) {
    if (!file) return nullptr;
    char *buf = nullptr;
    if (fseek(file, 0, SEEK_END) == 0) {
        const long size = ftell(file);
        if (size >= 0 && fseek(file, 0, SEEK_SET) == 0) {
            buf = static_cast<char *>(malloc(static_cast<size_t>(size) + 1));
            if (!buf) {
                SetOutOfMemory();
            } else {
                const size_t got = fread(buf, 1, static_cast<size_t>(size), file);
                // The terminator goes after the bytes really read, so a short read gives a shorter
                // string and no uninitialised tail.
                buf[got] = 0;
            }
        }
    }
    fclose(file);
    return buf;
}

void Shader_LogInfo(uint32_t object, int level) {
    const std::string text = InfoLog(object);
    // The driver's text is passed as an argument and not as the format, so a percent sign in it is
    // harmless.
    if (!text.empty()) Log_Printf(level, "%s\n", text.c_str());
}

// Returns 1 once both source files were read and handed to GL, even if compiling or linking
// failed; sp->program being 0 tells that case. The defines list must end with a null pointer.
// Returning 0 leaves sp->program untouched, so the entry should be zeroed beforehand.
int Shader_Load(ShaderProgram *sp, const char *const *defines, const char *base) {
    if (!sp || !base) return 0;
    char text[8096];
    text[0] = 0;
    for (const char *const *d = defines; d && *d; ++d) {
        char line[256];
        snprintf(line, sizeof line, "#define %s\n", *d);
        StrAppendBounded(text, line, sizeof text);
    }
    // Every program gets this define after the caller's. Variant 0 in safe mode receives
    // INDEX_SAFE, PERSPECTIVE_NONE, PALFX_DISABLE and PREMUL, one per line.
    StrAppendBounded(text, "#define PREMUL\n", sizeof text);

    bool ok[2] = {false, false};
    GLuint shaders[2] = {0, 0};
    const char *ext[2] = {".vert", ".frag"};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int k = 0; k < 2; ++k) {
        char name[260];
        // snprintf returns the length the full name needs, so a name that would be cut off is
        // refused instead of opening another file.
        if (snprintf(name, sizeof name, "%s%s", base, ext[k]) >= static_cast<int>(sizeof name)) return 0;
        FILE *f = Platform_FOpen(name, "rb");
        if (!f) return 0;
        char *source = File_ReadAll(f);
        if (!source) return 0;
        char *full = Shader_InsertDefines(source, text);
        free(source);
        if (!full) return 0;
        shaders[k] = CompileShader(kinds[k], full, &ok[k]);
        free(full);
        // The handle is stored at once, so if the fragment file then cannot be read,
        // Shader_FreeAll can still delete the vertex shader.
        if (k == 0)
            sp->vertexShader = shaders[0];
        else
            sp->fragmentShader = shaders[1];
        if (!shaders[k]) continue;
        if (ok[k]) {
            Shader_LogInfo(shaders[k], 7);
        } else {
            Log_Printf(3, "Shader %s%s (%s) does not compile:\n", base, ext[k],
                       defines && *defines ? *defines : "");
            Shader_LogInfo(shaders[k], 3);
        }
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, shaders[0]);
    glAttachShader(program, shaders[1]);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (ok[0] && ok[1] && linked == GL_TRUE) {
        Shader_LogInfo(program, 7);
        sp->program = program;
    } else {
        // A program that did not build is never used: draws then go without a program.
        Log_Printf(3, "Shader program %s (%s) does not link:\n", base, defines && *defines ? *defines : "");
        Shader_LogInfo(program, 3);
        glDeleteProgram(program);
        sp->program = 0;
    }
    const char *names[9] = {"texunit0",  "texunit1", "mask",    "add",         "mul",
                            "invertall", "colorbal", "texsize", "src_alphamul"};
    int32_t *locations[9] = {&sp->texunit0,  &sp->texunit1, &sp->mask,    &sp->add,        &sp->mul,
                             &sp->invertall, &sp->colorbal, &sp->texsize, &sp->srcAlphamul};
    // Locations exist only after a successful link. GL silently ignores glUniform calls with
    // location -1, so uniforms that are absent need no special handling when set.
    for (int i = 0; i < 9; ++i)
        *locations[i] = sp->program ? glGetUniformLocation(sp->program, names[i]) : -1;
    return 1;
}

int Shader_BuildAll(void) {
    int failed = 0;
    for (int v = 0; v < SHADER_VARIANTS; ++v) {
        // A row with fewer defines ends the list early through its own null. Variant 4 is effect
        // level 1 plus 3 x perspective 1, hence PERSPECTIVE_STANDARD with both PALFX defines.
        const char *defines[5] = {Shader_IndexDefine(g_GL.indexCorrection), kVariantDefines[v][0],
                                  kVariantDefines[v][1], kVariantDefines[v][2], nullptr};
        if (!Shader_Load(&g_GL.indexed[v], defines, "indexed"))
            Log_Printf(3, "Unabled to load indexed shader\n");
        if (!Shader_Load(&g_GL.rgba[v], defines, "rgba")) Log_Printf(3, "Unabled to load RGBA shader\n");
        // Counts programs, not load calls, so files that were read but did not build are included;
        // the result lies between 0 and 2 * SHADER_VARIANTS.
        failed += !g_GL.indexed[v].program;
        failed += !g_GL.rgba[v].program;
    }
    return failed;
}

int Shader_FreeAll(void) {
    // GL postpones deleting a program that is in use, so it is unbound first.
    if (g_GL.boundProgram) GL_UseProgram(0);
    for (ShaderProgram *table : {g_GL.indexed, g_GL.rgba}) {
        for (int v = 0; v < SHADER_VARIANTS; ++v) {
            ShaderProgram &sp = table[v];
            if (sp.program) {
                if (sp.vertexShader) glDetachShader(sp.program, sp.vertexShader);
                if (sp.fragmentShader) glDetachShader(sp.program, sp.fragmentShader);
                glDeleteProgram(sp.program);
            }
            if (sp.vertexShader) glDeleteShader(sp.vertexShader);
            if (sp.fragmentShader) glDeleteShader(sp.fragmentShader);
            // Zeroed handles make a second call harmless and leave the entry ready for
            // Shader_Load.
            memset(&sp, 0, sizeof sp);
        }
    }
    return 1;
}

// ================================================================ calibration ==

int DetectPrimitiveOffset(void) {
    const float candidates[] = {0.375f, 0.325f, 0.0f};
    for (float c : candidates) {
        g_GL.primOffsetX = g_GL.primOffsetY = c;
        // An offset must place both the even and the odd rows exactly; the first candidate to do
        // so stays in g_GL.
        if (LineTest(0) && LineTest(1)) return 1;
    }
    g_GL.primOffsetX = g_GL.primOffsetY = 0.375f;
    Log_Printf(5, "Failed to detect primitives offset\n");
    return 0;
}

int DetectSpriteOffset(void) {
    const float candidates[] = {0.0f, 0.375f, 0.325f};
    const int W = g_RenderTarget.width, H = g_RenderTarget.height;
    for (float c : candidates) {
        g_GL.rgbaOffsetX = g_GL.rgbaOffsetY = c;
        Log_Printf(9, "DetectSpriteOffset RGBA %.3f %.3f ", c, c);
        bool pass = true;
        // All three tests run even after a failure, so the log names each one that failed for this
        // offset.
        if (!SpriteTest(0, 0, W, H, 0)) {
            Log_Printf(9, "fullscreen failed ");
            pass = false;
        }
        // On a 640 x 480 target this draws 160 x 120 pixels at (330, 250), away from the origin,
        // where rounding may differ from the full-screen case.
        if (!SpriteTest(W / 2 + 10, H / 2 + 10, W / 4, H / 4, 0)) {
            Log_Printf(9, "quarter failed ");
            pass = false;
        }
        if (!SpriteTest(W / 2 + 10, H / 2 + 10, W / 4, H / 4, DP_FLIP_H | DP_FLIP_V)) {
            Log_Printf(9, "quarterflip failed ");
            pass = false;
        }
        if (pass) {
            Log_Printf(9, "passed\n");
            return 1;
        }
        Log_Printf(9, "\n");
    }
    g_GL.rgbaOffsetX = g_GL.rgbaOffsetY = 0.0f;
    Log_Printf(5, "Failed to detect sprite offset\n");
    return 0;
}

void DetectIndexCorrection(void) {
    Log_Printf(7, "Index correction standard test\n");
    if (IndexTest(kIndexTestStandard)) {
        g_GL.indexCorrection = INDEX_CORRECTION_STANDARD;
        return;
    }
    Log_Printf(7, "Index correction legacy test\n");
    // The safe mode is the fallback and is not tested itself.
    g_GL.indexCorrection = IndexTest(kIndexTestLegacy) ? INDEX_CORRECTION_LEGACY : INDEX_CORRECTION_SAFE;
}

// The sprite-offset tests draw through the RGBA programs, so the programs are built (with the
// index define the index test chose) before those tests run.
void GL_Calibrate(void) {
    DetectPrimitiveOffset();
    DetectIndexCorrection();
    const int failed = Shader_BuildAll();
    // Failed programs are reported but do not stop the calibration.
    if (failed) {
        char text[160];
        snprintf(text, sizeof text, "GL: %i of %i shader programs could not be built; see the shader log.\n",
                 failed, 2 * SHADER_VARIANTS);
        Log_Printf(3, "%s", text);
        StatusLog_Printf("%s", text);
    }
    DetectSpriteOffset();
    static const char *const names[] = {"Standard", "legacy", "Safe"};
    // Keeps the index within the three names whatever the stored mode is.
    const int mode = g_GL.indexCorrection >= 0 && g_GL.indexCorrection <= 2 ? g_GL.indexCorrection : 2;
    Log_Printf(
        7,
        "Primitives offset: %.3f %.3f\nIndexed sprite offset: %.3f %.3f\nRGBA sprite offset: %.3f %.3f\n"
        "Index correction: %s\n",
        g_GL.primOffsetX, g_GL.primOffsetY, 0.375, 0.375, g_GL.rgbaOffsetX, g_GL.rgbaOffsetY, names[mode]);
    // Clears the last test pattern from the screen target.
    TestPrelude();
}
