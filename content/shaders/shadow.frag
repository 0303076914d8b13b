// The shadow map keeps depth only; the colour is never stored.
out vec4 o_colour;
void main() { o_colour = vec4(1.0); }
