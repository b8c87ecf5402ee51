// Blink, fade, tint and frame-animation actions.
#include "actions/CCActionAppearance.h"

#include <cmath>

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"

// These actions turn a progress value into a node's visibility, opacity or colour, or into a
// sprite's current frame. Creation stores the duration and the end values, startWithTarget() reads
// the starting values from the node where they matter, and update() works out the result from
// those and the progress instead of adding to what the node shows now. An action therefore has to
// be started before it is updated, and a restart picks up fresh starting values. Blinking and
// frame animation also remember a state at the start that stop() can put back.
NS_FN_BEGIN

CCBlink* CCBlink::create(float duration, unsigned int uBlinks)
{
    CCBlink* pRet = new CCBlink();
    pRet->initWithDuration(duration, uBlinks);
    pRet->autorelease();
    return pRet;
}

bool CCBlink::initWithDuration(float duration, unsigned int uBlinks)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_nTimes = uBlinks;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCBlink> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_nTimes);
    return copy.get();
}

// The visibility is read before any update can hide the node, so stop() gives back what the node
// had, even if it was hidden.
void CCBlink::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_bOriginalState = pTarget->isVisible();
}

void CCBlink::stop()
{
    // The restore comes before the base stop, because CCAction::stop() forgets the target. An
    // action that was never started has no target and changes nothing.
    if (m_pTarget)
        m_pTarget->setVisible(m_bOriginalState);
    CCActionInterval::stop();
}

void CCBlink::update(float time)
{
    // The manager's last step finds the blink done and leaves the node to stop().
    if (!m_pTarget || isDone())
        return;
    // With no blinks the slice is infinite and the node stays hidden until the end.
    const float slice = 1.0f / m_nTimes;
    // Each slice begins hidden and ends visible. With 4 blinks a slice is 0.25: progress 0.3
    // leaves 0.05, not above 0.125, so the node is hidden; progress 0.4 leaves 0.15 and shows it.
    const float m = fmodf(time, slice);
    m_pTarget->setVisible(m > slice / 2);
}

CCActionInterval* CCBlink::reverse(void)
{
    // The reverse is simply a new blink with the same duration and count.
    return CCBlink::create(m_fDuration, m_nTimes);
}

namespace {

// Truncates toward zero and keeps the low 8 bits, as colours computed from eased progress
// always were; values too large for an integer (a zero ease rate) and NaN give 0.
GLubyte wrappedByte(float value)
{
    // Converting a float outside the int range is undefined in C++, so it must be caught first.
    // The test is written as a negated range because NaN fails both comparisons and so lands here
    // too.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    // Going through unsigned makes negative values wrap predictably: 260 gives 4 and -10 gives
    // 246.
    return static_cast<GLubyte>(static_cast<unsigned int>(static_cast<int>(value)) & 0xFFu);
}

GLubyte clampedByte(float value)
{
    // Negated so that NaN counts as not above zero and gives 0, like negative values.
    if (!(value > 0))
        return 0;
    // The upper bound is tested before the cast, so 300 gives 255 rather than wrapping; 12.9 gives
    // 12.
    return value >= 255 ? 255 : static_cast<GLubyte>(value);
}

} // namespace

CCFadeIn* CCFadeIn::create(float d)
{
    CCFadeIn* pRet = new CCFadeIn();
    pRet->initWithDuration(d);
    pRet->autorelease();
    return pRet;
}

CCObject* CCFadeIn::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFadeIn> copy(pZone);
    // This class adds nothing to copy, so the base copy is enough.
    CCActionInterval::copyWithZone(copy.zone());
    return copy.get();
}

void CCFadeIn::update(float time)
{
    // The node's own opacity is ignored: the fade runs from 0 to 255 whatever it was. Progress 0.5
    // gives 127, and an eased overshoot of 1.05 gives 267, which wraps to 11.
    m_pTarget->setOpacity(wrappedByte(255 * time));
}

CCActionInterval* CCFadeIn::reverse(void)
{
    return CCFadeOut::create(m_fDuration);
}

CCFadeOut* CCFadeOut::create(float d)
{
    CCFadeOut* pRet = new CCFadeOut();
    pRet->initWithDuration(d);
    pRet->autorelease();
    return pRet;
}

CCObject* CCFadeOut::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFadeOut> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    return copy.get();
}

void CCFadeOut::update(float time)
{
    // The mirror of the fade in, also blind to the starting opacity: progress 0.25 gives 191 and
    // progress 1 gives 0.
    m_pTarget->setOpacity(wrappedByte(255 * (1 - time)));
}

CCActionInterval* CCFadeOut::reverse(void)
{
    return CCFadeIn::create(m_fDuration);
}

CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity)
{
    CCFadeTo* pRet = new CCFadeTo();
    pRet->initWithDuration(duration, opacity);
    pRet->autorelease();
    return pRet;
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_toOpacity = opacity;
    return true;
}

CCObject* CCFadeTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFadeTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // Only the goal is copied; the starting opacity belongs to a run and is read again when the
    // copy starts.
    copy->initWithDuration(m_fDuration, m_toOpacity);
    return copy.get();
}

void CCFadeTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_fromOpacity = pTarget->getOpacity();
}

void CCFadeTo::update(float time)
{
    // The bytes are promoted to int before the subtraction, so fading down works: from 200 to 50
    // at progress 0.5 is 200 - 75 = 125.
    m_pTarget->setOpacity(wrappedByte(m_fromOpacity + (m_toOpacity - m_fromOpacity) * time));
}

CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    CCTintTo* pRet = new CCTintTo();
    pRet->initWithDuration(duration, red, green, blue);
    pRet->autorelease();
    return pRet;
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_to = ccc3(red, green, blue);
    return true;
}

CCObject* CCTintTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCTintTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    return copy.get();
}

void CCTintTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // Read once per run; reading it in update() would make each step start from the previous
    // step's colour.
    m_from = pTarget->getColor();
}

void CCTintTo::update(float time)
{
    // Each channel moves on its own, from 100 to 200 at progress 0.25 giving 125. Progress outside
    // 0 to 1 can wrap a channel, as in the fades.
    m_pTarget->setColor(ccc3(wrappedByte(m_from.r + (m_to.r - m_from.r) * time),
                             wrappedByte(m_from.g + (m_to.g - m_from.g) * time),
                             wrappedByte(m_from.b + (m_to.b - m_from.b) * time)));
}

CCTintBy* CCTintBy::create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue)
{
    CCTintBy* pRet = new CCTintBy();
    pRet->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    pRet->autorelease();
    return pRet;
}

bool CCTintBy::initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    // The deltas are signed offsets per channel, not colours, so a negative one darkens.
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

CCObject* CCTintBy::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCTintBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB);
    return copy.get();
}

void CCTintBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // The goal is relative, so the same action ends on different colours depending on the node's
    // colour at this moment.
    const ccColor3B color = pTarget->getColor();
    m_fromR = color.r;
    m_fromG = color.g;
    m_fromB = color.b;
}

void CCTintBy::update(float time)
{
    // Clamped, unlike the tint to a fixed colour, since a start plus a delta can easily leave the
    // byte range: 200 + 100 stays at 255.
    m_pTarget->setColor(ccc3(clampedByte(m_fromR + m_deltaR * time), clampedByte(m_fromG + m_deltaG * time),
                             clampedByte(m_fromB + m_deltaB * time)));
}

CCActionInterval* CCTintBy::reverse(void)
{
    // The reverse undoes the change only where no channel was clamped: 200 + 100 stops at 255, and
    // the reverse then takes it to 155.
    return CCTintBy::create(m_fDuration, -m_deltaR, -m_deltaG, -m_deltaB);
}

// ---------------------------------------------------------------------------------------
// CCAnimate

namespace {
const char kAnimateRefusal[] = "CCAnimate: the target must be a sprite";
} // namespace

CCAnimate::CCAnimate()
: m_pAnimation(NULL)
, m_nNextFrame(0)
, m_pOrigFrame(NULL)
, m_uExecutedLoops(0)
{
}

CCAnimate::~CCAnimate()
{
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
}

CCAnimate* CCAnimate::create(CCAnimation* pAnimation)
{
    CCAnimate* pRet = new CCAnimate();
    // Autoreleased before the initialisation, so the object is still freed if that refuses the
    // animation.
    pRet->autorelease();
    return pRet->initWithAnimation(pAnimation) ? pRet : NULL;
}

bool CCAnimate::initWithAnimation(CCAnimation* pAnimation)
{
    CCAssert(pAnimation!=__null, "Animate: argument Animation must be non-NULL");

    const float singleDuration = pAnimation->getDuration();
    // The action's duration covers all loops: a loop of 0.8 s played 3 times lasts 2.4 s.
    if (!CCActionInterval::initWithDuration(singleDuration * pAnimation->getLoops()))
        return false;

    m_nNextFrame = 0;
    setAnimation(pAnimation);
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    m_uExecutedLoops = 0;

    CCArray* pFrames = pAnimation->getFrames();
    m_splitTimes.clear();
    m_splitTimes.reserve(pFrames ? pFrames->count() : 0);

    // A frame starts at the share of the delay units that come before it.
    const float unit = singleDuration / pAnimation->getTotalDelayUnits();
    // Split times are fractions of one loop, not seconds. Frames of 1, 2 and 1 units in a loop of
    // 0.8 s make a unit 0.2 s and give starts of 0, 0.25 and 0.75.
    float accumulated = 0;
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pFrames, pObj)
    {
        CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(pObj);
        CCAssert(frame != NULL, "element type is wrong!");
        m_splitTimes.push_back(accumulated * unit / singleDuration);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void CCAnimate::setAnimation(CCAnimation* pAnimation)
{
    if (pAnimation == m_pAnimation)
        return;
    CC_SAFE_RETAIN(pAnimation);
    CC_SAFE_RELEASE(m_pAnimation);
    m_pAnimation = pAnimation;
}

CCObject* CCAnimate::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCAnimate> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // The copy gets its own animation, and initialising from it rebuilds the split times and
    // resets the frame and loop counters.
    copy->initWithAnimation(ccAutoreleasedCopy(m_pAnimation));
    return copy.get();
}

void CCAnimate::startWithTarget(CCNode* pTarget)
{
    // Frames are a sprite's own. Another target is refused when the action starts: as a script
    // error while the script that ran it is on the stack, otherwise (a sequence starting it
    // during a frame) in the log; the action then runs its time and shows nothing.
    CCSprite* pSprite = dynamic_cast<CCSprite*>(pTarget);
    if (pSprite == NULL && pTarget != NULL && !cc_assert_script_compatible(kAnimateRefusal)) {
        CCLog("fennec: %s; the animation is ignored", kAnimateRefusal);
    }
    CCActionInterval::startWithTarget(pTarget);
    // Stays NULL for a target that is not a sprite; update() and stop() test it before showing
    // anything.
    m_pSprite = pSprite;

    // A frame kept from an earlier run is dropped first, so stop() cannot restore a stale one.
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    if (pSprite != NULL && m_pAnimation->getRestoreOriginalFrame()) {
        m_pOrigFrame = pSprite->displayFrame();
        // Held until the next start, a new initialisation or destruction, because stop() needs it
        // long after this call.
        m_pOrigFrame->retain();
    }
    // The same action may be started again, so each run begins at the first frame of the first
    // loop.
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop()
{
    // Has to run before the base stop, which forgets the target tested here.
    if (m_pAnimation->getRestoreOriginalFrame() && m_pTarget && m_pSprite && m_pOrigFrame)
        m_pSprite->setDisplayFrame(m_pOrigFrame);
    CCActionInterval::stop();
}

void CCAnimate::update(float t)
{
    // Progress 1 skips the loop arithmetic: its remainder would be 0, the start of a loop, while
    // an untouched 1 lets the walk below reach the last frame. With 3 loops, progress 0.5 becomes
    // 1.5: loop 1, halfway through.
    if (t < 1.0f) {
        t *= m_pAnimation->getLoops();
        // One loop per update at most.
        const unsigned int loopNumber = static_cast<unsigned int>(t);
        // A new loop rewinds to the first frame; without this the walk below would find no frames
        // left.
        if (loopNumber > m_uExecutedLoops) {
            m_nNextFrame = 0;
            m_uExecutedLoops++;
        }
        t = fmodf(t, 1.0f);
    }

    if (m_pSprite == NULL) {
        return;
    }
    CCArray* frames = m_pAnimation->getFrames();
    const int numberOfFrames = static_cast<int>(frames->count());
    // Both counts bound the walk. The split times date from the initialisation, so a frame
    // appended to the animation later is not shown.
    const int splitCount = static_cast<int>(m_splitTimes.size());
    // Several frames may pass in one update; the last one passed is the one shown.
    for (int i = m_nNextFrame; i < numberOfFrames && i < splitCount; i++) {
        // Starts rise from frame to frame, so the first one still ahead ends the walk. With starts
        // 0, 0.25 and 0.75 and t at 0.8, a walk from the first frame ends on the third.
        if (m_splitTimes[i] > t)
            break;
        CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
        m_pSprite->setDisplayFrame(frame->getSpriteFrame());
        // The next update resumes after this frame, so a frame already shown is not set again
        // within the loop.
        m_nNextFrame = i + 1;
    }
}

CCActionInterval* CCAnimate::reverse()
{
    CCArray* pOldArray = m_pAnimation->getFrames();
    CCArray* pNewArray = CCArray::createWithCapacity(pOldArray->count());

    CCObject* pObj = NULL;
    CCARRAY_FOREACH_REVERSE(pOldArray, pObj)
    {
        CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(pObj);
        CCAssert(frame != NULL, "element type is wrong!");
        // The frames are copied so that the two animations share no frame objects; each copy keeps
        // its own delay units.
        pNewArray->addObject(ccAutoreleasedCopy(frame));
    }

    CCAnimation* newAnim = CCAnimation::create(pNewArray, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    newAnim->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    // Creating the action computes new split times for the new order: units 1, 2, 3 start at 0,
    // 1/6 and 1/2, and reversed they start at 0, 1/2 and 5/6.
    return CCAnimate::create(newAnim);
}

NS_FN_END
