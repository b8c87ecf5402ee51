/*
 * Scrolls and zooms a container node behind a clipped viewport. The content offset is the
 * container's position and the zoom is its scale, so drags, glides and pinches work by changing
 * that one node. A one-finger drag runs from ccTouchBegan through ccTouchMoved to
 * setContentOffset; ccTouchEnded then schedules deaccelerateScrolling, which slows the content and
 * hands over to relocateContainer to bring it back into range. Two fingers drive setZoomScale
 * instead. beforeDraw and afterDraw set and restore the scissor rectangle around drawing. One of
 * the init methods must succeed before the scrolling calls can be used.
 */
#include "extensions/GUI/CCScrollView/CCScrollView.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTransform.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "platform/CCDevice.h"
#include "support/CCPointExtension.h"
#include "platform/ios/CCEGLView.h"
#include "script_support/CCScriptSupport.h"
#include "touch_dispatcher/CCTouch.h"

NS_FN_EXT_BEGIN

using namespace fennec;

namespace {

const float kScrollAnimationDuration = 0.15f;
// The share of the step kept from one glide call to the next: a step of 20 points becomes 19, then
// 18.05, and falls to 1 or less after 59 calls.
const float kGlideDecay = 0.95f;
const float kBounceFraction = 0.2f;
// A finger that moves less than this (in inches) is still a tap, not a drag.
const float kDragThresholdInches = 7.0f / 160.0f;

// Averages the horizontal and vertical view scale, then divides by the screen's dots per inch.
// With a scale of 2 at 320 dpi, 7 points are 14 pixels, or 0.04375 inch, which is exactly the drag
// threshold.
float convertDistanceFromPointToInch(float pointDistance)
{
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    const float factor = (glView->getScaleX() + glView->getScaleY()) / 2;
    return pointDistance * factor / CCDevice::getDPI();
}

} // namespace

// Leaves the container and the touch list NULL; initWithViewSize fills both, and methods reachable
// before that must cope with NULL.
CCScrollView::CCScrollView()
    : m_pDelegate(NULL), m_eDirection(kCCScrollViewDirectionBoth), m_bDragging(false), m_pContainer(NULL),
      m_bTouchMoved(false), m_fTouchLength(0.0f), m_pTouches(NULL), m_fMinScale(0.0f), m_fMaxScale(0.0f),
      m_bScissorRestored(false), m_bBounceable(false), m_bClippingToBounds(false)
{
}

CCScrollView::~CCScrollView()
{
    CC_SAFE_RELEASE(m_pContainer);
    CC_SAFE_RELEASE(m_pTouches);
    // Script handlers are held by id in the engine, not by reference count, so each one has to be
    // given back explicitly.
    for (std::map<int, int>::const_iterator it = m_mapScriptHandler.begin(); it != m_mapScriptHandler.end(); ++it)
        releaseHandler(it->second);
}

CCScrollView* CCScrollView::create(CCSize size, CCNode* container)
{
    CCScrollView* pRet = new CCScrollView();
    if (pRet->initWithViewSize(size, container)) {
        pRet->autorelease();
    } else {
        // The macro also sets the pointer to NULL, so the caller gets NULL when initialisation
        // fails.
        CC_SAFE_DELETE(pRet);
    }
    return pRet;
}

CCScrollView* CCScrollView::create()
{
    CCScrollView* pRet = new CCScrollView();
    if (pRet->init()) {
        pRet->autorelease();
    } else {
        CC_SAFE_DELETE(pRet);
    }
    return pRet;
}

bool CCScrollView::init()
{
    return initWithViewSize(CCSizeMake(200, 200), NULL);
}

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container)
{
    if (!CCLayer::init()) {
        return false;
    }
    if (!container) {
        container = CCLayer::create();
        container->ignoreAnchorPointForPosition(false);
        container->setAnchorPoint(ccp(0.0f, 0.0f));
    }
    // Retained before the old one is released, so passing the container already held can't destroy
    // it. This reference is separate from the one the child list takes in addChild.
    container->retain();
    CC_SAFE_RELEASE(m_pContainer);
    m_pContainer = container;
    setViewSize(size);
    // The touch list may not exist yet at this point, which is why setTouchEnabled checks it for
    // NULL.
    setTouchEnabled(true);
    CC_SAFE_RELEASE(m_pTouches);
    m_pTouches = new CCArray();
    m_pTouches->init();
    m_pDelegate = NULL;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kCCScrollViewDirectionBoth;
    m_pContainer->setPosition(ccp(0.0f, 0.0f));
    m_fTouchLength = 0.0f;
    // m_pContainer must be set by now: addChild compares against it to attach the container to the
    // view itself rather than to the container.
    addChild(m_pContainer);
    // Equal limits lock the zoom at 1; a pinch has no effect until the range is widened.
    m_fMinScale = m_fMaxScale = 1.0f;
    for (std::map<int, int>::const_iterator it = m_mapScriptHandler.begin(); it != m_mapScriptHandler.end(); ++it)
        releaseHandler(it->second);
    m_mapScriptHandler.clear();
    return true;
}

// Builds the message only on failure, naming the calling method so that the assertion shows which
// call came too early.
void CCScrollView::checkInitialised(const char* function) const
{
    if (isInitialised()) {
        return;
    }
    char reason[160];
    snprintf(reason, sizeof(reason), "%s: not initialised; make it with create or initWithViewSize first", function);
    CCAssert(isInitialised(), reason);
}

void CCScrollView::registerWithTouchDispatcher()
{
    // The last argument is false, so a touch claimed here is not swallowed and other touch
    // delegates still receive it.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

// Meant for direct children of the container, since boundingBox is in the parent's coordinates.
// The viewport is converted to the same space: with offset (-100, 0), scale 2 and a 200 by 200
// view, the visible part is (50, 0) with size 100 by 100.
bool CCScrollView::isNodeVisible(CCNode* node)
{
    checkInitialised("CCScrollView::isNodeVisible");
    CCAssert(node != NULL, "CCScrollView::isNodeVisible: the node must not be nil");
    const CCPoint offset = getContentOffset();
    const CCSize size = getViewSize();
    const float scale = getZoomScale();
    const CCRect viewRect = CCRectMake(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->boundingBox());
}

// Reaches the container and its direct children only; deeper descendants keep running. The child
// array can be NULL when nothing has been added.
void CCScrollView::pause(CCObject* sender)
{
    CC_UNUSED_PARAM(sender);
    checkInitialised("CCScrollView::pause");
    m_pContainer->pauseSchedulerAndActions();
    CCArray* children = m_pContainer->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        static_cast<CCNode*>(children->objectAtIndex(i))->pauseSchedulerAndActions();
}

void CCScrollView::resume(CCObject* sender)
{
    CC_UNUSED_PARAM(sender);
    checkInitialised("CCScrollView::resume");
    CCArray* children = m_pContainer->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        static_cast<CCNode*>(children->objectAtIndex(i))->resumeSchedulerAndActions();
    m_pContainer->resumeSchedulerAndActions();
}

void CCScrollView::setTouchEnabled(bool e)
{
    CCLayer::setTouchEnabled(e);
    // Once touches are off, the end of a touch in progress may not arrive, so the drag state and
    // tracked touches are dropped here. Otherwise a stale touch would be counted in the next
    // gesture.
    if (!e) {
        m_bDragging = false;
        m_bTouchMoved = false;
        if (m_pTouches)
            m_pTouches->removeAllObjects();
    }
}

void CCScrollView::setContentOffset(CCPoint offset, bool animated)
{
    checkInitialised("CCScrollView::setContentOffset");
    if (animated) {
        setContentOffsetInDuration(offset, kScrollAnimationDuration);
        return;
    }
    // Only the immediate path clamps. With bouncing on, the offset may pass the limits, and
    // relocateContainer brings it back after the glide.
    if (!m_bBounceable) {
        const CCPoint minOffset = minContainerOffset();
        const CCPoint maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    if (m_pDelegate != NULL) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

void CCScrollView::setContentOffsetInDuration(CCPoint offset, float dt)
{
    checkInitialised("CCScrollView::setContentOffsetInDuration");
    CCFiniteTimeAction* scroll = CCMoveTo::create(dt, offset);
    // The callback runs once the move is done and unschedules performedAnimatedScroll, which would
    // otherwise go on notifying the delegate every frame.
    CCFiniteTimeAction* expire =
        CCCallFuncN::create(this, callfuncN_selector(CCScrollView::stoppedAnimatedScroll));
    m_pContainer->runAction(CCSequence::createWithTwoActions(scroll, expire));
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

CCPoint CCScrollView::getContentOffset()
{
    checkInitialised("CCScrollView::getContentOffset");
    return m_pContainer->getPosition();
}

// Zooms about a fixed point: it notes which container point lies under the centre, scales, then
// shifts the container by the distance that point has drifted. With the container at 0, centre 100
// and a scale going from 1 to 2, the point lands at 200, so the container moves by -100.
void CCScrollView::setZoomScale(float s)
{
    checkInitialised("CCScrollView::setZoomScale");
    if (m_pContainer->getScale() == s) {
        return;
    }
    CCPoint center;
    // A touch length of zero means no pinch has been measured, so the middle of the view serves as
    // the centre.
    if (m_fTouchLength == 0.0f) {
        center = ccp(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f);
        center = convertToWorldSpace(center);
    } else {
        center = m_tTouchPoint;
    }
    const CCPoint oldCenter = m_pContainer->convertToNodeSpace(center);
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, s)));
    const CCPoint newCenter = m_pContainer->convertToWorldSpace(oldCenter);
    const CCPoint offset = ccpSub(center, newCenter);
    if (m_pDelegate != NULL) {
        m_pDelegate->scrollViewDidZoom(this);
    }
    // Goes through setContentOffset so that the shift is clamped when bouncing is off and the
    // delegate hears of the scroll as well as the zoom.
    setContentOffset(ccpAdd(m_pContainer->getPosition(), offset));
}

float CCScrollView::getZoomScale()
{
    checkInitialised("CCScrollView::getZoomScale");
    return m_pContainer->getScale();
}

void CCScrollView::setZoomScale(float s, bool animated)
{
    if (animated) {
        setZoomScaleInDuration(s, kScrollAnimationDuration);
    } else {
        setZoomScale(s);
    }
}

void CCScrollView::setZoomScaleInDuration(float s, float dt)
{
    checkInitialised("CCScrollView::setZoomScaleInDuration");
    if (dt > 0) {
        if (m_pContainer->getScale() != s) {
            // The tween runs on the view, not the container, and comes back through
            // updateTweenAction under this key; both strings must match.
            runAction(CCActionTween::create(dt, "zoomScale", m_pContainer->getScale(), s));
        }
    } else {
        setZoomScale(s);
    }
}

void CCScrollView::updateTweenAction(float value, const char* key)
{
    if (isInitialised() && key && strcmp(key, "zoomScale") == 0) {
        setZoomScale(value);
    }
}

void CCScrollView::setViewSize(CCSize size)
{
    m_tViewSize = size;
    // Calls the base version on purpose: this class's setContentSize would resize the container
    // instead of the viewport.
    CCNode::setContentSize(size);
}

CCNode* CCScrollView::getContainer()
{
    return m_pContainer;
}

void CCScrollView::setContainer(CCNode* pContainer)
{
    checkInitialised("CCScrollView::setContainer");
    if (NULL == pContainer) {
        return;
    }
    // A view inside its own container would draw and measure itself without end, and a node
    // with another parent can't be added; the view keeps the container it has.
    if (isSelfOrAncestor(pContainer) || (pContainer->getParent() != NULL && pContainer->getParent() != this)) {
        const char* reason = "CCScrollView: setContainer needs a node that is neither the view, one of its "
                             "ancestors, nor another node's child";
        if (!cc_assert_script_compatible(reason)) {
            CCLog("fennec: %s", reason);
        }
        return;
    }
    // A container the tree can't take deep enough leaves the view as it is.
    if (pContainer->getParent() != this && !acceptsSubtree(pContainer)) {
        return;
    }
    // Taken before the removal: the new container may already be one of our children.
    pContainer->retain();
    removeAllChildrenWithCleanup(true);
    m_pContainer->release();
    // Switched before addChild, which would otherwise put the new node inside the old container.
    // The reference taken above now belongs to this field; passing the current container again
    // leaves its count balanced.
    m_pContainer = pContainer;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(ccp(0.0f, 0.0f));
    addChild(m_pContainer);
    setViewSize(m_tViewSize);
}

// Brings the container back into the allowed range on the axes that scroll, and does nothing, not
// even notify the delegate, if it is already there.
void CCScrollView::relocateContainer(bool animated)
{
    const CCPoint oldPoint = m_pContainer->getPosition();
    const CCPoint min = minContainerOffset();
    const CCPoint max = maxContainerOffset();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal) {
        // The order of min and max differs between the axes and matters when the content is
        // smaller than the view. For a 200-point view with 100-point content, min is 100 and max
        // is 0: x ends at 0, at the left edge, and y ends at 100, at the top.
        newX = std::min(std::max(newX, min.x), max.x);
    }
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical) {
        newY = std::max(std::min(newY, max.y), min.y);
    }
    if (newY != oldPoint.y || newX != oldPoint.x) {
        setContentOffset(ccp(newX, newY), animated);
    }
}

CCPoint CCScrollView::maxContainerOffset()
{
    return ccp(0.0f, 0.0f);
}

// The offset at which the content's far edges meet the view's: a 200-point view with 500-point
// content gives -300 at scale 1 and -800 at scale 2.
CCPoint CCScrollView::minContainerOffset()
{
    checkInitialised("CCScrollView::minContainerOffset");
    return ccp(m_tViewSize.width - m_pContainer->getContentSize().width * m_pContainer->getScaleX(),
               m_tViewSize.height - m_pContainer->getContentSize().height * m_pContainer->getScaleY());
}

void CCScrollView::deaccelerateScrolling(float dt)
{
    CC_UNUSED_PARAM(dt);
    // A new touch sets m_bDragging, which is how a finger put down during a glide stops it.
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    // m_tScrollDistance starts as the last drag step. It is applied once per call whatever the
    // elapsed time, so the length of the glide depends on the frame rate.
    m_pContainer->setPosition(ccpAdd(m_pContainer->getPosition(), m_tScrollDistance));
    float newX, newY;
    CCPoint maxInset, minInset;
    if (m_bBounceable) {
        maxInset = m_fMaxInset;
        minInset = m_fMinInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }
    newX = m_pContainer->getPositionX();
    newY = m_pContainer->getPositionY();
    m_tScrollDistance = ccpMult(m_tScrollDistance, kGlideDecay);
    // The position is already set; this call adds the clamp when bouncing is off and the
    // notification to the delegate.
    setContentOffset(ccp(newX, newY));

    // The glide ends when both axes move by a point or less, or when either reaches its limit.
    // With bouncing on, that limit lies beyond the normal range, so relocateContainer then
    // animates the content back.
    if ((std::fabs(m_tScrollDistance.x) <= 1.0f && std::fabs(m_tScrollDistance.y) <= 1.0f) ||
        newY >= maxInset.y || newY <= minInset.y || newX >= maxInset.x || newX <= minInset.x) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

void CCScrollView::stoppedAnimatedScroll(CCNode* node)
{
    CC_UNUSED_PARAM(node);
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    // One more notification, so the delegate also sees the final position.
    if (m_pDelegate != NULL) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

void CCScrollView::performedAnimatedScroll(float dt)
{
    CC_UNUSED_PARAM(dt);
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    if (m_pDelegate != NULL) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

const CCSize& CCScrollView::getContentSize() const
{
    return m_pContainer ? m_pContainer->getContentSize() : CCNode::getContentSize();
}

void CCScrollView::setContentSize(const CCSize& size)
{
    // Before there is a container the request is dropped. Afterwards the bounce limits are
    // recomputed, as they depend on the content size.
    if (getContainer() != NULL) {
        getContainer()->setContentSize(size);
        updateInset();
    }
}

// Widens the offset range by a fifth of the view on each side: a 200-point view with 500-point
// content goes from -300..0 to -340..40.
void CCScrollView::updateInset()
{
    if (getContainer() != NULL) {
        m_fMaxInset = maxContainerOffset();
        m_fMaxInset = ccp(m_fMaxInset.x + m_tViewSize.width * kBounceFraction,
                          m_fMaxInset.y + m_tViewSize.height * kBounceFraction);
        m_fMinInset = minContainerOffset();
        m_fMinInset = ccp(m_fMinInset.x - m_tViewSize.width * kBounceFraction,
                          m_fMinInset.y - m_tViewSize.height * kBounceFraction);
    }
}

void CCScrollView::addChild(CCNode* child, int zOrder, int tag)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    checkInitialised("CCScrollView::addChild");
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(ccp(0.0f, 0.0f));
    // Nodes added to the view land in the container, so they scroll with it; only the container
    // itself becomes a direct child. Either way the anchor is moved to the bottom left corner.
    if (m_pContainer != child) {
        m_pContainer->addChild(child, zOrder, tag);
    } else {
        CCLayer::addChild(child, zOrder, tag);
    }
}

void CCScrollView::addChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    addChild(child, zOrder, child->getTag());
}

void CCScrollView::addChild(CCNode* child)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    addChild(child, child->getZOrder(), child->getTag());
}

void CCScrollView::beforeDraw()
{
    if (!m_bClippingToBounds) {
        return;
    }
    m_bScissorRestored = false;
    const CCRect frame = getViewRect();
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    if (glView->isScissorEnabled()) {
        // Remembers that an enclosing scissor was active, so afterDraw puts that rectangle back
        // instead of turning the test off.
        m_bScissorRestored = true;
        m_tParentScissorRect = glView->getScissorRect();
        if (frame.intersectsRect(m_tParentScissorRect)) {
            // Nested views clip to the overlap: a parent spanning 0 to 100 and a frame spanning 50
            // to 250 give x 50 and width 50.
            const float x = std::max(frame.getMinX(), m_tParentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), m_tParentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), m_tParentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), m_tParentScissorRect.getMaxY());
            glView->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void CCScrollView::afterDraw()
{
    if (!m_bClippingToBounds) {
        return;
    }
    if (m_bScissorRestored) {
        CCEGLView::sharedOpenGLView()->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
                                                          m_tParentScissorRect.size.width,
                                                          m_tParentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void CCScrollView::visit()
{
    if (!isVisible()) {
        return;
    }
    kmGLPushMatrix();
    CCGridBase* grid = activeGridForVisit();
    transform();
    // The scissor rectangle is in screen space and unaffected by the matrix stack, but it has to
    // be in place before the first child draws.
    beforeDraw();

    if (m_pChildren) {
        ccArray* arrayData = m_pChildren->data;
        unsigned int i = 0;
        for (; i < arrayData->num; i++) {
            CCNode* child = static_cast<CCNode*>(arrayData->arr[i]);
            // Children with a negative z order are drawn before the view itself and the rest after
            // it, which relies on the array being in z order.
            if (child->getZOrder() >= 0) {
                break;
            }
            child->visit();
        }
        draw();
        for (; i < arrayData->num; i++) {
            static_cast<CCNode*>(arrayData->arr[i])->visit();
        }
    } else {
        draw();
    }

    afterDraw();
    endGridVisit(grid);
    kmGLPopMatrix();
}

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    if (!isVisible() || !isInitialised()) {
        return false;
    }
    const CCRect frame = getViewRect();
    // Once a drag has passed the threshold further fingers are refused, so a pinch has to begin
    // before the content moves.
    if (m_pTouches->count() > 2 || m_bTouchMoved ||
        !frame.containsPoint(m_pContainer->convertToWorldSpace(m_pContainer->convertTouchToNodeSpace(touch)))) {
        return false;
    }
    if (!m_pTouches->containsObject(touch)) {
        m_pTouches->addObject(touch);
    }
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        m_bDragging = true;
        m_tScrollDistance = ccp(0.0f, 0.0f);
        m_fTouchLength = 0.0f;
    } else if (m_pTouches->count() == 2) {
        CCTouch* t0 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* t1 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = ccpMidpoint(convertTouchToNodeSpace(t0), convertTouchToNodeSpace(t1));
        // Measured in the container's space, so the current zoom is already divided out;
        // ccTouchMoved relies on this.
        m_fTouchLength = ccpDistance(m_pContainer->convertTouchToNodeSpace(t0), m_pContainer->convertTouchToNodeSpace(t1));
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    if (!isVisible() || !isInitialised() || !m_pTouches->containsObject(touch)) {
        return;
    }
    if (m_pTouches->count() == 1 && m_bDragging) {
        const CCRect frame = getViewRect();
        const CCPoint newPoint = convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0)));
        CCPoint moveDistance = ccpSub(newPoint, m_tTouchPoint);

        float dis = 0.0f;
        if (m_eDirection == kCCScrollViewDirectionVertical) {
            dis = moveDistance.y;
        } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            dis = moveDistance.x;
        } else {
            dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);
        }
        // Applies only until the drag wakes; after that even the smallest movement scrolls.
        if (!m_bTouchMoved && std::fabs(convertDistanceFromPointToInch(dis)) < kDragThresholdInches) {
            return;
        }
        if (!m_bTouchMoved) {
            // The step that wakes the drag only sets its origin, so the content does not jump.
            moveDistance = CCPointZero;
        }
        // Updated even when the finger is outside the view, so the content does not jump when it
        // comes back in.
        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;

        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            switch (m_eDirection) {
            case kCCScrollViewDirectionVertical:
                moveDistance = ccp(0.0f, moveDistance.y);
                break;
            case kCCScrollViewDirectionHorizontal:
                moveDistance = ccp(moveDistance.x, 0.0f);
                break;
            default:
                break;
            }
            // Keeps the latest step as the starting speed of the glide.
            m_tScrollDistance = moveDistance;
            setContentOffset(ccpAdd(m_pContainer->getPosition(), moveDistance));
        }
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        CCTouch* t0 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* t1 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        const float len =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(t0), m_pContainer->convertTouchToNodeSpace(t1));
        if (m_fTouchLength != 0.0f) {
            // The touch length stays at its starting value while len shrinks as the zoom grows, so
            // the two cancel. Fingers 100 apart at scale 1 that spread to 150 give 1.5; at 180,
            // len is 180 / 1.5 = 120 and the result is 1.5 * 120 / 100 = 1.8.
            setZoomScale(getZoomScale() * len / m_fTouchLength);
        }
    }
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    if (!isVisible() || !isInitialised()) {
        return;
    }
    if (m_pTouches->containsObject(touch)) {
        // Checked before the touch is removed, while the last finger still counts as one. After a
        // pinch, the finger left behind does not scroll, because m_bDragging stays false until a
        // new gesture starts.
        if (m_pTouches->count() == 1 && m_bTouchMoved) {
            schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        }
        m_pTouches->removeObject(touch);
    }
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

// Unlike ccTouchEnded, starts no glide: the content stays where the gesture left it.
void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    if (!isVisible() || !isInitialised()) {
        return;
    }
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

// The viewport in world coordinates, from the view's origin and the product of its own and its
// ancestors' scales. Rotation does not enter into the size.
CCRect CCScrollView::getViewRect()
{
    CCPoint screenPos = convertToWorldSpace(CCPointZero);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (CCNode* p = m_pParent; p != NULL; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // A mirrored view's origin is its far corner on screen.
    if (scaleX < 0.0f) {
        // With an origin of 300, width 200 and scale -1, the left edge becomes 100 and the width
        // stays 200.
        screenPos.x += m_tViewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        screenPos.y += m_tViewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return CCRectMake(screenPos.x, screenPos.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

void CCScrollView::releaseHandler(int nFunID)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // An id of 0 stands for no handler, matching what getScriptHandler returns for an unknown
    // event.
    if (engine && nFunID) {
        engine->removeScriptHandler(nFunID);
    }
}

void CCScrollView::registerScriptHandler(int nFunID, int nScriptEventType)
{
    // Registering the same id again must not release it, or the map would keep an id the engine
    // has already removed.
    if (getScriptHandler(nScriptEventType) != nFunID) {
        unregisterScriptHandler(nScriptEventType);
    }
    m_mapScriptHandler[nScriptEventType] = nFunID;
}

void CCScrollView::unregisterScriptHandler(int nScriptEventType)
{
    std::map<int, int>::iterator it = m_mapScriptHandler.find(nScriptEventType);
    if (it != m_mapScriptHandler.end()) {
        const int id = it->second;
        // Erased before the release, so the map no longer holds the id when the engine drops it.
        m_mapScriptHandler.erase(it);
        releaseHandler(id);
    }
}

int CCScrollView::getScriptHandler(int nScriptEventType)
{
    std::map<int, int>::const_iterator it = m_mapScriptHandler.find(nScriptEventType);
    return it != m_mapScriptHandler.end() ? it->second : 0;
}

NS_FN_EXT_END
