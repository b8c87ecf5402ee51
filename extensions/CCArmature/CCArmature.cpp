// Armatures: building the bones from the registered data, the per-frame update, the drawing in
// runs per texture atlas, hit tests and the movement events handed to scripts.
#include "extensions/CCArmature/CCArmature.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "cocoa/CCInteger.h"
#include "extensions/CCArmature/animation/CCTween.h"
#include "extensions/CCArmature/display/CCBatchNode.h"
#include "extensions/CCArmature/display/CCDisplayManager.h"
#include "extensions/CCArmature/display/CCSkin.h"
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"
#include "kazmath/GL/matrix.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTextureAtlas.h"

// Builds a skeleton of bones from the data registered under an armature's name, then animates it,
// draws it and tests it for hits. init() makes the bones through createBone() and addBone(), which
// files them by name, as node children and, when they hang below no other bone, in the top-bone
// list. A frame's update() advances the animation and then the top bones, which pass their
// transforms down. Drawing walks the node children in order and gathers skin quads in m_pAtlas
// until a different atlas or a plain node forces a flush, so that field carries state from bone to
// bone and between nested armatures.
NS_FN_EXT_BEGIN

CCArmature* CCArmature::create()
{
    return create(nullptr);
}

CCArmature* CCArmature::create(const char* name)
{
    return create(name, nullptr);
}

CCArmature* CCArmature::create(const char* name, CCBone* parentBone)
{
    // A script's misuse check unwinds through init; the armature must not be left behind.
    std::unique_ptr<CCArmature> armature(new CCArmature());
    // The early return deletes the object directly, which is correct only because autorelease()
    // has not been called yet and no pool holds it.
    if (!armature->init(name, parentBone))
        return nullptr;
    armature->autorelease();
    return armature.release();
}

CCArmature::CCArmature()
: m_pAnimation(nullptr)
, m_pArmatureData(nullptr)
, m_pBatchNode(nullptr)
, m_pAtlas(nullptr)
, m_pParentBone(nullptr)
, m_pBoneDic(nullptr)
, m_pTopBoneList(nullptr)
, m_pOffsetPoint(CCPointZero)
, m_nMovementEventHandler(0)
{
    // This pair expects colours already multiplied by their alpha. init() sets it again, so a
    // blend function chosen before init() is lost.
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

CCArmature::~CCArmature()
{
    if (m_pBoneDic != nullptr) {
        m_pBoneDic->removeAllObjects();
        m_pBoneDic->release();
    }
    if (m_pTopBoneList != nullptr) {
        m_pTopBoneList->removeAllObjects();
        m_pTopBoneList->release();
    }
    // The animation may be retained elsewhere and outlive the armature, so its signal is emptied,
    // other listeners included, before the reference goes.
    if (m_pAnimation != nullptr)
        m_pAnimation->MovementEventSignal.disconnect_all();
    // Gives the script handler back to the engine. m_pBatchNode and m_pParentBone are stored
    // without a retain, so the releases below leave them out.
    disconnectMovementEventSignal();
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pAtlas);
    CC_SAFE_RELEASE(m_pArmatureData);
}

void CCArmature::setCCArmatureData(CCArmatureData* data)
{
    replaceRetained(m_pArmatureData, data);
}

void CCArmature::setTextureAtlas(CCTextureAtlas* atlas)
{
    replaceRetained(m_pAtlas, atlas);
}

bool CCArmature::init()
{
    return init(nullptr);
}

bool CCArmature::init(const char* name, CCBone* parentBone)
{
    // Stored before the bones are built, because addBone() hangs a child armature's parentless
    // bones below this bone.
    m_pParentBone = parentBone;
    return init(name);
}

namespace {

// The armatures being built, outermost first. A bone's display may be an armature of its
// own, built while its bone is; one that names an armature already being built would build
// it again without end.
std::vector<std::string> s_armaturesBeingBuilt;

// Child armatures inside child armatures this deep are taken for such a loop too.
const size_t kDeepestArmatureNesting = 32;

// Keeps a name on the list for exactly as long as its init() runs. The destructor pops it on the
// failing returns too, and when a script's misuse check unwinds through init().
class ArmatureBuildScope
{
public:
    explicit ArmatureBuildScope(const std::string& name) { s_armaturesBeingBuilt.push_back(name); }
    ~ArmatureBuildScope() { s_armaturesBeingBuilt.pop_back(); }
};

// False, reported, when building the armature now would go round a loop of displays.
bool mayBuildArmature(const std::string& name)
{
    // If 'a' is being built, shows 'b', and 'b' shows 'a' again, the list holds a and b when 'a'
    // is asked for a second time. It is found, and the reported path reads 'a' -> 'b' -> 'a'.
    // Without a loop, a build is allowed with 31 names on the list and refused with 32.
    const bool looped = std::find(s_armaturesBeingBuilt.begin(), s_armaturesBeingBuilt.end(), name) !=
                        s_armaturesBeingBuilt.end();
    if (!looped && s_armaturesBeingBuilt.size() < kDeepestArmatureNesting)
        return true;
    std::string path;
    for (const std::string& outer : s_armaturesBeingBuilt)
        path += "'" + outer + "' -> ";
    path += "'" + name + "'";
    const std::string reason = "CCArmature: armature displays loop or nest too deeply (" + path + ")";
    if (!cc_assert_script_compatible(reason.c_str()))
        CCLog("fennec: %s; the display stays empty", reason.c_str());
    return false;
}

} // namespace

bool CCArmature::init(const char* name)
{
    // The check has to come before the scope below pushes the name, or the armature would find
    // itself on the list. An unnamed armature skips the check, but its empty entry still counts
    // towards the nesting depth.
    if (name != nullptr && name[0] != '\0' && !mayBuildArmature(name))
        return false;
    ArmatureBuildScope building(name != nullptr ? name : "");
    if (!CCNode::init())
        return false;
    removeAllChildren();

    if (m_pAnimation != nullptr) {
        // The old bones go now: a tween the old animation still lists must not outlive its bone.
        m_pAnimation->stop();
        m_pAnimation->MovementEventSignal.disconnect(this);
        m_pAnimation->release();
    }
    // The reference from new belongs to the field, as with the dictionary and the list below; none
    // of them is autoreleased.
    m_pAnimation = new CCArmatureAnimation();
    m_pAnimation->init(this);
    m_pAnimation->MovementEventSignal.connect(this, &CCArmature::onMovementEvent);

    CC_SAFE_RELEASE(m_pBoneDic);
    m_pBoneDic = new CCDictionary();
    CC_SAFE_RELEASE(m_pTopBoneList);
    m_pTopBoneList = new CCArray(4);

    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    m_strName = name != nullptr ? name : "";

    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    // Unnamed armatures all register under the same fixed name. This one keeps its own new
    // armature data through setCCArmatureData(), whatever the manager later holds under that name.
    // It starts without bones, which addBone() can supply.
    if (m_strName.empty()) {
        m_strName = "new_armature";
        CCArmatureData* armatureData = CCArmatureData::create();
        armatureData->name = m_strName;
        CCAnimationData* animationData = CCAnimationData::create();
        animationData->name = m_strName;
        manager->addArmatureData(m_strName.c_str(), armatureData);
        manager->addAnimationData(m_strName.c_str(), animationData);
        setCCArmatureData(armatureData);
        m_pAnimation->setAnimationData(animationData);
    } else {
        // Both records must be registered under the name. CCAssert may be compiled out, so the
        // null checks after it are what makes init() fail and create() answer null.
        CCAnimationData* animationData = manager->getAnimationData(m_strName.c_str());
        CCAssert(animationData != nullptr, "CCAnimationData not exist! ");
        if (animationData == nullptr)
            return false;
        m_pAnimation->setAnimationData(animationData);

        CCArmatureData* armatureData = manager->getArmatureData(m_strName.c_str());
        CCAssert(armatureData != nullptr, "");
        if (armatureData == nullptr)
            return false;
        setCCArmatureData(armatureData);

        // The first frame of the first movement gives the starting pose, so the armature is posed
        // before anything is played. Without a movement, or without a track for a bone, the bone
        // keeps its fresh tween data and the display index createBone() gave it.
        CCMovementData* firstMovement = animationData->getMovementCount() > 0
                                            ? animationData->getMovement(animationData->movementNames[0].c_str())
                                            : nullptr;
        CCDictionary* boneRecords = &armatureData->boneDataDic;
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(boneRecords, element)
        {
            // The order of the records does not matter: if 'hand' comes first, its parent 'arm' is
            // made with it, and the later turn of 'arm' gets that same bone back and still applies
            // its first frame.
            CCBone* bone = createBone(element->getStrKey());
            if (firstMovement == nullptr)
                continue;
            CCMovementBoneData* track = firstMovement->getMovementBoneData(bone->getName().c_str());
            if (track != nullptr && track->frameList.count() > 0) {
                CCFrameData* frame = track->getFrameData(0);
                // The frame is copied into the bone's own tween data, which CCBone::update() reads
                // as the pose.
                bone->getTweenData()->copy(frame);
                bone->getDisplayManager()->changeDisplayByKeyFrame(frame->displayIndex);
            }
        }
        // A step of no time works out the world transforms and places the displays. It must
        // precede updateOffsetPoint(), which measures those displays.
        update(0);
        updateOffsetPoint();
    }

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // init() can run again on an armature that is already scheduled, so the old registration is
    // dropped first.
    unscheduleUpdate();
    scheduleUpdate();
    // With both cascades on, a colour or opacity set on the armature reaches the bones, whose
    // updateDisplayedColor() and updateDisplayedOpacity() pass it on to their displays.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// The parent a bone record names, or "" for none: a parent the data does not describe is
// treated like no parent at all, and so is the bone itself.
static std::string describedParent(CCArmatureData* data, const std::string& boneName)
{
    // The bone itself must have a record, as it is used unchecked. createBone() meets this: init()
    // hands it keys of the record dictionary, and further links come from this function, which has
    // looked up the parent's record.
    const std::string& parentName = data->getBoneData(boneName.c_str())->parentName;
    if (parentName.empty() || parentName == boneName || data->getBoneData(parentName.c_str()) == nullptr)
        return std::string();
    return parentName;
}

CCBone* CCArmature::createBone(const char* boneName)
{
    // Reached for a bone that was already made as the ancestor of an earlier one.
    if (CCBone* existing = getBone(boneName))
        return existing;

    // The bone and its ancestors not made yet, from the bone up; they are made from the top
    // down. A long chain of parents would overflow the stack if made recursively, and in data
    // a script assembled the chain may come back on itself: its top then gets no parent.
    std::vector<std::string> chain(1, boneName);
    std::set<std::string> inChain(chain.begin(), chain.end());
    bool looped = false;
    for (;;) {
        const std::string parentName = describedParent(m_pArmatureData, chain.back());
        if (parentName.empty() || getBone(parentName.c_str()) != nullptr)
            break;
        // With a's parent b, b's parent c and c's parent a, the chain is a, b, c when a turns up
        // again. The last entry, c, is then made a top bone, b goes below c and a below b.
        if (!inChain.insert(parentName).second) {
            looped = true;
            break;
        }
        chain.push_back(parentName);
    }
    if (looped)
        CCLog("fennec: CCArmature: the bones of armature '%s' are their own ancestors ('%s' is made a top bone)",
              m_pArmatureData->name.c_str(), chain.back().c_str());

    CCBone* bone = nullptr;
    // Counts down from the last entry, the highest ancestor, to entry 0, the bone asked for, so
    // each parent exists when addBone() looks it up by name and the last bone made is the one to
    // return.
    for (size_t i = chain.size(); i-- > 0;) {
        const std::string parentName =
            looped && i == chain.size() - 1 ? std::string() : describedParent(m_pArmatureData, chain[i]);
        bone = CCBone::create(chain[i].c_str());
        // addBone() files the bone under the name it was created with; setBoneData() then fills in
        // name, z-order and display list from the record.
        addBone(bone, parentName.c_str());
        bone->setBoneData(m_pArmatureData->getBoneData(chain[i].c_str()));
        bone->getDisplayManager()->changeDisplayByIndex(-1, false);
    }
    return bone;
}

void CCArmature::addBone(CCBone* bone, const char* parentName)
{
    CCAssert(bone != nullptr, "Argument must be non-nil");
    CCAssert(m_pBoneDic->objectForKey(bone->getName()) == nullptr, "bone already added. It can't be added again");
    // The bone becomes a node child last: the tree's checks come before anything else takes it.
    if (!acceptsSubtree(bone))
        return;

    // An unknown parent name falls back to the bone that shows this armature, if there is one.
    // Bones attached there are updated through that outer bone and stay out of the top-bone list,
    // so update() does not run them a second time.
    CCBone* parent = parentName != nullptr && parentName[0] != '\0' ? getBone(parentName) : nullptr;
    if (parent == nullptr)
        parent = m_pParentBone;
    if (parent != nullptr) {
        // A parent bone that refuses it (a chain too deep) leaves the bone out of the armature.
        parent->addChildBone(bone);
        // addChildBone() returns nothing; the parent pointer, which it sets last, is the sign that
        // the bone was taken.
        if (bone->getParentBone() != parent)
            return;
    } else {
        m_pTopBoneList->addObject(bone);
    }

    // Also hands the armature's animation to the bone's tween, so m_pAnimation must exist before
    // bones are added.
    bone->setArmature(this);
    m_pBoneDic->setObject(bone, bone->getName());
    addChild(bone);
}

CCBone* CCArmature::getBone(const char* name) const
{
    // The name must not be null; an empty one answers null without a lookup.
    CCAssert(name != nullptr, "Argument must be non-nil");
    if (name[0] == '\0')
        return nullptr;
    return static_cast<CCBone*>(m_pBoneDic->objectForKey(name));
}

void CCArmature::removeBone(CCBone* bone, bool recursion)
{
    CCAssert(bone != nullptr, "bone must be added to the bone dictionary!");
    // Held until the end: the dictionary and the child list may hold the last references.
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    bone->getTween()->stop();
    m_pTopBoneList->removeObject(bone);
    // The entry goes only if it holds this very bone; another bone filed under the same name
    // stays.
    if (m_pBoneDic->objectForKey(bone->getName()) == bone)
        m_pBoneDic->removeObjectForKey(bone->getName());
    removeChild(bone, true);
    bone->release();
}

void CCArmature::changeBoneParent(CCBone* bone, const char* parentName)
{
    CCAssert(bone != nullptr, "bone must be added to the bone dictionary!");
    CCBone* oldParent = bone->getParentBone();
    if (oldParent != nullptr && oldParent->getChildren() != nullptr) {
        // addChildBone() demands a child without a parent, so both sides of the old link are cut
        // first: the list entry and the back pointer. The retain covers a list that holds the last
        // reference.
        bone->retain();
        oldParent->getChildren()->removeObject(bone);
        bone->setParentBone(nullptr);
        bone->release();
    }
    CCBone* parent = parentName != nullptr && parentName[0] != '\0' ? getBone(parentName) : nullptr;
    if (parent != nullptr && parent != bone) {
        // A top bone that gets a parent is updated by it from now on, not twice.
        m_pTopBoneList->removeObject(bone);
        parent->addChildBone(bone);
    }
}

void CCArmature::update(float dt)
{
    // The animation goes first so that the bones below read this frame's pose, not the previous
    // one. Only top bones are called here; each updates its own children.
    m_pAnimation->update(dt);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pTopBoneList, object)
    static_cast<CCBone*>(object)->update(dt);
}

CCAffineTransform CCArmature::nodeToParentTransform()
{
    // This test must stay ahead of the base call: on a cached matrix the offset below would be
    // added again with every call.
    if (!m_bTransformDirty)
        return m_sTransform;
    CCNode::nodeToParentTransform();

    float cx = 1, sx = 0, cy = 1, sy = 0;
    // Degrees become radians, negated because a positive node rotation turns clockwise. With both
    // rotations at 90, scale 1 and an offset of (10, 0), cy is 0 and sy is -1, so tx gains nothing
    // and ty gains -10.
    if (m_fRotationX != 0 || m_fRotationY != 0) {
        const float radiansX = -m_fRotationX * 0.017453292f;
        const float radiansY = -m_fRotationY * 0.017453292f;
        cx = cosf(radiansX);
        sx = sinf(radiansX);
        cy = cosf(radiansY);
        sy = sinf(radiansY);
    }
    m_sTransform.tx += cy * m_pOffsetPoint.x * m_fScaleX + -sx * m_pOffsetPoint.y * m_fScaleY;
    m_sTransform.ty += sy * m_pOffsetPoint.x * m_fScaleX + cx * m_pOffsetPoint.y * m_fScaleY;
    return m_sTransform;
}

void CCArmature::updateOffsetPoint()
{
    // For a box with origin (-20, -10) and size 40 by 50, the offset becomes (20, 10) and the
    // anchor (0.5, 0.2). The anchor shifts the node by (-20, -10) and nodeToParentTransform() adds
    // the offset back, so the armature's own origin stays at the node's position.
    const CCRect rect = boundingBox();
    setContentSize(rect.size);
    m_pOffsetPoint = ccp(-rect.origin.x, -rect.origin.y);
    // A box without width or height has no place to put the anchor in: keep it at the origin.
    const float ax = rect.size.width != 0 ? m_pOffsetPoint.x / rect.size.width : 0;
    const float ay = rect.size.height != 0 ? m_pOffsetPoint.y / rect.size.height : 0;
    setAnchorPoint(ccp(ax, ay));
    m_bTransformDirty = true;
}

CCRect CCArmature::boundingBox()
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Keeps the initial zeros out of the union: a single box from (10, 10) to (20, 20) must not
    // stretch to (0, 0). Without bones the result is an empty box at the origin. The armature's
    // own transform is not applied.
    bool first = true;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        CCBone* bone = dynamic_cast<CCBone*>(object);
        if (bone == nullptr)
            continue;
        const CCRect r = bone->getDisplayManager()->getBoundingBox();
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
    }
    return CCRectMake(minX, minY, maxX - minX, maxY - minY);
}

CCBone* CCArmature::getBoneAtPoint(float x, float y)
{
    if (m_pChildren == nullptr)
        return nullptr;
    // Walks backwards because later children are drawn over earlier ones. The count is cast to int
    // so that the index can drop below zero and end the loop, also for an empty list.
    for (int i = static_cast<int>(m_pChildren->count()) - 1; i >= 0; --i) {
        CCBone* bone = dynamic_cast<CCBone*>(m_pChildren->objectAtIndex(i));
        if (bone != nullptr && bone->getDisplayManager()->containPoint(x, y))
            return bone;
    }
    return nullptr;
}

void CCArmature::visit()
{
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    CCGridBase* grid = activeGridForVisit();
    // Inside a batch node the quads carry this node's transform (CCSkin::draw), so that the batch
    // node can draw the quads of several armatures in one call.
    if (m_pBatchNode == nullptr)
        transform();
    // draw() follows the order of the children, so they must be sorted first. The children are not
    // visited as ordinary nodes; draw() shows the bones' displays itself.
    sortAllChildren();
    draw();
    m_uOrderOfArrival = 0;
    endGridVisit(grid);
    kmGLPopMatrix();
}

void CCArmature::setupGLState()
{
    // Called again after a plain node has been visited, since that node may leave another shader
    // or blend function behind. The built-in uniforms include the current matrices, so the
    // transform must already be on the stack.
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram() != nullptr, "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
}

void CCArmature::flushAtlas()
{
    if (m_pAtlas == nullptr)
        return;
    m_pAtlas->drawQuads();
    // Emptied after drawing, or the next flush would draw the same quads again.
    m_pAtlas->removeAllQuads();
}

void CCArmature::draw()
{
    // A child armature draws inside its parent's run and starts with the state the parent has set
    // up.
    if (m_pParentBone == nullptr)
        setupGLState();

    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        CCBone* bone = dynamic_cast<CCBone*>(object);
        if (bone == nullptr)
            continue;
        CCNode* node = bone->getDisplayManager()->getDisplayRenderNode();
        if (node == nullptr)
            continue;
        if (CCSkin* skin = dynamic_cast<CCSkin*>(node)) {
            CCTextureAtlas* atlas = skin->getTextureAtlas();
            if (atlas == nullptr)
                continue;
            // Skins on atlases A, A, B, A give three draw calls: A is flushed when B arrives, B
            // when A returns, and the last A at the end of draw(). Sorting by atlas instead would
            // change which bone covers which.
            if (atlas != m_pAtlas && m_pAtlas != nullptr)
                flushAtlas();
            setTextureAtlas(atlas);
            // A full atlas is doubled before the skin adds its quad, for example from 4 to 8. If
            // that fails, this call draws no further bones.
            if (m_pAtlas->getCapacity() == m_pAtlas->getTotalQuads() &&
                !m_pAtlas->resizeCapacity(m_pAtlas->getCapacity() * 2))
                return;
            skin->draw();
        } else if (CCArmature* child = dynamic_cast<CCArmature*>(node)) {
            // Quads gathered so far must reach the screen before the child starts on another
            // atlas. If the child last used this same atlas, the run simply goes on.
            if (child->getTextureAtlas() != m_pAtlas && m_pAtlas != nullptr)
                flushAtlas();
            child->draw();
            // The child's skins may have left quads in another atlas; that one is the run now.
            if (child->getTextureAtlas() != nullptr)
                setTextureAtlas(child->getTextureAtlas());
        } else {
            // The node draws at once, so the quads collected before it have to be drawn first to
            // stay behind it.
            flushAtlas();
            CCArmature* top = topArmature();
            // Inside a batch node visit() applied no transform, so the top armature's matrix is
            // pushed for this one node and popped again.
            if (top->getBatchNode() != nullptr) {
                kmGLPushMatrix();
                top->transform();
                node->visit();
                kmGLPopMatrix();
            } else {
                node->visit();
            }
            setupGLState();
        }
    }

    // Only a top-level armature outside a batch node flushes here. A child leaves its quads to the
    // armature that draws it, and a batched one leaves them to the batch node.
    if (m_pAtlas != nullptr && m_pBatchNode == nullptr && m_pParentBone == nullptr)
        flushAtlas();
}

CCArmature* CCArmature::topArmature()
{
    CCArmature* armature = this;
    // Climbs from each armature to the one owning its parent bone, and stops at a parent bone that
    // belongs to no armature.
    while (armature->m_pParentBone != nullptr && armature->m_pParentBone->getArmature() != nullptr)
        armature = armature->m_pParentBone->getArmature();
    return armature;
}

void CCArmature::setAnimation(CCArmatureAnimation* animation)
{
    if (animation == m_pAnimation)
        return;
    // Retained before the old one is released, in case the old animation holds the last other
    // reference to the new one.
    CC_SAFE_RETAIN(animation);
    CC_SAFE_RELEASE(m_pAnimation);
    m_pAnimation = animation;
}

void CCArmature::connectMovementEventSignal(int handler)
{
    // An armature has one script handler at a time; the previous one is returned to the engine
    // first.
    disconnectMovementEventSignal();
    m_nMovementEventHandler = handler;
}

void CCArmature::disconnectMovementEventSignal()
{
    if (m_nMovementEventHandler == 0)
        return;
    const int handler = m_nMovementEventHandler;
    // Cleared before the engine is called, so a second disconnect finds 0, which stands for no
    // handler, and does not remove it twice.
    m_nMovementEventHandler = 0;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

void CCArmature::onMovementEvent(CCArmature* armature, MovementEventType type, const char* movementID)
{
    (void)armature;
    if (m_eScriptType == kScriptEngineNone || m_nMovementEventHandler == 0)
        return;
    // Only the Lua engine receives these events. The cast also yields null when no engine is set.
    CCLuaEngine* engine = dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
    if (engine == nullptr)
        return;
    // The script handler gets the event type as an integer, then the movement name, with an empty
    // string in place of a null one.
    CCArray* args = CCArray::createWithCapacity(2);
    args->addObject(CCInteger::create(type));
    args->addObject(CCString::create(movementID != nullptr ? movementID : ""));
    engine->executeEventWithArgs(m_nMovementEventHandler, args);
}

NS_FN_EXT_END
