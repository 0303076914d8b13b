// The post-processing profile of the volume the camera is in, applied to each fragment as it is
// written: exposure, contrast round mid grey, saturation, tint, vignette. Every step is affine
// in the colour (the vignette scales it), so grading the fragments before they blend equals
// grading the finished image, without a full-screen pass of its own.
uniform int u_grade;  // 0: no profile applies
uniform float u_exposure;
uniform float u_contrast;
uniform float u_saturation;
uniform vec3 u_tint;
uniform float u_vignette;
uniform vec2 u_target_size;  // pixels of the image being drawn

vec3 grade(vec3 c) {
  if (u_grade == 0) return c;
  c = clamp(c, 0.0, 1.0) * exp2(u_exposure);
  c = (c - 0.5) * u_contrast + 0.5;
  float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(grey), c, u_saturation) * u_tint;
  vec2 d = gl_FragCoord.xy / u_target_size - 0.5;
  c *= 1.0 - u_vignette * smoothstep(0.15, 0.75, dot(d, d) * 2.0);
  return clamp(c, 0.0, 1.0);
}
