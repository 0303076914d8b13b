// What every image pass reads: the image so far, across the target.
in vec2 v_uv;
uniform sampler2D u_image;
