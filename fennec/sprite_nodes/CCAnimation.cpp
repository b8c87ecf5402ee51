// Animation frames and animations.
#include "sprite_nodes/CCAnimation.h"

#include "actions/ActionCopy.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Builds animations as lists of frames, each owning a sprite frame, a length in delay units and
// optional user info, and keeps a running total of those units so that a duration is one
// multiplication. Sprite frames are wrapped one by one at one unit each, while ready-made
// animation frames are copied and their units summed afterwards. An initialiser must run before a
// frame is added, because adding writes straight into the array that the initialiser creates.
NS_FN_BEGIN

namespace {

// Every element must be of the given type: the misuse check names the wrong one.
template <class T>
void checkElements(CCArray* pArray)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pArray, pObj)
    {
        // The initialisers cast these elements with static_cast later, so a wrong type has to be
        // caught here.
        CCAssert(dynamic_cast<T*>(pObj) != NULL, "element type is wrong!");
    }
}

} // namespace

CCAnimationFrame::CCAnimationFrame()
: m_pSpriteFrame(NULL)
, m_fDelayUnits(0.0f)
, m_pUserInfo(NULL)
{
}

CCAnimationFrame::~CCAnimationFrame()
{
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo)
{
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    if (pSpriteFrame == m_pSpriteFrame)
        return;
    // Retaining before releasing matters when the old frame holds the last reference to the new
    // one.
    CC_SAFE_RETAIN(pSpriteFrame);
    CC_SAFE_RELEASE(m_pSpriteFrame);
    m_pSpriteFrame = pSpriteFrame;
}

void CCAnimationFrame::setUserInfo(CCDictionary* pUserInfo)
{
    if (pUserInfo == m_pUserInfo)
        return;
    CC_SAFE_RETAIN(pUserInfo);
    CC_SAFE_RELEASE(m_pUserInfo);
    m_pUserInfo = pUserInfo;
}

CCObject* CCAnimationFrame::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCAnimationFrame> copy(pZone);
    // The setters inside the initialiser take their own references, so autoreleased copies leave
    // the new frame as the owner once the pool drains.
    copy->initWithSpriteFrame(ccAutoreleasedCopy(m_pSpriteFrame), m_fDelayUnits, ccAutoreleasedCopy(m_pUserInfo));
    return copy.get();
}

CCAnimation::CCAnimation()
: m_fTotalDelayUnits(0.0f)
, m_fDelayPerUnit(0.0f)
, m_pFrames(NULL)
, m_bRestoreOriginalFrame(false)
, m_uLoops(0)
{
}

CCAnimation::~CCAnimation()
{
    CC_SAFE_RELEASE(m_pFrames);
}

CCAnimation* CCAnimation::create()
{
    // The initialiser's result is not looked at here or in the other creators, since it returns
    // true on each path.
    CCAnimation* pAnimation = new CCAnimation();
    pAnimation->autorelease();
    pAnimation->init();
    return pAnimation;
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* frames, float delay)
{
    CCAnimation* pAnimation = new CCAnimation();
    pAnimation->autorelease();
    pAnimation->initWithSpriteFrames(frames, delay);
    return pAnimation;
}

CCAnimation* CCAnimation::create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit, unsigned int loops)
{
    CCAnimation* pAnimation = new CCAnimation();
    pAnimation->autorelease();
    pAnimation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
    return pAnimation;
}

CCAnimation* CCAnimation::create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit)
{
    return create(arrayOfAnimationFrameNames, delayPerUnit, 1);
}

bool CCAnimation::init()
{
    return initWithSpriteFrames(NULL, 0.0f);
}

bool CCAnimation::initWithSpriteFrames(CCArray* pFrames, float delay)
{
    // The whole list is checked before any member changes. init() passes NULL, which leaves
    // nothing to check or add.
    checkElements<CCSpriteFrame>(pFrames);

    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    // addSpriteFrame appends to m_pFrames and counts the units, so the array must exist before the
    // loop. On a new animation, three sprite frames at delay 0.1 give three units and a duration
    // of 0.3 seconds.
    setFrames(CCArray::create());

    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pFrames, pObj)
    {
        addSpriteFrame(static_cast<CCSpriteFrame*>(pObj));
    }
    return true;
}

bool CCAnimation::initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops)
{
    CCAssert(arrayOfAnimationFrames != NULL, "CCAnimation: the frame array must not be NULL");
    checkElements<CCAnimationFrame>(arrayOfAnimationFrames);

    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;

    // Copies all the way down, so the caller's frames stay the caller's.
    CCArray* pCopies = CCArray::createWithCapacity(arrayOfAnimationFrames->count());
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(arrayOfAnimationFrames, pObj)
    {
        pCopies->addObject(ccAutoreleasedCopy(static_cast<CCAnimationFrame*>(pObj)));
    }
    setFrames(pCopies);

    // setFrames leaves the total alone, so the units are added here: frames of 1, 2 and 0.5 units
    // add 3.5.
    CCARRAY_FOREACH(m_pFrames, pObj)
    {
        m_fTotalDelayUnits += static_cast<CCAnimationFrame*>(pObj)->getDelayUnits();
    }
    return true;
}

void CCAnimation::setFrames(CCArray* pFrames)
{
    if (pFrames == m_pFrames)
        return;
    CC_SAFE_RETAIN(pFrames);
    CC_SAFE_RELEASE(m_pFrames);
    m_pFrames = pFrames;
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* pFrame)
{
    CCAnimationFrame* animFrame = new CCAnimationFrame();
    animFrame->initWithSpriteFrame(pFrame, 1.0f, NULL);
    m_pFrames->addObject(animFrame);
    // The array holds its own reference, so the one from new is given up.
    animFrame->release();
    // Matches the 1.0 units given to the frame above; changing one means changing the other.
    m_fTotalDelayUnits++;
}

bool CCAnimation::addSpriteFrameWithFileName(const char* pszFileName)
{
    CCTexture2D* pTexture = CCTextureCache::sharedTextureCache()->addImage(pszFileName);
    if (!pTexture) {
        CCLog("fennec: CCAnimation: can't load the image %s", pszFileName ? pszFileName : "(null)");
        return false;
    }
    // The rect starts at the origin and spans the content size, so the frame shows the whole
    // image.
    CCRect rect = CCRectZero;
    rect.size = pTexture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(pTexture, rect));
    return true;
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect)
{
    addSpriteFrame(CCSpriteFrame::createWithTexture(pobTexture, rect));
}

float CCAnimation::getDuration()
{
    return m_fTotalDelayUnits * m_fDelayPerUnit;
}

CCObject* CCAnimation::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCAnimation> copy(pZone);
    copy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    // The initialiser does not touch this flag, so the copy needs it set separately.
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy.get();
}

NS_FN_END
