// The sky on the far plane: drawn after the world under the depth test, over the parts of the
// picture the world may have left empty (the whole picture, or what the renderer found open).
layout(location = 0) in vec2 a_position;  // clip x, y
out vec2 v_uv;
void main() {
  v_uv = a_position * 0.5 + 0.5;
  gl_Position = vec4(a_position, 1.0, 1.0);
}
