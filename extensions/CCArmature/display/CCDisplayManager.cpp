// Display managers: which of a bone's displays is shown, and the node that shows it.
#include "extensions/CCArmature/display/CCDisplayManager.h"

#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/CCBone.h"
#include "extensions/CCArmature/display/CCDisplayFactory.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"

// Keeps the list of displays a bone can show and swaps the render node when another is chosen.
// Index changes, from callers or key frames, go through changeDisplayByIndex, and
// setCurrentDecorativeDisplay then exchanges the node and the bone's child armature. The list owns
// the decorative displays, while the manager holds a separate reference on the node shown.
// Visibility belongs to the manager and is passed on to each new node.
NS_FN_EXT_BEGIN

CCDisplayManager* CCDisplayManager::create(CCBone* bone)
{
    CCDisplayManager* manager = new CCDisplayManager();
    if (!manager->init(bone)) {
        delete manager;
        return nullptr;
    }
    manager->autorelease();
    return manager;
}

CCDisplayManager::CCDisplayManager()
: m_pDecoDisplayList(nullptr)
, m_pDisplayRenderNode(nullptr)
, m_pCurrentDecoDisplay(nullptr)
, m_iDisplayIndex(-1)
, m_bForceChangeDisplay(false)
, m_bVisible(true)
, m_pBone(nullptr)
, m_bBadKeyFrameLogged(false)
{
}

// The render node has its own reference besides the list's, so it is detached and released
// separately.
CCDisplayManager::~CCDisplayManager()
{
    CC_SAFE_RELEASE(m_pDecoDisplayList);
    if (m_pDisplayRenderNode != nullptr) {
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        m_pDisplayRenderNode->release();
    }
}

bool CCDisplayManager::init(CCBone* bone)
{
    // The bone is stored first because initDisplayList passes m_pBone to the factory. It is not
    // retained, and it must not be null, since the next line reads its data.
    m_pBone = bone;
    initDisplayList(bone->getBoneData());
    return true;
}

void CCDisplayManager::initDisplayList(CCBoneData* boneData)
{
    CC_SAFE_RELEASE(m_pDecoDisplayList);
    m_pDecoDisplayList = new CCArray(4);
    if (boneData == nullptr)
        return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(&boneData->displayDataList, object)
    {
        CCDecorativeDisplay* decoDisplay = CCDecorativeDisplay::create();
        // The record has to be in place before createDisplay, which receives only the bone and the
        // decorative display.
        decoDisplay->setDisplayData(static_cast<CCDisplayData*>(object));
        CCDisplayFactory::createDisplay(m_pBone, decoDisplay);
        m_pDecoDisplayList->addObject(decoDisplay);
    }
}

void CCDisplayManager::addDisplay(CCDisplayData* displayData, int index)
{
    CCAssert(displayData != nullptr, "Argument must be non-nil");
    CCDecorativeDisplay* decoDisplay = nullptr;
    // With three displays, index 1 gives the existing entry a new record, while 3 or -1 appends a
    // fourth entry.
    if (index >= 0 && index < static_cast<int>(m_pDecoDisplayList->count())) {
        decoDisplay = static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index));
    } else {
        decoDisplay = CCDecorativeDisplay::create();
        m_pDecoDisplayList->addObject(decoDisplay);
    }
    CCDisplayFactory::addDisplay(m_pBone, decoDisplay, displayData);

    // The display shown has just been given a new record. Resetting the index to -1 gets past the
    // equality test in changeDisplayByIndex, so the render node is fetched again.
    if (index == m_iDisplayIndex) {
        m_iDisplayIndex = -1;
        changeDisplayByIndex(index, false);
    }
}

void CCDisplayManager::removeDisplay(int index)
{
    CCAssert(index >= 0 && index < static_cast<int>(m_pDecoDisplayList->count()),
             "the _index value is out of range");
    // The current display is let go before its entry leaves the list, because
    // m_pCurrentDecoDisplay holds no reference of its own.
    if (index == m_iDisplayIndex) {
        setCurrentDecorativeDisplay(nullptr);
        m_iDisplayIndex = -1;
    }
    m_pDecoDisplayList->removeObjectAtIndex(index);
}

CCDecorativeDisplay* CCDisplayManager::getDecorativeDisplayByIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pDecoDisplayList->count()))
        return nullptr;
    return static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index));
}

void CCDisplayManager::changeDisplayByIndex(int index, bool force)
{
    CCAssert(m_pDecoDisplayList == nullptr || index < static_cast<int>(m_pDecoDisplayList->count()),
             "the _index value is out of range");
    // The flag is stored before the equality test, so a call with the index already shown can
    // still set or clear the hold.
    m_bForceChangeDisplay = force;
    if (index == m_iDisplayIndex)
        return;
    m_iDisplayIndex = index;

    // A negative index takes the node off its parent. The manager's reference keeps the node alive
    // until setCurrentDecorativeDisplay releases it.
    if (index >= 0) {
        setCurrentDecorativeDisplay(static_cast<CCDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index)));
    } else if (m_pDisplayRenderNode != nullptr) {
        m_pDisplayRenderNode->stopAllActions();
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        setCurrentDecorativeDisplay(nullptr);
    }
}

void CCDisplayManager::changeDisplayByKeyFrame(int index)
{
    // With two displays, index 2 is logged and ignored, while -1 passes through and hides the
    // display. The log is written once per manager, so a repeating animation does not flood it.
    if (m_pDecoDisplayList != nullptr && index >= static_cast<int>(m_pDecoDisplayList->count())) {
        if (!m_bBadKeyFrameLogged) {
            m_bBadKeyFrameLogged = true;
            CCLog("fennec: armature bone '%s': key frame display index %d is beyond its %u displays",
                  m_pBone->getName().c_str(), index, m_pDecoDisplayList->count());
        }
        return;
    }
    // The hold flag is not tested here and passing false clears it, so a caller that honours the
    // hold checks getForceChangeDisplay first.
    changeDisplayByIndex(index, false);
}

// The old node is dealt with fully before the new one. If both are armatures, the bone's child is
// first cleared and then set, and the reverse order would leave it null. The new node is retained
// but not added to a parent here.
void CCDisplayManager::setCurrentDecorativeDisplay(CCDecorativeDisplay* decoDisplay)
{
    m_pCurrentDecoDisplay = decoDisplay;
    if (m_pDisplayRenderNode != nullptr) {
        if (dynamic_cast<CCArmature*>(m_pDisplayRenderNode) != nullptr)
            m_pBone->setChildArmature(nullptr);
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        m_pDisplayRenderNode->release();
    }
    m_pDisplayRenderNode = decoDisplay != nullptr ? decoDisplay->getDisplay() : nullptr;
    if (m_pDisplayRenderNode != nullptr) {
        if (CCArmature* armature = dynamic_cast<CCArmature*>(m_pDisplayRenderNode))
            m_pBone->setChildArmature(armature);
        m_pDisplayRenderNode->retain();
        m_pDisplayRenderNode->setVisible(m_bVisible);
    }
}

void CCDisplayManager::setVisible(bool visible)
{
    // With no node shown the request is dropped, and m_bVisible keeps its earlier value for the
    // next node.
    if (m_pDisplayRenderNode == nullptr)
        return;
    m_bVisible = visible;
    m_pDisplayRenderNode->setVisible(visible);
}

bool CCDisplayManager::containPoint(CCPoint& point)
{
    // The index is tested as well as the pointer, because hiding a display that had no render node
    // leaves m_pCurrentDecoDisplay set.
    if (!m_bVisible || m_iDisplayIndex < 0 || m_pCurrentDecoDisplay == nullptr)
        return false;
    CCDisplayData* data = m_pCurrentDecoDisplay->getDisplayData();
    if (data == nullptr || data->displayType != CS_DISPLAY_SPRITE)
        return false;
    CCSprite* sprite = dynamic_cast<CCSprite*>(m_pDisplayRenderNode);
    if (sprite == nullptr)
        return false;
    CCPoint outPoint;
    return isSpriteContainPoint(sprite, point, outPoint);
}

bool CCDisplayManager::containPoint(float x, float y)
{
    CCPoint point(x, y);
    return containPoint(point);
}

CCRect CCDisplayManager::getBoundingBox()
{
    if (m_pDisplayRenderNode == nullptr)
        return CCRectMake(0, 0, 0, 0);
    return m_pDisplayRenderNode->boundingBox();
}

NS_FN_EXT_END
