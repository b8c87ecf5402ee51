// Transitions that picture one scene once in a render texture and show the picture through a
// progress timer: radial sweeps, horizontal and vertical wipes, and a box growing from or
// shrinking to the middle.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCTRANSITIONPROGRESS_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCTRANSITIONPROGRESS_H

#include "layers_scenes_transitions_nodes/CCTransition.h"

NS_FN_BEGIN

class CCProgressTimer;
class CCRenderTexture;

const int kCCTransitionProgressNodeTag = 0xC001;

class CCTransitionProgress : public CCTransitionScene
{
public:
    CCTransitionProgress();

    virtual void onEnter();
    virtual void onExit();

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
    virtual void setupTransition();
    virtual void sceneOrder();

    float m_fTo;
    float m_fFrom;
    // Not retained: it is one of the two scenes the transition holds.
    CCScene* m_pSceneToBeModified;
};

class CCTransitionProgressRadialCCW : public CCTransitionProgress
{
public:
    static CCTransitionProgressRadialCCW* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

class CCTransitionProgressRadialCW : public CCTransitionProgress
{
public:
    static CCTransitionProgressRadialCW* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

class CCTransitionProgressHorizontal : public CCTransitionProgress
{
public:
    static CCTransitionProgressHorizontal* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

class CCTransitionProgressVertical : public CCTransitionProgress
{
public:
    static CCTransitionProgressVertical* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

class CCTransitionProgressOutIn : public CCTransitionProgress
{
public:
    static CCTransitionProgressOutIn* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

class CCTransitionProgressInOut : public CCTransitionProgress
{
public:
    static CCTransitionProgressInOut* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
    virtual void sceneOrder();
    virtual void setupTransition();
};

NS_FN_END

#endif
