#version 120
////*TK_DEFINES*////
// Vertex stage of the 24- and 32-bit sprite programs: the fixed-function vertex through the
// engine's model-view and projection matrices, and texture coordinate set 0 handed on for the
// chosen interpolation (two components on plain quads, four on the bottom of tiled quads).
varying vec4 v_tex;
#ifdef PERSPECTIVE_EVEN
// Coordinates pre-multiplied by w so that, divided by the interpolated w again, they vary
// evenly across the screen whatever the projection.
varying float v_w;
#endif

void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
#ifdef PERSPECTIVE_EVEN
    v_tex = gl_MultiTexCoord0 * gl_Position.w;
    v_w = gl_Position.w;
#else
    v_tex = gl_MultiTexCoord0;
#endif
}
