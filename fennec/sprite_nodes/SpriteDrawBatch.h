// Consecutive stand-alone sprites drawn with the same program, texture and blend function are
// drawn with one GL call: each sprite's quad is transformed to clip space with the matrices of
// its draw and kept in one buffer until the state changes or anything else draws.
#ifndef FENNEC_SPRITE_NODES_SPRITEDRAWBATCH_H
#define FENNEC_SPRITE_NODES_SPRITEDRAWBATCH_H

#include "ccTypes.h"
#include "platform/CCGL.h"

#include <cstddef>
#include <vector>

NS_FN_BEGIN

class CCGLProgram;
class CCTexture2D;

class SpriteDrawBatch
{
public:
    // Adds the quad (in the sprite's own space) as drawn with the current projection and
    // model-view matrices. False when the program is not one the batch draws: the caller draws
    // the sprite itself.
    static bool add(CCGLProgram* program, CCTexture2D* texture, const ccBlendFunc& blend,
                    const ccV3F_C4B_T2F_Quad& quad);
    // The same for `count` quads drawn with one matrix; each vertex takes `color` where given.
    static bool add(CCGLProgram* program, CCTexture2D* texture, const ccBlendFunc& blend,
                    const ccV3F_C4B_T2F_Quad* quads, size_t count, const ccColor4B* color);
    // Draws what is held back (the GL state cache does this before any other GL work).
    static void flush();
    // Sprites are batched unless switched off (tests compare both ways of drawing).
    static void setEnabled(bool enabled);
    static bool isEnabled();

private:
    // A quad corner in clip space, with its colour and texture coordinates.
    struct Vertex {
        GLfloat position[4];
        ccColor4B color;
        ccTex2F texCoords;
    };

    SpriteDrawBatch();
    static SpriteDrawBatch& shared();
    bool draws(CCGLProgram* program);
    void draw();

    std::vector<Vertex> m_vertices;
    std::vector<GLushort> m_indices;
    unsigned int m_uQuads;
    unsigned int m_uLimit;  // the quads this batch may take before it is drawn
    CCGLProgram* m_pProgram;
    GLuint m_uTexture;
    // Every texel of the texture opaque (CCTexture2D::isOpaque).
    bool m_bOpaqueTexture;
    ccBlendFunc m_tBlend;
    // Every vertex of the batch opaque white: drawn with the plain textured program, and
    // without blending when the texture is opaque too.
    bool m_bOpaqueWhite;
    // The last program asked about (retained, so that its address names it) and the answer.
    CCGLProgram* m_pCheckedProgram;
    bool m_bCheckedProgramDraws;
    bool m_bEnabled;
};

NS_FN_END

#endif
