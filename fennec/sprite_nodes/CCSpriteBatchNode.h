// Draws every sprite of its tree with one GL call. It owns a texture atlas on one texture;
// each descendant sprite holds one quad of it at its atlas index, and the atlas order is kept
// equal to the sprite tree's draw order so that drawing the quads in order paints them back
// to front.
#ifndef FENNEC_SPRITE_NODES_CCSPRITEBATCHNODE_H
#define FENNEC_SPRITE_NODES_CCSPRITEBATCHNODE_H

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"

#include <vector>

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

    // The list of sprites whose quads the next draw rewrites: a sprite joins it when it becomes
    // dirty and leaves it when it leaves the batch node or dies.
    void queueDirtySprite(CCSprite* sprite);
    void forgetDirtySprite(CCSprite* sprite);
    // The draw-order number of the sprite at an atlas index in the last draw, when the atlas
    // order was the draw order of the sprite tree then; false otherwise.
    bool drawOrderOfAtlasIndex(unsigned int index, unsigned int* order) const;

protected:
    void updateAtlasIndex(CCSprite* sprite, int* curIndex);
    void swap(int oldIndex, int newIndex);
    void updateBlendFunc();
    // Grows the atlas until the index fits and a quad can be added.
    void makeRoomFor(unsigned int index);
    void updateDirtySprites();
    // Everything a draw does before the atlas draws its quads: the program, the dirty quads,
    // the draw-order numbers, the blend function. False when there is nothing to draw.
    bool prepareToDraw();
    // The quads of a tile layer are not its descendants: it numbers them itself.
    void stopFollowingTheTree();

    CCTextureAtlas* m_pobTextureAtlas;
    ccBlendFunc m_blendFunc;
    CCArray* m_pobDescendants;
    // Sprites to rewrite at the next draw, in the order they became dirty; NULL where one left.
    // Emptied by each draw and kept at its largest size, so a frame allocates nothing.
    std::vector<CCSprite*> m_dirtySprites;
    // While the descendants are exactly the atlas's quads, the atlas order is the tree's draw
    // order: a draw then numbers its sprites from one base without walking them.
    bool m_bAtlasFollowsTree;
    bool m_bDrawOrderValid;
    unsigned int m_uDrawOrderBase;
    unsigned int m_uDrawOrderCount;
};

NS_FN_END

#endif
