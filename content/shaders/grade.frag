// A post-processing profile: exposure, contrast round mid grey, saturation, tint, vignette.
uniform float u_exposure;
uniform float u_contrast;
uniform float u_saturation;
uniform vec3 u_tint;
uniform float u_vignette;
out vec4 o_colour;
void main() {
  vec3 c = texture(u_image, v_uv).rgb * exp2(u_exposure);
  c = (c - 0.5) * u_contrast + 0.5;
  float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(grey), c, u_saturation) * u_tint;
  vec2 d = v_uv - 0.5;
  c *= 1.0 - u_vignette * smoothstep(0.15, 0.75, dot(d, d) * 2.0);
  o_colour = vec4(clamp(c, 0.0, 1.0), 1.0);
}
