// The sprite batch node: atlas set-up and growth, adding and removing sprite subtrees while the
// descendants stay numbered by atlas index, the re-sort that moves quads into draw order, and
// the one draw call.
#include "sprite_nodes/CCSpriteBatchNode.h"

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

// Keeps two parallel orders in step: the quads in the texture atlas and the descendants list,
// where a sprite's atlas index is its place in both. Adding a sprite appends it at the end and
// asks for a sort; visit then sorts before drawing, swapping quads and descendants together until
// they follow the child order. Sprites that change queue themselves on a dirty list, and drawing
// rewrites just those quads before the atlas is drawn. The tile-layer calls at the end place quads
// by explicit index instead, which breaks that correspondence, so they first switch off the
// draw-order numbering that depends on it.
NS_FN_BEGIN

namespace {

// Neither the index nor the type is checked here: callers stay below the array's count, and the
// cast relies on the array holding sprites only.
inline CCSprite* spriteAt(CCArray* array, unsigned int index)
{
    return static_cast<CCSprite*>(array->data->arr[index]);
}

} // namespace

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* tex, unsigned int capacity)
{
    // Autoreleased before the set-up, so a refused texture (a script error) leaks nothing.
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    batchNode->autorelease();
    batchNode->initWithTexture(tex, capacity);
    return batchNode;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileImage, unsigned int capacity)
{
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    batchNode->autorelease();
    batchNode->initWithFile(fileImage, capacity);
    return batchNode;
}

// The descendants list exists from construction: a node made by a script's new() and never
// initialised has no atlas, but can still be emptied and torn down.
CCSpriteBatchNode::CCSpriteBatchNode()
: m_pobTextureAtlas(NULL)
, m_pobDescendants(new CCArray())
, m_bAtlasFollowsTree(true)
, m_bDrawOrderValid(false)
, m_uDrawOrderBase(0)
, m_uDrawOrderCount(0)
{
    // The array has to be initialised before use, since the destructor and
    // removeAllChildrenWithCleanup read its data without a null check.
    m_pobDescendants->init();
    m_blendFunc.src = GL_ONE;
    m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

CCSpriteBatchNode::~CCSpriteBatchNode()
{
    // Sprites that outlive the batch node (a script holds them) go on stand-alone, without
    // pointers into it.
    for (CCSprite* sprite : m_dirtySprites) {
        // A sprite can be queued without being a descendant, because insertQuadFromSprite and
        // updateQuadFromSprite attach it without listing it; hence this pass as well as the next.
        // Forgetting a queued sprite blanks its slot instead of erasing it, so the list keeps its
        // length during the loop.
        if (sprite != NULL) {
            sprite->setBatchNode(NULL);
        }
    }
    ccArray* descendants = m_pobDescendants->data;
    for (unsigned int i = 0; i < descendants->num; ++i) {
        static_cast<CCSprite*>(descendants->arr[i])->setBatchNode(NULL);
    }
    // Released only after both loops, as detaching the sprites still reads the descendants list.
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    CC_SAFE_RELEASE(m_pobDescendants);
}

bool CCSpriteBatchNode::init()
{
    CCTexture2D* texture = new CCTexture2D();
    texture->autorelease();
    // Capacity 0 selects the default capacity in initWithTexture. The texture is still empty here;
    // a real one can be given later through setTexture.
    return initWithTexture(texture, 0);
}

bool CCSpriteBatchNode::initWithFile(const char* fileImage, unsigned int capacity)
{
    // A null file name skips the texture cache and passes on a null texture, so it meets the same
    // assertion as an image that gave no texture.
    CCTexture2D* texture = fileImage ? CCTextureCache::sharedTextureCache()->addImage(fileImage) : NULL;
    return initWithTexture(texture, capacity);
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* tex, unsigned int capacity)
{
    CCAssert(tex != NULL, "CCSpriteBatchNode::initWithTexture() - invalid tex");
    // Back to the premultiplied function first, because updateBlendFunc only switches to straight
    // alpha and would otherwise keep the choice made for an earlier texture.
    m_blendFunc.src = GL_ONE;
    m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    if (capacity == 0) {
        capacity = kDefaultSpriteBatchCapacity;
    }
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(tex, capacity)) {
        // A capacity the indices cannot address: an empty atlas that grows on demand instead.
        atlas->release();
        atlas = new CCTextureAtlas();
        atlas->initWithTexture(tex, kDefaultSpriteBatchCapacity);
    }
    // The old atlas is let go only once its replacement is ready. The new one arrives with the
    // reference from new, so it needs no retain, and it must be in place before updateBlendFunc,
    // which reads the texture through it.
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    m_pobTextureAtlas = atlas;
    updateBlendFunc();

    if (m_pChildren == NULL) {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(capacity);
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* textureAtlas)
{
    if (textureAtlas == m_pobTextureAtlas) {
        return;
    }
    // The node owns one reference to its atlas. The new one is retained before the old one is
    // released, so it survives even if the old atlas was what kept it alive.
    CC_SAFE_RETAIN(textureAtlas);
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    m_pobTextureAtlas = textureAtlas;
}

// ---------------------------------------------------------------- texture protocol

CCTexture2D* CCSpriteBatchNode::getTexture()
{
    return m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : NULL;
}

void CCSpriteBatchNode::setTexture(CCTexture2D* texture)
{
    CCAssert(m_pobTextureAtlas != NULL, "CCSpriteBatchNode: not initialised; make it with create or an init first");
    CCAssert(texture != NULL, "CCSpriteBatchNode: the texture must not be nil");
    // The atlas takes the texture first, since updateBlendFunc asks the atlas which texture to
    // judge.
    m_pobTextureAtlas->setTexture(texture);
    updateBlendFunc();
}

void CCSpriteBatchNode::updateBlendFunc()
{
    // Only ever moves away from premultiplied blending: a later premultiplied texture keeps
    // the straight-alpha function a plain one chose.
    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    // No texture at all is treated like one without premultiplied alpha.
    if (texture == NULL || !texture->hasPremultipliedAlpha()) {
        m_blendFunc.src = GL_SRC_ALPHA;
        m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

// ---------------------------------------------------------------- visit and draw

void CCSpriteBatchNode::visit()
{
    // No draw-order number of its own: its sprites take theirs while it draws.
    if (!m_bVisible) {
        return;
    }
    // The early return for a hidden node comes before this push, so pushes and pops stay balanced.
    kmGLPushMatrix();
    CCGridBase* grid = activeGridForVisit();
    // Sorting must precede draw: it changes atlas indices and swaps quads, while the dirty quads
    // written during the draw go to the index the sprite holds at that moment.
    sortAllChildren();
    transform();
    draw();
    endGridVisit(grid);
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::draw()
{
    // With no atlas or no quads, the answer is false before any GL state is touched, and nothing
    // is drawn.
    if (prepareToDraw()) {
        m_pobTextureAtlas->drawQuads();
    }
}

bool CCSpriteBatchNode::prepareToDraw()
{
    // No atlas: made by a script's new() and never initialised.
    if (m_pobTextureAtlas == NULL || m_pobTextureAtlas->getTotalQuads() == 0) {
        return false;
    }
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    // The rewritten quads must be in the atlas before drawQuads runs, which is why this belongs to
    // the preparation.
    updateDirtySprites();
    if (m_bAtlasFollowsTree) {
        // Each sprite's number is the base plus its place in the atlas, exactly what walking
        // the tree would have stamped.
        m_uDrawOrderBase = g_drawOrder;
        // The whole block of numbers is reserved at once. With a counter at 100 and three
        // descendants, the sprites get 101 to 103 and the counter moves on to 103, without a visit
        // to each sprite.
        m_uDrawOrderCount = m_pobDescendants->count();
        g_drawOrder += m_uDrawOrderCount;
        m_bDrawOrderValid = true;
    } else if (m_pChildren) {
        // Here the atlas index no longer tells a sprite's place in the tree, so the children are
        // walked through updateTransform instead of being numbered by arithmetic.
        ccArray* children = m_pChildren->data;
        for (unsigned int i = 0; i < children->num; ++i) {
            static_cast<CCNode*>(children->arr[i])->updateTransform();
        }
    }
    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    return true;
}

void CCSpriteBatchNode::updateDirtySprites()
{
    // By index: the list does not grow while it is worked through (writing a quad makes no
    // sprite dirty), and a sprite already brought up to date as an ancestor is skipped.
    for (size_t i = 0; i < m_dirtySprites.size(); ++i) {
        CCSprite* sprite = m_dirtySprites[i];
        if (sprite == NULL) {
            continue;
        }
        // The slot is cleared whether or not the quad still needs writing, because the list is
        // emptied below and an old slot number would then point at some other sprite's entry.
        sprite->m_uDirtySlot = kCCSpriteNotQueued;
        if (sprite->m_bDirty) {
            sprite->updateDirtyQuad();
        }
    }
    m_dirtySprites.clear();
}

void CCSpriteBatchNode::queueDirtySprite(CCSprite* sprite)
{
    // The slot is the list size before the push, which becomes the index of the new entry. The
    // sprite must not be queued already: a second call would overwrite its slot, and
    // forgetDirtySprite could then blank only the later entry.
    sprite->m_uDirtySlot = static_cast<unsigned int>(m_dirtySprites.size());
    m_dirtySprites.push_back(sprite);
}

void CCSpriteBatchNode::forgetDirtySprite(CCSprite* sprite)
{
    const unsigned int slot = sprite->m_uDirtySlot;
    // A sprite in no list carries kCCSpriteNotQueued, which fails the size test. The entry is
    // blanked, not erased, since erasing would shift the slots that later sprites remember;
    // updateDirtySprites skips the blanks.
    if (slot < m_dirtySprites.size() && m_dirtySprites[slot] == sprite) {
        m_dirtySprites[slot] = NULL;
    }
    sprite->m_uDirtySlot = kCCSpriteNotQueued;
}

bool CCSpriteBatchNode::drawOrderOfAtlasIndex(unsigned int index, unsigned int* order) const
{
    // A sprite added since the draw was not drawn: it keeps the number it has.
    if (!m_bDrawOrderValid || !m_bAtlasFollowsTree || index >= m_uDrawOrderCount) {
        return false;
    }
    *order = m_uDrawOrderBase + index + 1;
    return true;
}

void CCSpriteBatchNode::stopFollowingTheTree()
{
    // Called before quads or list entries are placed by explicit index. The numbers of the last
    // draw are dropped too, as they were worked out from positions that may no longer match.
    m_bAtlasFollowsTree = false;
    m_bDrawOrderValid = false;
}

// ---------------------------------------------------------------- children

void CCSpriteBatchNode::addChild(CCNode* child)
{
    CCNode::addChild(child);
}

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder)
{
    CCNode::addChild(child, zOrder);
}

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag)
{
    CCAssert(child != NULL, "child should not be null");
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    CCAssert(sprite != NULL, "CCSpriteBatchNode only supports CCSprites as children");
    // One draw call binds one texture, so the sprite must share it. GL texture names are compared,
    // not objects, so two texture objects with the same name count as equal.
    CCAssert(sprite->getTexture() && getTexture() && sprite->getTexture()->getName() == getTexture()->getName(),
             "CCSprite is not using the same texture id");
    CCNode::addChild(child, zOrder, tag);
    // Refused by the node tree's checks: the atlas stays as it was.
    if (child->getParent() != this) {
        return;
    }
    // Reached only once the child is in the tree, so a refused child gets neither a quad nor a
    // place among the descendants.
    appendChild(sprite);
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "the child should not be null");
    CCAssert(m_pChildren->containsObject(child), "Child doesn't belong to Sprite");
    if (zOrder == child->getZOrder()) {
        return;
    }
    // Nothing moves in the atlas here; the quads change places later, in sortAllChildren. An
    // unchanged z has already returned, which spares a needless sort.
    CCNode::reorderChild(child, zOrder);
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup)
{
    if (child == NULL) {
        return;
    }
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    CCAssert(sprite && m_pChildren->containsObject(sprite), "sprite batch node should contain the child");
    // The atlas goes first: this step walks the sprite's own children and keeps using the sprite
    // after the descendants list has dropped it, so the reference held by the children array is
    // still needed. CCNode::removeChild may then release the last one.
    removeSpriteFromAtlas(sprite);
    CCNode::removeChild(sprite, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup)
{
    CCAssert(m_pChildren && index < m_pChildren->count(), "removeChildAtIndex: index out of range");
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), doCleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    ccArray* descendants = m_pobDescendants->data;
    for (unsigned int i = 0; i < descendants->num; ++i) {
        // Detached while the descendants list still holds the sprites, because removing the
        // children may free those that nobody else keeps.
        static_cast<CCSprite*>(descendants->arr[i])->setBatchNode(NULL);
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_pobDescendants->removeAllObjects();
    if (m_pobTextureAtlas != NULL) {
        m_pobTextureAtlas->removeAllQuads();
    }
    // The remembered numbers belong to sprites that are gone; a sprite added before the next draw
    // would otherwise pick up one of them through its index.
    m_bDrawOrderValid = false;
}

// ---------------------------------------------------------------- sorting

void CCSpriteBatchNode::sortAllChildren()
{
    if (!m_bReorderChildDirty) {
        return;
    }
    if (m_pChildren && m_pChildren->count() > 0) {
        // Three steps that depend on their order: the direct children are sorted, then each sorts
        // its own subtree, and only then are indices handed out, as updateAtlasIndex trusts the
        // order it finds in the children arrays.
        CCNode::sortAllChildren();
        ccArray* children = m_pChildren->data;
        for (unsigned int i = 0; i < children->num; ++i) {
            static_cast<CCNode*>(children->arr[i])->sortAllChildren();
        }
        int index = 0;
        for (unsigned int i = 0; i < children->num; ++i) {
            updateAtlasIndex(static_cast<CCSprite*>(children->arr[i]), &index);
        }
    }
    m_bReorderChildDirty = false;
}

// Numbers a subtree in draw order: children with negative z, the sprite itself, then the rest.
// With the running index at 5 and children A (z -1) and B (z 2), A gets 5, the sprite 6 and B 7.
// The children must be sorted by z, since the first one that is not negative decides where the
// sprite goes.
void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* curIndex)
{
    CCArray* children = sprite->getChildren();
    const unsigned int count = children ? children->count() : 0;

    // Placing gives the sprite the running index, moving its quad there.
    auto place = [this, sprite, curIndex]() {
        // The old index is read before it is overwritten, since it says where the quad lies now.
        // Positions below the running index are final, so the swap only disturbs sprites still
        // waiting to be placed.
        const unsigned int oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(static_cast<unsigned int>(*curIndex));
        sprite->setOrderOfArrival(0);
        if (oldIndex != static_cast<unsigned int>(*curIndex)) {
            swap(static_cast<int>(oldIndex), *curIndex);
        }
        ++(*curIndex);
    };

    if (count == 0) {
        place();
        return;
    }
    bool placed = false;
    if (static_cast<CCNode*>(children->data->arr[0])->getZOrder() >= 0) {
        place();
        placed = true;
    }
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = static_cast<CCSprite*>(children->data->arr[i]);
        if (!placed && child->getZOrder() >= 0) {
            place();
            placed = true;
        }
        updateAtlasIndex(child, curIndex);
    }
    // Every child had a negative z, so the sprite is drawn after the whole of its subtree.
    if (!placed) {
        place();
    }
}

// Exchanges two entries in both the descendants list and the atlas. Only the displaced sprite, now
// at oldIndex, is renumbered here; the one moving to newIndex got its number from the caller. For
// X, Y, Z with Z placed first, the result is Z, Y, X, and X becomes 2.
void CCSpriteBatchNode::swap(int oldIndex, int newIndex)
{
    ccArray* descendants = m_pobDescendants->data;
    const unsigned int count = descendants->num;
    // An index outside the descendants is ignored; CCSpriteIndexNotInitialized, for one, turns
    // into -1 in the cast to int.
    if (oldIndex < 0 || newIndex < 0 || static_cast<unsigned int>(oldIndex) >= count ||
        static_cast<unsigned int>(newIndex) >= count) {
        return;
    }
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    std::swap(descendants->arr[oldIndex], descendants->arr[newIndex]);
    std::swap(quads[oldIndex], quads[newIndex]);
    static_cast<CCSprite*>(descendants->arr[oldIndex])->setAtlasIndex(static_cast<unsigned int>(oldIndex));
}

// ---------------------------------------------------------------- atlas bookkeeping

void CCSpriteBatchNode::increaseAtlasCapacity()
{
    const unsigned int capacity = m_pobTextureAtlas->getCapacity();
    // Grows by about a third: 29 becomes 40. The added one matters for small atlases, as without
    // it 0 would stay 0 and 1 would stay 1, and the loop in makeRoomFor would never end.
    const unsigned int quantity = (capacity + 1) * 4 / 3;
    CCLog("fennec: CCSpriteBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
          static_cast<unsigned long>(capacity), static_cast<unsigned long>(quantity));
    if (!m_pobTextureAtlas->resizeCapacity(quantity)) {
        CCLog("%s : %s", "increaseAtlasCapacity", "fennec: WARNING: Not enough memory to resize the atlas");
        CCAssert(false, "Not enough memory to resize the atlas");
    }
}

void CCSpriteBatchNode::makeRoomFor(unsigned int index)
{
    // Two conditions must hold before the loop ends: the index lies inside the capacity, and at
    // least one quad is free. One step may not be enough: for index 6, a capacity of 4 grows to 6,
    // which is still too small, and then to 9.
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        increaseAtlasCapacity();
    }
}

// Hands out indices from the given one and returns the next free one. It changes only the numbers
// stored in the sprites and moves no quads. Two passes over the children, negative z before the
// parent and the others after it, make it independent of how the two groups are mixed.
unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCSprite* parent, unsigned int index)
{
    CCArray* children = parent->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = spriteAt(children, i);
        if (child->getZOrder() < 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    // The batch node may itself be the root of the walk; it has no quad, so it uses up no index.
    if (static_cast<CCNode*>(parent) != static_cast<CCNode*>(this)) {
        parent->setAtlasIndex(index);
        ++index;
    }
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = spriteAt(children, i);
        if (child->getZOrder() >= 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite)
{
    // Follows the last child at each level down to a sprite without children and takes its index.
    // No indices are compared, so the result rests on the order of the children arrays.
    CCArray* children = sprite->getChildren();
    if (children == NULL || children->count() == 0) {
        return sprite->getAtlasIndex();
    }
    return highestAtlasIndexInChild(static_cast<CCSprite*>(children->lastObject()));
}

unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite)
{
    CCArray* children = sprite->getChildren();
    if (children == NULL || children->count() == 0) {
        return sprite->getAtlasIndex();
    }
    return lowestAtlasIndexInChild(spriteAt(children, 0));
}

// Finds where a child's quad belongs from its parent and the brother before it, whose indices must
// already be up to date.
unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z)
{
    CCNode* parentNode = sprite->getParent();
    CCArray* brothers = parentNode->getChildren();
    const unsigned int childIndex = brothers->indexOfObject(sprite);
    const bool ignoreParent = parentNode == static_cast<CCNode*>(this);
    CCSprite* previous = childIndex > 0 && childIndex != CC_INVALID_INDEX ? spriteAt(brothers, childIndex - 1) : NULL;

    if (ignoreParent) {
        return childIndex == 0 ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    CCSprite* parent = static_cast<CCSprite*>(parentNode);
    if (childIndex == 0) {
        // The first child. With the parent at 4, a negative z gives 4, so that inserting there
        // pushes the parent to 5 and draws the child beneath it; any other z gives 5, directly
        // above the parent.
        return z < 0 ? parent->getAtlasIndex() : parent->getAtlasIndex() + 1;
    }
    if ((previous->getZOrder() < 0 && z < 0) || (previous->getZOrder() >= 0 && z >= 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    // The previous brother is below the parent and this child above it, so it is the first one to
    // follow the parent's own quad.
    return parent->getAtlasIndex() + 1;
}

void CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned int index)
{
    // The batch node is set before the sprite is made dirty, because a sprite joins the dirty list
    // of the batch node it belongs to.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) {
        increaseAtlasCapacity();
    }
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_pobDescendants->insertObject(sprite, index);

    ccArray* descendants = m_pobDescendants->data;
    // The insertion moved the later entries up by one, so their stored indices follow. This must
    // finish before the children are inserted, as atlasIndexForChild reads those indices.
    for (unsigned int i = index + 1; i < descendants->num; ++i) {
        CCSprite* later = static_cast<CCSprite*>(descendants->arr[i]);
        later->setAtlasIndex(later->getAtlasIndex() + 1);
    }
    CCArray* children = sprite->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = spriteAt(children, i);
        insertChild(child, atlasIndexForChild(child, child->getZOrder()));
    }
}

void CCSpriteBatchNode::appendChild(CCSprite* sprite)
{
    // The subtree goes to the end, parent before children whatever their z, so no other sprite
    // needs renumbering. The flag makes the next sortAllChildren move the quads to their proper
    // places.
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) {
        increaseAtlasCapacity();
    }
    m_pobDescendants->addObject(sprite);
    // With three descendants already listed, the new sprite becomes the fourth and takes index 3.
    const unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);

    CCArray* children = sprite->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        appendChild(spriteAt(children, i));
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite)
{
    // The quad goes first, while the sprite's index still names it.
    m_pobTextureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(NULL);

    const unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index != CC_INVALID_INDEX) {
        m_pobDescendants->removeObjectAtIndex(index);
        ccArray* descendants = m_pobDescendants->data;
        // Later sprites close the gap before the children are removed, so each child's index names
        // its quad again. With A 0, B 1, B's child C 2 and D 3, removing B makes C 1 and D 2;
        // removing C then makes D 1.
        for (unsigned int i = index; i < descendants->num; ++i) {
            CCSprite* later = static_cast<CCSprite*>(descendants->arr[i]);
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }
    CCArray* children = sprite->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        removeSpriteFromAtlas(spriteAt(children, i));
    }
}

// ---------------------------------------------------------------- tile-layer support

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned int index)
{
    CCAssert(sprite != NULL, "Argument must be non-NULL");
    CCAssert(dynamic_cast<CCSprite*>(static_cast<CCNode*>(sprite)), "CCSpriteBatchNode only supports CCSprites as children");
    // The sprite gets a quad but no entry among the descendants, so from here on an atlas index no
    // longer matches a place in that list.
    stopFollowingTheTree();
    makeRoomFor(index);
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    // The quad inserted above is only the sprite's current copy; marking it dirty and updating at
    // once writes the one computed for its position in the batch.
    sprite->setDirty(true);
    sprite->updateTransform();
}

void CCSpriteBatchNode::updateQuadFromSprite(CCSprite* sprite, unsigned int index)
{
    CCAssert(sprite != NULL, "Argument must be non-nil");
    CCAssert(dynamic_cast<CCSprite*>(static_cast<CCNode*>(sprite)), "CCSpriteBatchNode only supports CCSprites as children");
    // Unlike insertQuadFromSprite, this adds no quad and shifts none: the update below writes over
    // the one at the index.
    stopFollowingTheTree();
    makeRoomFor(index);
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag)
{
    CCAssert(child != NULL, "Argument must be non-NULL");
    CCAssert(dynamic_cast<CCSprite*>(static_cast<CCNode*>(child)), "CCSpriteBatchNode only supports CCSprites as children");
    if (!acceptsSubtree(child)) {
        return this;
    }
    stopFollowingTheTree();
    // The z value serves as the atlas index here and as the z order further down, so both orders
    // agree.
    child->setAtlasIndex(z);

    ccArray* descendants = m_pobDescendants->data;
    unsigned int i = 0;
    // Keeps the descendants ascending by atlas index, though gaps are allowed: with 2, 5 and 9
    // listed, z 6 goes between 5 and 9. An equal index is placed before the existing one.
    while (i < descendants->num && static_cast<CCSprite*>(descendants->arr[i])->getAtlasIndex() < z) {
        ++i;
    }
    m_pobDescendants->insertObject(child, i);
    // The base class is named on purpose: this class's own addChild would go on to appendChild,
    // which adds a quad and a second entry among the descendants.
    CCNode::addChild(child, static_cast<int>(z), aTag);
    reorderBatch(false);
    return this;
}

NS_FN_END
