// A round, soft-edged particle in the fog.
in vec2 v_corner;
in vec4 v_colour;
in vec3 v_world;
uniform vec3 u_camera;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
out vec4 o_colour;
void main() {
  float r = dot(v_corner, v_corner);
  if (r > 1.0) discard;
  float d = length(v_world - u_camera) * u_fog_density;
  vec3 c = mix(v_colour.rgb, u_fog_colour, clamp(1.0 - exp(-d * d), 0.0, 1.0));
  o_colour = vec4(grade(pow(c, vec3(1.0 / 2.2))), v_colour.a * (1.0 - r * r));
}
