// A node that draws equally sized items cut from one texture as the quads of one texture
// atlas, in a single draw call, tinted through a colour uniform. Subclasses decide which item
// goes where by filling the quads in updateAtlasValues.
#ifndef FENNEC_BASE_NODES_CCATLASNODE_H
#define FENNEC_BASE_NODES_CCATLASNODE_H

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"

NS_FN_BEGIN

class CCTexture2D;
class CCTextureAtlas;

class CCAtlasNode : public CCNode, public CCTextureProtocol
{
public:
    CCAtlasNode();
    virtual ~CCAtlasNode();

    static CCAtlasNode* create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                               unsigned int itemsToRender);
    bool initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                          unsigned int itemsToRender);
    // False (with the log line) for a missing texture, an item size of 0 or items larger than
    // the texture, which would leave no whole item to draw.
    bool initWithTexture(CCTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                         unsigned int itemsToRender);

    virtual void updateAtlasValues();
    virtual void draw();

    virtual CCTexture2D* getTexture();
    virtual void setTexture(CCTexture2D* texture);
    virtual ccBlendFunc getBlendFunc() { return m_tBlendFunc; }
    virtual void setBlendFunc(ccBlendFunc blendFunc) { m_tBlendFunc = blendFunc; }

    virtual CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    virtual void setTextureAtlas(CCTextureAtlas* atlas);
    virtual unsigned int getQuadsToDraw() { return m_uQuadsToDraw; }
    virtual void setQuadsToDraw(unsigned int quads) { m_uQuadsToDraw = quads; }

    virtual const ccColor3B& getColor();
    virtual void setColor(const ccColor3B& color);
    virtual void setOpacity(GLubyte opacity);
    virtual void setOpacityModifyRGB(bool bValue);
    virtual bool isOpacityModifyRGB() { return m_bIsOpacityModifyRGB; }

    void setIgnoreContentScaleFactor(bool bIgnoreContentScaleFactor)
    {
        m_bIgnoreContentScaleFactor = bIgnoreContentScaleFactor;
    }

    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    unsigned int m_uItemsPerRow;
    unsigned int m_uItemsPerColumn;
    unsigned int m_uItemWidth;
    unsigned int m_uItemHeight;
    ccColor3B m_tColorUnmodified;
    CCTextureAtlas* m_pTextureAtlas;
    bool m_bIsOpacityModifyRGB;
    ccBlendFunc m_tBlendFunc;
    unsigned int m_uQuadsToDraw;
    GLint m_nUniformColor;
    bool m_bIgnoreContentScaleFactor;
};

NS_FN_END

#endif
