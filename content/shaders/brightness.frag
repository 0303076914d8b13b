// The brightness effect: the camera's image scaled by _Brightness (1 leaves it as drawn).
uniform float _Brightness;  // identity: 1
out vec4 o_colour;
void main() {
  vec3 c = texture(u_image, v_uv).rgb * _Brightness;
  o_colour = vec4(clamp(c, 0.0, 1.0), 1.0);
}
