// The emitter that draws every live particle as one textured, coloured, optionally rotated
// square: one quad per particle slot in a vertex buffer refilled after every step, a fixed
// index buffer, and one draw call per frame.
#ifndef FENNEC_PARTICLE_NODES_CCPARTICLESYSTEMQUAD_H
#define FENNEC_PARTICLE_NODES_CCPARTICLESYSTEMQUAD_H

#include "particle_nodes/CCParticleSystem.h"
#include "platform/CCGL.h"

NS_FN_BEGIN

class CCSpriteFrame;

class CCParticleSystemQuad : public CCParticleSystem
{
public:
    // An emitter read from a property-list file; NULL when the file cannot be used.
    static CCParticleSystemQuad* create(const char* plistFile);
    // 150 particles, no texture.
    static CCParticleSystemQuad* create();
    static CCParticleSystemQuad* createWithTotalParticles(unsigned int numberOfParticles);

    CCParticleSystemQuad();
    virtual ~CCParticleSystemQuad();

    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // Rebuilds the index array for the current total.
    void initIndices();
    // Texture coordinates of every quad from a rectangle of the texture, in points.
    void initTexCoordsWithRect(const CCRect& rect);
    void setTextureWithRect(CCTexture2D* texture, const CCRect& rect);
    virtual void setTexture(CCTexture2D* texture);
    // The frame's whole texture; frames with an offset are refused.
    void setDisplayFrame(CCSpriteFrame* spriteFrame);

    virtual void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition);
    virtual void postStep();
    virtual void draw();
    virtual void setTotalParticles(unsigned int totalParticles);
    // Joining a batch hands the quads to its atlas and gives up the own buffers; leaving it
    // builds them again, with the batch's texture.
    virtual void setBatchNode(CCParticleBatchNode* batchNode);

    // The most particles one emitter can draw: what its index type addresses.
    static unsigned int maxQuadParticles();

    const ccV3F_C4B_T2F_Quad* getQuads() const { return m_pQuads; }
    // GL_UNSIGNED_INT where the driver reads 32-bit indices, else GL_UNSIGNED_SHORT.
    GLenum getIndexType() const { return m_eIndexType; }
    GLuint getVertexArrayName() const { return m_uVAOname; }
    GLuint getVertexBufferName() const { return m_pBuffersVBO[0]; }

private:
    bool allocMemory();
    void freeMemory();
    void setupVBOandVAO();
    void deleteBuffers();
    void bindVertexLayout();
    size_t indexSize() const { return m_eIndexType == GL_UNSIGNED_INT ? 4 : 2; }
    bool fitsIndices(unsigned int numberOfParticles) const;
    void setTotalParticlesInBatch(unsigned int totalParticles);
    // This emitter's quads: its own, or its slice of the batch atlas.
    ccV3F_C4B_T2F_Quad* writableQuads();

    ccV3F_C4B_T2F_Quad* m_pQuads;
    // Six indices of m_eIndexType per slot.
    void* m_pIndices;
    GLenum m_eIndexType;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];  // [0] vertices, [1] indices
    // The texture rectangle last applied, so that grown quads get the same coordinates.
    CCRect m_tTextureRect;
    bool m_bHasTextureRect;
};

NS_FN_END

#endif
