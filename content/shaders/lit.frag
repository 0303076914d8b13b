// One directional light with an optional shadow map, sky and ground ambient, squared-exponential
// fog; written in display (gamma 2.2) colours through the grade (grade.glsl, which goes first).
in vec3 v_world;
in vec3 v_normal;
in vec3 v_colour;
in vec4 v_light;
uniform vec3 u_light_direction;  // towards the light
uniform vec3 u_light_colour;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_camera;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
uniform int u_shadows;
uniform sampler2DShadow u_shadow_map;
out vec4 o_colour;

float lit_fraction(float n_dot_l) {
  if (u_shadows == 0 || n_dot_l <= 0.0) return 1.0;
  vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0004 + 0.0012 * (1.0 - n_dot_l);
  return texture(u_shadow_map, vec3(p.xy, p.z - bias));
}

void main() {
  vec3 n = normalize(v_normal);
  float n_dot_l = max(dot(n, u_light_direction), 0.0);
  vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
  vec3 c = v_colour * (ambient + u_light_colour * n_dot_l * lit_fraction(n_dot_l));
  float d = length(v_world - u_camera) * u_fog_density;
  c = mix(c, u_fog_colour, clamp(1.0 - exp(-d * d), 0.0, 1.0));
  o_colour = vec4(grade(pow(c, vec3(1.0 / 2.2))), 1.0);
}
