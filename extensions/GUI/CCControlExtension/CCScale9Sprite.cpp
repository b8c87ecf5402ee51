/*
 * Draws an image region at any size by cutting it into nine slices: corners keep their size, edges
 * stretch along one axis and the centre along both. The init variants and setSpriteFrame end in
 * updateWithBatchNode, which cuts the slices and hangs them in a batch node that is this node's
 * child. Changing the size only marks the positions dirty; visit and getCascadeBoundingBox run
 * updatePositions when needed. Changing the caps or insets rebuilds all the slices, after which
 * the former content size is put back.
 */
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

#include <cmath>

#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

NS_FN_EXT_BEGIN

using namespace fennec;

namespace {

// These values serve as child tags and as indices into the nine-element slices array of
// updateWithBatchNode, so they must stay distinct and run from 0 to 8.
enum
{
    kPositionCentre = 0,
    kPositionTop,
    kPositionLeft,
    kPositionRight,
    kPositionBottom,
    kPositionTopRight,
    kPositionTopLeft,
    kPositionBottomRight,
    kPositionBottomLeft,
};

// A centre of zero width or height stretches to nothing rather than to infinity.
float stretch(float sizable, float centre)
{
    // 60 to fill with a centre of 20 gives 3. A zero centre gives infinity or, for 0/0, not a
    // number, and both become 0.
    const float scale = sizable / centre;
    return std::isfinite(scale) ? scale : 0.0f;
}

} // namespace

CCScale9Sprite::CCScale9Sprite()
    : m_insetLeft(0), m_insetTop(0), m_insetRight(0), m_insetBottom(0), m_spritesGenerated(false),
      m_spriteFrameRotated(false), m_positionsAreDirty(false), m_scale9Image(NULL), m_topLeft(NULL), m_top(NULL),
      m_topRight(NULL), m_left(NULL), m_centre(NULL), m_right(NULL), m_bottomLeft(NULL), m_bottom(NULL),
      m_bottomRight(NULL)
{
}

// The slices and the batch node are held by references of this object's own, apart from those of
// the child lists, so they are released here as well.
CCScale9Sprite::~CCScale9Sprite()
{
    releaseSlices();
    CC_SAFE_RELEASE(m_scale9Image);
}

// Drops the references that makeSlice got from new. The pointers become NULL, which is how
// updatePositions knows that there is nothing to place.
void CCScale9Sprite::releaseSlices()
{
    CC_SAFE_RELEASE_NULL(m_topLeft);
    CC_SAFE_RELEASE_NULL(m_top);
    CC_SAFE_RELEASE_NULL(m_topRight);
    CC_SAFE_RELEASE_NULL(m_left);
    CC_SAFE_RELEASE_NULL(m_centre);
    CC_SAFE_RELEASE_NULL(m_right);
    CC_SAFE_RELEASE_NULL(m_bottomLeft);
    CC_SAFE_RELEASE_NULL(m_bottom);
    CC_SAFE_RELEASE_NULL(m_bottomRight);
}

// Succeeds without an image: the sprite has no slices and draws nothing until setSpriteFrame or
// updateWithBatchNode supplies a texture.
bool CCScale9Sprite::init()
{
    return initWithBatchNode(NULL, CCRectZero, CCRectZero);
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, CCRect capInsets)
{
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

// All init variants come through here. A NULL batch node is accepted and leaves the sprite empty.
bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets)
{
    if (batchnode) {
        updateWithBatchNode(batchnode, rect, rotated, capInsets);
        setAnchorPoint(ccp(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

// The caller receives the reference from new and must keep it for releaseSlices; addChild takes
// another for the batch node. m_scale9Image has to be set first, and the texture must be the batch
// node's own, as batched sprites share one texture.
CCSprite* CCScale9Sprite::makeSlice(CCTexture2D* texture, CCRect rect, bool rotated, int z, int tag)
{
    CCSprite* slice = new CCSprite();
    slice->initWithTexture(texture, rect, rotated);
    m_scale9Image->addChild(slice, z, tag);
    return slice;
}

// Rebuilds the whole sprite: old children go, the region is cut anew and the size returns to the
// region's own. A NULL batch node returns false before anything is touched. A caller that wants to
// keep its content size must save it and set it again, as setCapInsets does.
bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets)
{
    if (!batchnode) {
        return false;
    }
    // Read before the rebuild, since the new slices start with default colour and opacity; both
    // are applied again at the end.
    const GLubyte opacity = getOpacity();
    const ccColor3B color = getColor();
    m_spriteFrameRotated = rotated;

    // Children a user added to this node go with the old slices.
    removeAllChildrenWithCleanup(true);
    releaseSlices();

    // setCapInsets passes the present batch node back in. It has just been removed from the
    // children, so this object's own reference is what keeps it alive. For a different node, the
    // new one is retained before the old one is released.
    if (m_scale9Image != batchnode) {
        CC_SAFE_RETAIN(batchnode);
        CC_SAFE_RELEASE(m_scale9Image);
        m_scale9Image = batchnode;
    }
    // A reused batch node still holds the former slices; without this they would be drawn along
    // with the new ones.
    m_scale9Image->removeAllChildrenWithCleanup(true);

    m_capInsets = capInsets;
    CCTexture2D* texture = m_scale9Image->getTexture();
    // A zero rectangle stands for the whole texture. This is how the variants without a region
    // work.
    if (rect.equals(CCRectZero) && texture) {
        const CCSize textureSize = texture->getContentSize();
        rect = CCRectMake(0, 0, textureSize.width, textureSize.height);
    }

    m_spriteRect = rect;
    m_originalSize = rect.size;
    m_preferredSize = m_originalSize;
    // Two values are kept: m_capInsets as the caller gave it, and this one, in which a zero
    // rectangle is replaced by real measures.
    m_capInsetsInternal = capInsets;
    const float w = rect.size.width;
    const float h = rect.size.height;
    // Without caps the region is cut into equal thirds: 90 by 60 gives a centre of (30, 20, 30,
    // 20).
    if (m_capInsetsInternal.equals(CCRectZero)) {
        m_capInsetsInternal = CCRectMake(w / 3, h / 3, w / 3, h / 3);
    }

    // The cap rectangle is the stretchable centre, not four margins: its origin gives the left and
    // top sizes, and what remains goes right and bottom. A 100 by 80 region with caps (20, 10, 50,
    // 40) leaves 30 for the right column and 30 for the bottom row.
    const float leftW = m_capInsetsInternal.origin.x;
    const float centerW = m_capInsetsInternal.size.width;
    const float rightW = w - (leftW + centerW);
    const float topH = m_capInsetsInternal.origin.y;
    const float centerH = m_capInsetsInternal.size.height;
    const float bottomH = h - (topH + centerH);

    // In the region's own coordinates, y running down from its top edge.
    CCRect slices[9];
    slices[kPositionTopLeft] = CCRectMake(0, 0, leftW, topH);
    slices[kPositionTop] = CCRectMake(leftW, 0, centerW, topH);
    slices[kPositionTopRight] = CCRectMake(leftW + centerW, 0, rightW, topH);
    slices[kPositionLeft] = CCRectMake(0, topH, leftW, centerH);
    slices[kPositionCentre] = CCRectMake(leftW, topH, centerW, centerH);
    slices[kPositionRight] = CCRectMake(leftW + centerW, topH, rightW, centerH);
    slices[kPositionBottomLeft] = CCRectMake(0, topH + centerH, leftW, bottomH);
    slices[kPositionBottom] = CCRectMake(leftW, topH + centerH, centerW, bottomH);
    slices[kPositionBottomRight] = CCRectMake(leftW + centerW, topH + centerH, rightW, bottomH);

    for (CCRect& r : slices) {
        // An upright region needs a plain shift from its own coordinates to those of the texture.
        if (!rotated) {
            r.origin.x += rect.origin.x;
            r.origin.y += rect.origin.y;
        } else {
            // The region is stored turned a quarter clockwise: a slice's display box lands at
            // the mirrored column of the texture region.
            const float x = rect.origin.x + rect.size.height - (r.origin.y + r.size.height);
            // The display column becomes the texture row. For a 100 by 80 region stored at (200,
            // 100), a top-left slice of 20 by 10 goes to x = 200 + 80 - 10 = 270 and y = 100. The
            // slice keeps its display size, and the rotated flag given to makeSlice accounts for
            // the turn.
            const float y = rect.origin.y + r.origin.x;
            r.origin = ccp(x, y);
        }
    }

    // The centre lies lowest, the edges above it and the corners on top, so where slices overlap
    // the less stretched one shows.
    m_centre = makeSlice(texture, slices[kPositionCentre], rotated, 0, kPositionCentre);
    m_top = makeSlice(texture, slices[kPositionTop], rotated, 1, kPositionTop);
    m_bottom = makeSlice(texture, slices[kPositionBottom], rotated, 1, kPositionBottom);
    m_left = makeSlice(texture, slices[kPositionLeft], rotated, 1, kPositionLeft);
    m_right = makeSlice(texture, slices[kPositionRight], rotated, 1, kPositionRight);
    m_topLeft = makeSlice(texture, slices[kPositionTopLeft], rotated, 2, kPositionTopLeft);
    m_topRight = makeSlice(texture, slices[kPositionTopRight], rotated, 2, kPositionTopRight);
    m_bottomLeft = makeSlice(texture, slices[kPositionBottomLeft], rotated, 2, kPositionBottomLeft);
    m_bottomRight = makeSlice(texture, slices[kPositionBottomRight], rotated, 2, kPositionBottomRight);

    // Goes through this class's own setContentSize, so the new slices are also marked for
    // placement.
    setContentSize(rect.size);
    addChild(m_scale9Image);
    // Colour and opacity have to pass two levels, from this node to the batch node and from there
    // to the slices, so both nodes need cascading enabled.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    m_scale9Image->setCascadeColorEnabled(true);
    m_scale9Image->setCascadeOpacityEnabled(true);

    // On the first build there is no earlier look to bring back, so this step is skipped.
    if (m_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_spritesGenerated = true;
    return true;
}

void CCScale9Sprite::setContentSize(const CCSize& size)
{
    // A size that is not a number would reach the slices' scales and the vertices: it counts as 0.
    CCNode::setContentSize(CCSizeMake(std::isnan(size.width) ? 0.0f : size.width,
                                      std::isnan(size.height) ? 0.0f : size.height));
    // Placement waits for the next visit or bounding box request, so several size changes in a row
    // cost one pass over the slices.
    m_positionsAreDirty = true;
}

// Fits the slices to the content size. For the 100 by 80 region cut at (20, 10, 50, 40) and a size
// of 200 by 160, the centre must fill 150 by 120, so both scales are 3 and the top-right corner
// goes to (170, 150).
void CCScale9Sprite::updatePositions()
{
    // An empty sprite has no slices. All nine are made and released together, so these five stand
    // for the rest.
    if (!(m_topLeft && m_topRight && m_bottomRight && m_bottomLeft && m_centre)) {
        return;
    }
    const CCSize size = m_obContentSize;
    const float sizableWidth = size.width - m_topLeft->getContentSize().width - m_topRight->getContentSize().width;
    const float sizableHeight =
        size.height - m_topLeft->getContentSize().height - m_bottomRight->getContentSize().height;
    const float horizontalScale = stretch(sizableWidth, m_centre->getContentSize().width);
    const float verticalScale = stretch(sizableHeight, m_centre->getContentSize().height);

    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);
    // Taken back from the scale rather than from the sizable width: for a zero-width centre both
    // are 0, and the right column then sits directly against the left one.
    const float rescaledWidth = m_centre->getContentSize().width * horizontalScale;
    const float rescaledHeight = m_centre->getContentSize().height * verticalScale;
    const float leftWidth = m_bottomLeft->getContentSize().width;
    const float bottomHeight = m_bottomLeft->getContentSize().height;

    // Sprites are anchored at their middle by default; with the anchor at the lower left, the
    // positions below are plain corner coordinates, and scaling grows a slice up and to the right.
    CCSprite* all[] = {m_bottomLeft, m_bottomRight, m_topLeft, m_topRight, m_left, m_right, m_bottom, m_top, m_centre};
    for (CCSprite* slice : all) {
        slice->setAnchorPoint(ccp(0, 0));
    }
    m_bottomLeft->setPosition(ccp(0, 0));
    m_bottomRight->setPosition(ccp(leftWidth + rescaledWidth, 0));
    m_topLeft->setPosition(ccp(0, bottomHeight + rescaledHeight));
    m_topRight->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    m_left->setPosition(ccp(0, bottomHeight));
    // Side edges stretch vertically only, and the top and bottom edges horizontally only, so that
    // borders keep their thickness. The corners get no scale at all.
    m_left->setScaleY(verticalScale);
    m_right->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight));
    m_right->setScaleY(verticalScale);
    m_bottom->setPosition(ccp(leftWidth, 0));
    m_bottom->setScaleX(horizontalScale);
    m_top->setPosition(ccp(leftWidth, bottomHeight + rescaledHeight));
    m_top->setScaleX(horizontalScale);
    m_centre->setPosition(ccp(leftWidth, bottomHeight));
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect, CCRect capInsets)
{
    CCAssert(file != NULL, "Invalid file for sprite");
    // The batch node is given room for the nine slices.
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::create(file, 9);
    if (!batchnode) {
        // An image that does not load gives no sprite, not an empty one that draws nothing.
        CCLog("CCScale9Sprite: could not load image %s", file);
        return false;
    }
    return initWithBatchNode(batchnode, rect, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect)
{
    CCAssert(file != NULL, "Invalid file for sprite");
    return initWithFile(file, rect, CCRectZero);
}

// The argument order tells this variant from (file, rect): here the rectangle is the stretchable
// centre, there it is the region of the texture.
bool CCScale9Sprite::initWithFile(CCRect capInsets, const char* file)
{
    CCAssert(file != NULL, "Invalid file for sprite");
    return initWithFile(file, CCRectZero, capInsets);
}

// Uses the whole texture cut into thirds, as both rectangles end up zero.
bool CCScale9Sprite::initWithFile(const char* file)
{
    CCAssert(file != NULL, "Invalid file for sprite");
    return initWithFile(file, CCRectZero);
}

// Takes region and rotation from the frame, so a frame stored turned in an atlas is cut correctly
// for display.
bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets)
{
    CCAssert(spriteFrame != NULL, "Invalid spriteFrame for sprite");
    CCTexture2D* texture = spriteFrame->getTexture();
    CCAssert(texture != NULL, "CCTexture must be not nil");
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(texture, 9);
    CCAssert(batchnode != NULL, "CCSpriteBatchNode must be not nil");
    return initWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame)
{
    CCAssert(spriteFrame != NULL, "Invalid spriteFrame for sprite");
    return initWithSpriteFrame(spriteFrame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets)
{
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCAssert(cache != NULL, "sharedSpriteFrameCache must be non-NULL");
    CCAssert(spriteFrameName != NULL, "spriteFrameName must be non-NULL");
    CCSpriteFrame* frame = cache->spriteFrameByName(spriteFrameName);
    CCAssert(frame != NULL, "CCSpriteFrame must be non-NULL");
    // Where the assertion does not stop the program, an unknown frame name ends here with false,
    // and the create variants then return NULL.
    if (!frame) {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, CCRectZero);
}

// Gives an empty sprite, ready for setSpriteFrame.
CCScale9Sprite* CCScale9Sprite::create()
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->init() ? sprite : NULL;
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect, CCRect capInsets)
{
    // Autoreleased first: a misuse check raised as a script error unwinds through here.
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithFile(file, rect, capInsets) ? sprite : NULL;
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithFile(file, rect) ? sprite : NULL;
}

CCScale9Sprite* CCScale9Sprite::create(CCRect capInsets, const char* file)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithFile(capInsets, file) ? sprite : NULL;
}

CCScale9Sprite* CCScale9Sprite::create(const char* file)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithFile(file) ? sprite : NULL;
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithSpriteFrame(spriteFrame, capInsets) ? sprite : NULL;
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithSpriteFrame(spriteFrame) ? sprite : NULL;
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithSpriteFrameName(spriteFrameName, capInsets) ? sprite : NULL;
}

// Unlike the variant with caps, this one also logs a failed initialisation before returning NULL.
CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName)
{
    CCAssert(spriteFrameName != NULL, "spriteFrameName must be non-NULL");
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    if (sprite->initWithSpriteFrameName(spriteFrameName)) {
        return sprite;
    }
    CCLog("Could not allocate CCScale9Sprite()");
    return NULL;
}

// Makes a second sprite from the same texture and region with other caps; NULL if this sprite has
// no image yet. The new sprite starts at the region's size, with default colour and opacity.
CCScale9Sprite* CCScale9Sprite::resizableSpriteWithCapInsets(CCRect capInsets)
{
    if (!m_scale9Image) {
        return NULL;
    }
    // A batch node of its own on the same texture: this sprite's batch node is its child and
    // cannot become the copy's too.
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(m_scale9Image->getTexture(), 9);
    if (!batchnode) {
        return NULL;
    }
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite->initWithBatchNode(batchnode, m_spriteRect, capInsets) ? sprite : NULL;
}

// Sets the content size and records the request. A later rebuild resets the recorded value to the
// region's size.
void CCScale9Sprite::setPreferredSize(CCSize size)
{
    setContentSize(size);
    m_preferredSize = size;
}

// The caps are in the region's own coordinates with y counted down from the top; a zero rectangle
// brings back the thirds. Does nothing without an image.
void CCScale9Sprite::setCapInsets(CCRect capInsets)
{
    if (!m_scale9Image) {
        return;
    }
    // The rebuild sets the size to that of the region, so the present size is saved here and put
    // back afterwards.
    const CCSize contentSize = m_obContentSize;
    updateWithBatchNode(m_scale9Image, m_spriteRect, m_spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

void CCScale9Sprite::updateCapInset()
{
    CCRect insets;
    // With all four insets 0 the sprite returns to equal thirds instead of becoming one centre
    // that covers the whole region.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        insets = CCRectZero;
    } else if (!m_spriteFrameRotated) {
        // Turns four margins into the centre rectangle: insets of 20 left, 10 top, 30 right and 30
        // bottom on a 100 by 80 region give (20, 10, 50, 40).
        insets = CCRectMake(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                            m_spriteRect.size.height - m_insetTop - m_insetBottom);
    } else {
        insets = CCRectMake(m_insetBottom, m_insetLeft, m_spriteRect.size.width - m_insetRight - m_insetLeft,
                            m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

// Each inset setter rebuilds all the slices at once, so setting four insets makes four rebuilds; a
// single setCapInsets makes one.
void CCScale9Sprite::setInsetLeft(float value)
{
    m_insetLeft = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetTop(float value)
{
    m_insetTop = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetRight(float value)
{
    m_insetRight = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetBottom(float value)
{
    m_insetBottom = value;
    updateCapInset();
}

// Shows another image in the same sprite. Caps go back to thirds and the size becomes the new
// frame's, while colour and opacity are carried over by updateWithBatchNode.
void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* spriteFrame)
{
    CCAssert(spriteFrame != NULL, "Invalid spriteFrame for sprite");
    CCAssert(spriteFrame->getTexture() != NULL, "CCTexture must be not nil");
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    updateWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), CCRectZero);
    // Cleared directly, because the setters would start a rebuild each time. Left as they were,
    // the old margins would return with the next inset that is set.
    m_insetLeft = 0;
    m_insetTop = 0;
    m_insetRight = 0;
    m_insetBottom = 0;
}

// The flag is cleared after placing, so an unchanged sprite costs one test per frame.
void CCScale9Sprite::placeSlicesIfDirty()
{
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
}

void CCScale9Sprite::visit()
{
    // Has to come before the children are drawn, or a resized sprite would show its slices at
    // their former places.
    placeSlicesIfDirty();
    CCNode::visit();
}

CCRect CCScale9Sprite::getCascadeBoundingBox(bool convertToWorld)
{
    // The box is gathered from the children, so a size set since the last draw must reach the
    // slices first.
    placeSlicesIfDirty();
    return CCNode::getCascadeBoundingBox(convertToWorld);
}

NS_FN_EXT_END
