// The node that shows one textured rectangle: a rect of a texture (possibly stored turned),
// placed in an untrimmed content size with an offset, optionally mirrored, tinted by the
// displayed colour and opacity. Stand-alone it draws its own quad; batched it writes the quad
// into its batch node's atlas.
#ifndef FENNEC_SPRITE_NODES_CCSPRITE_H
#define FENNEC_SPRITE_NODES_CCSPRITE_H

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_FN_BEGIN

class CCSpriteBatchNode;
class CCSpriteFrame;
class CCTexture2D;
class CCTextureAtlas;

// A sprite in no atlas.
#define CCSpriteIndexNotInitialized 0xffffffff
// A sprite in no batch node's list of dirty quads.
#define kCCSpriteNotQueued 0xffffffff

class CCSprite : public CCNode, public CCTextureProtocol
{
public:
    static CCSprite* create();
    static CCSprite* create(const char* pszFileName);
    static CCSprite* create(const char* pszFileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* pTexture);
    static CCSprite* createWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    // The frame of that name in the sprite frame cache; a missing one is a misuse.
    static CCSprite* createWithSpriteFrameName(const char* pszSpriteFrameName);

    CCSprite();
    virtual ~CCSprite();

    virtual bool init();
    virtual bool initWithTexture(CCTexture2D* pTexture);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated);
    virtual bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual bool initWithSpriteFrameName(const char* pszSpriteFrameName);
    virtual bool initWithFile(const char* pszFilename);
    virtual bool initWithFile(const char* pszFilename, const CCRect& rect);

    // Texture protocol.
    virtual void setTexture(CCTexture2D* texture);
    virtual CCTexture2D* getTexture();
    virtual void setBlendFunc(ccBlendFunc blendFunc) { m_sBlendFunc = blendFunc; }
    virtual ccBlendFunc getBlendFunc() { return m_sBlendFunc; }

    // Node overrides.
    virtual void setPosition(const CCPoint& pos);
    virtual void setRotation(float fRotation);
    virtual void setRotationX(float fRotationX);
    virtual void setRotationY(float fRotationY);
    virtual void setSkewX(float sx);
    virtual void setSkewY(float sy);
    virtual void setScaleX(float fScaleX);
    virtual void setScaleY(float fScaleY);
    virtual void setScale(float fScale);
    virtual void setVertexZ(float fVertexZ);
    virtual void setAnchorPoint(const CCPoint& anchor);
    virtual void ignoreAnchorPointForPosition(bool value);
    virtual void setVisible(bool bVisible);
    virtual void addChild(CCNode* pChild);
    virtual void addChild(CCNode* pChild, int zOrder);
    virtual void addChild(CCNode* pChild, int zOrder, int tag);
    virtual void removeChild(CCNode* pChild, bool bCleanup);
    virtual void removeAllChildrenWithCleanup(bool bCleanup);
    virtual void reorderChild(CCNode* pChild, int zOrder);
    virtual void sortAllChildren();
    virtual void draw();
    virtual void updateTransform();

    // Colour overrides: the vertex colours follow the displayed colour and opacity.
    virtual void setColor(const ccColor3B& color3);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual void setOpacityModifyRGB(bool modify);
    virtual bool isOpacityModifyRGB();

    virtual CCSpriteBatchNode* getBatchNode() { return m_pobBatchNode; }
    virtual void setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode);
    virtual void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    virtual void setVertexRect(const CCRect& rect) { m_obRect = rect; }
    virtual void setDisplayFrame(CCSpriteFrame* pNewFrame);
    virtual bool isFrameDisplayed(CCSpriteFrame* pFrame);
    virtual CCSpriteFrame* displayFrame();
    // Shows the frame at the index of the cached animation of that name.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);
    virtual bool isDirty() { return m_bDirty; }
    // A batched sprite made dirty joins its batch node's list of quads to rewrite.
    virtual void setDirty(bool bDirty);
    virtual void setTextureCoords(CCRect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool bValue);

    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* pobTextureAtlas) { m_pobTextureAtlas = pobTextureAtlas; }
    unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    void setAtlasIndex(unsigned int uAtlasIndex) { m_uAtlasIndex = uAtlasIndex; }
    // Batched, the number the sprite took when its batch node last drew it.
    virtual unsigned int getDrawOrder() const;
    // The rect and the quad's texture coordinates are in the texture getTexture() gives: a
    // sprite that may change its texture when asked for it (a label) changes it first.
    virtual const CCRect& getTextureRect() { return m_obRect; }
    bool isTextureRectRotated() { return m_bRectRotated; }
    const CCPoint& getOffsetPosition() { return m_obOffsetPosition; }
    virtual ccV3F_C4B_T2F_Quad getQuad() { return m_sQuad; }
    bool isFlipX() { return m_bFlipX; }
    void setFlipX(bool bFlipX);
    bool isFlipY() { return m_bFlipY; }
    void setFlipY(bool bFlipY);

protected:
    friend class CCSpriteBatchNode;

    void updateColor();
    // The dirty half of updateTransform: recomputes the quad in batch space and writes it to
    // the atlas. Dirty sprite ancestors go first, as the quad is built on their transforms.
    void updateDirtyQuad();
    void writeBatchedQuad();
    // The node-to-batch-node transform.
    CCAffineTransform transformToBatch();
    // Batched: mark the quad for rewriting (once until the next update).
    void markBatchedDirty();
    // The batch node as the parent it is in the node tree.
    CCNode* batchNodeAsNode() const;

    // Laid out by size, largest first, so that no field leaves a gap behind it.
    CCTextureAtlas* m_pobTextureAtlas;
    CCSpriteBatchNode* m_pobBatchNode;
    CCTexture2D* m_pobTexture;
    unsigned int m_uAtlasIndex;
    // The sprite's place in its batch node's dirty list, kCCSpriteNotQueued when in none.
    unsigned int m_uDirtySlot;
    ccBlendFunc m_sBlendFunc;
    CCRect m_obRect;
    CCPoint m_obOffsetPosition;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    ccV3F_C4B_T2F_Quad m_sQuad;
    bool m_bDirty;
    bool m_bRecursiveDirty;
    bool m_bHasChildren;
    bool m_bShouldBeHidden;
    bool m_bRectRotated;
    bool m_bFlipX;
    bool m_bFlipY;
};

NS_FN_END

#endif
