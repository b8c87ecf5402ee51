// Sprites: set-up, texture rect and coordinates, colour, flips, display frames, the
// stand-alone draw and the quad a batched sprite writes into its atlas.
#include "sprite_nodes/CCSprite.h"

#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCGL.h"
#include "platform/ios/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "sprite_nodes/SpriteDrawBatch.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <cstdio>
#include <cstring>

// Maintains one quad of four corners per sprite, with positions, texture coordinates and colours,
// and gets it drawn in one of two ways. A stand-alone sprite keeps its corners in its own space
// and submits them in draw. A batched sprite has its corners worked out in the batch node's space
// when the quad is written, and then copied into the shared atlas at the sprite's index. Geometry
// changes therefore mark and queue a batched sprite, while colour changes go straight to its atlas
// slot once it has one. The initialisers end in the three-argument initWithTexture, which sets the
// state the other methods build on.
NS_FN_BEGIN

namespace {

// The key under which the texture cache shares one white texture among the sprites that have none
// of their own.
const char* const kWhiteTextureKey = "cc_2x2_white_image";

// A new sprite is autoreleased before its initialiser runs: a refused argument is a script
// error that unwinds from inside the initialiser, and the pool still frees the sprite then.
template <typename T>
T* newAutoreleased()
{
    T* object = new T();
    object->autorelease();
    return object;
}

// The sprite when its initialiser succeeded; otherwise it is deleted at once, which also takes
// it out of the pool.
template <typename T>
T* keptOrNull(T* object, bool ok)
{
    if (ok) {
        return object;
    }
    delete object;
    return NULL;
}

} // namespace

CCSprite* CCSprite::create()
{
    CCSprite* sprite = newAutoreleased<CCSprite>();
    return keptOrNull(sprite, sprite->init());
}

CCSprite* CCSprite::create(const char* pszFileName)
{
    CCSprite* sprite = newAutoreleased<CCSprite>();
    return keptOrNull(sprite, sprite->initWithFile(pszFileName));
}

CCSprite* CCSprite::create(const char* pszFileName, const CCRect& rect)
{
    CCSprite* sprite = newAutoreleased<CCSprite>();
    return keptOrNull(sprite, sprite->initWithFile(pszFileName, rect));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture)
{
    CCSprite* sprite = newAutoreleased<CCSprite>();
    return keptOrNull(sprite, sprite->initWithTexture(pTexture));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture, const CCRect& rect)
{
    CCSprite* sprite = newAutoreleased<CCSprite>();
    return keptOrNull(sprite, sprite->initWithTexture(pTexture, rect));
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    // NULL gives NULL quietly here, while initWithSpriteFrame asserts on it.
    if (pSpriteFrame == NULL) {
        return NULL;
    }
    CCSprite* sprite = newAutoreleased<CCSprite>();
    return keptOrNull(sprite, sprite->initWithSpriteFrame(pSpriteFrame));
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* pszSpriteFrameName)
{
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    if (frame == NULL) {
        // snprintf cuts a long name to the buffer instead of running past it.
        char message[256];
        snprintf(message, sizeof(message), "Invalid spriteFrameName: %s", pszSpriteFrameName);
        CCAssert(false, message);
    }
    return createWithSpriteFrame(frame);
}

CCSprite::CCSprite()
: m_pobTextureAtlas(NULL)
, m_pobBatchNode(NULL)
, m_pobTexture(NULL)
, m_uAtlasIndex(CCSpriteIndexNotInitialized)
, m_uDirtySlot(kCCSpriteNotQueued)
, m_obRect(CCRectZero)
, m_obOffsetPosition(CCPointZero)
, m_obUnflippedOffsetPositionFromCenter(CCPointZero)
, m_bDirty(false)
, m_bRecursiveDirty(false)
, m_bHasChildren(false)
, m_bShouldBeHidden(false)
, m_bRectRotated(false)
, m_bFlipX(false)
, m_bFlipY(false)
{
    // These factors suit colours already multiplied by their alpha; updateBlendFunc chooses again
    // when a texture is set.
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    memset(&m_sQuad, 0, sizeof(m_sQuad));
}

CCSprite::~CCSprite()
{
    // A sprite written through without being a descendant (a tile layer's reused tile) can
    // die while its batch node still lists it.
    if (m_uDirtySlot != kCCSpriteNotQueued && m_pobBatchNode) {
        // Without this the batch node's list would keep a pointer to a dead sprite.
        m_pobBatchNode->forgetDirtySprite(this);
    }
    CC_SAFE_RELEASE(m_pobTexture);
}

bool CCSprite::init()
{
    return initWithTexture(NULL, CCRectZero);
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture)
{
    CCAssert(pTexture != NULL, "Invalid texture for sprite");
    CCRect rect = CCRectZero;
    rect.size = pTexture->getContentSize();
    return initWithTexture(pTexture, rect);
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect)
{
    return initWithTexture(pTexture, rect, false);
}

// Resets the sprite to a stand-alone one. The texture may be NULL, in which case setTexture puts
// the shared white one in its place. CCGraySprite overrides this method to swap the program
// afterwards, so the program set here is a default.
bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated)
{
    if (!CCNode::init()) {
        return false;
    }
    // Cleared directly, so that the setters below take their stand-alone paths and setDirty queues
    // nothing.
    m_pobBatchNode = NULL;
    m_bRecursiveDirty = false;
    setDirty(false);

    _isOpacityModifyRGB = true;
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    m_bFlipX = m_bFlipY = false;

    setAnchorPoint(ccp(0.5f, 0.5f));
    m_obOffsetPosition = CCPointZero;
    m_bHasChildren = false;

    memset(&m_sQuad, 0, sizeof(m_sQuad));
    // The memset leaves the corner colours at zero, which would draw nothing; white at full alpha
    // shows the texture unchanged.
    const ccColor4B white = {255, 255, 255, 255};
    m_sQuad.bl.colors = white;
    m_sQuad.br.colors = white;
    m_sQuad.tl.colors = white;
    m_sQuad.tr.colors = white;

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));

    // The texture goes in before the rect, because the texture coordinates are fractions of its
    // pixel size and are not computed without one.
    setTexture(pTexture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(NULL);
    return true;
}

bool CCSprite::initWithFile(const char* pszFilename)
{
    CCAssert(pszFilename != NULL, "Invalid filename for sprite");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    // An image that cannot be loaded is an ordinary failure: the creator then deletes the sprite
    // and returns NULL.
    if (texture == NULL) {
        return false;
    }
    CCRect rect = CCRectZero;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithFile(const char* pszFilename, const CCRect& rect)
{
    CCAssert(pszFilename != NULL, "");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    if (texture == NULL) {
        return false;
    }
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    CCAssert(pSpriteFrame != NULL, "");
    // The first call sets the sprite up with the bare rect; setDisplayFrame then adds what it
    // lacks, namely the rotation, the trim offset and the untrimmed size.
    const bool ok = initWithTexture(pSpriteFrame->getTexture(), pSpriteFrame->getRect());
    setDisplayFrame(pSpriteFrame);
    return ok;
}

bool CCSprite::initWithSpriteFrameName(const char* pszSpriteFrameName)
{
    CCAssert(pszSpriteFrameName != NULL, "");
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    return initWithSpriteFrame(frame);
}

// ---------------------------------------------------------------- texture

static CCTexture2D* sharedWhiteTexture()
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = cache->textureForKey(kWhiteTextureKey);
    if (texture) {
        return texture;
    }
    // Two by two pixels of four bytes each make 16 bytes. With each byte at 0xff the texture is
    // opaque white, so a sprite without an image shows as a plain rectangle in its own colour.
    unsigned char pixels[16];
    memset(pixels, 0xff, sizeof(pixels));
    CCImage* image = new CCImage();
    const bool ok = image->initWithImageData(pixels, sizeof(pixels), CCImage::kFmtRawData, 2, 2, 8);
    CCAssert(ok, "The 2x2 empty texture was created unsuccessfully.");
    texture = cache->addUIImage(image, kWhiteTextureKey);
    image->release();
    return texture;
}

void CCSprite::setTexture(CCTexture2D* texture)
{
    // Textures are compared by GL name, so two texture objects with the same name pass. A batched
    // sprite may not be given NULL, as the white texture would not be the atlas's.
    CCAssert(!m_pobBatchNode || (texture && m_pobTextureAtlas && m_pobTextureAtlas->getTexture() &&
                                 texture->getName() == m_pobTextureAtlas->getTexture()->getName()),
             "CCSprite: Batched sprites should use the same texture as the batchnode");
    // The swap comes before the comparison below, so setting NULL twice finds the white texture
    // already in place and changes nothing.
    if (texture == NULL) {
        texture = sharedWhiteTexture();
    }
    // In a batch the check above has shown that the texture matches the atlas's, so there is
    // nothing to exchange.
    if (m_pobBatchNode || m_pobTexture == texture) {
        return;
    }
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    // The new texture may differ in how its alpha is stored, so the blend factors and the colour
    // rule are chosen again.
    updateBlendFunc();
}

CCTexture2D* CCSprite::getTexture()
{
    return m_pobTexture;
}

void CCSprite::updateBlendFunc()
{
    CCAssert(!m_pobBatchNode,
             "CCSprite: updateBlendFunc doesn't work when the sprite is rendered using a CCSpriteBatchNode");
    // Premultiplied texels already carry their alpha, so the source factor is one and the vertex
    // colour has to be scaled by opacity too. Otherwise the blend does the multiplying and the
    // vertex colour stays unscaled. The factors and the colour rule must change together, or a
    // faded sprite comes out too bright or too dark.
    if (m_pobTexture && m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc.src = GL_ONE;
        m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        setOpacityModifyRGB(true);
    } else {
        m_sBlendFunc.src = GL_SRC_ALPHA;
        m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        setOpacityModifyRGB(false);
    }
}

// ---------------------------------------------------------------- rect and coordinates

void CCSprite::setTextureRect(const CCRect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize)
{
    // Set before the texture coordinates are worked out, because setTextureCoords picks its layout
    // from this flag.
    m_bRectRotated = rotated;
    setContentSize(untrimmedSize);
    m_obTextureSize = untrimmedSize;
    setVertexRect(rect);
    setTextureCoords(rect);

    // Starts from the unflipped offset each time, so flipping back and forth does not build up. A
    // flip mirrors the image about the centre, which negates the offset on that axis.
    CCPoint relativeOffset = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (m_bFlipY) {
        relativeOffset.y = -relativeOffset.y;
    }
    // Turns the offset between centres into the lower left corner of the trimmed image within the
    // untrimmed box. With a content size of 100 by 80, a rect of 60 by 40 and an offset of (5,
    // -10), x is 5 + 20 = 25 and y is -10 + 20 = 10, so the image covers 25 to 85 and 10 to 50.
    m_obOffsetPosition.x = relativeOffset.x + (m_obContentSize.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relativeOffset.y + (m_obContentSize.height - m_obRect.size.height) / 2;

    // A batched sprite's corners depend on its transform, so they are left to writeBatchedQuad;
    // the texture coordinates are already in the quad and go to the atlas with them.
    if (m_pobBatchNode) {
        setDirty(true);
        return;
    }
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_obRect.size.width;
    const float y2 = y1 + m_obRect.size.height;
    // Corners in the sprite's own space with z at zero.
    m_sQuad.bl.vertices = vertex3(x1, y1, 0);
    m_sQuad.br.vertices = vertex3(x2, y1, 0);
    m_sQuad.tl.vertices = vertex3(x1, y2, 0);
    m_sQuad.tr.vertices = vertex3(x2, y2, 0);
}

void CCSprite::setTextureCoords(CCRect rect)
{
    // The rect is in points and the texture's size in pixels, so both have to be in pixels before
    // dividing.
    rect = ccRectPointsToPixels(rect);
    // In a batch the quad is drawn from the atlas's texture, so that one sets the scale.
    CCTexture2D* tex = m_pobBatchNode ? (m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : NULL) : m_pobTexture;
    if (tex == NULL) {
        return;
    }
    const float atlasWidth = static_cast<float>(tex->getPixelsWide());
    const float atlasHeight = static_cast<float>(tex->getPixelsHigh());

    // The image lies turned by a quarter in the texture, so the sprite's height runs along the
    // texture's width. For an origin of (10, 20), a size of 30 by 50 and a texture of 100 by 200
    // pixels, left is 0.1, right (10 + 50) / 100 = 0.6, top 0.1 and bottom (20 + 30) / 200 = 0.25.
    if (m_bRectRotated) {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // Because of the turn, the sprite's horizontal axis runs from top to bottom in the
        // texture, so a horizontal flip swaps those two.
        if (m_bFlipX) {
            std::swap(top, bottom);
        }
        if (m_bFlipY) {
            std::swap(left, right);
        }
        // Going from the left to the right corner of the sprite moves from top to bottom in the
        // texture.
        m_sQuad.bl.texCoords = tex2(left, top);
        m_sQuad.br.texCoords = tex2(left, bottom);
        m_sQuad.tl.texCoords = tex2(right, top);
        m_sQuad.tr.texCoords = tex2(right, bottom);
        return;
    }
    float left = rect.origin.x / atlasWidth;
    float right = (rect.origin.x + rect.size.width) / atlasWidth;
    // Texture coordinates grow downwards in the image while the sprite's y grows upwards, so the
    // larger value belongs to the bottom corners. With an origin y of 20, a height of 50 and a
    // texture 200 pixels high, top is 0.1 and bottom 0.35.
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
    if (m_bFlipX) {
        std::swap(left, right);
    }
    if (m_bFlipY) {
        std::swap(top, bottom);
    }
    m_sQuad.bl.texCoords = tex2(left, bottom);
    m_sQuad.br.texCoords = tex2(right, bottom);
    m_sQuad.tl.texCoords = tex2(left, top);
    m_sQuad.tr.texCoords = tex2(right, top);
}

// ---------------------------------------------------------------- batched update

CCNode* CCSprite::batchNodeAsNode() const
{
    return m_pobBatchNode;
}

void CCSprite::setDirty(bool bDirty)
{
    m_bDirty = bDirty;
    // The slot shows whether the sprite is already listed, so several changes before an update
    // queue it once. Clearing the flag does not take the sprite off the list.
    if (bDirty && m_pobBatchNode && m_uDirtySlot == kCCSpriteNotQueued) {
        m_pobBatchNode->queueDirtySprite(this);
    }
}

unsigned int CCSprite::getDrawOrder() const
{
    unsigned int order = 0;
    // The batch node's number wins when it has one for this index; otherwise the sprite's own last
    // number is used.
    if (m_pobBatchNode && m_pobBatchNode->drawOrderOfAtlasIndex(m_uAtlasIndex, &order)) {
        return order;
    }
    return m_uDrawOrder;
}

CCAffineTransform CCSprite::transformToBatch()
{
    // Worked out when a quad is written rather than kept in every sprite: sprites in sprites
    // are few and shallow, and each node caches its own transform.
    CCAffineTransform t = nodeToParentTransform();
    // Each ancestor's transform is applied after the ones below it. The walk stops short of the
    // batch node, whose own transform is therefore not part of the result.
    for (CCNode* node = m_pParent; node != NULL && node != batchNodeAsNode(); node = node->getParent()) {
        t = CCAffineTransformConcat(t, node->nodeToParentTransform());
    }
    return t;
}

void CCSprite::writeBatchedQuad()
{
    // Stays NULL for a sprite directly under the batch node, which has no sprite above it to
    // inherit hiding from.
    CCSprite* parentSprite = NULL;
    if (m_pParent && m_pParent != batchNodeAsNode()) {
        parentSprite = dynamic_cast<CCSprite*>(m_pParent);
    }
    if (!m_bVisible || (parentSprite && parentSprite->m_bShouldBeHidden)) {
        // Four equal corners cover no area, so nothing is painted while the sprite keeps its atlas
        // slot. The flag tells child sprites to hide as well, which is why a parent's quad has to
        // be written before its children's.
        m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices = vertex3(0, 0, 0);
        m_bShouldBeHidden = true;
    } else {
        m_bShouldBeHidden = false;
        CCAssert(parentSprite != NULL || !m_pParent || m_pParent == batchNodeAsNode(),
                 "Logic error in CCSprite. Parent must be a CCSprite");
        const CCAffineTransform t = transformToBatch();
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + m_obRect.size.width;
        const float y2 = y1 + m_obRect.size.height;
        // Each corner goes through the transform as x * a + y * c + tx and x * b + y * d + ty.
        // With a scale of 2 and a translation of (10, 20), the corner (0, 0) lands on (10, 20) and
        // (30, 50) on (70, 120). The z value is the sprite's own and is not combined with its
        // ancestors'.
        m_sQuad.bl.vertices = vertex3(x1 * t.a + y1 * t.c + t.tx, x1 * t.b + y1 * t.d + t.ty, m_fVertexZ);
        m_sQuad.br.vertices = vertex3(x2 * t.a + y1 * t.c + t.tx, x2 * t.b + y1 * t.d + t.ty, m_fVertexZ);
        m_sQuad.tr.vertices = vertex3(x2 * t.a + y2 * t.c + t.tx, x2 * t.b + y2 * t.d + t.ty, m_fVertexZ);
        m_sQuad.tl.vertices = vertex3(x1 * t.a + y2 * t.c + t.tx, x1 * t.b + y2 * t.d + t.ty, m_fVertexZ);
    }
    if (m_pobTextureAtlas) {
        // Runs for hidden sprites too, since the collapsed quad has to replace the one last shown.
        m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
    }
    // Until this is cleared, markBatchedDirty returns early, and later moves would not queue the
    // sprite again.
    m_bRecursiveDirty = false;
    m_bDirty = false;
}

void CCSprite::updateDirtyQuad()
{
    // The batch node's list is in the order sprites became dirty, not in tree order: a child
    // moved before its parent is listed first, yet must be placed with its parent's new
    // transform.
    if (m_pParent && m_pParent != batchNodeAsNode()) {
        CCSprite* parentSprite = dynamic_cast<CCSprite*>(m_pParent);
        if (parentSprite && parentSprite->m_bDirty && parentSprite->m_pobBatchNode == m_pobBatchNode) {
            // The call recurses, so a chain of dirty parents is written from the top down, and
            // both the transform and the hidden flag are current when the child reads them. It
            // stops at the first parent that is not dirty.
            parentSprite->updateDirtyQuad();
        }
    }
    writeBatchedQuad();
}

void CCSprite::updateTransform()
{
    CCAssert(m_pobBatchNode,
             "updateTransform is only valid when CCSprite is being rendered using an CCSpriteBatchNode");
    if (isDirty()) {
        writeBatchedQuad();
    }
    // Draw-order numbers follow the painted order (children below the sprite first), so the
    // scene hit-tests a batched tree the way it is drawn.
    if (m_pChildren == NULL) {
        stampDrawOrder();
        return;
    }
    ccArray* children = m_pChildren->data;
    unsigned int i = 0;
    // Relies on the children being sorted by z-order. With orders -2, -1, 0 and 3, the first two
    // are visited before this sprite takes its number and the last two after, the second loop
    // going on from the same index.
    for (; i < children->num && static_cast<CCNode*>(children->arr[i])->getZOrder() < 0; ++i) {
        static_cast<CCNode*>(children->arr[i])->updateTransform();
    }
    stampDrawOrder();
    for (; i < children->num; ++i) {
        static_cast<CCNode*>(children->arr[i])->updateTransform();
    }
}

void CCSprite::setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode)
{
    if (m_pobBatchNode && m_pobBatchNode != pobSpriteBatchNode) {
        // Leaving: the number taken in the last draw stays the sprite's own, as does nothing
        // of the old batch node's list.
        m_uDrawOrder = getDrawOrder();
        // Must happen while m_pobBatchNode still points to the old batch node, which holds the
        // entry.
        if (m_uDirtySlot != kCCSpriteNotQueued) {
            m_pobBatchNode->forgetDirtySprite(this);
        }
    }
    m_pobBatchNode = pobSpriteBatchNode;
    if (m_pobBatchNode) {
        setTextureAtlas(m_pobBatchNode->getTextureAtlas());
        return;
    }
    // Back on its own, the sprite has no atlas slot. The quad may still hold corners in the batch
    // node's space, so they are rebuilt in the sprite's own, as draw expects.
    m_uAtlasIndex = CCSpriteIndexNotInitialized;
    setTextureAtlas(NULL);
    m_bRecursiveDirty = false;
    m_bDirty = false;
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_obRect.size.width;
    const float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = vertex3(x1, y1, 0);
    m_sQuad.br.vertices = vertex3(x2, y1, 0);
    m_sQuad.tl.vertices = vertex3(x1, y2, 0);
    m_sQuad.tr.vertices = vertex3(x2, y2, 0);
}

// ---------------------------------------------------------------- draw

void CCSprite::draw()
{
    CCAssert(!m_pobBatchNode, "If CCSprite is being rendered by CCSpriteBatchNode, CCSprite#draw SHOULD NOT be called");
    CCAssert(getShaderProgram(), "No shader program set for this node");
    // Drawn with the sprites before and after it when they share program, texture and blend
    // function.
    if (SpriteDrawBatch::add(getShaderProgram(), m_pobTexture, m_sBlendFunc, m_sQuad)) {
        // The quad has been taken over for a shared draw; the rest of this method draws the sprite
        // by itself when it was refused.
        return;
    }
    ccGLEnable(m_eGLServerState);
    getShaderProgram()->use();
    // Comes after use(), because GL sets uniforms on the program currently in use.
    getShaderProgram()->setUniformsForBuiltins();

    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    ccGLBindTexture2D(m_pobTexture ? m_pobTexture->getName() : 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    // GL reads the vertices straight from this sprite's memory, so these are real addresses: the
    // quad's start plus each field's offset. That holds only while no array buffer is bound. The
    // stride is the size of one corner, since the fields are interleaved.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(&m_sQuad);
    const GLsizei stride = sizeof(m_sQuad.bl);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + offsetof(ccV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + offsetof(ccV3F_C4B_T2F, texCoords)));
    // GL_TRUE maps the colour bytes from 0 to 255 onto 0.0 to 1.0, as the shader expects.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offset + offsetof(ccV3F_C4B_T2F, colors)));
    // The four corners are taken in the order they lie in the quad, and the two triangles of the
    // strip share the middle pair, so the quad's memory layout decides the shape.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    CHECK_GL_ERROR_DRAW();
    g_uNumberOfDraws++;
}

// ---------------------------------------------------------------- children

void CCSprite::addChild(CCNode* pChild)
{
    CCNode::addChild(pChild);
}

void CCSprite::addChild(CCNode* pChild, int zOrder)
{
    CCNode::addChild(pChild, zOrder);
}

void CCSprite::addChild(CCNode* pChild, int zOrder, int tag)
{
    CCAssert(pChild != NULL, "Argument must be non-NULL");
    if (m_pobBatchNode) {
        // The batch takes the child before the tree does: the tree's checks come first.
        if (!acceptsSubtree(pChild)) {
            return;
        }
        // A batch is drawn from one atlas with one texture, so a child has to be a sprite whose
        // texture has the atlas's GL name.
        CCSprite* childSprite = dynamic_cast<CCSprite*>(pChild);
        CCAssert(childSprite, "CCSprite only supports CCSprites as children when using CCSpriteBatchNode");
        CCAssert(childSprite->getTexture() && m_pobTextureAtlas && m_pobTextureAtlas->getTexture() &&
                     childSprite->getTexture()->getName() == m_pobTextureAtlas->getTexture()->getName(),
                 "");
        m_pobBatchNode->appendChild(childSprite);
        if (!m_bReorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
    CCNode::addChild(pChild, zOrder, tag);
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* pChild, int zOrder)
{
    CCAssert(pChild != NULL, "");
    CCAssert(m_pChildren && m_pChildren->containsObject(pChild), "");
    // An unchanged order needs no sorting, so neither this sprite nor the batch node is marked.
    if (zOrder == pChild->getZOrder()) {
        return;
    }
    // The flag goes up here and on the ancestors, and the batch node is told once; a further
    // change before the next sort finds the flag set and skips both.
    if (m_pobBatchNode && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    CCNode::reorderChild(pChild, zOrder);
}

void CCSprite::removeChild(CCNode* pChild, bool bCleanup)
{
    // The atlas slot is given up while the child is still in the tree. The membership test keeps a
    // node from elsewhere out of the batch, and the cast holds because a batched sprite accepts
    // only sprites as children.
    if (m_pobBatchNode && m_pChildren && m_pChildren->containsObject(pChild)) {
        m_pobBatchNode->removeSpriteFromAtlas(static_cast<CCSprite*>(pChild));
    }
    CCNode::removeChild(pChild, bCleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool bCleanup)
{
    if (m_pobBatchNode && m_pChildren) {
        ccArray* children = m_pChildren->data;
        // The atlas slots are freed first, since the base call below empties the list walked here.
        for (unsigned int i = 0; i < children->num; ++i) {
            if (CCSprite* sprite = dynamic_cast<CCSprite*>(static_cast<CCObject*>(children->arr[i]))) {
                m_pobBatchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    CCNode::removeAllChildrenWithCleanup(bCleanup);
    m_bHasChildren = false;
}

void CCSprite::sortAllChildren()
{
    if (!m_bReorderChildDirty) {
        return;
    }
    if (m_pChildren) {
        CCNode::sortAllChildren();
        if (m_pobBatchNode) {
            CCObject* child = NULL;
            // In a batch the sort carries on down the tree; a child sprite whose own flag is clear
            // returns at once.
            CCARRAY_FOREACH(m_pChildren, child)
            {
                static_cast<CCNode*>(child)->sortAllChildren();
            }
        }
    }
    m_bReorderChildDirty = false;
}

void CCSprite::setReorderChildDirtyRecursively()
{
    if (m_bReorderChildDirty) {
        return;
    }
    // Raised before climbing, so that an ancestor reached a second time returns straight away. The
    // climb ends at the batch node or at the first node that is not a sprite.
    m_bReorderChildDirty = true;
    for (CCNode* node = m_pParent; node && node != batchNodeAsNode();
         node = node->getParent()) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(node);
        if (sprite == NULL) {
            break;
        }
        sprite->setReorderChildDirtyRecursively();
    }
}

void CCSprite::setDirtyRecursively(bool bValue)
{
    m_bRecursiveDirty = bValue;
    setDirty(bValue);
    // The children flag spares sprites without children the walk.
    if (!m_bHasChildren || m_pChildren == NULL) {
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pChildren, child)
    {
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(child)) {
            // A child's corners include this sprite's transform, so the whole subtree has to be
            // written again.
            sprite->setDirtyRecursively(true);
        }
    }
}

void CCSprite::markBatchedDirty()
{
    // A stand-alone sprite needs no marking, as its corners are in its own space. In a batch, a
    // set flag means that the subtree was already marked, so moving, turning and scaling a sprite
    // before one update walks its children once.
    if (!m_pobBatchNode || m_bRecursiveDirty) {
        return;
    }
    m_bRecursiveDirty = true;
    setDirty(true);
    if (m_bHasChildren) {
        setDirtyRecursively(true);
    }
}

// ---------------------------------------------------------------- geometry that dirties the quad

void CCSprite::setPosition(const CCPoint& pos)
{
    // The base class stores the value first, and the quad is marked after it. The geometry setters
    // below follow the same pattern; one that left out the mark would change the node while the
    // atlas went on showing the old corners.
    CCNode::setPosition(pos);
    markBatchedDirty();
}

void CCSprite::setRotation(float fRotation)
{
    CCNode::setRotation(fRotation);
    markBatchedDirty();
}

void CCSprite::setRotationX(float fRotationX)
{
    CCNode::setRotationX(fRotationX);
    markBatchedDirty();
}

void CCSprite::setRotationY(float fRotationY)
{
    CCNode::setRotationY(fRotationY);
    markBatchedDirty();
}

void CCSprite::setSkewX(float sx)
{
    CCNode::setSkewX(sx);
    markBatchedDirty();
}

void CCSprite::setSkewY(float sy)
{
    CCNode::setSkewY(sy);
    markBatchedDirty();
}

void CCSprite::setScaleX(float fScaleX)
{
    CCNode::setScaleX(fScaleX);
    markBatchedDirty();
}

void CCSprite::setScaleY(float fScaleY)
{
    CCNode::setScaleY(fScaleY);
    markBatchedDirty();
}

void CCSprite::setScale(float fScale)
{
    CCNode::setScale(fScale);
    markBatchedDirty();
}

void CCSprite::setVertexZ(float fVertexZ)
{
    CCNode::setVertexZ(fVertexZ);
    // The z value is written into the corners of a batched quad, so it counts as geometry here.
    markBatchedDirty();
}

void CCSprite::setAnchorPoint(const CCPoint& anchor)
{
    CCNode::setAnchorPoint(anchor);
    markBatchedDirty();
}

void CCSprite::ignoreAnchorPointForPosition(bool value)
{
    CCAssert(!m_pobBatchNode, "ignoreAnchorPointForPosition is invalid in CCSprite");
    CCNode::ignoreAnchorPointForPosition(value);
}

void CCSprite::setVisible(bool bVisible)
{
    CCNode::setVisible(bVisible);
    // The marking reaches the child sprites too, which then collapse or reappear according to this
    // sprite's hidden flag.
    markBatchedDirty();
}

void CCSprite::setFlipX(bool bFlipX)
{
    if (m_bFlipX == bFlipX) {
        return;
    }
    m_bFlipX = bFlipX;
    // Running the same rect, rotation and size through again swaps the texture coordinates and
    // mirrors the trim offset in one go.
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

void CCSprite::setFlipY(bool bFlipY)
{
    if (m_bFlipY == bFlipY) {
        return;
    }
    m_bFlipY = bFlipY;
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

// ---------------------------------------------------------------- colour

void CCSprite::updateColor()
{
    ccColor4B color4 = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    // With premultiplied alpha the colour has to fade along with the opacity. At an opacity of
    // 128, a red of 200 becomes 200 * 128 / 255, about 100.4, and is cut to 100; the alpha stays
    // 128.
    if (_isOpacityModifyRGB) {
        color4.r = static_cast<GLubyte>(color4.r * (_displayedOpacity / 255.0f));
        color4.g = static_cast<GLubyte>(color4.g * (_displayedOpacity / 255.0f));
        color4.b = static_cast<GLubyte>(color4.b * (_displayedOpacity / 255.0f));
    }
    m_sQuad.bl.colors = color4;
    m_sQuad.br.colors = color4;
    m_sQuad.tl.colors = color4;
    m_sQuad.tr.colors = color4;

    if (!m_pobBatchNode) {
        return;
    }
    // A colour change leaves the corners alone, so the quad goes to the atlas at once with its
    // last positions. Without an index there is no slot to write to, and the sprite is marked so
    // that the colour goes out with the next quad.
    if (m_uAtlasIndex != CCSpriteIndexNotInitialized && m_pobTextureAtlas) {
        m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
    } else {
        setDirty(true);
    }
}

void CCSprite::setColor(const ccColor3B& color3)
{
    CCNode::setColor(color3);
    // Comes after the base call, since updateColor reads the displayed colour and opacity and not
    // the argument.
    updateColor();
}

void CCSprite::updateDisplayedColor(const ccColor3B& parentColor)
{
    CCNode::updateDisplayedColor(parentColor);
    updateColor();
}

void CCSprite::setOpacity(GLubyte opacity)
{
    CCNode::setOpacity(opacity);
    updateColor();
}

void CCSprite::updateDisplayedOpacity(GLubyte parentOpacity)
{
    CCNode::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify)
{
    if (_isOpacityModifyRGB == modify) {
        return;
    }
    // The same colour and opacity give other corner bytes under the other rule, so the quad's
    // colours are worked out again.
    _isOpacityModifyRGB = modify;
    updateColor();
}

bool CCSprite::isOpacityModifyRGB()
{
    return _isOpacityModifyRGB;
}

// ---------------------------------------------------------------- display frames

void CCSprite::setDisplayFrame(CCSpriteFrame* pNewFrame)
{
    CCAssert(pNewFrame != NULL, "CCSprite::setDisplayFrame() - Invalid frame");
    // Stored first because setTextureRect builds the corners from it.
    m_obUnflippedOffsetPositionFromCenter = pNewFrame->getOffset();
    CCTexture2D* newTexture = pNewFrame->getTexture();
    if (newTexture != m_pobTexture) {
        // In a batch this passes only when the frame's texture has the same GL name as the
        // atlas's.
        setTexture(newTexture);
    }
    m_bRectRotated = pNewFrame->isRotated();
    // Comes last, as it needs the new texture, offset and rotation. The untrimmed size becomes the
    // content size, so frames trimmed by different amounts keep the same box and do not jump about
    // during an animation.
    setTextureRect(pNewFrame->getRect(), m_bRectRotated, pNewFrame->getOriginalSize());
}

void CCSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex)
{
    CCAssert(animationName != NULL, "CCSprite#setDisplayFrameWithAnimationName. animationName must not be NULL");
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    CCAssert(animation != NULL, "CCSprite#setDisplayFrameWithAnimationName: Frame not found");
    CCArray* frames = animation->getFrames();
    // The negative test comes before the cast to unsigned, so an index below zero is refused as
    // such. With five frames, indexes 0 to 4 pass.
    const bool inside = frames && frameIndex >= 0 && static_cast<unsigned int>(frameIndex) < frames->count();
    CCAssert(inside, "CCSprite#setDisplayFrame. Invalid frame");
    CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    CCAssert(frame != NULL, "CCSprite#setDisplayFrame. Invalid frame");
    setDisplayFrame(frame->getSpriteFrame());
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* pFrame)
{
    CCTexture2D* frameTexture = pFrame->getTexture();
    // Compares values and not pointers: the rect, the texture's GL name and the trim offset. A
    // frame built separately with the same values therefore counts as displayed.
    return pFrame->getRect().equals(m_obRect) && frameTexture && m_pobTexture &&
           frameTexture->getName() == m_pobTexture->getName() &&
           pFrame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

CCSpriteFrame* CCSprite::displayFrame()
{
    // Builds a new frame on each call from the sprite's current state, converting its sizes from
    // points back to pixels, so the result should be compared by content and not by address.
    return CCSpriteFrame::createWithTexture(m_pobTexture, ccRectPointsToPixels(m_obRect), m_bRectRotated,
                                            ccPointPointsToPixels(m_obUnflippedOffsetPositionFromCenter),
                                            ccSizePointsToPixels(m_obContentSize));
}

NS_FN_END
