// Touch handlers keep their delegate alive through its CCObject base.
#include "touch_dispatcher/CCTouchHandler.h"

#include "ccMacros.h"

NS_FN_BEGIN

namespace {

CCObject* asObject(CCTouchDelegate* pDelegate)
{
    return dynamic_cast<CCObject*>(pDelegate);
}

} // namespace

CCTouchHandler::~CCTouchHandler()
{
    if (m_pDelegate) {
        CC_SAFE_RELEASE(asObject(m_pDelegate));
    }
}

void CCTouchHandler::setDelegate(CCTouchDelegate* pDelegate)
{
    if (pDelegate) {
        CC_SAFE_RETAIN(asObject(pDelegate));
    }
    if (m_pDelegate) {
        CC_SAFE_RELEASE(asObject(m_pDelegate));
    }
    m_pDelegate = pDelegate;
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    CCAssert(pDelegate != NULL, "touch delegate should not be null");
    setDelegate(pDelegate);
    m_nPriority = nPriority;
    return true;
}

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    return CCTouchHandler::initWithDelegate(pDelegate, nPriority);
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority)
{
    CCStandardTouchHandler* pHandler = new CCStandardTouchHandler();
    if (!pHandler->initWithDelegate(pDelegate, nPriority)) {
        pHandler->release();
        return NULL;
    }
    pHandler->autorelease();
    return pHandler;
}

CCTargetedTouchHandler::~CCTargetedTouchHandler()
{
    CC_SAFE_RELEASE(m_pClaimedTouches);
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                              bool bSwallow)
{
    if (!CCTouchHandler::initWithDelegate(pDelegate, nPriority)) {
        return false;
    }
    m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = bSwallow;
    return true;
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority, bool bSwallow)
{
    CCTargetedTouchHandler* pHandler = new CCTargetedTouchHandler();
    if (!pHandler->initWithDelegate(pDelegate, nPriority, bSwallow)) {
        pHandler->release();
        return NULL;
    }
    pHandler->autorelease();
    return pHandler;
}

NS_FN_END
