// The GLSL ES 1.00 sources of the built-in programs. CCGLProgram puts the default precisions
// and the built-in uniform header in front of each; the sources name no precision of their own.
#ifndef FENNEC_SHADERS_CCSHADERS_H
#define FENNEC_SHADERS_CCSHADERS_H

#include "platform/CCGL.h"
#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

extern const GLchar* ccPosition_uColor_frag;
extern const GLchar* ccPosition_uColor_vert;

extern const GLchar* ccPositionColor_frag;
extern const GLchar* ccPositionColor_vert;

extern const GLchar* ccPositionTexture_frag;
extern const GLchar* ccPositionTexture_vert;

extern const GLchar* ccPositionTextureA8Color_frag;
extern const GLchar* ccPositionTextureA8Color_vert;

extern const GLchar* ccPositionTextureColor_frag;
extern const GLchar* ccPositionTextureColor_vert;

extern const GLchar* ccPositionTextureColorAlphaTest_frag;

extern const GLchar* ccPositionTexture_uColor_frag;
extern const GLchar* ccPositionTexture_uColor_vert;

extern const GLchar* ccPositionColorLengthTexture_frag;
extern const GLchar* ccPositionColorLengthTexture_vert;

extern const GLchar* ccPositionTextureGray_frag;
extern const GLchar* ccExSwitchMask_frag;

NS_FN_END

#endif
