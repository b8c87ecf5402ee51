// Bones: the bone tree, the world transform chained through parent bones, and the display colour.
#include "extensions/CCArmature/CCBone.h"

#include "ccMacros.h"
#include "extensions/CCArmature/utils/CCTransformHelp.h"

NS_FN_EXT_BEGIN

namespace {

// Tween colours written by scripts or files may leave 0..255; the display shows the nearest value.
GLubyte channelTimes(int displayed, int tweened)
{
    int value = displayed * tweened / 255;
    if (value < 0)
        value = 0;
    if (value > 255)
        value = 255;
    return static_cast<GLubyte>(value);
}

} // namespace

CCBone* CCBone::create()
{
    return create(nullptr);
}

CCBone* CCBone::create(const char* name)
{
    CCBone* bone = new CCBone();
    if (!bone->init(name)) {
        delete bone;
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

CCBone::CCBone()
: m_pBoneData(nullptr)
, m_pArmature(nullptr)
, m_bIgnoreMovementBoneData(false)
, m_pTweenData(nullptr)
, m_pChildBones(nullptr)
, m_pParentBone(nullptr)
, m_bBoneTransformDirty(true)
, m_tWorldTransform(CCAffineTransformMake(1, 0, 0, 1, 0, 0))
{
}

CCBone::~CCBone()
{
    // Child bones held elsewhere (by their armature) must not keep pointing here.
    if (m_pChildBones != nullptr) {
        CCObject** slot = ccArrayWalkFirst(m_pChildBones);
        CCObject** last = ccArrayWalkLast(m_pChildBones);
        for (; slot && slot <= last; ++slot)
            static_cast<CCBone*>(*slot)->setParentBone(nullptr);
    }
    CC_SAFE_RELEASE(m_pTweenData);
    CC_SAFE_RELEASE(m_pChildBones);
    CC_SAFE_RELEASE(m_pBoneData);
}

bool CCBone::init()
{
    return init(nullptr);
}

bool CCBone::init(const char* name)
{
    if (!CCNode::init())
        return false;
    if (name != nullptr)
        m_strName = name;
    CC_SAFE_RELEASE(m_pTweenData);
    m_pTweenData = new CCFrameData();
    return true;
}

void CCBone::setBoneData(CCBoneData* boneData)
{
    CCAssert(boneData != nullptr, "_boneData must not be NULL");
    if (boneData != m_pBoneData) {
        boneData->retain();
        CC_SAFE_RELEASE(m_pBoneData);
        m_pBoneData = boneData;
    }
    m_strName = m_pBoneData->name;
    m_nZOrder = m_pBoneData->zOrder;
}

void CCBone::addChildBone(CCBone* child)
{
    CCAssert(child != nullptr, "Argument must be non-nil");
    CCAssert(child->m_pParentBone == nullptr, "child already added. It can't be added again");
    if (m_pChildBones == nullptr) {
        m_pChildBones = new CCArray(4);
    }
    if (m_pChildBones->indexOfObject(child) == CC_INVALID_INDEX) {
        m_pChildBones->addObject(child);
    }
    child->setParentBone(this);
}

CCBone* CCBone::getParentBone()
{
    return m_pParentBone;
}

void CCBone::setParentBone(CCBone* parent)
{
    m_pParentBone = parent;
}

void CCBone::removeChildBone(CCBone* bone, bool recursion)
{
    if (bone == nullptr || m_pChildBones == nullptr || m_pChildBones->indexOfObject(bone) == CC_INVALID_INDEX)
        return;

    if (recursion && bone->m_pChildBones != nullptr) {
        // Each removal shortens the list, so the first entry is always the next one to go.
        while (bone->m_pChildBones->count() > 0) {
            CCBone* grandChild = static_cast<CCBone*>(bone->m_pChildBones->objectAtIndex(0));
            bone->removeChildBone(grandChild, recursion);
        }
    }

    bone->setParentBone(nullptr);
    // Last: the list may hold the only reference to the bone.
    m_pChildBones->removeObject(bone);
}

void CCBone::removeFromParent(bool recursion)
{
    if (m_pParentBone != nullptr)
        m_pParentBone->removeChildBone(this, recursion);
}

void CCBone::update(float dt)
{
    if (m_pParentBone != nullptr)
        m_bBoneTransformDirty = m_bBoneTransformDirty || m_pParentBone->isTransformDirty();

    if (m_bBoneTransformDirty) {
        CCTransformHelp::nodeToMatrix(*m_pTweenData, m_tWorldTransform);
        // A point passes through the bone node's own transform, then the pose, then the parent's.
        m_tWorldTransform = CCAffineTransformConcat(nodeToParentTransform(), m_tWorldTransform);
        if (m_pParentBone != nullptr)
            m_tWorldTransform = CCAffineTransformConcat(m_tWorldTransform, m_pParentBone->m_tWorldTransform);
    }

    // The flag is cleared only after the children ran, so a change reaches the whole subtree.
    if (m_pChildBones != nullptr) {
        CCObject** slot = ccArrayWalkFirst(m_pChildBones);
        CCObject** last = ccArrayWalkLast(m_pChildBones);
        for (; slot && slot <= last; ++slot)
            static_cast<CCBone*>(*slot)->update(dt);
    }

    m_bBoneTransformDirty = false;
}

ccColor3B CCBone::displayColor()
{
    const ccColor3B& displayed = getDisplayedColor();
    return ccc3(channelTimes(displayed.r, m_pTweenData->r), channelTimes(displayed.g, m_pTweenData->g),
                channelTimes(displayed.b, m_pTweenData->b));
}

GLubyte CCBone::displayOpacity()
{
    return channelTimes(getDisplayedOpacity(), m_pTweenData->a);
}

void CCBone::setZOrder(int zOrder)
{
    if (m_nZOrder != zOrder)
        CCNode::setZOrder(zOrder);
}

CCArray* CCBone::getChildren()
{
    return m_pChildBones;
}

NS_FN_EXT_END
