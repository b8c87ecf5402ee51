// Bones: the bone tree, the world transform chained through parent bones, and the display colour.
#include "extensions/CCArmature/CCBone.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/animation/CCTween.h"
#include "extensions/CCArmature/display/CCDisplayFactory.h"
#include "extensions/CCArmature/display/CCDisplayManager.h"
#include "extensions/CCArmature/utils/CCTransformHelp.h"

// Keeps a tree of bones beside the node tree, turns their tween data into world transforms and
// passes colour on to their displays. A bone added through CCArmature is a node child of its
// armature, while its place in the skeleton lies in m_pChildBones and m_pParentBone. update() runs
// from the top bones down, recomputes a transform only when the bone or its parent changed, and
// hands it to the display. Children are retained by their parent's list; the pointers back to
// parent and armature are not counted. init() must run first, as it creates the tween, tween data
// and display manager that other methods use.
NS_FN_EXT_BEGIN

namespace {

// Tween colours written by scripts or files may leave 0..255; the display shows the nearest value.
GLubyte channelTimes(int displayed, int tweened)
{
    // Treats 255 as full strength: 200 times 128 gives 25600 / 255, so 100, and a tweened 255
    // changes nothing. With 255 displayed, a tweened 300 comes out as 300 and is cut to 255, and a
    // negative one becomes 0.
    int value = displayed * tweened / 255;
    if (value < 0)
        value = 0;
    if (value > 255)
        value = 255;
    return static_cast<GLubyte>(value);
}

// How many levels of bones hang below the bone, walked without recursion: a chain may be as
// deep as the node tree.
unsigned int levelsBelow(CCBone* bone)
{
    // A bone without children gives 0, one with a child and a grandchild gives 2. The walk ends
    // only because the bones form no loop, which addChildBone() sees to.
    unsigned int deepest = 0;
    std::vector<std::pair<CCBone*, unsigned int>> walk(1, std::make_pair(bone, 0u));
    while (!walk.empty()) {
        // Copied, not referenced, because the entry is popped before its values are used.
        const std::pair<CCBone*, unsigned int> next = walk.back();
        walk.pop_back();
        deepest = std::max(deepest, next.second);
        CCArray* children = next.first->getChildren();
        if (children == nullptr)
            continue;
        CCObject* object = nullptr;
        CCARRAY_FOREACH(children, object)
        walk.push_back(std::make_pair(static_cast<CCBone*>(object), next.second + 1));
    }
    return deepest;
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

// The transform starts out dirty so that the first update() computes it.
CCBone::CCBone()
: m_pBoneData(nullptr)
, m_pArmature(nullptr)
, m_pChildArmature(nullptr)
, m_pDisplayManager(nullptr)
, m_pTween(nullptr)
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
    CC_SAFE_RELEASE(m_pDisplayManager);
    CC_SAFE_RELEASE(m_pTween);
    CC_SAFE_RELEASE(m_pTweenData);
    CC_SAFE_RELEASE(m_pChildBones);
    CC_SAFE_RELEASE(m_pBoneData);
    if (m_pChildArmature != nullptr) {
        // The child armature may be retained elsewhere and live on, and it holds this bone without
        // a reference, so its pointer is cleared before the release.
        m_pChildArmature->setParentBone(nullptr);
        m_pChildArmature->release();
    }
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
    // A repeated init() replaces all three helpers; the reference from new belongs to the field
    // each time.
    CC_SAFE_RELEASE(m_pTweenData);
    m_pTweenData = new CCFrameData();
    CC_SAFE_RELEASE(m_pTween);
    m_pTween = new CCTween();
    m_pTween->init(this);
    CC_SAFE_RELEASE(m_pDisplayManager);
    m_pDisplayManager = new CCDisplayManager();
    m_pDisplayManager->init(this);
    return true;
}

void CCBone::setArmature(CCArmature* armature)
{
    // Not retained: the armature holds its bones, and a reference back would keep both alive for
    // good. Passing null leaves the tween's animation as it is.
    m_pArmature = armature;
    if (armature != nullptr)
        m_pTween->setAnimation(armature->getAnimation());
}

void CCBone::setChildArmature(CCArmature* armature)
{
    if (armature == m_pChildArmature)
        return;
    // An armature taken off the bone may outlive it, so its back pointer is cleared. This method
    // does not set the pointer on a new one; that comes from its create() or setParentBone().
    if (armature == nullptr && m_pChildArmature != nullptr)
        m_pChildArmature->setParentBone(nullptr);
    CC_SAFE_RETAIN(armature);
    CC_SAFE_RELEASE(m_pChildArmature);
    m_pChildArmature = armature;
}

void CCBone::setDisplayManager(CCDisplayManager* manager)
{
    if (manager == m_pDisplayManager)
        return;
    CC_SAFE_RETAIN(manager);
    CC_SAFE_RELEASE(m_pDisplayManager);
    m_pDisplayManager = manager;
}

void CCBone::addChild(CCNode* child, int zOrder, int tag)
{
    (void)zOrder;
    (void)tag;
    // The bone's children are bones (getChildren answers them); a plain node would be held where
    // nobody visits, updates or releases it as a child.
    CCAssert(false, "CCBone::addChild: a bone takes no node children (use addChildBone or addDisplay)");
    (void)child;
}

void CCBone::addDisplay(CCDisplayData* displayData, int index)
{
    m_pDisplayManager->addDisplay(displayData, index);
}

void CCBone::removeDisplay(int index)
{
    m_pDisplayManager->removeDisplay(index);
}

void CCBone::changeDisplayByIndex(int index, bool force)
{
    m_pDisplayManager->changeDisplayByIndex(index, force);
}

void CCBone::updateColor()
{
    // The display is not among the bone's children, so the colour cascade does not reach it by
    // itself. There may be no display at all.
    CCNode* display = m_pDisplayManager->getDisplayRenderNode();
    if (display == nullptr)
        return;
    display->setColor(displayColor());
    display->setOpacity(displayOpacity());
}

void CCBone::updateDisplayedColor(const ccColor3B& parentColor)
{
    // The base call comes first because it stores the displayed colour that displayColor() then
    // multiplies.
    CCNode::updateDisplayedColor(parentColor);
    updateColor();
}

void CCBone::updateDisplayedOpacity(GLubyte parentOpacity)
{
    CCNode::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCBone::setBoneData(CCBoneData* boneData)
{
    CCAssert(boneData != nullptr, "_boneData must not be NULL");
    if (boneData != m_pBoneData) {
        // Retained before the old record is released. Setting the same record again skips this,
        // but still rereads its name and z-order and sets up the display list anew.
        boneData->retain();
        CC_SAFE_RELEASE(m_pBoneData);
        m_pBoneData = boneData;
    }
    m_strName = m_pBoneData->name;
    m_nZOrder = m_pBoneData->zOrder;
    m_pDisplayManager->initDisplayList(m_pBoneData);
}

void CCBone::addChildBone(CCBone* child)
{
    CCAssert(child != nullptr, "Argument must be non-nil");
    CCAssert(child->m_pParentBone == nullptr, "child already added. It can't be added again");
    // Bones update and transform their children recursively: a loop would never end, and a
    // chain may grow no deeper than the node tree.
    unsigned int depth = 0;
    // Climbs from this bone to the top, which finds a loop and counts the levels. With two
    // ancestors above this bone, depth is 3; a child with one level below it adds 1, so its
    // deepest bone would sit 4 below the top bone.
    for (CCBone* bone = this; bone != nullptr; bone = bone->m_pParentBone) {
        CCAssert(bone != child, "A bone can't be added below itself");
        if (bone == child)
            return;
        ++depth;
    }
    if (depth + levelsBelow(child) > kCCNodeMaxDepth) {
        const std::string reason = "CCBone::addChildBone: a bone can't sit more than " +
                                   std::to_string(static_cast<int>(kCCNodeMaxDepth)) + " bones below its top bone";
        if (!cc_assert_script_compatible(reason.c_str()))
            CCLog("fennec: %s ('%s' was not added below '%s')", reason.c_str(), child->getName().c_str(),
                  getName().c_str());
        return;
    }
    if (m_pChildBones == nullptr) {
        m_pChildBones = new CCArray(4);
    }
    // A bone listed twice would be updated twice per frame.
    if (m_pChildBones->indexOfObject(child) == CC_INVALID_INDEX) {
        m_pChildBones->addObject(child);
    }
    // Set last, and only on success: CCArmature::addBone() reads it to learn whether the bone was
    // taken.
    child->setParentBone(this);
}

CCBone* CCBone::getParentBone()
{
    return m_pParentBone;
}

void CCBone::setParentBone(CCBone* parent)
{
    // Changes only the back pointer. addChildBone() and removeChildBone() keep it in step with the
    // parent's list.
    m_pParentBone = parent;
}

void CCBone::removeChildBone(CCBone* bone, bool recursion)
{
    if (bone == nullptr || m_pChildBones == nullptr || m_pChildBones->indexOfObject(bone) == CC_INVALID_INDEX)
        return;

    // With recursion the whole subtree is taken apart, deepest bones first. Without it, the
    // children stay attached to the removed bone.
    if (recursion && bone->m_pChildBones != nullptr) {
        // Each removal shortens the list, so the first entry is always the next one to go.
        while (bone->m_pChildBones->count() > 0) {
            CCBone* grandChild = static_cast<CCBone*>(bone->m_pChildBones->objectAtIndex(0));
            bone->removeChildBone(grandChild, recursion);
        }
    }

    bone->setParentBone(nullptr);
    bone->m_pDisplayManager->setCurrentDecorativeDisplay(nullptr);
    // Last: the list may hold the only reference to the bone.
    m_pChildBones->removeObject(bone);
}

void CCBone::removeFromParent(bool recursion)
{
    // Leaves the bone tree only; CCArmature::removeBone() takes the bone out of the armature's own
    // lists and node children.
    if (m_pParentBone != nullptr)
        m_pParentBone->removeChildBone(this, recursion);
}

void CCBone::update(float dt)
{
    // The parent's flag is still set here, as it is cleared only after its children ran.
    if (m_pParentBone != nullptr)
        m_bBoneTransformDirty = m_bBoneTransformDirty || m_pParentBone->isTransformDirty();

    if (m_bBoneTransformDirty) {
        CCTransformHelp::nodeToMatrix(*m_pTweenData, m_tWorldTransform);
        // A point passes through the bone node's own transform, then the pose, then the parent's.
        m_tWorldTransform = CCAffineTransformConcat(nodeToParentTransform(), m_tWorldTransform);
        // With plain shifts, a bone at (5, 0) below a parent whose world transform is at (100, 0)
        // ends at (105, 0). The parent's matrix is current because it was computed before this
        // call.
        if (m_pParentBone != nullptr)
            m_tWorldTransform = CCAffineTransformConcat(m_tWorldTransform, m_pParentBone->m_tWorldTransform);
    }

    // Called even when nothing moved, so that the display still gets the elapsed time; the flag
    // tells it whether the transform changed.
    CCDisplayFactory::updateDisplay(this, m_pDisplayManager->getCurrentDecorativeDisplay(), dt, m_bBoneTransformDirty);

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
    // The displayed colour already includes what cascaded down from the armature; the tween's
    // colour is multiplied on top.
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
    // An unchanged value skips the reordering in the parent.
    if (m_nZOrder != zOrder)
        CCNode::setZOrder(zOrder);
}

CCArray* CCBone::getChildren()
{
    // Answers the child bones, not node children, and null until the first one is added, so
    // callers must check.
    return m_pChildBones;
}

NS_FN_EXT_END
