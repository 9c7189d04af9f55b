#version 120
////*TK_DEFINES*////
// Fragment stage of the palette-indexed sprite programs. texunit0 holds the sprite's indices
// (red = index / 255), texunit1 the 256-entry palette. Colour index 0 is transparent when
// `mask` is set. The palette effect follows the engine's colour arithmetic exactly, on whole
// 0..255 channel values: saturation towards grey, inversion, then (add + c) x mul / 256,
// clamped. The output is premultiplied and scaled as a whole by src_alphamul.
uniform sampler2D texunit0;
uniform sampler1D texunit1;
uniform int mask;
uniform vec3 add;
uniform vec3 mul;
uniform int invertall;
uniform float colorbal;
uniform vec2 texsize;
uniform float src_alphamul;

varying vec4 v_tex;
#ifdef PERSPECTIVE_EVEN
varying float v_w;
#endif

vec2 spriteCoord()
{
#if defined(PERSPECTIVE_EVEN)
    vec4 t = v_tex / v_w;
    return vec2(t.s / t.q, t.t);
#elif defined(PERSPECTIVE_STANDARD)
    return vec2(v_tex.s / v_tex.q, v_tex.t);
#else
    return v_tex.st;
#endif
}

// Palette coordinate of the index read from texunit0.
float paletteCoord(float r)
{
#if defined(INDEX_STANDARD)
    return r;
#elif defined(INDEX_LEGACY)
    return r * 255.99 / 256.0;
#else
    // Whole index first, then the centre of its palette texel.
    return (floor(r * 255.0 + 0.5) + 0.5) / 256.0;
#endif
}

vec3 paletteEffect(vec3 colour)
{
#ifdef PALFX_DISABLE
    return colour;
#else
    vec3 c = floor(colour * 255.0 + 0.5);
    vec3 a = floor(add * 255.0 + 0.5);
    vec3 m = floor(mul * 256.0 + 0.5);
#ifndef PALFX_DISABLE_COLORBAL
    float balance = floor(colorbal * 256.0 + 0.5);
    if (balance < 256.0) {
        float grey = floor(dot(c, vec3(5.0, 7.0, 4.0)) / 16.0);
        if (balance <= 0.0)
            c = vec3(grey);
        else
            c = floor((balance * c + grey * (256.0 - balance)) / 256.0);
    }
#endif
#ifndef PALFX_DISABLE_INVERTALL
    if (invertall != 0)
        c = 255.0 - c;
#endif
    return clamp(floor((a + c) * m / 256.0), 0.0, 255.0) / 255.0;
#endif
}

#ifdef PERSPECTIVE_NONE
// ---- the software rasteriser's sampling ----
// Texture matrix 1, column 0: (unused, target height, 1 when the target's rows count from the
// window's bottom, map kind: 0 none, 1 axis-aligned, 2 turned). Texture matrix 0 and the rest
// of matrix 1 hold the map the engine takes from the software rasteriser. All of it is whole
// numbers that single precision holds exactly, and the arithmetic below keeps them so.

// floor((frac + k * step) / 65536) for whole k >= 0, 0 <= frac < 65536 and 0 <= step < 2^24,
// exactly: the product is split so that no partial result needs more than 24 bits.
float fixedSteps(float k, float step, float frac)
{
    float whole = floor(step / 65536.0);
    float part = step - whole * 65536.0;
    float partHigh = floor(part / 256.0);
    float partLow = part - partHigh * 256.0;
    float t = k * partHigh;
    float tHigh = floor(t / 256.0);
    float tLow = t - tHigh * 256.0;
    return whole * k + tHigh + floor((tLow * 256.0 + k * partLow + frac) / 65536.0);
}

float truncate(float v)
{
    return v < 0.0 ? -floor(-v) : floor(v);
}

// The sprite texel that the software rasteriser puts on this pixel; false when it leaves the
// pixel alone.
bool softwareTexel(out vec2 texel)
{
    float kind = gl_TextureMatrix[1][0].w;
    vec2 pixel = floor(gl_FragCoord.xy);
    float col = pixel.x;
    float row = gl_TextureMatrix[1][0].z != 0.0 ? gl_TextureMatrix[1][0].y - 1.0 - pixel.y : pixel.y;
    if (kind == 1.0) {
        // Axis-aligned: per axis first, last, base, fraction, step and flip.
        mat4 m = gl_TextureMatrix[0];
        if (col < m[0].x || col > m[0].y || row < m[2].x || row > m[2].y)
            return false;
        float u = m[0].z + fixedSteps(col - m[0].x, m[1].x, m[0].w);
        float v = m[2].z + fixedSteps(row - m[2].x, m[3].x, m[2].w);
        u = min(u, texsize.x - 1.0);
        v = min(v, texsize.y - 1.0);
        if (m[1].y != 0.0)
            u = texsize.x - 1.0 - u;
        if (m[3].y != 0.0)
            v = texsize.y - 1.0 - v;
        texel = vec2(u, v);
        return true;
    }
    // Turned (matrix 0: anchor x and y, mirrored, sprite axis x and y, cosine and sine over the
    // scales (four), 1 / screen scale x and y, steps du and dv, top and bottom rows, span
    // minimum; matrix 1 from its second column: span maximum, left and right edges, slopes,
    // rows of the left and right vertices below the top one).
    mat4 a = gl_TextureMatrix[0];
    mat4 b = gl_TextureMatrix[1];
    float x = a[0].z != 0.0 ? a[0].x - col : col - a[0].x;
    float r = row - a[0].y;
    if (r < a[3].y || r > a[3].z)
        return false;
    float n = r - a[3].y;
    float stepsLeft = clamp(b[2].y, 0.0, n);
    float stepsRight = clamp(b[2].z, 0.0, n);
    float leftEdge = b[1].y - b[1].w * stepsLeft + b[2].x * (n - stepsLeft);
    float rightEdge = b[1].z + b[2].x * stepsRight - b[1].w * (n - stepsRight);
    float xl = max(floor(leftEdge / 65536.0), a[3].w);
    float xr = min(floor(rightEdge / 65536.0), b[1].x);
    if (x < xl || x > xr)
        return false;
    // The span's first pixel is placed by its own position, the others step from it.
    float xs = xl * a[2].y, ys = r * a[2].z;
    float u = a[0].w * 65536.0 + truncate(a[1].y * xs - a[1].z * ys) + (x - xl) * a[2].w;
    float v = a[1].x * 65536.0 + truncate(a[1].w * xs + a[2].x * ys) + (x - xl) * a[3].x;
    texel = floor(vec2(u, v) / 65536.0);
    return texel.x >= 0.0 && texel.y >= 0.0 && texel.x < texsize.x && texel.y < texsize.y;
}
#endif

void main()
{
    vec2 coord = spriteCoord();
#ifdef PERSPECTIVE_NONE
    if (gl_TextureMatrix[1][0].w != 0.0) {
        vec2 texel;
        if (!softwareTexel(texel))
            discard;
        coord = (texel + 0.5) / texsize;
    }
#endif
    float r = texture2D(texunit0, coord).r;
    if (mask != 0 && floor(r * 255.0 + 0.5) == 0.0)
        discard;
    vec3 colour = paletteEffect(texture1D(texunit1, paletteCoord(r)).rgb);
    // Premultiplied output (PREMUL): the engine blends with source factor 1.
    gl_FragColor = vec4(colour, 1.0) * src_alphamul;
}
