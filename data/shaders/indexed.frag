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

void main()
{
    float r = texture2D(texunit0, spriteCoord()).r;
    if (mask != 0 && floor(r * 255.0 + 0.5) == 0.0)
        discard;
    vec3 colour = paletteEffect(texture1D(texunit1, paletteCoord(r)).rgb);
    // Premultiplied output (PREMUL): the engine blends with source factor 1.
    gl_FragColor = vec4(colour, 1.0) * src_alphamul;
}
