#version 120
////*TK_DEFINES*////
// Vertex stage of the palette-indexed sprite programs: the fixed-function vertex through the
// engine's model-view and projection matrices, and texture coordinate set 0 handed on for the
// chosen interpolation (two components on plain quads, four on the bottom of tiled quads).
//
// Plain quads may come with the software rasteriser's sampling map (texture matrix 1, column 0,
// fourth component non-zero; see indexed.frag). The fragment stage then decides every pixel
// itself, and the quad is widened here by a pixel or two on every side, so that the pixels the
// software rasteriser draws beyond the quad's own edges are reached too.
varying vec4 v_tex;
#ifdef PERSPECTIVE_EVEN
// Coordinates pre-multiplied by w so that, divided by the interpolated w again, they vary
// evenly across the screen whatever the projection.
varying float v_w;
#endif

void main()
{
    vec4 vertex = gl_Vertex;
#ifdef PERSPECTIVE_NONE
    if (gl_TextureMatrix[1][0].w != 0.0) {
        // Outwards in sprite space (the plain quad's corners have coordinates 0 and 1), far
        // enough that each edge moves on the target by 1 pixel for an axis-aligned draw (the
        // software's last row and column reach less than a pixel past the quad) and by 2 for a
        // turned one (whose anchor the software rounds to a whole pixel).
        float margin = gl_TextureMatrix[1][0].w == 1.0 ? 1.0 : 2.0;
        vec2 outwards = gl_MultiTexCoord0.st * 2.0 - 1.0;
        vec2 ex = gl_ModelViewMatrix[0].xy, ey = gl_ModelViewMatrix[1].xy;
        float area = abs(ex.x * ey.y - ex.y * ey.x);
        if (area > 0.0)
            vertex.xy += outwards * vec2(length(ey), length(ex)) * (margin / area);
    }
#endif
    gl_Position = gl_ModelViewProjectionMatrix * vertex;
#ifdef PERSPECTIVE_EVEN
    v_tex = gl_MultiTexCoord0 * gl_Position.w;
    v_w = gl_Position.w;
#else
    v_tex = gl_MultiTexCoord0;
#endif
}
