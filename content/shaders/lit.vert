// Shapes in the world and the weapon layer: one instance per shape, its model matrix and colour
// per instance, vertex colours for meshes baked from parts.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_model0;
layout(location = 3) in vec4 a_model1;
layout(location = 4) in vec4 a_model2;
layout(location = 5) in vec4 a_model3;
layout(location = 6) in vec4 a_colour;
layout(location = 7) in vec3 a_vertex_colour;
uniform mat4 u_view_projection;
uniform mat4 u_light_matrix;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_colour;
out vec4 v_light;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  mat3 m = mat3(model);
  // Inverse-transpose of a rotation times a scale, without inverting a matrix per vertex.
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  v_normal = m * (a_normal / max(s2, vec3(1e-8)));
  v_world = world.xyz;
  v_colour = a_colour.rgb * a_vertex_colour;
  v_light = u_light_matrix * world;
  gl_Position = u_view_projection * world;
}
