// Instant actions: their whole effect happens in update, which a direct run reaches
// through step on the first frame and a container through its own update.
#include "actions/CCActionInstant.h"

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"

// Actions that finish in one frame: they show, hide, remove, flip or place a node, or call back
// into C++ or a script. step ignores the elapsed time and calls update(1), and each subclass does
// its work in its own update. An action must be started on a target first, since most updates use
// m_pTarget directly. Copies are built down the class chain, each level adding its own settings to
// the same object. Callback actions also own a reference to their selector target and a script
// handler id, both given up in the destructor.
NS_FN_BEGIN

namespace {

// May return NULL when no script engine is set, so each caller tests the result before using it.
CCScriptEngineProtocol* scriptEngine()
{
    return CCScriptEngineManager::sharedManager()->getScriptEngine();
}

// Flipping is a sprite's own setting. Another target is refused when the action starts: as
// a script error while the script that ran it is on the stack, otherwise (a sequence starting
// it during a frame) in the log; the action then changes nothing.
bool isFlippable(CCNode* pTarget, const char* message)
{
    // A NULL target passes here and goes on to the base start; the refusal is meant for nodes of
    // the wrong type.
    if (pTarget == NULL || dynamic_cast<CCSprite*>(pTarget) != NULL) {
        return true;
    }
    // A false result means the message was not raised as a script error, so it goes to the log and
    // is not lost.
    if (!cc_assert_script_compatible(message)) {
        CCLog("fennec: %s; the flip is ignored", message);
    }
    return false;
}

const char kFlipXRefusal[] = "CCFlipX: the target must be a sprite";
const char kFlipYRefusal[] = "CCFlipY: the target must be a sprite";

// Calls through copies of the object and member pointers: GCC's combined address and
// undefined-behaviour instrumentation misreads a member-pointer call on a data member.
template <class Selector, class... Args>
void callMember(CCObject* pObject, Selector selector, Args... args)
{
    (pObject->*selector)(args...);
}

} // namespace

// ---------------------------------------------------------------------------------------
// CCActionInstant

CCActionInstant::CCActionInstant()
{
}

CCObject* CCActionInstant::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCActionInstant> copy(pZone);
    CCFiniteTimeAction::copyWithZone(copy.zone());
    return copy.get();
}

bool CCActionInstant::isDone()
{
    // Done from the start, so a direct run ends after its first step.
    return true;
}

void CCActionInstant::step(float dt)
{
    CC_UNUSED_PARAM(dt);
    // 1 is the end of an action's normal time range, so a direct run arrives at the same final
    // state as a container driving update to its end.
    update(1);
}

void CCActionInstant::update(float time)
{
    CC_UNUSED_PARAM(time);
}

CCFiniteTimeAction* CCActionInstant::reverse()
{
    // An action without a natural opposite gets a plain copy. Toggling keeps this version, and
    // there it does undo the first run; a reversed CCPlace puts the node at the same position
    // again.
    return ccAutoreleasedCopy(this);
}

// ---------------------------------------------------------------------------------------
// Visibility

CCShow* CCShow::create()
{
    CCShow* pRet = new CCShow();
    pRet->autorelease();
    return pRet;
}

void CCShow::update(float time)
{
    CC_UNUSED_PARAM(time);
    // m_pTarget is used without a test, so startWithTarget must have supplied a node before update
    // runs.
    m_pTarget->setVisible(true);
}

CCFiniteTimeAction* CCShow::reverse()
{
    // Show and hide are each other's reverse and hold no settings, so a new object is enough.
    return CCHide::create();
}

CCObject* CCShow::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCShow> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    return copy.get();
}

CCHide* CCHide::create()
{
    CCHide* pRet = new CCHide();
    pRet->autorelease();
    return pRet;
}

void CCHide::update(float time)
{
    CC_UNUSED_PARAM(time);
    m_pTarget->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse()
{
    return CCShow::create();
}

CCObject* CCHide::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCHide> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    return copy.get();
}

CCToggleVisibility* CCToggleVisibility::create()
{
    CCToggleVisibility* pRet = new CCToggleVisibility();
    pRet->autorelease();
    return pRet;
}

void CCToggleVisibility::update(float time)
{
    CC_UNUSED_PARAM(time);
    // Depends on the visibility at the moment it runs, so running it twice restores the first
    // state, where CCShow or CCHide repeated would change nothing more.
    m_pTarget->setVisible(!m_pTarget->isVisible());
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCToggleVisibility> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    return copy.get();
}

// ---------------------------------------------------------------------------------------
// CCRemoveSelf

CCRemoveSelf::CCRemoveSelf()
: m_bIsNeedCleanUp(true)
{
}

CCRemoveSelf* CCRemoveSelf::create(bool isNeedCleanUp)
{
    CCRemoveSelf* pRet = new CCRemoveSelf();
    pRet->init(isNeedCleanUp);
    pRet->autorelease();
    return pRet;
}

bool CCRemoveSelf::init(bool isNeedCleanUp)
{
    m_bIsNeedCleanUp = isNeedCleanUp;
    return true;
}

void CCRemoveSelf::update(float time)
{
    CC_UNUSED_PARAM(time);
    // With cleanup on, the node's running actions are stopped too, possibly this one. Nothing
    // after this call may rely on the action or its target.
    m_pTarget->removeFromParentAndCleanup(m_bIsNeedCleanUp);
}

CCFiniteTimeAction* CCRemoveSelf::reverse()
{
    // A removal cannot be undone from here, as the former parent is not recorded; the reverse
    // removes the node as well, with the same cleanup setting.
    return CCRemoveSelf::create(m_bIsNeedCleanUp);
}

CCObject* CCRemoveSelf::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCRemoveSelf> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    // The default constructor sets cleanup to true, so without this line a copy of a non-cleaning
    // action would clean up.
    copy->init(m_bIsNeedCleanUp);
    return copy.get();
}

// ---------------------------------------------------------------------------------------
// Flips

CCFlipX* CCFlipX::create(bool x)
{
    CCFlipX* pRet = new CCFlipX();
    pRet->initWithFlipX(x);
    pRet->autorelease();
    return pRet;
}

bool CCFlipX::initWithFlipX(bool x)
{
    m_bFlipX = x;
    return true;
}

void CCFlipX::startWithTarget(CCNode* pTarget)
{
    // For a refused node the base start is skipped, so the action does not take it as its target.
    if (isFlippable(pTarget, kFlipXRefusal)) {
        CCActionInstant::startWithTarget(pTarget);
    }
}

void CCFlipX::update(float time)
{
    CC_UNUSED_PARAM(time);
    // dynamic_cast gives NULL for a NULL pointer as well as for a non-sprite, so both cases pass
    // without effect.
    if (CCSprite* pSprite = dynamic_cast<CCSprite*>(m_pTarget)) {
        pSprite->setFlipX(m_bFlipX);
    }
}

CCFiniteTimeAction* CCFlipX::reverse()
{
    // Sets the opposite state and does not restore an earlier one: the reverse of create(true)
    // leaves the sprite unflipped even if it was flipped before.
    return CCFlipX::create(!m_bFlipX);
}

CCObject* CCFlipX::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFlipX> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    copy->initWithFlipX(m_bFlipX);
    return copy.get();
}

CCFlipY* CCFlipY::create(bool y)
{
    CCFlipY* pRet = new CCFlipY();
    pRet->initWithFlipY(y);
    pRet->autorelease();
    return pRet;
}

bool CCFlipY::initWithFlipY(bool y)
{
    m_bFlipY = y;
    return true;
}

void CCFlipY::startWithTarget(CCNode* pTarget)
{
    // The same gate as in CCFlipX, with its own message so that the report names the right action.
    if (isFlippable(pTarget, kFlipYRefusal)) {
        CCActionInstant::startWithTarget(pTarget);
    }
}

void CCFlipY::update(float time)
{
    CC_UNUSED_PARAM(time);
    if (CCSprite* pSprite = dynamic_cast<CCSprite*>(m_pTarget)) {
        pSprite->setFlipY(m_bFlipY);
    }
}

CCFiniteTimeAction* CCFlipY::reverse()
{
    return CCFlipY::create(!m_bFlipY);
}

CCObject* CCFlipY::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFlipY> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    copy->initWithFlipY(m_bFlipY);
    return copy.get();
}

// ---------------------------------------------------------------------------------------
// CCPlace

CCPlace* CCPlace::create(const CCPoint& pos)
{
    CCPlace* pRet = new CCPlace();
    pRet->initWithPosition(pos);
    pRet->autorelease();
    return pRet;
}

bool CCPlace::initWithPosition(const CCPoint& pos)
{
    m_tPosition = pos;
    return true;
}

void CCPlace::update(float time)
{
    CC_UNUSED_PARAM(time);
    m_pTarget->setPosition(m_tPosition);
}

CCObject* CCPlace::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCPlace> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    copy->initWithPosition(m_tPosition);
    return copy.get();
}

// ---------------------------------------------------------------------------------------
// CCCallFunc

CCCallFunc::CCCallFunc()
: m_pSelectorTarget(NULL)
, m_nScriptHandler(0)
, m_pCallFunc(NULL)
, m_pCallFuncN(NULL)
{
}

CCCallFunc::~CCCallFunc()
{
    // The action owns its handler id, and 0 means it has none. The engine may already be gone at
    // shutdown, hence the second test.
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = scriptEngine())
            engine->removeScriptHandler(m_nScriptHandler);
    }
    // Balances the retain in setTargetCallback.
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

CCCallFunc* CCCallFunc::create(CCObject* pSelectorTarget, SEL_CallFunc selector)
{
    CCCallFunc* pRet = new CCCallFunc();
    pRet->autorelease();
    if (!pRet->initWithTarget(pSelectorTarget))
        return NULL;
    // The target is retained but the selector is a bare member pointer, so it must belong to the
    // target's class.
    pRet->m_pCallFunc = selector;
    return pRet;
}

CCCallFunc* CCCallFunc::create(int nHandler)
{
    CCCallFunc* pRet = new CCCallFunc();
    // The action takes over the id and removes it when destroyed, so one id must not be given to
    // two actions.
    pRet->m_nScriptHandler = nHandler;
    pRet->autorelease();
    return pRet;
}

bool CCCallFunc::initWithTarget(CCObject* pSelectorTarget)
{
    setTargetCallback(pSelectorTarget);
    return true;
}

void CCCallFunc::setTargetCallback(CCObject* pSel)
{
    if (pSel == m_pSelectorTarget)
        return;
    // The new target is retained before the old one is released, in case the old one holds the
    // last reference to the new.
    CC_SAFE_RETAIN(pSel);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = pSel;
}

void CCCallFunc::update(float time)
{
    CC_UNUSED_PARAM(time);
    execute();
}

void CCCallFunc::execute()
{
    // A selector and a script handler are independent: either may be absent, and with neither the
    // action does nothing.
    if (m_pCallFunc && m_pSelectorTarget)
        callMember(m_pSelectorTarget, m_pCallFunc);
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = scriptEngine())
            engine->executeCallFuncActionEvent(this);
    }
}

CCObject* CCCallFunc::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCCallFunc> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    // The copy retains the selector target for itself, so original and copy can be destroyed in
    // either order.
    copy->initWithTarget(m_pSelectorTarget);
    copy->m_pCallFunc = m_pCallFunc;
    // Each action releases its own handler id, so the copy gets a fresh id for the same
    // script function.
    if (m_nScriptHandler > 0) {
        // Without an engine the copy keeps the id 0 from its constructor, and its destructor then
        // has nothing to remove.
        if (CCScriptEngineProtocol* engine = scriptEngine())
            copy->m_nScriptHandler = engine->reallocateScriptHandler(m_nScriptHandler);
    }
    return copy.get();
}

// ---------------------------------------------------------------------------------------
// CCCallFuncN

CCCallFuncN* CCCallFuncN::create(CCObject* pSelectorTarget, SEL_CallFuncN selector)
{
    CCCallFuncN* pRet = new CCCallFuncN();
    // Autoreleased before the init, so the object is still freed by the pool when NULL is
    // returned.
    pRet->autorelease();
    return pRet->initWithTarget(pSelectorTarget, selector) ? pRet : NULL;
}

CCCallFuncN* CCCallFuncN::create(int nHandler)
{
    CCCallFuncN* pRet = new CCCallFuncN();
    pRet->m_nScriptHandler = nHandler;
    pRet->autorelease();
    return pRet;
}

bool CCCallFuncN::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector)
{
    if (!CCCallFunc::initWithTarget(pSelectorTarget))
        return false;
    // Kept apart from m_pCallFunc because the signature differs: this selector also takes the
    // node.
    m_pCallFuncN = selector;
    return true;
}

void CCCallFuncN::execute()
{
    // Two targets meet here: m_pSelectorTarget receives the call, and m_pTarget, the node the
    // action runs on, is its argument.
    if (m_pCallFuncN && m_pSelectorTarget)
        callMember(m_pSelectorTarget, m_pCallFuncN, m_pTarget);
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = scriptEngine())
            engine->executeCallFuncActionEvent(this, m_pTarget);
    }
}

CCObject* CCCallFuncN::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCCallFuncN> copy(pZone);
    // The base copy already sets the selector target and a fresh script handler id on this object.
    // The init below passes the same target, which setTargetCallback ignores, so it is not
    // retained twice and just the selector is added.
    CCCallFunc::copyWithZone(copy.zone());
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    return copy.get();
}

int CCCallFuncN::getClassTypeInfo()
{
    // The hash is tied to this class by name, so a subclass that does not override this method
    // reports itself as a CCCallFuncN.
    return ccClassTypeHash<CCCallFuncN>();
}

NS_FN_END
