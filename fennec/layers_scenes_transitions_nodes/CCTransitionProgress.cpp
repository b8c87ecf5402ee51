// Progress transitions: the picture is taken once, when the transition starts, and a
// progress timer eats it away (or grows it) over the duration.
#include "layers_scenes_transitions_nodes/CCTransitionProgress.h"

#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProgressTimer.h"
#include "misc_nodes/CCProgressTimer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"

// Wipes between two scenes by drawing one of them into a texture and animating a progress timer
// over it. On entering, setupTransition() picks the scene and the percentages, the subclass wraps
// the picture in a timer of its own shape, and the timer runs from m_fFrom to m_fTo before
// finish() is called. By default the outgoing scene's picture empties from 100 to 0;
// CCTransitionProgressInOut instead grows the incoming scene's picture from 0 to 100.
NS_FN_BEGIN

namespace {

// The two set flags say whether the fields behind them are applied at all. With setBar false,
// midpoint and barChangeRate are not read, which is why the radial shapes pass CCPointZero for
// both.
struct TimerShape {
    CCProgressTimerType type;
    bool setReverse;
    bool reverse;
    bool setBar;
    CCPoint midpoint;
    CCPoint barChangeRate;
    float percentage;
};

CCProgressTimer* timerOn(CCRenderTexture* texture, const TimerShape& shape)
{
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCProgressTimer* timer = CCProgressTimer::create(texture->getSprite());
    // Render textures hold their picture upside down.
    timer->getSprite()->setFlipY(true);
    timer->setType(shape.type);
    if (shape.setReverse) {
        timer->setReverseDirection(shape.reverse);
    }
    if (shape.setBar) {
        timer->setMidpoint(shape.midpoint);
        timer->setBarChangeRate(shape.barChangeRate);
    }
    // The starting fill has to agree with the m_fFrom of the transition that uses the shape: 0 for
    // CCTransitionProgressInOut, 100 for the others. A mismatch would make the picture jump when
    // the action starts.
    timer->setPercentage(shape.percentage);
    timer->setPosition(ccp(size.width / 2, size.height / 2));
    timer->setAnchorPoint(ccp(0.5f, 0.5f));
    return timer;
}

} // namespace

CCTransitionProgress::CCTransitionProgress() : m_fTo(0), m_fFrom(0), m_pSceneToBeModified(NULL) {}

void CCTransitionProgress::onEnter()
{
    CCTransitionScene::onEnter();
    // Must come before the picture is taken: it chooses the scene to draw and the range of the
    // timer.
    setupTransition();

    CCRenderTexture* texture = detail::transitionPictureOf(m_pSceneToBeModified, true);
    if (texture == NULL) {
        // Without the picture there is nothing to wipe: hand over at once.
        CCLog("fennec: CCTransitionProgress: cannot picture the scene; the incoming scene runs at once");
        finish();
        return;
    }
    // From now on only the picture of the outgoing scene covers the incoming scene.
    if (m_pSceneToBeModified == m_pOutScene) {
        // When the incoming scene is pictured instead, this is skipped, so the outgoing scene
        // stays visible around the growing picture.
        hideOutShowIn();
    }
    CCProgressTimer* node = progressTimerNodeWithRenderTexture(texture);
    node->runAction(
        CCSequence::create(CCProgressFromTo::create(m_fDuration, m_fFrom, m_fTo), detail::finishOf(this), NULL));
    addChild(node, 2, kCCTransitionProgressNodeTag);
}

void CCTransitionProgress::onExit()
{
    // The tag given in onEnter() is how the timer is found again; the transition keeps no pointer
    // to it.
    removeChildByTag(kCCTransitionProgressNodeTag, true);
    CCTransitionScene::onExit();
}

void CCTransitionProgress::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionProgress::setupTransition()
{
    m_pSceneToBeModified = m_pOutScene;
    // The picture loses its share evenly over the duration: halfway through a 2 second transition,
    // 50 percent of it is left.
    m_fFrom = 100;
    m_fTo = 0;
}

// onEnter() runs an action on the returned node without testing it, so an override must return a
// real timer.
CCProgressTimer* CCTransitionProgress::progressTimerNodeWithRenderTexture(CCRenderTexture*)
{
    CCAssert(false, "override me - abstract class");
    return NULL;
}

CCTransitionProgressRadialCCW* CCTransitionProgressRadialCCW::create(float t, CCScene* scene)
{
    return detail::createTransition<CCTransitionProgressRadialCCW>(t, scene);
}

CCProgressTimer* CCTransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    // Differs from the clockwise variant only in the reverse flag, which both set explicitly
    // rather than leave to the timer's default.
    return timerOn(texture, TimerShape{ kCCProgressTimerTypeRadial, true, false, false, CCPointZero, CCPointZero, 100 });
}

CCTransitionProgressRadialCW* CCTransitionProgressRadialCW::create(float t, CCScene* scene)
{
    return detail::createTransition<CCTransitionProgressRadialCW>(t, scene);
}

CCProgressTimer* CCTransitionProgressRadialCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    return timerOn(texture, TimerShape{ kCCProgressTimerTypeRadial, true, true, false, CCPointZero, CCPointZero, 100 });
}

CCTransitionProgressHorizontal* CCTransitionProgressHorizontal::create(float t, CCScene* scene)
{
    return detail::createTransition<CCTransitionProgressHorizontal>(t, scene);
}

CCProgressTimer* CCTransitionProgressHorizontal::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    // The change rate (1, 0) alters the width only, and the midpoint x of 1 pins the right edge:
    // at 25 percent the right quarter of the picture remains.
    return timerOn(texture, TimerShape{ kCCProgressTimerTypeBar, false, false, true, ccp(1, 0), ccp(1, 0), 100 });
}

CCTransitionProgressVertical* CCTransitionProgressVertical::create(float t, CCScene* scene)
{
    return detail::createTransition<CCTransitionProgressVertical>(t, scene);
}

CCProgressTimer* CCTransitionProgressVertical::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    // Here only the height changes, pinned at the bottom edge by the midpoint y of 0: at 25
    // percent the bottom quarter remains.
    return timerOn(texture, TimerShape{ kCCProgressTimerTypeBar, false, false, true, ccp(0, 0), ccp(0, 1), 100 });
}

CCTransitionProgressInOut* CCTransitionProgressInOut::create(float t, CCScene* scene)
{
    return detail::createTransition<CCTransitionProgressInOut>(t, scene);
}

void CCTransitionProgressInOut::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionProgressInOut::setupTransition()
{
    // Replaces the base choice entirely; the range must rise along with it, since the incoming
    // scene has to fill the window by the end.
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

CCProgressTimer* CCTransitionProgressInOut::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    // Both axes change around the middle, so at 50 percent the box is half as wide and half as
    // high as the window, a quarter of its area.
    return timerOn(texture, TimerShape{ kCCProgressTimerTypeBar, false, false, true, ccp(0.5f, 0.5f), ccp(1, 1), 0 });
}

CCTransitionProgressOutIn* CCTransitionProgressOutIn::create(float t, CCScene* scene)
{
    return detail::createTransition<CCTransitionProgressOutIn>(t, scene);
}

CCProgressTimer* CCTransitionProgressOutIn::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    // The same centred box as CCTransitionProgressInOut, but starting full, because the base setup
    // counts it down to 0.
    return timerOn(texture, TimerShape{ kCCProgressTimerTypeBar, false, false, true, ccp(0.5f, 0.5f), ccp(1, 1), 100 });
}

NS_FN_END
