// Stands in for the GL ES 3 header when Dear ImGui's GL backend is compiled: its ES 3.0 code
// path, with every GL call going through epoxy so it runs under desktop GL and GL ES alike.
#pragma once
#include <epoxy/gl.h>
// Polygon modes are desktop-only: without this the backend would call glPolygonMode, which an
// ES context does not have.
#undef GL_POLYGON_MODE
