// Shared by every shader of the renderer, after the context's version line: the common subset
// of GLSL 3.30 core and GLSL ES 3.00 needs precisions only under ES.
#ifdef GL_ES
precision highp float;
precision highp int;
precision highp sampler2DShadow;
#endif
