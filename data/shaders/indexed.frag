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

// Element i of a texture matrix in the engine's column-major order.
float mapValue(int unit, int i)
{
    return gl_TextureMatrix[unit][i / 4][i - (i / 4) * 4];
}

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
    // Turned: rows between the top and bottom vertices, columns between the scan's edges.
    float x = mapValue(0, 2) != 0.0 ? mapValue(0, 0) - col : col - mapValue(0, 0);
    float r = row - mapValue(0, 1);
    if (r < mapValue(0, 13) || r > mapValue(0, 14))
        return false;
    float n = r - mapValue(0, 13);
    float stepsLeft = clamp(mapValue(1, 9), 0.0, n);
    float stepsRight = clamp(mapValue(1, 10), 0.0, n);
    float slopeL = mapValue(1, 7), slopeR = mapValue(1, 8);
    float leftEdge = mapValue(1, 5) - slopeL * stepsLeft + slopeR * (n - stepsLeft);
    float rightEdge = mapValue(1, 6) + slopeR * stepsRight - slopeL * (n - stepsRight);
    float xl = max(floor(leftEdge / 65536.0), mapValue(0, 15));
    float xr = min(floor(rightEdge / 65536.0), mapValue(1, 4));
    if (x < xl || x > xr)
        return false;
    // The span's first pixel is placed by its own position, the others step from it.
    float xs = xl * mapValue(0, 9), ys = r * mapValue(0, 10);
    float u = mapValue(0, 3) * 65536.0 + truncate(mapValue(0, 5) * xs - mapValue(0, 6) * ys) +
              (x - xl) * mapValue(0, 11);
    float v = mapValue(0, 4) * 65536.0 + truncate(mapValue(0, 7) * xs + mapValue(0, 8) * ys) +
              (x - xl) * mapValue(0, 12);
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
