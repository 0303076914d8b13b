// Camera-facing squares, one instance per particle: centre and size, then colour.
layout(location = 0) in vec4 a_centre_size;
layout(location = 1) in vec4 a_colour;
uniform mat4 u_view_projection;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_colour;
out vec3 v_world;
void main() {
  const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                  vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
  vec2 c = corners[gl_VertexID];
  vec3 world = a_centre_size.xyz + (u_right * c.x + u_up * c.y) * (0.5 * a_centre_size.w);
  v_corner = c;
  v_colour = a_colour;
  v_world = world;
  gl_Position = u_view_projection * vec4(world, 1.0);
}
