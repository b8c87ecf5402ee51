// The node tree, its transforms, the visit and the node lifecycle.
#include "base_nodes/CCNode.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <vector>

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "kazmath/kazmath.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "support/CCPointExtension.h"
#include "support/component/CCComponentContainer.h"
#include "touch_dispatcher/CCTouch.h"

NS_FN_BEGIN

// Degrees to radians in single precision, as every rotation and skew uses it.
static const float kDegreesToRadians = 0.017453292f;

unsigned int CCNode::g_drawOrder = 0;
static unsigned int s_globalOrderOfArrival = 1;

// The nodes whose removal from their parent is under way. Scripts in their exit and cleanup
// events may ask to remove them again; that request is already being served, and serving it
// twice would run the same events again, without end. Removals nest a few levels at most.
static std::vector<CCNode*> s_nodesBeingRemoved;

static bool isBeingRemoved(CCNode* node)
{
    return std::find(s_nodesBeingRemoved.begin(), s_nodesBeingRemoved.end(), node) != s_nodesBeingRemoved.end();
}

// Searched from the end: addChild has just appended the child it gives a parent.
static bool holdsChild(CCNode* parent, const CCNode* child)
{
    CCArray* children = parent->getChildren();
    if (children == NULL) {
        return false;
    }
    const ccArray* arrayData = children->data;
    for (unsigned int i = arrayData->num; i > 0; --i) {
        if (arrayData->arr[i - 1] == child) {
            return true;
        }
    }
    return false;
}

// The subtree walks below keep their own stack on the heap: a subtree may be kCCNodeMaxDepth
// levels deep. Kept between calls, as addChild is frequent; nothing they do can start another.
static std::vector<CCNode*> s_subtreeWalk;

static void pushChildren(CCArray* children)
{
    if (children == NULL) {
        return;
    }
    const ccArray* arrayData = children->data;
    for (unsigned int i = 0; i < arrayData->num; i++) {
        s_subtreeWalk.push_back(static_cast<CCNode*>(arrayData->arr[i]));
    }
}

class RemovalScope
{
public:
    explicit RemovalScope(CCNode* node) { s_nodesBeingRemoved.push_back(node); }
    ~RemovalScope() { s_nodesBeingRemoved.pop_back(); }
};

// A node may hold handler ids after the script engine is gone (removed at shutdown, or a
// node made by native code that outlives it): the ids are then simply dropped.
static void releaseScriptHandler(int& nHandler)
{
    if (nHandler == 0) {
        return;
    }
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine != NULL) {
        engine->removeScriptHandler(nHandler);
    }
    nHandler = 0;
}

CCNode::CCNode()
: m_fRotationX(0.0f)
, m_fRotationY(0.0f)
, m_fScaleX(1.0f)
, m_fScaleY(1.0f)
, m_fVertexZ(0.0f)
, m_obPosition(CCPointZero)
, m_fSkewX(0.0f)
, m_fSkewY(0.0f)
, m_obAnchorPointInPoints(CCPointZero)
, m_obAnchorPoint(CCPointZero)
, m_obContentSize(CCSizeZero)
, m_obTextureSize(CCSizeZero)
, m_sTransform(CCAffineTransformMakeIdentity())
, m_nZOrder(0)
, m_nTag(kCCNodeTagInvalid)
, m_eGLServerState(ccGLServerState(0))
, m_uOrderOfArrival(0)
, m_uDepth(0)
, m_uDrawOrder(0)
, m_bRunning(false)
, m_bTransformDirty(true)
, m_bVisible(true)
, m_bIgnoreAnchorPointForPosition(false)
, m_bReorderChildDirty(false)
, m_bTouchEnabled(false)
, _displayedOpacity(255)
, _realOpacity(255)
, _isOpacityModifyRGB(false)
, _displayedColor(ccWHITE)
, _realColor(ccWHITE)
, _cascadeColorEnabled(false)
, _cascadeOpacityEnabled(false)
, m_eScriptType(kScriptEngineNone)
, m_pChildren(NULL)
, m_pParent(NULL)
, m_pShaderProgram(NULL)
, m_pScheduler(NULL)
, m_pActionManager(NULL)
, m_pExtras(NULL)
{
    CCDirector* director = CCDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    CC_SAFE_RETAIN(m_pActionManager);
    m_pScheduler = director->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);

    // Recorded once: a node made before the script engine was installed never
    // hands its cleanup event to scripts, even after one is installed.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    m_eScriptType = engine != NULL ? engine->getScriptType() : kScriptEngineNone;
}

CCNode::~CCNode()
{
    unregisterScriptHandler();
    unregisterScriptTouchHandler();
    if (m_pExtras) {
        releaseScriptHandler(m_pExtras->updateScriptHandler);
        // Emptying the container unschedules this node's update, which needs the
        // scheduler: it goes before the scheduler is let go of.
        if (m_pExtras->components) {
            m_pExtras->components->removeAll();
            CC_SAFE_DELETE(m_pExtras->components);
        }
    }

    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pScheduler);
    if (m_pExtras) {
        CC_SAFE_RELEASE(m_pExtras->camera);
        CC_SAFE_RELEASE(m_pExtras->grid);
    }
    CC_SAFE_RELEASE(m_pShaderProgram);
    if (m_pExtras) {
        CC_SAFE_RELEASE(m_pExtras->userObject);
        delete m_pExtras;
        m_pExtras = NULL;
    }

    // The children may outlive this node (something else retains them): they must
    // not keep a pointer to it. setParent is not used because it has side effects.
    if (m_pChildren && m_pChildren->count() > 0) {
        CCObject* child;
        CCARRAY_FOREACH(m_pChildren, child)
        {
            CCNode* node = static_cast<CCNode*>(child);
            node->m_pParent = NULL;
            // Only a child held elsewhere lives on as a root of its own; the others go with
            // this node, and relabelling them would make freeing a deep chain quadratic.
            if (node->retainCount() > 1) {
                node->relabelDepths(0);
            }
        }
    }
    CC_SAFE_RELEASE(m_pChildren);
}

CCNode::Extras& CCNode::extras()
{
    if (m_pExtras == NULL) {
        m_pExtras = new Extras();
    }
    return *m_pExtras;
}

bool CCNode::init()
{
    return true;
}

CCNode* CCNode::create()
{
    CCNode* node = new CCNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    CC_SAFE_DELETE(node);
    return NULL;
}

// ---------------------------------------------------------------- geometry

void CCNode::setZOrder(int z)
{
    _setZOrder(z);
    if (m_pParent) {
        m_pParent->reorderChild(this, z);
    }
}

void CCNode::_setZOrder(int z) { m_nZOrder = z; }
int CCNode::getZOrder() { return m_nZOrder; }
void CCNode::setVertexZ(float vertexZ) { m_fVertexZ = vertexZ; }
float CCNode::getVertexZ() { return m_fVertexZ; }

static inline void markDirty(bool& transformDirty)
{
    transformDirty = true;
}

float CCNode::getRotation()
{
    CCAssert(m_fRotationX == m_fRotationY, "CCNode#rotation. RotationX != RotationY. Don't know which one to return");
    return m_fRotationX;
}

void CCNode::setRotation(float newRotation)
{
    m_fRotationX = m_fRotationY = newRotation;
    markDirty(m_bTransformDirty);
}

float CCNode::getRotationX() { return m_fRotationX; }

void CCNode::setRotationX(float fRotationX)
{
    m_fRotationX = fRotationX;
    markDirty(m_bTransformDirty);
}

float CCNode::getRotationY() { return m_fRotationY; }

void CCNode::setRotationY(float fRotationY)
{
    m_fRotationY = fRotationY;
    markDirty(m_bTransformDirty);
}

float CCNode::getScale()
{
    CCAssert(m_fScaleX == m_fScaleY, "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
    return m_fScaleX;
}

void CCNode::setScale(float scale)
{
    m_fScaleX = m_fScaleY = scale;
    markDirty(m_bTransformDirty);
}

void CCNode::setScale(float fScaleX, float fScaleY)
{
    m_fScaleX = fScaleX;
    m_fScaleY = fScaleY;
    markDirty(m_bTransformDirty);
}

float CCNode::getScaleX() { return m_fScaleX; }

void CCNode::setScaleX(float newScaleX)
{
    m_fScaleX = newScaleX;
    markDirty(m_bTransformDirty);
}

float CCNode::getScaleY() { return m_fScaleY; }

void CCNode::setScaleY(float newScaleY)
{
    m_fScaleY = newScaleY;
    markDirty(m_bTransformDirty);
}

const CCPoint& CCNode::getPosition() { return m_obPosition; }

void CCNode::setPosition(const CCPoint& newPosition)
{
    m_obPosition = newPosition;
    markDirty(m_bTransformDirty);
}

void CCNode::getPosition(float* x, float* y)
{
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void CCNode::setPosition(float x, float y) { setPosition(ccp(x, y)); }
float CCNode::getPositionX() { return m_obPosition.x; }
float CCNode::getPositionY() { return m_obPosition.y; }
void CCNode::setPositionX(float x) { setPosition(ccp(x, m_obPosition.y)); }
void CCNode::setPositionY(float y) { setPosition(ccp(m_obPosition.x, y)); }

float CCNode::getSkewX() { return m_fSkewX; }

void CCNode::setSkewX(float newSkewX)
{
    m_fSkewX = newSkewX;
    markDirty(m_bTransformDirty);
}

float CCNode::getSkewY() { return m_fSkewY; }

void CCNode::setSkewY(float newSkewY)
{
    m_fSkewY = newSkewY;
    markDirty(m_bTransformDirty);
}

const CCPoint& CCNode::getAnchorPointInPoints() { return m_obAnchorPointInPoints; }
const CCPoint& CCNode::getAnchorPoint() { return m_obAnchorPoint; }

void CCNode::setAnchorPoint(const CCPoint& point)
{
    if (point.equals(m_obAnchorPoint)) {
        return;
    }
    m_obAnchorPoint = point;
    m_obAnchorPointInPoints = ccp(m_obContentSize.width * m_obAnchorPoint.x,
                                  m_obContentSize.height * m_obAnchorPoint.y);
    markDirty(m_bTransformDirty);
}

const CCSize& CCNode::getContentSize() const { return m_obContentSize; }

void CCNode::setContentSize(const CCSize& size)
{
    if (size.equals(m_obContentSize)) {
        return;
    }
    m_obContentSize = size;
    m_obAnchorPointInPoints = ccp(m_obContentSize.width * m_obAnchorPoint.x,
                                  m_obContentSize.height * m_obAnchorPoint.y);
    markDirty(m_bTransformDirty);
}

bool CCNode::isVisible() { return m_bVisible; }
void CCNode::setVisible(bool var) { m_bVisible = var; }
bool CCNode::isRunning() { return m_bRunning; }
bool CCNode::isIgnoreAnchorPointForPosition() { return m_bIgnoreAnchorPointForPosition; }

void CCNode::ignoreAnchorPointForPosition(bool newValue)
{
    if (newValue == m_bIgnoreAnchorPointForPosition) {
        return;
    }
    m_bIgnoreAnchorPointForPosition = newValue;
    markDirty(m_bTransformDirty);
}

void CCNode::setOrderOfArrival(unsigned int uOrderOfArrival) { m_uOrderOfArrival = uOrderOfArrival; }
unsigned int CCNode::getOrderOfArrival() { return m_uOrderOfArrival; }

int CCNode::getTag() const { return m_nTag; }
void CCNode::setTag(int var) { m_nTag = var; }
void* CCNode::getUserData() { return m_pExtras ? m_pExtras->userData : NULL; }

void CCNode::setUserData(void* var)
{
    if (var != NULL || m_pExtras != NULL) {
        extras().userData = var;
    }
}

CCObject* CCNode::getUserObject() { return m_pExtras ? m_pExtras->userObject : NULL; }

void CCNode::setUserObject(CCObject* pUserObject)
{
    CC_SAFE_RETAIN(pUserObject);
    if (pUserObject == NULL && m_pExtras == NULL) {
        return;
    }
    CC_SAFE_RELEASE(extras().userObject);
    m_pExtras->userObject = pUserObject;
}

CCGLProgram* CCNode::getShaderProgram()
{
    return m_pShaderProgram;
}

void CCNode::setShaderProgram(CCGLProgram* pShaderProgram)
{
    CC_SAFE_RETAIN(pShaderProgram);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = pShaderProgram;
}

CCCamera* CCNode::getCamera()
{
    Extras& more = extras();
    if (!more.camera) {
        more.camera = new CCCamera();
    }
    return more.camera;
}

void CCNode::setGrid(CCGridBase* pGrid)
{
    CC_SAFE_RETAIN(pGrid);
    if (pGrid == NULL && m_pExtras == NULL) {
        return;
    }
    CC_SAFE_RELEASE(extras().grid);
    m_pExtras->grid = pGrid;
}

// ---------------------------------------------------------------- tree

CCArray* CCNode::getChildren() { return m_pChildren; }

unsigned int CCNode::getChildrenCount() const
{
    return m_pChildren ? m_pChildren->count() : 0;
}

CCNode* CCNode::getParent() { return m_pParent; }

void CCNode::setParent(CCNode* var)
{
    // The parent pointer is weak: only a parent that holds the node among its children
    // clears it when it dies. Any other parent would leave the node pointing at freed memory.
    CCAssert(var == NULL || holdsChild(var, this),
             "setParent: the parent must hold the node as a child (use addChild)");
    // A node taken out of its tree leaves its scene's touchable nodes and must be
    // enabled again before it takes touches.
    if (var == NULL && m_bTouchEnabled) {
        if (CCScene* scene = getScene()) {
            scene->removeTouchableNode(this);
        }
        m_bTouchEnabled = false;
    }
    m_pParent = var;
    relabelDepths(var != NULL ? var->m_uDepth + 1 : 0);
}

void CCNode::relabelDepths(unsigned int depth)
{
    if (depth == m_uDepth) {
        return;
    }
    // Every level of the subtree moves by the same amount (unsigned wrap-around subtracts).
    const unsigned int shift = depth - m_uDepth;
    m_uDepth = depth;
    s_subtreeWalk.clear();
    pushChildren(m_pChildren);
    while (!s_subtreeWalk.empty()) {
        CCNode* node = s_subtreeWalk.back();
        s_subtreeWalk.pop_back();
        node->m_uDepth += shift;
        pushChildren(node->m_pChildren);
    }
}

void CCNode::childrenAlloc()
{
    m_pChildren = CCArray::createWithCapacity(4);
    m_pChildren->retain();
}

CCNode* CCNode::getChildByTag(int aTag)
{
    CCAssert(aTag != kCCNodeTagInvalid, "Invalid tag");
    if (!m_pChildren) {
        return NULL;
    }
    CCObject* child;
    CCARRAY_FOREACH(m_pChildren, child)
    {
        CCNode* node = static_cast<CCNode*>(child);
        if (node->m_nTag == aTag) {
            return node;
        }
    }
    return NULL;
}

void CCNode::addChild(CCNode* child)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder, int tag)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    CCAssert(child->m_pParent == NULL, "child already added. It can't be added again");
    if (!acceptsSubtree(child)) {
        return;
    }

    if (!m_pChildren) {
        childrenAlloc();
    }
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// A tree with a loop would make every visit and every lifecycle walk recurse forever.
bool CCNode::isSelfOrAncestor(const CCNode* node) const
{
    for (const CCNode* walk = this; walk != NULL; walk = walk->m_pParent) {
        if (walk == node) {
            return true;
        }
    }
    return false;
}

// The child is a root (it has no parent), so it can hold this node only when it is this
// node's root, and its nodes' depths count from it: one walk of the subtree answers both.
// Walking up from this node instead would make building a deep chain quadratic.
bool CCNode::acceptsSubtree(CCNode* child)
{
    bool holdsThis = child == this;
    unsigned int height = 0;
    if (child->m_pChildren != NULL && child->m_pChildren->count() > 0) {
        s_subtreeWalk.clear();
        pushChildren(child->m_pChildren);
        while (!s_subtreeWalk.empty() && !holdsThis) {
            CCNode* node = s_subtreeWalk.back();
            s_subtreeWalk.pop_back();
            holdsThis = node == this;
            height = std::max(height, node->m_uDepth);
            pushChildren(node->m_pChildren);
        }
    }
    CCAssert(!holdsThis, "A node can't be added below itself");
    if (holdsThis) {
        return false;
    }
    if (static_cast<unsigned long long>(m_uDepth) + 1 + height <= kCCNodeMaxDepth) {
        return true;
    }
    char reason[128];
    snprintf(reason, sizeof(reason), "addChild: a node can't sit more than %d levels below its root",
             static_cast<int>(kCCNodeMaxDepth));
    if (!cc_assert_script_compatible(reason)) {
        CCLog("fennec: %s (the child was not added)", reason);
    }
    return false;
}

void CCNode::insertChild(CCNode* child, int z)
{
    m_bReorderChildDirty = true;
    ccArrayAppendObjectWithResize(m_pChildren->data, child);
    child->_setZOrder(z);
}

void CCNode::reorderChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "Child must be non-nil");
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

void CCNode::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void CCNode::removeFromParentAndCleanup(bool cleanup)
{
    if (m_pParent != NULL) {
        m_pParent->removeChild(this, cleanup);
    }
}

void CCNode::removeChild(CCNode* child)
{
    removeChild(child, true);
}

void CCNode::removeChild(CCNode* child, bool cleanup)
{
    if (m_pChildren == NULL) {
        return;
    }
    if (m_pChildren->containsObject(child)) {
        detachChild(child, cleanup);
    }
}

void CCNode::removeChildByTag(int tag)
{
    removeChildByTag(tag, true);
}

void CCNode::removeChildByTag(int tag, bool cleanup)
{
    CCAssert(tag != kCCNodeTagInvalid, "Invalid tag");
    CCNode* child = getChildByTag(tag);
    if (child == NULL) {
        CCLog("fennec: removeChildByTag(tag = %d): child not found!", tag);
        return;
    }
    removeChild(child, cleanup);
}

void CCNode::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_pChildren || m_pChildren->count() == 0) {
        return;
    }
    ccArray* arrayData = m_pChildren->data;
    for (unsigned int i = 0; i < arrayData->num;) {
        CCNode* node = static_cast<CCNode*>(arrayData->arr[i]);
        // Scripts run in these events and may remove this or other children: the node
        // is held across them, and the walk only moves on when it is still in place.
        node->retain();
        if (!isBeingRemoved(node)) {
            RemovalScope removal(node);
            if (m_bRunning) {
                node->onExitTransitionDidStart();
                node->onExit();
            }
            if (cleanup) {
                node->cleanup();
            }
            node->setParent(NULL);
        }
        if (i < arrayData->num && arrayData->arr[i] == node) {
            i++;
        }
        node->release();
    }
    m_pChildren->removeAllObjects();
}

void CCNode::detachChild(CCNode* child, bool doCleanup)
{
    if (isBeingRemoved(child)) {
        return;
    }
    RemovalScope removal(child);
    // Held to the end: a script in the exit events may remove the child itself, which
    // would otherwise free it while it is still being detached.
    child->retain();
    // The exit events run first so that a node still sees its parent while it leaves.
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(NULL);
    m_pChildren->removeObject(child);
    child->release();
}

void CCNode::forEachChild(void (CCNode::*operation)())
{
    if (!m_pChildren) {
        return;
    }
    ccArray* arrayData = m_pChildren->data;
    for (unsigned int i = 0; i < arrayData->num;) {
        CCNode* node = static_cast<CCNode*>(arrayData->arr[i]);
        // As in removeAllChildren: scripts in these events may change the children.
        node->retain();
        (node->*operation)();
        if (i < arrayData->num && arrayData->arr[i] == node) {
            i++;
        }
        node->release();
    }
}

void CCNode::sortAllChildren()
{
    if (!m_bReorderChildDirty) {
        return;
    }
    // Insertion sort in place: the order is almost always nearly sorted already, and
    // equal keys keep their relative order without any extra storage.
    const int length = static_cast<int>(m_pChildren->data->num);
    CCNode** x = reinterpret_cast<CCNode**>(m_pChildren->data->arr);
    for (int i = 1; i < length; i++) {
        CCNode* tempItem = x[i];
        int j = i - 1;
        while (j >= 0 && (tempItem->m_nZOrder < x[j]->m_nZOrder ||
                          (tempItem->m_nZOrder == x[j]->m_nZOrder &&
                           tempItem->m_uOrderOfArrival < x[j]->m_uOrderOfArrival))) {
            x[j + 1] = x[j];
            j = j - 1;
        }
        x[j + 1] = tempItem;
    }
    m_bReorderChildDirty = false;
}

// ---------------------------------------------------------------- drawing

void CCNode::draw()
{
}

void CCNode::visit()
{
    // Stamped before the visibility test: the scene hit-tests hidden nodes' numbers too.
    stampDrawOrder();
    if (!m_bVisible) {
        return;
    }
    kmGLPushMatrix();
    CCGridBase* grid = activeGridForVisit();
    transform();

    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        ccArray* arrayData = m_pChildren->data;
        unsigned int i = 0;
        for (; i < arrayData->num; i++) {
            CCNode* child = static_cast<CCNode*>(arrayData->arr[i]);
            if (child->m_nZOrder >= 0) {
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

    // Arrival only breaks ties until the next reorder; resetting it keeps the counter's
    // wrap-around from ever mattering for a node that stays in the tree.
    m_uOrderOfArrival = 0;
    endGridVisit(grid);
    kmGLPopMatrix();
}

CCGridBase* CCNode::activeGridForVisit()
{
    CCGridBase* activeGrid = grid();
    if (activeGrid == NULL || !activeGrid->isActive()) {
        return NULL;
    }
    // Held until endGridVisit: a script may replace this node's grid while it draws.
    activeGrid->retain();
    activeGrid->beforeDraw();
    // The grid starts from an identity model-view; without its ancestors' transforms the
    // node would land in the grid texture as if its parents sat at the origin.
    transformAncestors();
    return activeGrid;
}

void CCNode::endGridVisit(CCGridBase* grid)
{
    if (grid) {
        grid->afterDraw(this);
        grid->release();
    }
}

void CCNode::transformAncestors()
{
    if (m_pParent != NULL) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

void CCNode::transform()
{
    // The cached affine transform goes onto the stack as it is: no 4x4 matrix is built and
    // no full product taken for each node drawn.
    const CCAffineTransform t = nodeToParentTransform();
    kmGLMultAffine(t.a, t.b, t.c, t.d, t.tx, t.ty, m_fVertexZ);

    // With an active grid the camera turns the grid's mesh instead (the grid's afterDraw).
    CCCamera* nodeCamera = camera();
    if (nodeCamera == NULL || (grid() && grid()->isActive())) {
        return;
    }
    // The camera looks at the node around its anchor point.
    const bool translate = m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f;
    if (translate) {
        kmGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0);
    }
    nodeCamera->locate();
    if (translate) {
        kmGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0);
    }
}

CCRect CCNode::boundingBox()
{
    CCRect rect = CCRectMake(0, 0, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

void CCNode::updateTransform()
{
    stampDrawOrder();
    if (!m_pChildren) {
        return;
    }
    ccArray* arrayData = m_pChildren->data;
    for (unsigned int i = 0; i < arrayData->num; i++) {
        static_cast<CCNode*>(arrayData->arr[i])->updateTransform();
    }
}

CCAffineTransform CCNode::nodeToParentTransform()
{
    if (!m_bTransformDirty) {
        return m_sTransform;
    }

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    if (m_bIgnoreAnchorPointForPosition) {
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }

    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (m_fRotationX || m_fRotationY) {
        const float radiansX = -m_fRotationX * kDegreesToRadians;
        const float radiansY = -m_fRotationY * kDegreesToRadians;
        cx = cosf(radiansX);
        sx = sinf(radiansX);
        cy = cosf(radiansY);
        sy = sinf(radiansY);
    }

    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    const bool hasAnchor = !m_obAnchorPointInPoints.equals(CCPointZero);

    // Folding the anchor offset into the translation saves a matrix product in the
    // common case; a skew has to be applied first, so it takes the long way below.
    if (!needsSkew && hasAnchor) {
        x += cy * -m_obAnchorPointInPoints.x * m_fScaleX + -sx * -m_obAnchorPointInPoints.y * m_fScaleY;
        y += sy * -m_obAnchorPointInPoints.x * m_fScaleX + cx * -m_obAnchorPointInPoints.y * m_fScaleY;
    }

    m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

    if (needsSkew) {
        CCAffineTransform skewMatrix = CCAffineTransformMake(1.0f, tanf(m_fSkewY * kDegreesToRadians),
                                                             tanf(m_fSkewX * kDegreesToRadians), 1.0f,
                                                             0.0f, 0.0f);
        m_sTransform = CCAffineTransformConcat(skewMatrix, m_sTransform);
        if (hasAnchor) {
            m_sTransform = CCAffineTransformTranslate(m_sTransform, -m_obAnchorPointInPoints.x,
                                                      -m_obAnchorPointInPoints.y);
        }
    }

    m_bTransformDirty = false;
    return m_sTransform;
}

CCAffineTransform CCNode::parentToNodeTransform()
{
    return CCAffineTransformInvert(nodeToParentTransform());
}

CCAffineTransform CCNode::nodeToWorldTransform()
{
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_pParent; p != NULL; p = p->getParent()) {
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform()
{
    return CCAffineTransformInvert(nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint)
{
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint)
{
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint)
{
    return ccpSub(convertToNodeSpace(worldPoint), m_obAnchorPointInPoints);
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint)
{
    return convertToWorldSpace(ccpAdd(nodePoint, m_obAnchorPointInPoints));
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch)
{
    if (!touch) {
        return CCPointZero;
    }
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch)
{
    if (!touch) {
        return CCPointZero;
    }
    return convertToNodeSpaceAR(touch->getLocation());
}

// ---------------------------------------------------------------- lifecycle

bool CCNode::wantsNodeEvent(int event)
{
    return getScriptHandler() != 0 || hasScriptEventListener(event);
}

void CCNode::sendNodeEvent(int event)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine != NULL) {
        engine->executeNodeEvent(this, event, 0.0f);
    }
}

void CCNode::onEnter()
{
    // Children first: a node's own enter event follows its children's.
    forEachChild(&CCNode::onEnter);
    resumeSchedulerAndActions();
    m_bRunning = true;
    if (isTouchEnabled()) {
        registerWithTouchDispatcher();
    }
    if (wantsNodeEvent(kCCNodeOnEnter)) {
        sendNodeEvent(kCCNodeOnEnter);
    }
}

void CCNode::onEnterTransitionDidFinish()
{
    forEachChild(&CCNode::onEnterTransitionDidFinish);
    if (wantsNodeEvent(kCCNodeOnEnterTransitionDidFinish)) {
        sendNodeEvent(kCCNodeOnEnterTransitionDidFinish);
    }
}

void CCNode::onExitTransitionDidStart()
{
    forEachChild(&CCNode::onExitTransitionDidStart);
    if (wantsNodeEvent(kCCNodeOnExitTransitionDidStart)) {
        sendNodeEvent(kCCNodeOnExitTransitionDidStart);
    }
}

void CCNode::onExit()
{
    pauseSchedulerAndActions();
    if (isTouchEnabled()) {
        unregisterWithTouchDispatcher();
    }
    m_bRunning = false;
    // The node's own exit event precedes its children's.
    if (wantsNodeEvent(kCCNodeOnExit)) {
        sendNodeEvent(kCCNodeOnExit);
    }
    forEachChild(&CCNode::onExit);
}

void CCNode::cleanup()
{
    stopAllActions();
    unscheduleAllSelectors();
    if (m_eScriptType != kScriptEngineNone) {
        sendNodeEvent(kCCNodeOnCleanup);
    }
    forEachChild(&CCNode::cleanup);
}

void CCNode::registerScriptHandler(int nHandler)
{
    unregisterScriptHandler();
    if (nHandler != 0) {
        extras().scriptHandler = nHandler;
    }
}

void CCNode::unregisterScriptHandler()
{
    if (m_pExtras) {
        releaseScriptHandler(m_pExtras->scriptHandler);
    }
}

// ---------------------------------------------------------------- scheduling

void CCNode::setActionManager(CCActionManager* actionManager)
{
    // Every action call of the node goes through its manager; it can never be without one.
    CCAssert(actionManager != NULL, "Argument must be non-nil");
    if (actionManager == m_pActionManager) {
        return;
    }
    stopAllActions();
    CC_SAFE_RETAIN(actionManager);
    CC_SAFE_RELEASE(m_pActionManager);
    m_pActionManager = actionManager;
}

CCActionManager* CCNode::getActionManager() { return m_pActionManager; }

void CCNode::setScheduler(CCScheduler* scheduler)
{
    CCAssert(scheduler != NULL, "Argument must be non-nil");
    if (scheduler == m_pScheduler) {
        return;
    }
    unscheduleAllSelectors();
    CC_SAFE_RETAIN(scheduler);
    CC_SAFE_RELEASE(m_pScheduler);
    m_pScheduler = scheduler;
}

CCScheduler* CCNode::getScheduler() { return m_pScheduler; }

CCAction* CCNode::runAction(CCAction* action)
{
    CCAssert(action != NULL, "Argument must be non-nil");
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions()
{
    m_pActionManager->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action)
{
    m_pActionManager->removeAction(action);
}

void CCNode::stopActionByTag(int tag)
{
    CCAssert(tag != kCCActionTagInvalid, "Invalid tag");
    m_pActionManager->removeActionByTag(tag, this);
}

CCAction* CCNode::getActionByTag(int tag)
{
    CCAssert(tag != kCCActionTagInvalid, "Invalid tag");
    return m_pActionManager->getActionByTag(tag, this);
}

unsigned int CCNode::numberOfRunningActions()
{
    return m_pActionManager->numberOfRunningActionsInTarget(this);
}

void CCNode::scheduleUpdateForNodeEvent()
{
    scheduleUpdateWithPriority(0);
}

void CCNode::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void CCNode::scheduleUpdateWithPriority(int priority)
{
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::scheduleUpdateWithPriorityLua(int nHandler, int priority)
{
    unscheduleUpdate();
    if (nHandler != 0) {
        extras().updateScriptHandler = nHandler;
    }
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate()
{
    m_pScheduler->unscheduleUpdateForTarget(this);
    if (m_pExtras) {
        releaseScriptHandler(m_pExtras->updateScriptHandler);
    }
}

void CCNode::schedule(SEL_SCHEDULE selector)
{
    schedule(selector, 0.0f, kCCRepeatEndless, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, kCCRepeatEndless, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    CCAssert(selector, "Argument must be non-nil");
    CCAssert(interval >= 0, "Argument must be positive");
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay)
{
    schedule(selector, 0.0f, 0, delay);
}

void CCNode::unschedule(SEL_SCHEDULE selector)
{
    if (selector == 0) {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors()
{
    m_pScheduler->unscheduleAllForTarget(this);
}

void CCNode::resumeSchedulerAndActions()
{
    m_pScheduler->resumeTarget(this);
    m_pActionManager->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions()
{
    m_pScheduler->pauseTarget(this);
    m_pActionManager->pauseTarget(this);
}

void CCNode::update(float fDelta)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    const int updateHandler = getUpdateScriptHandler();
    if (engine != NULL && updateHandler) {
        engine->executeSchedule(updateHandler, fDelta, this);
    }
    if (engine != NULL && hasScriptEventListener(kCCNodeOnEnterFrame)) {
        engine->executeNodeEvent(this, kCCNodeOnEnterFrame, fDelta);
    }
    CCComponentContainer* components = m_pExtras ? m_pExtras->components : NULL;
    if (components && !components->isEmpty()) {
        components->visit(fDelta);
    }
}

// ---------------------------------------------------------------- components

CCComponent* CCNode::getComponent(const char* pName) const
{
    if (m_pExtras == NULL || m_pExtras->components == NULL) {
        CCAssert(pName != NULL, "Argument must be non-nil");
        return NULL;
    }
    return m_pExtras->components->get(pName);
}

bool CCNode::addComponent(CCComponent* pComponent)
{
    Extras& more = extras();
    if (more.components == NULL) {
        more.components = new CCComponentContainer(this);
    }
    return more.components->add(pComponent);
}

bool CCNode::removeComponent(const char* pName)
{
    if (m_pExtras == NULL || m_pExtras->components == NULL) {
        CCAssert(pName != NULL, "Argument must be non-nil");
        return false;
    }
    return m_pExtras->components->remove(pName);
}

void CCNode::removeAllComponents()
{
    if (m_pExtras && m_pExtras->components) {
        m_pExtras->components->removeAll();
    }
}

NS_FN_END
