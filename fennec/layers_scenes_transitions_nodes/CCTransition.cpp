// The transition scene and its moving, flipping, fading and tile families. Every concrete
// transition ends its action sequence with a call of finish; the hand-over to the director
// follows at the next scheduler pass, never from inside the action that ends.
#include "layers_scenes_transitions_nodes/CCTransition.h"

#include "CCCamera.h"
#include "CCDirector.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTiledGrid.h"
#include "actions/CCActionTransform.h"
#include "layers_scenes_transitions_nodes/CCLayerColor.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Plays the change from one scene to another as a scene of its own. CCTransitionScene retains both
// scenes and draws them itself; a concrete transition's onEnter first calls the base, which enters
// the incoming scene, then sets starting poses and runs the actions. Their closing callback,
// finish, restores the poses and schedules setNewScene, which asks the director to run the
// incoming scene. m_bHandedOver records that this happened, and onExit and cleanup read it to
// decide what the incoming scene is still told. Related transitions vary through small hooks such
// as sceneOrder, initScenes and action.
NS_FN_BEGIN

using detail::createTransition;
using detail::finishOf;
using detail::hideOutShowInOf;

namespace {

// The slide-ins stop half a point short so that the two scenes overlap while they move.
const float kSlideInAdjustFactor = 0.5f;

bool isTransitionScene(CCScene* scene)
{
    return dynamic_cast<CCTransitionScene*>(scene) != NULL;
}

CCSize winSize()
{
    return CCDirector::sharedDirector()->getWinSize();
}

// Undoes what a transition may leave on a scene: a slide leaves an offset, a shrink a small scale,
// a flip a turned camera. Both scenes go through it, because the outgoing one may be shown again
// after a push.
void resetScene(CCScene* scene, bool visible)
{
    scene->setVisible(visible);
    scene->setPosition(ccp(0, 0));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}

void setDispatchTouches(bool dispatch)
{
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher != NULL) {
        dispatcher->setDispatchEvents(dispatch);
    }
}

} // namespace

// Twelve rows, and as many columns as keep the tiles about square: a 480 by 320 window gives 1.5 *
// 12 = 18 columns, a 1280 by 720 one 21.33, cut to 21.
CCSize transitionTileGridSize()
{
    const CCSize size = winSize();
    const float aspect = size.width / size.height;
    return CCSizeMake(static_cast<int>(12.0f * aspect), 12);
}

// ---------------------------------------------------------------- transition scene

CCTransitionScene::CCTransitionScene()
: m_pInScene(NULL)
, m_pOutScene(NULL)
, m_fDuration(0)
, m_bIsInSceneOnTop(false)
, m_bIsSendCleanupToScene(false)
, m_bHandedOver(false)
{
    // The director tells transitions from plain scenes only once one exists.
    CCDirector::setTransitionTest(&isTransitionScene);
}

CCTransitionScene::~CCTransitionScene()
{
    CC_SAFE_RELEASE(m_pInScene);
    CC_SAFE_RELEASE(m_pOutScene);
}

CCTransitionScene* CCTransitionScene::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionScene>(t, scene);
}

bool CCTransitionScene::initWithDuration(float t, CCScene* scene)
{
    CCAssert(scene != NULL, "Argument scene must be non-nil");
    if (!CCScene::init()) {
        return false;
    }
    m_fDuration = t;
    m_pInScene = scene;
    m_pInScene->retain();
    // The outgoing scene is whatever runs at this moment, so a transition has to be created while
    // the scene it leaves is running. With nothing running, an empty scene takes its place and the
    // other methods need no NULL check for it.
    m_pOutScene = CCDirector::sharedDirector()->getRunningScene();
    if (m_pOutScene == NULL) {
        m_pOutScene = CCScene::create();
    }
    m_pOutScene->retain();
    CCAssert(m_pInScene != m_pOutScene, "Incoming scene must be different from the outgoing scene");
    // Called from here and not from the constructor, where a subclass's version would not be
    // reached yet.
    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder()
{
    m_bIsInSceneOnTop = true;
}

// The two scenes are not added as children, so the transition visits them by hand, and whichever
// comes last covers the other. A hidden scene draws nothing when visited, which is how setVisible
// switches pictures midway.
void CCTransitionScene::draw()
{
    CCScene::draw();
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

// Shows the incoming scene and hides the outgoing one at once, so frames up to the hand-over
// already have the final picture. It only schedules, so it may also be called straight from
// onEnter, as the cross fade does on failure.
void CCTransitionScene::finish()
{
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(float)
{
    // An interval of 0 fires every frame, so the selector is taken off first; the early return
    // below then cannot leave it running.
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getRunningScene() != this) {
        // Another scene change took over while this one ran (this transition is now the
        // outgoing picture of the next one): handing over would undo that change.
        return;
    }
    // Set before replaceScene, because the onExit and cleanup that follow read it. Were it still
    // false, they would send the incoming scene out and clean it up just as it takes over.
    m_bHandedOver = true;
    director->replaceScene(m_pInScene);
    m_pOutScene->setVisible(true);
}

void CCTransitionScene::hideOutShowIn()
{
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

void CCTransitionScene::onEnter()
{
    CCScene::onEnter();
    // The choice made by the change that installed this transition: a push keeps the
    // outgoing scene alive on the stack. Taken now, as a later change would overwrite it.
    m_bIsSendCleanupToScene = CCDirector::sharedDirector()->isSendCleanupToScene();
    // No touches while two scenes share the screen; onExit turns dispatch on again.
    setDispatchTouches(false);
    // The outgoing scene hears only that its exit begins; its onExit waits for the transition's
    // own. The incoming one enters now, so that its actions run while it is already being drawn.
    m_pOutScene->onExitTransitionDidStart();
    m_pInScene->onEnter();
}

void CCTransitionScene::onExit()
{
    CCScene::onExit();
    setDispatchTouches(true);
    m_pOutScene->onExit();
    if (m_bHandedOver) {
        // The incoming scene entered with the transition; now it only hears that it arrived.
        m_pInScene->onEnterTransitionDidFinish();
    } else {
        // Left before the hand-over (the director ended): the incoming scene leaves with it.
        m_pInScene->onExit();
    }
}

void CCTransitionScene::cleanup()
{
    CCScene::cleanup();
    if (m_bIsSendCleanupToScene) {
        m_pOutScene->cleanup();
    }
    // Its actions call back into this transition and keep both alive unless stopped here.
    if (!m_bHandedOver) {
        m_pInScene->cleanup();
    }
}

CCTransitionSceneOriented::CCTransitionSceneOriented() : m_eOrientation(kCCTransitionOrientationLeftOver) {}

CCTransitionSceneOriented::~CCTransitionSceneOriented() {}

CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene, tOrientation orientation)
{
    return createTransition<CCTransitionSceneOriented>(t, scene, orientation);
}

bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation)
{
    if (!CCTransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    m_eOrientation = orientation;
    return true;
}

// ---------------------------------------------------------------- moving and zooming

CCCallFunc* detail::finishOf(CCTransitionScene* transition)
{
    return CCCallFunc::create(transition, callfunc_selector(CCTransitionScene::finish));
}

CCCallFunc* detail::hideOutShowInOf(CCTransitionScene* transition)
{
    return CCCallFunc::create(transition, callfunc_selector(CCTransitionScene::hideOutShowIn));
}

CCTransitionRotoZoom* CCTransitionRotoZoom::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionRotoZoom>(t, scene);
}

void CCTransitionRotoZoom::onEnter()
{
    CCTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    // In the first half the outgoing scene turns twice and shrinks to a thousandth, then waits.
    // The reverse plays the wait first and then the opposite: scaling by 1 / 0.001 takes the
    // incoming scene from 0.001 back to 1, so its starting scale has to match this factor.
    CCActionInterval* rotozoom = CCSequence::create(
        CCSpawn::create(CCScaleBy::create(m_fDuration / 2, 0.001f), CCRotateBy::create(m_fDuration / 2, 360 * 2), NULL),
        CCDelayTime::create(m_fDuration / 2), NULL);
    m_pOutScene->runAction(rotozoom);
    m_pInScene->runAction(CCSequence::create(rotozoom->reverse(), finishOf(this), NULL));
}

CCTransitionJumpZoom* CCTransitionJumpZoom::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionJumpZoom>(t, scene);
}

void CCTransitionJumpZoom::onEnter()
{
    CCTransitionScene::onEnter();
    const CCSize s = winSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(ccp(s.width, 0));
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    // One jump each: an action shared by two sequences would take the second target as the
    // first one's sequence ends in the same frame.
    const float quarter = m_fDuration / 4;
    CCActionInterval* jumpOut = CCJumpBy::create(quarter, ccp(-s.width, 0), s.width / 4, 2);
    CCActionInterval* jumpIn = CCJumpBy::create(quarter, ccp(-s.width, 0), s.width / 4, 2);
    CCActionInterval* scaleIn = CCScaleTo::create(quarter, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(quarter, 0.5f);

    // With a duration of 2 seconds: the outgoing scene shrinks to half size until 0.5 and jumps
    // out to the left until 1, then the incoming one jumps in from the right until 1.5 and grows
    // to full size until 2.
    m_pOutScene->runAction(CCSequence::create(scaleOut, jumpOut, NULL));
    m_pInScene->runAction(
        CCSequence::create(CCDelayTime::create(m_fDuration / 2), jumpIn, scaleIn, finishOf(this), NULL));
}

CCTransitionMoveInL* CCTransitionMoveInL::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionMoveInL>(t, scene);
}

// Shared run for the move-ins: initScenes picks the edge and action heads for the origin. The
// start is set before the action begins, since CCMoveTo travels from wherever the scene then is.
void CCTransitionMoveInL::onEnter()
{
    CCTransitionScene::onEnter();
    initScenes();
    m_pInScene->runAction(CCSequence::create(easeActionWithAction(action()), finishOf(this), NULL));
}

CCActionInterval* CCTransitionMoveInL::action()
{
    return CCMoveTo::create(m_fDuration, ccp(0, 0));
}

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

// One full window to the left, just out of sight: in a 480 wide window x runs from -480 to 0.
void CCTransitionMoveInL::initScenes()
{
    m_pInScene->setPosition(ccp(-winSize().width, 0));
}

CCTransitionMoveInR* CCTransitionMoveInR::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionMoveInR>(t, scene);
}

void CCTransitionMoveInR::initScenes()
{
    m_pInScene->setPosition(ccp(winSize().width, 0));
}

CCTransitionMoveInT* CCTransitionMoveInT::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionMoveInT>(t, scene);
}

void CCTransitionMoveInT::initScenes()
{
    m_pInScene->setPosition(ccp(0, winSize().height));
}

CCTransitionMoveInB* CCTransitionMoveInB::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionMoveInB>(t, scene);
}

void CCTransitionMoveInB::initScenes()
{
    m_pInScene->setPosition(ccp(0, -winSize().height));
}

CCTransitionSlideInL* CCTransitionSlideInL::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionSlideInL>(t, scene);
}

void CCTransitionSlideInL::onEnter()
{
    CCTransitionScene::onEnter();
    initScenes();
    // Two actions, because a running action holds a single target. Equal lengths and easing keep
    // the scenes moving as one strip, so both have arrived when finish runs.
    CCActionInterval* in = action();
    CCActionInterval* out = action();
    m_pInScene->runAction(easeActionWithAction(in));
    m_pOutScene->runAction(CCSequence::create(easeActionWithAction(out), finishOf(this), NULL));
}

void CCTransitionSlideInL::sceneOrder()
{
    // The outgoing scene is drawn last and covers the strip where the two overlap.
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInL::initScenes()
{
    m_pInScene->setPosition(ccp(-(winSize().width - kSlideInAdjustFactor), 0));
}

CCActionInterval* CCTransitionSlideInL::action()
{
    // Must equal the starting offset: in a 480 wide window the incoming scene goes from -479.5 to
    // 0 and the outgoing one from 0 to 479.5, which finish then sets back to 0.
    return CCMoveBy::create(m_fDuration, ccp(winSize().width - kSlideInAdjustFactor, 0));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

CCTransitionSlideInR* CCTransitionSlideInR::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionSlideInR>(t, scene);
}

void CCTransitionSlideInR::sceneOrder()
{
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInR::initScenes()
{
    m_pInScene->setPosition(ccp(winSize().width - kSlideInAdjustFactor, 0));
}

CCActionInterval* CCTransitionSlideInR::action()
{
    return CCMoveBy::create(m_fDuration, ccp(-(winSize().width - kSlideInAdjustFactor), 0));
}

CCTransitionSlideInT* CCTransitionSlideInT::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionSlideInT>(t, scene);
}

void CCTransitionSlideInT::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInT::initScenes()
{
    m_pInScene->setPosition(ccp(0, winSize().height - kSlideInAdjustFactor));
}

CCActionInterval* CCTransitionSlideInT::action()
{
    return CCMoveBy::create(m_fDuration, ccp(0, -(winSize().height - kSlideInAdjustFactor)));
}

CCTransitionSlideInB* CCTransitionSlideInB::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionSlideInB>(t, scene);
}

void CCTransitionSlideInB::sceneOrder()
{
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInB::initScenes()
{
    m_pInScene->setPosition(ccp(0, -(winSize().height - kSlideInAdjustFactor)));
}

// Start and move change sign together; flipping just one would send the incoming scene further
// away.
CCActionInterval* CCTransitionSlideInB::action()
{
    return CCMoveBy::create(m_fDuration, ccp(0, winSize().height - kSlideInAdjustFactor));
}

CCTransitionShrinkGrow* CCTransitionShrinkGrow::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionShrinkGrow>(t, scene);
}

void CCTransitionShrinkGrow::onEnter()
{
    CCTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // A scene scales about its anchor: in a 480 wide window the incoming one grows out of x = 320
    // while the outgoing one shrinks into x = 160.
    m_pInScene->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(1 / 3.0f, 0.5f));

    m_pInScene->runAction(easeActionWithAction(CCScaleTo::create(m_fDuration, 1.0f)));
    m_pOutScene->runAction(
        CCSequence::create(easeActionWithAction(CCScaleTo::create(m_fDuration, 0.01f)), finishOf(this), NULL));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

// ---------------------------------------------------------------- flips

namespace {

// What tells the six flips apart, so that runFlip can serve them all. vertical decides which
// orientation counts as the positive turn, zoom adds a shrink to half size at the middle, and the
// X angles tilt the turn.
struct FlipShape {
    bool vertical;
    bool zoom;
    float inAngleX;
    float outAngleX;
    // The zooming angular flip shows its incoming scene a second time before it ends.
    bool showTwice;
};

// Plays the flip in two halves. The outgoing scene turns from flat to edge-on and is hidden; the
// incoming one appears edge-on and turns flat, so the switch falls where neither has any width.
// Both sequences last the full duration, with finish on the incoming one.
void runFlip(CCTransitionScene* transition, tOrientation orientation, const FlipShape& shape)
{
    CCScene* in = transition->getInScene();
    CCScene* out = transition->getOutScene();
    const float half = transition->getDuration() / 2;
    in->setVisible(false);

    // Right-over (and up-over for the vertical flips) turns the other way round.
    const tOrientation positive = shape.vertical ? kCCTransitionOrientationUpOver : kCCTransitionOrientationRightOver;
    // Start plus delta has to end facing the viewer. Positive turn: the outgoing scene goes from 0
    // to 90, the incoming from 270 to 360. Other way: 0 to -90, then 90 to 0.
    const float inStartZ = orientation == positive ? 270 : 90;
    const float deltaZ = orientation == positive ? 90 : -90;

    CCFiniteTimeAction* inOrbit = CCOrbitCamera::create(half, 1, 0, inStartZ, deltaZ, shape.inAngleX, 0);
    CCFiniteTimeAction* outOrbit = CCOrbitCamera::create(half, 1, 0, 0, deltaZ, shape.outAngleX, 0);
    CCFiniteTimeAction* inAction = NULL;
    CCFiniteTimeAction* outAction = NULL;
    if (shape.zoom) {
        in->setScale(0.5f);
        CCFiniteTimeAction* spawn = CCSpawn::create(inOrbit, CCScaleTo::create(half, 1.0f), CCShow::create(), NULL);
        if (shape.showTwice) {
            inAction = CCSequence::create(CCDelayTime::create(half), spawn, CCShow::create(), finishOf(transition), NULL);
        } else {
            inAction = CCSequence::create(CCDelayTime::create(half), spawn, finishOf(transition), NULL);
        }
        outAction = CCSequence::create(CCSpawn::create(outOrbit, CCScaleTo::create(half, 0.5f), NULL), CCHide::create(),
                                       CCDelayTime::create(half), NULL);
    } else {
        inAction = CCSequence::create(CCDelayTime::create(half), CCShow::create(), inOrbit, finishOf(transition), NULL);
        outAction = CCSequence::create(outOrbit, CCHide::create(), CCDelayTime::create(half), NULL);
    }
    in->runAction(inAction);
    out->runAction(outAction);
}

// An X angle of 0 turns the scene sideways, 90 turns it over top to bottom, and the angular pairs
// lean by 45 degrees in opposite directions.
const FlipShape kFlipX = { false, false, 0, 0, false };
const FlipShape kFlipY = { true, false, 90, 90, false };
const FlipShape kFlipAngular = { false, false, -45, 45, false };
const FlipShape kZoomFlipX = { false, true, 0, 0, false };
const FlipShape kZoomFlipY = { true, true, 90, 90, false };
const FlipShape kZoomFlipAngular = { false, true, -45, 45, true };

} // namespace

// Writes two create functions and onEnter for a flip. The base onEnter comes first, since the
// incoming scene has to enter before runFlip starts its actions.
#define FN_FLIP_TRANSITION(Class, shape, defaultOrientation)                \
    Class* Class::create(float t, CCScene* s, tOrientation o)               \
    {                                                                       \
        return createTransition<Class>(t, s, o);                            \
    }                                                                       \
    Class* Class::create(float t, CCScene* s)                               \
    {                                                                       \
        return createTransition<Class>(t, s, defaultOrientation);           \
    }                                                                       \
    void Class::onEnter()                                                   \
    {                                                                       \
        CCTransitionSceneOriented::onEnter();                               \
        runFlip(this, m_eOrientation, shape);                               \
    }

// Each default is the orientation runFlip takes as positive for that shape: right-over for the
// sideways and angular flips, up-over for the vertical ones.
FN_FLIP_TRANSITION(CCTransitionFlipX, kFlipX, kCCTransitionOrientationRightOver)
FN_FLIP_TRANSITION(CCTransitionFlipY, kFlipY, kCCTransitionOrientationUpOver)
FN_FLIP_TRANSITION(CCTransitionFlipAngular, kFlipAngular, kCCTransitionOrientationRightOver)
FN_FLIP_TRANSITION(CCTransitionZoomFlipX, kZoomFlipX, kCCTransitionOrientationRightOver)
FN_FLIP_TRANSITION(CCTransitionZoomFlipY, kZoomFlipY, kCCTransitionOrientationUpOver)
FN_FLIP_TRANSITION(CCTransitionZoomFlipAngular, kZoomFlipAngular, kCCTransitionOrientationRightOver)

#undef FN_FLIP_TRANSITION

// ---------------------------------------------------------------- fades

CCTransitionFade::CCTransitionFade()
{
    m_tColor = ccc4(0, 0, 0, 0);
}

CCTransitionFade::~CCTransitionFade() {}

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene, const ccColor3B& color)
{
    return createTransition<CCTransitionFade>(duration, scene, color);
}

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene)
{
    return createTransition<CCTransitionFade>(duration, scene, ccBLACK);
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene, const ccColor3B& color)
{
    if (!CCTransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    // Alpha starts at 0 whatever the colour, so the cover is transparent until the fade-in begins.
    m_tColor = ccc4(color.r, color.g, color.b, 0);
    return true;
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene)
{
    return initWithDuration(t, scene, ccBLACK);
}

void CCTransitionFade::onEnter()
{
    CCTransitionScene::onEnter();
    CCLayerColor* layer = CCLayerColor::create(m_tColor);
    m_pInScene->setVisible(false);
    // Children with a z order of 0 or more are drawn after the transition's own draw, so the cover
    // lies over both scenes.
    addChild(layer, 2, kCCTransitionFadeLayerTag);
    CCNode* cover = getChildByTag(kCCTransitionFadeLayerTag);
    // With a duration of 1 second the cover is opaque at 0.5, the scenes are switched behind it,
    // and it clears again until 1.
    cover->runAction(CCSequence::create(CCFadeIn::create(m_fDuration / 2), hideOutShowInOf(this),
                                        CCFadeOut::create(m_fDuration / 2), finishOf(this), NULL));
}

void CCTransitionFade::onExit()
{
    CCTransitionScene::onExit();
    removeChildByTag(kCCTransitionFadeLayerTag, true);
}

CCTransitionCrossFade* CCTransitionCrossFade::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionCrossFade>(t, scene);
}

// The base would visit both live scenes; here only the pictures in the layer added by onEnter are
// to be seen.
void CCTransitionCrossFade::draw()
{
}

// Draws the scene once into a window-sized texture centred in the window, a still picture that can
// be faded as one sprite. Returns NULL when the texture cannot be made; clearFirst lays opaque
// black under the scene.
CCRenderTexture* detail::transitionPictureOf(CCScene* scene, bool clearFirst)
{
    const CCSize size = winSize();
    CCRenderTexture* texture = CCRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (texture == NULL) {
        return NULL;
    }
    texture->getSprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    texture->setPosition(ccp(size.width / 2, size.height / 2));
    texture->setAnchorPoint(ccp(0.5f, 0.5f));
    if (clearFirst) {
        texture->clear(0, 0, 0, 1);
    }
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

void CCTransitionCrossFade::onEnter()
{
    CCTransitionScene::onEnter();
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 0, 0));
    CCRenderTexture* inTexture = detail::transitionPictureOf(m_pInScene, false);
    CCRenderTexture* outTexture = inTexture != NULL ? detail::transitionPictureOf(m_pOutScene, false) : NULL;
    if (inTexture == NULL || outTexture == NULL) {
        // Without the pictures nothing could ever end the transition: hand over at once.
        CCLog("fennec: CCTransitionCrossFade: cannot picture the scenes; the incoming scene runs at once");
        finish();
        return;
    }

    ccBlendFunc additive = { GL_ONE, GL_ONE };
    ccBlendFunc blended = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
    inTexture->getSprite()->setBlendFunc(additive);
    outTexture->getSprite()->setBlendFunc(blended);

    // The outgoing picture is drawn over the incoming one.
    layer->addChild(inTexture);
    layer->addChild(outTexture);

    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    // The incoming picture stays at full opacity underneath while the outgoing one fades from 255
    // to 0: at half time the two show about equally.
    outTexture->getSprite()->runAction(
        CCSequence::create(CCFadeTo::create(m_fDuration, 0), hideOutShowInOf(this), finishOf(this), NULL));
    addChild(layer, 2, kCCTransitionFadeLayerTag);
}

void CCTransitionCrossFade::onExit()
{
    removeChildByTag(kCCTransitionFadeLayerTag, true);
    CCTransitionScene::onExit();
}

// ---------------------------------------------------------------- grids

CCTransitionTurnOffTiles* CCTransitionTurnOffTiles::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionTurnOffTiles>(t, scene);
}

void CCTransitionTurnOffTiles::sceneOrder()
{
    // The outgoing scene has to lie on top, for its vanishing tiles to uncover the incoming one.
    m_bIsInSceneOnTop = false;
}

void CCTransitionTurnOffTiles::onEnter()
{
    CCTransitionScene::onEnter();
    CCActionInterval* effect = CCTurnOffTiles::create(m_fDuration, transitionTileGridSize());
    // CCStopGrid can follow finish because finish only schedules the hand-over. It runs on the
    // outgoing scene, which would otherwise keep its grid if it is shown again.
    m_pOutScene->runAction(
        CCSequence::create(easeActionWithAction(effect), finishOf(this), CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action)
{
    return action;
}

CCTransitionSplitCols* CCTransitionSplitCols::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionSplitCols>(t, scene);
}

CCActionInterval* CCTransitionSplitCols::action()
{
    // Half the duration, as onEnter plays it forwards and then reversed; 3 is the number of
    // columns.
    return CCSplitCols::create(m_fDuration / 2.0f, 3);
}

void CCTransitionSplitCols::onEnter()
{
    CCTransitionScene::onEnter();
    m_pInScene->setVisible(false);
    CCActionInterval* split = action();
    // The grid captures whatever the transition draws: the outgoing scene while the pieces
    // part, the incoming one while they close again.
    CCActionInterval* inner = CCSequence::create(split, hideOutShowInOf(this), split->reverse(), NULL);
    // Run on the transition, not on a scene, so one grid serves both halves. The easing spans the
    // whole inner sequence: slow at both ends, quickest in the middle. It is symmetric, so the
    // switch of scenes still falls at half time.
    runAction(CCSequence::create(easeActionWithAction(inner), finishOf(this), CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action)
{
    return CCEaseInOut::create(action, 3.0f);
}

CCTransitionSplitRows* CCTransitionSplitRows::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionSplitRows>(t, scene);
}

CCActionInterval* CCTransitionSplitRows::action()
{
    return CCSplitRows::create(m_fDuration / 2.0f, 3);
}

CCTransitionFadeTR* CCTransitionFadeTR::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionFadeTR>(t, scene);
}

void CCTransitionFadeTR::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

// Builds the effect through actionWithSize, so a variant needs to supply only that; grid, easing
// and ending stay the same.
void CCTransitionFadeTR::onEnter()
{
    CCTransitionScene::onEnter();
    CCActionInterval* effect = actionWithSize(transitionTileGridSize());
    m_pOutScene->runAction(
        CCSequence::create(easeActionWithAction(effect), finishOf(this), CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionFadeTR::actionWithSize(const CCSize& size)
{
    // Lasts the full duration, unlike the splits, since the tiles go once and are not brought
    // back.
    return CCFadeOutTRTiles::create(m_fDuration, size);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action)
{
    return action;
}

CCTransitionFadeBL* CCTransitionFadeBL::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionFadeBL>(t, scene);
}

CCActionInterval* CCTransitionFadeBL::actionWithSize(const CCSize& size)
{
    return CCFadeOutBLTiles::create(m_fDuration, size);
}

CCTransitionFadeUp* CCTransitionFadeUp::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionFadeUp>(t, scene);
}

CCActionInterval* CCTransitionFadeUp::actionWithSize(const CCSize& size)
{
    return CCFadeOutUpTiles::create(m_fDuration, size);
}

CCTransitionFadeDown* CCTransitionFadeDown::create(float t, CCScene* scene)
{
    return createTransition<CCTransitionFadeDown>(t, scene);
}

// The size counts tiles, not points: 18 by 12 for a 480 by 320 window.
CCActionInterval* CCTransitionFadeDown::actionWithSize(const CCSize& size)
{
    return CCFadeOutDownTiles::create(m_fDuration, size);
}

NS_FN_END
