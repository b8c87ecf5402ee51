// The base of every visual object: a node in the scene tree with its geometry, its
// children ordered by z then arrival, the visit that draws a subtree, its lifecycle
// and script events, and the handle for its timers, update and actions.
#ifndef FENNEC_BASE_NODES_CCNODE_H
#define FENNEC_BASE_NODES_CCNODE_H

#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCEventDispatcher.h"
#include "cocoa/CCGeometry.h"
#include "CCScheduler.h"
#include "ccTypes.h"
#include "script_support/CCScriptSupport.h"
#include "shaders/ccGLStateCache.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

NS_FN_BEGIN

class CCCamera;
class CCGridBase;
class CCScheduler;
class CCActionManager;
class CCAction;
class CCComponent;
class CCComponentContainer;
class CCScene;
class CCTouch;
class CCSet;
class CCEvent;
class CCGLProgram;

enum {
    kCCNodeTagInvalid = -1,
};

// The deepest a node may sit below its tree's root. The lifecycle walks, the visit and the
// release of a tree recurse once per level on the C stack; this bound keeps every one of them
// far from its end, and it is far deeper than any scene a game builds.
enum {
    kCCNodeMaxDepth = 10000,
};

// Node events as the script engine receives them.
enum {
    kCCNodeOnEnter = 1,
    kCCNodeOnExit = 2,
    kCCNodeOnEnterTransitionDidFinish = 3,
    kCCNodeOnExitTransitionDidStart = 4,
    kCCNodeOnCleanup = 5,
    kCCNodeOnEnterFrame = 6,
};

class CCNode : public CCEventDispatcher, public CCTouchDelegate
{
public:
    // Incremented by every visit; the scene resets it each frame and hit-tests by it.
    static unsigned int g_drawOrder;

    CCNode();
    virtual ~CCNode();

    static CCNode* create();

    virtual void update(float dt);
    virtual void scheduleUpdateForNodeEvent();
    virtual bool init();

    // Ordering
    virtual void setZOrder(int zOrder);
    virtual void _setZOrder(int z);
    virtual int getZOrder();
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ();

    // Geometry
    virtual void setScaleX(float fScaleX);
    virtual float getScaleX();
    virtual void setScaleY(float fScaleY);
    virtual float getScaleY();
    virtual void setScale(float scale);
    virtual float getScale();
    virtual void setScale(float fScaleX, float fScaleY);
    virtual void setPosition(const CCPoint& position);
    virtual const CCPoint& getPosition();
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y);
    virtual void setPositionX(float x);
    virtual float getPositionX();
    virtual void setPositionY(float y);
    virtual float getPositionY();
    virtual void setSkewX(float fSkewX);
    virtual float getSkewX();
    virtual void setSkewY(float fSkewY);
    virtual float getSkewY();
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual const CCPoint& getAnchorPoint();
    virtual const CCPoint& getAnchorPointInPoints();
    virtual void setContentSize(const CCSize& contentSize);
    virtual const CCSize& getContentSize() const;
    virtual void setVisible(bool visible);
    virtual bool isVisible();
    virtual void setRotation(float fRotation);
    virtual float getRotation();
    virtual void setRotationX(float fRotaionX);
    virtual float getRotationX();
    virtual void setRotationY(float fRotationY);
    virtual float getRotationY();
    virtual void setOrderOfArrival(unsigned int uOrderOfArrival);
    virtual unsigned int getOrderOfArrival();
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition();

    // Tree
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    CCNode* getChildByTag(int tag);
    virtual CCArray* getChildren();
    unsigned int getChildrenCount() const;
    virtual void setParent(CCNode* parent);
    virtual CCNode* getParent();
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void sortAllChildren();

    virtual int getTag() const;
    virtual void setTag(int nTag);
    virtual void* getUserData();
    virtual void setUserData(void* pUserData);
    virtual CCObject* getUserObject();
    virtual void setUserObject(CCObject* pUserObject);

    virtual CCGLProgram* getShaderProgram();
    virtual void setShaderProgram(CCGLProgram* pShaderProgram);
    virtual ccGLServerState getGLServerState() { return m_eGLServerState; }
    virtual void setGLServerState(ccGLServerState glServerState) { m_eGLServerState = glServerState; }

    virtual CCCamera* getCamera();
    virtual bool isRunning();

    // While the grid is active the node and its children are drawn through it.
    virtual CCGridBase* getGrid() { return grid(); }
    virtual void setGrid(CCGridBase* pGrid);

    // Script node events
    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();
    int getScriptHandler() { return m_pExtras ? m_pExtras->scriptHandler : 0; }
    int getUpdateScriptHandler() { return m_pExtras ? m_pExtras->updateScriptHandler : 0; }
    ScriptEngineKind getScriptEngineKind() const { return m_eScriptType; }

    // Lifecycle
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // Drawing
    virtual void draw();
    virtual void visit();
    virtual CCRect boundingBox();
    virtual const CCSize& getTextureSize() const { return m_obTextureSize; }
    // The number the node took when last drawn; the scene hit-tests by it.
    virtual unsigned int getDrawOrder() const { return m_uDrawOrder; }
    // Multiplies the current model-view matrix by this node's transform (and its camera).
    void transform();
    void transformAncestors();

    // Scheduling and actions
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager();
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler();

    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int nHandler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void schedule(SEL_SCHEDULE selector, float interval);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void schedule(SEL_SCHEDULE selector);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

    // Transforms
    virtual void updateTransform();
    virtual CCAffineTransform nodeToParentTransform();
    virtual CCAffineTransform parentToNodeTransform();
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();
    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    // The touch's location in GL coordinates, in this node's space; a NULL touch gives (0, 0).
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    // Components
    virtual CCComponent* getComponent(const char* pName) const;
    virtual bool addComponent(CCComponent* pComponent);
    virtual bool removeComponent(const char* pName);
    virtual void removeAllComponents();

    // Colour and opacity, each real (set on this node) and displayed (combined with the
    // ancestors' when they cascade).
    virtual void setColor(const ccColor3B& color);
    virtual const ccColor3B& getColor();
    virtual const ccColor3B& getDisplayedColor();
    virtual GLubyte getDisplayedOpacity();
    virtual GLubyte getOpacity();
    virtual void setOpacity(GLubyte opacity);
    // The whole subtree takes the flag; textured nodes premultiply their colours by it.
    virtual void setOpacityModifyRGB(bool bValue);
    virtual bool isOpacityModifyRGB();
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);

    // The box of the node and all its descendants, in the parent's coordinates, or in
    // world coordinates when asked; the hit area of a touch-enabled node.
    virtual CCRect getCascadeBoundingBox(bool convertToWorld = true);
    // An explicit box in the node's own coordinates, used instead of its texture size.
    virtual void setCascadeBoundingBox(const CCRect& boundingBox);

    // Node touch: a touch-enabled node is hit-tested by its scene (layers register with
    // the touch dispatcher themselves) and hands the phases to its script handler.
    // The scene at the root of this running node's tree; NULL otherwise (a scene has none).
    virtual CCScene* getScene();
    virtual void registerWithTouchDispatcher();
    virtual void unregisterWithTouchDispatcher();
    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches = false,
                                            int nPriority = 0, bool bSwallowsTouches = false);
    virtual void unregisterScriptTouchHandler();
    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry()
    {
        return m_pExtras ? m_pExtras->scriptTouchHandlerEntry : NULL;
    }
    virtual bool isTouchEnabled() { return m_bTouchEnabled; }
    virtual void setTouchEnabled(bool value);
    virtual void setTouchMode(ccTouchesMode mode);
    virtual int getTouchMode();
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent);
    virtual int excuteScriptTouchHandler(int nEventType, CCTouch* pTouch);
    virtual int excuteScriptTouchHandler(int nEventType, CCSet* pTouches);

protected:
    void childrenAlloc();
    void insertChild(CCNode* child, int z);
    bool isSelfOrAncestor(const CCNode* node) const;
    // addChild's checks on the whole subtree it is given, in one walk: false, reported, when the
    // child holds this node (a loop) or the tree would grow deeper than kCCNodeMaxDepth. Every
    // path that gives a node a parent passes it before it changes anything; one that ends in
    // CCNode::addChild without changing anything first may rely on the check there.
    bool acceptsSubtree(CCNode* child);
    // Gives the node the depth and its subtree the depths below it.
    void relabelDepths(unsigned int depth);
    void detachChild(CCNode* child, bool doCleanup);
    // Runs a lifecycle operation on every child in array order, tolerating children
    // that the operation (a script) adds or removes.
    void forEachChild(void (CCNode::*operation)());
    void sendNodeEvent(int event);
    bool wantsNodeEvent(int event);
    void stampDrawOrder() { m_uDrawOrder = ++g_drawOrder; }
    // The visit's grid bracket: an active grid starts taking the drawing (and is returned,
    // held) or NULL; endGridVisit draws the grid's mesh and lets it go.
    CCGridBase* activeGridForVisit();
    void endGridVisit(CCGridBase* grid);

protected:
    // What few nodes use, kept apart so that the many that use none of it (thousands of
    // sprites) do not carry it: made on first use, freed with the node.
    struct Extras
    {
        CCCamera* camera = NULL;
        CCGridBase* grid = NULL;
        void* userData = NULL;
        CCObject* userObject = NULL;
        CCComponentContainer* components = NULL;
        CCRect cascadeBoundingBox = CCRect(0, 0, 0, 0);
        int scriptHandler = 0;
        int updateScriptHandler = 0;
        int touchPriority = 0;
        ccTouchesMode touchMode = kCCTouchesOneByOne;
        CCTouchScriptHandlerEntry* scriptTouchHandlerEntry = NULL;
    };
    Extras& extras();
    CCGridBase* grid() const { return m_pExtras ? m_pExtras->grid : NULL; }
    CCCamera* camera() const { return m_pExtras ? m_pExtras->camera : NULL; }

    // Laid out by size, largest first, so that no field leaves a gap behind it.
    float m_fRotationX;
    float m_fRotationY;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    CCPoint m_obPosition;
    float m_fSkewX;
    float m_fSkewY;
    CCPoint m_obAnchorPointInPoints;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    CCSize m_obTextureSize;
    // The cached node-to-parent transform; its inverse is worked out when asked for.
    CCAffineTransform m_sTransform;
    int m_nZOrder;
    int m_nTag;
    ccGLServerState m_eGLServerState;
    unsigned int m_uOrderOfArrival;
    // Levels below the tree's root, kept by setParent so that addChild's depth bound costs no
    // walk up a deep tree.
    unsigned int m_uDepth;
    unsigned int m_uDrawOrder;
    bool m_bRunning;
    bool m_bTransformDirty;
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bReorderChildDirty;
    bool m_bTouchEnabled;
    GLubyte _displayedOpacity;
    GLubyte _realOpacity;
    bool _isOpacityModifyRGB;
    ccColor3B _displayedColor;
    ccColor3B _realColor;
    bool _cascadeColorEnabled;
    bool _cascadeOpacityEnabled;
    ScriptEngineKind m_eScriptType : 8;
    CCArray* m_pChildren;
    CCNode* m_pParent;
    CCGLProgram* m_pShaderProgram;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    Extras* m_pExtras;
};

NS_FN_END

#endif
