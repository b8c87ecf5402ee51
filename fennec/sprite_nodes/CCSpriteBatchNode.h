// Draws every sprite of its tree with one GL call. It owns a texture atlas on one texture;
// each descendant sprite holds one quad of it at its atlas index, and the atlas order is kept
// equal to the sprite tree's draw order so that drawing the quads in order paints them back
// to front.
#ifndef FENNEC_SPRITE_NODES_CCSPRITEBATCHNODE_H
#define FENNEC_SPRITE_NODES_CCSPRITEBATCHNODE_H

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_FN_BEGIN

class CCArray;
class CCSprite;
class CCTexture2D;
class CCTextureAtlas;

// The capacity an atlas gets when none (0) is asked for.
#define kDefaultSpriteBatchCapacity 29

class CCSpriteBatchNode : public CCNode, public CCTextureProtocol
{
public:
    CCSpriteBatchNode();
    virtual ~CCSpriteBatchNode();

    static CCSpriteBatchNode* createWithTexture(CCTexture2D* tex, unsigned int capacity = kDefaultSpriteBatchCapacity);
    static CCSpriteBatchNode* create(const char* fileImage, unsigned int capacity = kDefaultSpriteBatchCapacity);

    virtual bool init();
    bool initWithTexture(CCTexture2D* tex, unsigned int capacity);
    bool initWithFile(const char* fileImage, unsigned int capacity);

    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* textureAtlas);
    // Every batched sprite of the tree, ordered by atlas index.
    CCArray* getDescendants() { return m_pobDescendants; }

    void increaseAtlasCapacity();
    void removeChildAtIndex(unsigned int index, bool doCleanup);
    void insertChild(CCSprite* child, unsigned int index);
    void appendChild(CCSprite* sprite);
    void removeSpriteFromAtlas(CCSprite* sprite);

    unsigned int rebuildIndexInOrder(CCSprite* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);
    void reorderBatch(bool reorder) { m_bReorderChildDirty = reorder; }

    // Texture protocol.
    virtual CCTexture2D* getTexture();
    virtual void setTexture(CCTexture2D* texture);
    virtual void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }
    virtual ccBlendFunc getBlendFunc() { return m_blendFunc; }

    // Node overrides.
    virtual void visit();
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void sortAllChildren();
    virtual void draw();

    // Quads written at a given index without the descendants bookkeeping (tile layers keep
    // their cells in cell order themselves).
    void insertQuadFromSprite(CCSprite* sprite, unsigned int index);
    void updateQuadFromSprite(CCSprite* sprite, unsigned int index);
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag);

protected:
    void updateAtlasIndex(CCSprite* sprite, int* curIndex);
    void swap(int oldIndex, int newIndex);
    void updateBlendFunc();
    // Grows the atlas until the index fits and a quad can be added.
    void makeRoomFor(unsigned int index);

    CCTextureAtlas* m_pobTextureAtlas;
    ccBlendFunc m_blendFunc;
    CCArray* m_pobDescendants;
};

NS_FN_END

#endif
