// The image as it is, scaled to the target.
out vec4 o_colour;
void main() { o_colour = vec4(texture(u_image, v_uv).rgb, 1.0); }
