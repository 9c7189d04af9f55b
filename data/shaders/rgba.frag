#version 120
////*TK_DEFINES*////
// Fragment stage of the 24- and 32-bit sprite programs. texunit0 holds premultiplied RGBA
// (24-bit sprites are opaque). With `mask` set the sprite's alpha is kept and fully
// transparent texels are dropped; without it the sprite is drawn opaque. The palette effect
// is the engine's colour arithmetic on whole 0..255 channel values, applied to the colour
// before premultiplication. The output is premultiplied and scaled by src_alphamul.
uniform sampler2D texunit0;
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
    vec4 texel = texture2D(texunit0, spriteCoord());
    float alpha = mask != 0 ? texel.a : 1.0;
    if (mask != 0 && alpha <= 0.0)
        discard;
#ifdef PALFX_DISABLE
    vec4 premultiplied = vec4(texel.rgb, alpha);
#else
    // The effect works on straight colour: undo the premultiplication first.
    vec3 straight = (mask != 0 && texel.a > 0.0) ? texel.rgb / texel.a : texel.rgb;
    vec3 colour = paletteEffect(clamp(straight, 0.0, 1.0));
    vec4 premultiplied = vec4(colour * alpha, alpha);
#endif
    // Premultiplied output (PREMUL): the engine blends with source factor 1.
    gl_FragColor = premultiplied * src_alphamul;
}
