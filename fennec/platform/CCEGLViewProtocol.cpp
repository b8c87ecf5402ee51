// Design resolution, viewport and scissor of the GL view.
#include "platform/CCEGLViewProtocol.h"

#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "platform/CCCommon.h"
#include "platform/CCDirectorHooks.h"
#include "platform/CCGL.h"
#include "touch_dispatcher/CCTouch.h"

#include <cmath>
#include <cstring>
#include <limits>
#include "shaders/ccGLStateCache.h"

NS_FN_BEGIN

// Touch bookkeeping is one for the whole process, shared by every view: five slots whose
// numbers are the ids the engine sees, and the platform identity of each held touch.
namespace {

const int MAX_TOUCHES = 5;

CCTouch* s_pTouches[MAX_TOUCHES] = { NULL };
unsigned int s_indexBitsUsed = 0;

// Platform identity to the CCInteger holding its slot. Made on first use, so that no view
// depends on the order in which static objects come to life.
CCDictionary& touchesIntegerDict()
{
    static CCDictionary* s_TouchesIntergerDict = new CCDictionary();
    return *s_TouchesIntergerDict;
}

// The lowest free slot, now marked used; -1 when all five are held.
int getUnUsedIndex()
{
    unsigned int temp = s_indexBitsUsed;
    for (int i = 0; i < MAX_TOUCHES; ++i) {
        if (!(temp & 0x00000001)) {
            s_indexBitsUsed |= (1u << i);
            return i;
        }
        temp >>= 1;
    }
    return -1;
}

void removeUsedIndexBit(int index)
{
    if (index < 0 || index >= MAX_TOUCHES) {
        return;
    }
    s_indexBitsUsed &= ~(1u << index);
}

// The slot held by a platform identity, or -1.
int slotOf(int identity)
{
    CCInteger* pIndex = static_cast<CCInteger*>(touchesIntegerDict().objectForKey(identity));
    return pIndex ? pIndex->getValue() : -1;
}

// The set of one delivery: released when the handler returns, so a receiver that keeps
// it (retains it) keeps a valid set.
class TouchSetHolder
{
public:
    TouchSetHolder() : m_pSet(new CCSet()) {}
    ~TouchSetHolder() { m_pSet->release(); }
    TouchSetHolder(const TouchSetHolder&) = delete;
    TouchSetHolder& operator=(const TouchSetHolder&) = delete;

    CCSet& operator*() const { return *m_pSet; }
    CCSet* get() const { return m_pSet; }
    CCSet* operator->() const { return m_pSet; }

private:
    CCSet* m_pSet;
};

} // namespace

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(nullptr),
      m_obScreenSize(0, 0),
      m_obDesignResolutionSize(0, 0),
      m_obViewPortRect(0, 0, 0, 0),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_eResolutionPolicy(kResolutionUnKnown)
{
    memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() {}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height,
                                                ResolutionPolicy resolutionPolicy)
{
    CCAssert(resolutionPolicy != kResolutionUnKnown, "should set resolutionPolicy");
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    m_obDesignResolutionSize.setSize(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    switch (resolutionPolicy) {
    case kResolutionNoBorder:
        m_fScaleX = m_fScaleY = (m_fScaleX < m_fScaleY) ? m_fScaleY : m_fScaleX;
        break;
    case kResolutionShowAll:
        m_fScaleX = m_fScaleY = (m_fScaleX > m_fScaleY) ? m_fScaleY : m_fScaleX;
        break;
    case kResolutionFixedHeight:
        m_fScaleX = m_fScaleY;
        m_obDesignResolutionSize.width = ceilf(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionFixedWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = ceilf(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        break;
    }

    const float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    const float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2,
                             (m_obScreenSize.height - viewPortH) / 2, viewPortW, viewPortH);
    m_eResolutionPolicy = resolutionPolicy;

    // The director takes the design size as its window size, then rebuilds its statistics
    // labels and GL defaults for it.
    if (ccDirectorHooks().designResolutionChanged) {
        ccDirectorHooks().designResolutionChanged();
    }
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const
{
    return m_obDesignResolutionSize;
}

const CCSize& CCEGLViewProtocol::getFrameSize() const
{
    return m_obScreenSize;
}

void CCEGLViewProtocol::setFrameSize(float width, float height)
{
    m_obDesignResolutionSize = m_obScreenSize = CCSizeMake(width, height);
}

CCSize CCEGLViewProtocol::getVisibleSize() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCSizeMake(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCPointMake((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                           (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPointMake(0, 0);
}

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate)
{
    m_pDelegate = pDelegate;
}

// Truncation toward zero. Scripts can pass any number: one no int holds (or NaN) would
// make the conversion undefined, so it is held to the int range (NaN: 0).
static int truncatedPixels(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

void CCEGLViewProtocol::pointsToPixels(float x, float y, float w, float h, int out[4]) const
{
    out[0] = truncatedPixels(x * m_fScaleX + m_obViewPortRect.origin.x);
    out[1] = truncatedPixels(y * m_fScaleY + m_obViewPortRect.origin.y);
    out[2] = truncatedPixels(w * m_fScaleX);
    out[3] = truncatedPixels(h * m_fScaleY);
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    int box[4];
    pointsToPixels(x, y, w, h, box);
    // The box takes in the whole framebuffer when it covers the frame (a letterboxed picture's
    // bars are not its to draw into) and no render texture is bound over the view's.
    const bool whole = box[0] <= 0 && box[1] <= 0 && float(box[0] + box[2]) >= m_obScreenSize.width &&
                       float(box[1] + box[3]) >= m_obScreenSize.height && !ccGLDrawingOffscreen();
    ccGLViewport(box[0], box[1], box[2], box[3], whole);
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    int box[4];
    pointsToPixels(x, y, w, h, box);
    ccGLFlushPendingDraws();
    glScissor(box[0], box[1], box[2], box[3]);
}

bool CCEGLViewProtocol::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

CCRect CCEGLViewProtocol::getScissorRect()
{
    GLfloat params[4];
    glGetFloatv(GL_SCISSOR_BOX, params);
    const float x = (params[0] - m_obViewPortRect.origin.x) / m_fScaleX;
    const float y = (params[1] - m_obViewPortRect.origin.y) / m_fScaleY;
    const float w = params[2] / m_fScaleX;
    const float h = params[3] / m_fScaleY;
    return CCRectMake(x, y, w, h);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName)
{
    if (!pszViewName || pszViewName[0] == '\0') {
        return;
    }
    // Always terminated: at most 49 bytes of the name are kept.
    strncpy(m_szViewName, pszViewName, sizeof(m_szViewName) - 1);
    m_szViewName[sizeof(m_szViewName) - 1] = '\0';
}

void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    TouchSetHolder set;
    for (int i = 0; i < num; ++i) {
        const int id = ids[i];
        // A touch that has begun cannot begin again.
        if (slotOf(id) != -1) {
            continue;
        }
        const int nUnusedIndex = getUnUsedIndex();
        if (nUnusedIndex == -1) {
            CCLog("The touches is more than MAX_TOUCHES, nUnusedIndex = %d", nUnusedIndex);
            continue;
        }
        CCTouch* pTouch = s_pTouches[nUnusedIndex] = new CCTouch();
        pTouch->setTouchInfo(nUnusedIndex, viewX(xs[i]), viewY(ys[i]));

        CCInteger* pInterObj = new CCInteger(nUnusedIndex);
        touchesIntegerDict().setObject(pInterObj, id);
        pInterObj->release();
        set->addObject(pTouch);
    }

    if (set->count() == 0) {
        CCLog("touchesBegan: count = 0");
        return;
    }
    if (m_pDelegate) {
        m_pDelegate->touchesBegan(set.get(), NULL);
    }
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    TouchSetHolder set;
    for (int i = 0; i < num; ++i) {
        const int id = ids[i];
        const int index = slotOf(id);
        if (index == -1) {
            CCLog("if the index doesn't exist, it is an error");
            continue;
        }
        CCTouch* pTouch = s_pTouches[index];
        if (!pTouch) {
            CCLog("Moving touches with id: %d error", id);
            return;
        }
        pTouch->setTouchInfo(index, viewX(xs[i]), viewY(ys[i]));
        set->addObject(pTouch);
    }

    if (set->count() == 0) {
        CCLog("touchesMoved: count = 0");
        return;
    }
    if (m_pDelegate) {
        m_pDelegate->touchesMoved(set.get(), NULL);
    }
}

void CCEGLViewProtocol::getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[],
                                                   float ys[])
{
    for (int i = 0; i < num; ++i) {
        const int id = ids[i];
        const int index = slotOf(id);
        if (index == -1) {
            CCLog("if the index doesn't exist, it is an error");
            continue;
        }
        CCTouch* pTouch = s_pTouches[index];
        if (!pTouch) {
            CCLog("Ending touches with id: %d error", id);
            return;
        }
        pTouch->setTouchInfo(index, viewX(xs[i]), viewY(ys[i]));
        // The set keeps the touch alive through the delivery; the slot is free at once.
        set.addObject(pTouch);
        s_pTouches[index]->release();
        s_pTouches[index] = NULL;
        removeUsedIndexBit(index);
        touchesIntegerDict().removeObjectForKey(id);
    }

    if (set.count() == 0) {
        CCLog("touchesEnded or touchesCancel: count = 0");
    }
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    TouchSetHolder set;
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    if (m_pDelegate) {
        m_pDelegate->touchesEnded(set.get(), NULL);
    }
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    TouchSetHolder set;
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    if (m_pDelegate) {
        m_pDelegate->touchesCancelled(set.get(), NULL);
    }
}

void CCEGLViewProtocol::releaseAllTouches()
{
    for (int i = 0; i < MAX_TOUCHES; ++i) {
        CC_SAFE_RELEASE_NULL(s_pTouches[i]);
    }
    s_indexBitsUsed = 0;
    touchesIntegerDict().removeAllObjects();
}

const CCRect& CCEGLViewProtocol::getViewPortRect() const
{
    return m_obViewPortRect;
}

float CCEGLViewProtocol::getScaleX() const
{
    return m_fScaleX;
}

float CCEGLViewProtocol::getScaleY() const
{
    return m_fScaleY;
}

NS_FN_END
