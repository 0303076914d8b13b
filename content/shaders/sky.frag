// The sky: from the fog's colour at the horizon to the zenith's overhead.
in vec2 v_uv;
uniform mat4 u_inverse_view_projection;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
out vec4 o_colour;
void main() {
  vec4 far_point = u_inverse_view_projection * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
  vec4 near_point = u_inverse_view_projection * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
  vec3 dir = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
  vec3 c = mix(u_horizon, u_zenith, pow(clamp(dir.y, 0.0, 1.0), 0.6));
  o_colour = vec4(grade(pow(c, vec3(1.0 / 2.2))), 1.0);
}
