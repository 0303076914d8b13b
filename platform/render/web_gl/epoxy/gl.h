// The browser build's GL: WebGL 2 is GL ES 3.0, linked directly; there is nothing to load.
// Stands in for epoxy's header so the renderer's code is the same on every build.
#pragma once
#include <GLES3/gl3.h>
