// Transition scenes: a scene that stands in for the running one while it animates the change
// from the outgoing scene to the incoming one, and the transitions that move, zoom, flip,
// fade, cross-fade or break the two scenes into tiles. Touch dispatch is off while one runs.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCTRANSITION_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCTRANSITION_H

#include "layers_scenes_transitions_nodes/CCScene.h"

NS_FN_BEGIN

class CCActionInterval;
class CCNode;

// Transitions that wrap their main action in an ease action (or leave it as it is).
class CCTransitionEaseScene
{
public:
    virtual ~CCTransitionEaseScene() {}
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

// The horizontal pair and the vertical pair share their values.
typedef enum {
    kCCTransitionOrientationLeftOver = 0,
    kCCTransitionOrientationRightOver = 1,
    kCCTransitionOrientationUpOver = 0,
    kCCTransitionOrientationDownOver = 1,
} tOrientation;

// The auxiliary layer of the fade and cross-fade transitions.
const int kCCTransitionFadeLayerTag = static_cast<int>(0xFADEFADE);

class CCTransitionScene : public CCScene
{
public:
    CCTransitionScene();
    virtual ~CCTransitionScene();

    static CCTransitionScene* create(float t, CCScene* scene);

    virtual void draw();
    virtual void onEnter();
    virtual void onExit();
    virtual void cleanup();

    virtual bool initWithDuration(float t, CCScene* scene);

    // Resets both scenes and hands the incoming one to the director at the next scheduler pass.
    void finish();
    void hideOutShowIn();
    void setNewScene(float dt);

    CCScene* getInScene() const { return m_pInScene; }
    CCScene* getOutScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }

protected:
    virtual void sceneOrder();

    CCScene* m_pInScene;
    CCScene* m_pOutScene;
    float m_fDuration;
    bool m_bIsInSceneOnTop;
    bool m_bIsSendCleanupToScene;
    // Set once the incoming scene was handed to the director; before that the transition
    // alone keeps it entered.
    bool m_bHandedOver;
};

class CCTransitionSceneOriented : public CCTransitionScene
{
public:
    CCTransitionSceneOriented();
    virtual ~CCTransitionSceneOriented();

    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);

    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);

    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation;
};

// ---------------------------------------------------------------- moving and zooming

class CCTransitionRotoZoom : public CCTransitionScene
{
public:
    static CCTransitionRotoZoom* create(float t, CCScene* scene);
    virtual void onEnter();
};

class CCTransitionJumpZoom : public CCTransitionScene
{
public:
    static CCTransitionJumpZoom* create(float t, CCScene* scene);
    virtual void onEnter();
};

class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    static CCTransitionMoveInL* create(float t, CCScene* scene);
    virtual void onEnter();
    virtual void initScenes();
    virtual CCActionInterval* action();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
};

class CCTransitionMoveInR : public CCTransitionMoveInL
{
public:
    static CCTransitionMoveInR* create(float t, CCScene* scene);
    virtual void initScenes();
};

class CCTransitionMoveInT : public CCTransitionMoveInL
{
public:
    static CCTransitionMoveInT* create(float t, CCScene* scene);
    virtual void initScenes();
};

class CCTransitionMoveInB : public CCTransitionMoveInL
{
public:
    static CCTransitionMoveInB* create(float t, CCScene* scene);
    virtual void initScenes();
};

class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    static CCTransitionSlideInL* create(float t, CCScene* scene);
    virtual void onEnter();
    virtual void initScenes();
    virtual CCActionInterval* action();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);

protected:
    virtual void sceneOrder();
};

class CCTransitionSlideInR : public CCTransitionSlideInL
{
public:
    static CCTransitionSlideInR* create(float t, CCScene* scene);
    virtual void initScenes();
    virtual CCActionInterval* action();

protected:
    virtual void sceneOrder();
};

class CCTransitionSlideInB : public CCTransitionSlideInL
{
public:
    static CCTransitionSlideInB* create(float t, CCScene* scene);
    virtual void initScenes();
    virtual CCActionInterval* action();

protected:
    virtual void sceneOrder();
};

class CCTransitionSlideInT : public CCTransitionSlideInL
{
public:
    static CCTransitionSlideInT* create(float t, CCScene* scene);
    virtual void initScenes();
    virtual CCActionInterval* action();

protected:
    virtual void sceneOrder();
};

class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    static CCTransitionShrinkGrow* create(float t, CCScene* scene);
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
};

// ---------------------------------------------------------------- flips

class CCTransitionFlipX : public CCTransitionSceneOriented
{
public:
    static CCTransitionFlipX* create(float t, CCScene* s, tOrientation o);
    static CCTransitionFlipX* create(float t, CCScene* s);
    virtual void onEnter();
};

class CCTransitionFlipY : public CCTransitionSceneOriented
{
public:
    static CCTransitionFlipY* create(float t, CCScene* s, tOrientation o);
    static CCTransitionFlipY* create(float t, CCScene* s);
    virtual void onEnter();
};

class CCTransitionFlipAngular : public CCTransitionSceneOriented
{
public:
    static CCTransitionFlipAngular* create(float t, CCScene* s, tOrientation o);
    static CCTransitionFlipAngular* create(float t, CCScene* s);
    virtual void onEnter();
};

class CCTransitionZoomFlipX : public CCTransitionSceneOriented
{
public:
    static CCTransitionZoomFlipX* create(float t, CCScene* s, tOrientation o);
    static CCTransitionZoomFlipX* create(float t, CCScene* s);
    virtual void onEnter();
};

class CCTransitionZoomFlipY : public CCTransitionSceneOriented
{
public:
    static CCTransitionZoomFlipY* create(float t, CCScene* s, tOrientation o);
    static CCTransitionZoomFlipY* create(float t, CCScene* s);
    virtual void onEnter();
};

class CCTransitionZoomFlipAngular : public CCTransitionSceneOriented
{
public:
    static CCTransitionZoomFlipAngular* create(float t, CCScene* s, tOrientation o);
    static CCTransitionZoomFlipAngular* create(float t, CCScene* s);
    virtual void onEnter();
};

// ---------------------------------------------------------------- fades

class CCTransitionFade : public CCTransitionScene
{
public:
    CCTransitionFade();
    virtual ~CCTransitionFade();

    static CCTransitionFade* create(float duration, CCScene* scene, const ccColor3B& color);
    static CCTransitionFade* create(float duration, CCScene* scene);

    virtual bool initWithDuration(float t, CCScene* scene, const ccColor3B& color);
    virtual bool initWithDuration(float t, CCScene* scene);
    virtual void onEnter();
    virtual void onExit();

protected:
    ccColor4B m_tColor;
};

class CCTransitionCrossFade : public CCTransitionScene
{
public:
    static CCTransitionCrossFade* create(float t, CCScene* scene);

    // The scenes are seen only through their pictures.
    virtual void draw();
    virtual void onEnter();
    virtual void onExit();
};

// ---------------------------------------------------------------- grids

class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    static CCTransitionTurnOffTiles* create(float t, CCScene* scene);
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);

protected:
    virtual void sceneOrder();
};

class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    static CCTransitionSplitCols* create(float t, CCScene* scene);
    virtual CCActionInterval* action();
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
};

class CCTransitionSplitRows : public CCTransitionSplitCols
{
public:
    static CCTransitionSplitRows* create(float t, CCScene* scene);
    virtual CCActionInterval* action();
};

class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    static CCTransitionFadeTR* create(float t, CCScene* scene);
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);

protected:
    virtual void sceneOrder();
};

class CCTransitionFadeBL : public CCTransitionFadeTR
{
public:
    static CCTransitionFadeBL* create(float t, CCScene* scene);
    virtual CCActionInterval* actionWithSize(const CCSize& size);
};

class CCTransitionFadeUp : public CCTransitionFadeTR
{
public:
    static CCTransitionFadeUp* create(float t, CCScene* scene);
    virtual CCActionInterval* actionWithSize(const CCSize& size);
};

class CCTransitionFadeDown : public CCTransitionFadeTR
{
public:
    static CCTransitionFadeDown* create(float t, CCScene* scene);
    virtual CCActionInterval* actionWithSize(const CCSize& size);
};

// The tile grid of the turn-off and fade transitions: 12 rows, columns after the window's
// aspect.
CCSize transitionTileGridSize();

class CCCallFunc;
class CCRenderTexture;

namespace detail {

// Autoreleased before the initialiser runs, so that a failed misuse check that unwinds to a
// script leaves nothing behind.
template <class Transition, class... Args>
Transition* createTransition(Args... args)
{
    Transition* transition = new Transition();
    transition->autorelease();
    return transition->initWithDuration(args...) ? transition : NULL;
}

CCCallFunc* finishOf(CCTransitionScene* transition);
CCCallFunc* hideOutShowInOf(CCTransitionScene* transition);

// The scene drawn once into a window-sized texture centred in the window; NULL when no such
// texture can be made.
CCRenderTexture* transitionPictureOf(CCScene* scene, bool clearFirst);

} // namespace detail

NS_FN_END

#endif
