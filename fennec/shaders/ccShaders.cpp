// Built-in GLSL sources. They name no precision: the header CCGLProgram puts in front of
// each gives every float and sampler its default.
#include "shaders/ccShaders.h"

// Holds the GLSL text that the shader cache's recipes pair into programs. The vertex stages
// multiply the position by CC_MVPMatrix, which is not declared here and so must come from the text
// put in front. Several fragment stages share one vertex stage, so the varyings they read must
// keep the names and types it writes, or the programs stop linking.
NS_FN_BEGIN

const GLchar* ccPositionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Opaque white leaves the texel unchanged, which is what lets the cache swap in
// ccPositionTexture_frag; a change to one of the two must keep that true.
const GLchar* ccPositionTextureColor_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// The same text under a second name: an edit to ccPositionTextureColor_vert changes this stage
// too.
const GLchar* ccPositionTextureA8Color_vert = ccPositionTextureColor_vert;

const GLchar* ccPositionTextureA8Color_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    // Alpha-only textures: the colour comes from the vertices.
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// The texel's own alpha is tested, before the vertex colour, so fading by vertex alpha discards
// nothing more. A texel equal to the limit goes too: with 0.5, alpha 0.5 is dropped and 0.6 is
// kept.
const GLchar* ccPositionTextureColorAlphaTest_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float CC_alpha_value;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    // Alpha testing is gone from ES 2.0; discarding does its work.
    if (texColor.a <= CC_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const GLchar* ccPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const GLchar* ccPositionColor_frag = R"(
varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const GLchar* ccPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texCoord;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const GLchar* ccPositionTexture_frag = R"(
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

const GLchar* ccPositionTexture_uColor_vert = ccPositionTexture_vert;

// One colour for the whole draw. GL sets uniforms to zero at link, so the output is transparent
// black until u_color is set.
const GLchar* ccPositionTexture_uColor_frag = R"(
uniform vec4 u_color;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

const GLchar* ccPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const GLchar* ccPosition_uColor_frag = R"(
varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// a_texcoord is spelt with a small c, unlike the other stages, and the recipe binds it by that
// spelling; renaming it here alone would leave its location to the linker. Colour (1, 0.5, 0) at
// alpha 0.5 goes out as (0.5, 0.25, 0, 0.5).
const GLchar* ccPositionColorLengthTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    // Premultiplied by alpha, as the draw node blends with (ONE, ONE_MINUS_SRC_ALPHA).
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = CC_MVPMatrix * a_position;
}
)";

// Coordinates (0.6, 0.8) have length 1 and still draw; (1, 1) has about 1.41, so step gives 0.
// Equal to (0, 0) at every vertex, they fill the whole shape.
const GLchar* ccPositionColorLengthTexture_frag = R"(
varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    // Inside the unit circle of the texture coordinates: the colour; outside: nothing.
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The weights add up to 1, so white stays white. The vertex colour is not used, so tint and vertex
// alpha have no effect.
const GLchar* ccPositionTextureGray_frag = R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_fragmentColor;

void main()
{
    vec4 col = texture2D(u_texture, v_texCoord);
    float grey = dot(col.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, col.a);
}
)";

// Both textures are read at the same coordinates, so the mask must share the texture's layout.
// Only alpha is masked: texture 1, mask 0.5 and vertex 0.5 give 0.25. Samplers start at unit 0, so
// u_mask needs a unit of its own set.
const GLchar* ccExSwitchMask_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;

void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    vec4 maskColor = texture2D(u_mask, v_texCoord);
    gl_FragColor = v_fragmentColor * vec4(texColor.rgb, maskColor.a * texColor.a);
}
)";

NS_FN_END
