// A growable array of textured quads for one texture, with the index buffer that draws any run
// of them in one call. The quads live in main memory, and GL reads them from there at each
// draw: the software rasteriser keeps no copy of its own and nothing is uploaded.
#ifndef FENNEC_TEXTURES_CCTEXTUREATLAS_H
#define FENNEC_TEXTURES_CCTEXTUREATLAS_H

#include "ccTypes.h"
#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

NS_FN_BEGIN

class CCTexture2D;

class CCTextureAtlas : public CCObject
{
public:
    CCTextureAtlas();
    virtual ~CCTextureAtlas();

    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    void updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    void removeAllQuads();
    bool resizeCapacity(unsigned int newCapacity);
    void increaseTotalQuadsWith(unsigned int amount);
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    void drawQuads();
    void drawNumberOfQuads(unsigned int n, unsigned int start = 0);
    // Draws the quads of the runs [runs[2i], runs[2i + 1]), in the order given: a GL call a run,
    // counted as one draw.
    void drawQuadRuns(const unsigned int* runs, unsigned int runCount);

    void setDirty(bool dirty) { m_bDirty = dirty; }
    bool isDirty() const { return m_bDirty; }

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual CCTexture2D* getTexture() { return m_pTexture; }
    virtual void setTexture(CCTexture2D* texture);
    // Hands out the quads for writing, so the atlas counts as changed.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    // Takes ownership of the array; nothing is freed or marked.
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads) { m_pQuads = quads; }

    // GL_UNSIGNED_INT when the driver reads 32-bit indices (GL_OES_element_index_uint), so an
    // atlas is not limited to 16,384 quads; GL_UNSIGNED_SHORT otherwise.
    GLenum getIndexType() const { return m_eIndexType; }
    // Whether the current driver reads 32-bit indices; other quad drawers choose the same way.
    static bool supportsThirtyTwoBitIndices();
    // The largest capacity the index type allows.
    unsigned int getMaxCapacity() const;

private:
    // Writes the index pattern for the whole capacity into the index buffer; false when the
    // pattern's memory could not be had.
    bool setupIndexBuffer();
    // Puts the plain textured program in use in place of the built-in textured, coloured one
    // when every quad of the runs (first, end pairs) is opaque white; when the texture is
    // opaque too, switches off a source-over blending for the draw. True when it did: the
    // caller calls ccGLResumeBlending once it has drawn.
    bool useProgramForOpaqueWhite(const unsigned int* runs, unsigned int runCount);
    // Binds the texture, the quads as the vertex arrays and the index buffer.
    void bindForDrawing();
    void finishDrawing();
    size_t indexSize() const { return m_eIndexType == GL_UNSIGNED_INT ? 4 : 2; }

    GLuint m_uIndexBuffer;     // capacity x 6 indices of getIndexType(), in GL memory only
    bool m_bDirty;
    GLenum m_eIndexType;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    CCTexture2D* m_pTexture;
    ccV3F_C4B_T2F_Quad* m_pQuads;
};

NS_FN_END

#endif
