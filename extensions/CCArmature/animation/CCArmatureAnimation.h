// Plays an armature's movements: the movement clock with its loop states and events, and the
// tweens of the bones the movement animates.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_ANIMATION_CCARMATUREANIMATION_H
#define FENNEC_EXTENSIONS_CCARMATURE_ANIMATION_CCARMATUREANIMATION_H

#include <string>

#include "extensions/CCArmature/animation/CCProcessBase.h"
#include "extensions/CCArmature/datas/CCDatas.h"
#include "extensions/CCArmature/external_tool/sigslot.h"

NS_FN_EXT_BEGIN

class CCArmature;
class CCBone;

enum MovementEventType
{
    START,
    COMPLETE,
    LOOP_COMPLETE,
};

class CCArmatureAnimation : public CCProcessBase
{
public:
    static CCArmatureAnimation* create(CCArmature* armature);

    CCArmatureAnimation();
    virtual ~CCArmatureAnimation();

    virtual bool init(CCArmature* armature);

    // Negative durations and loop, and NO_TWEEN_EASING, take the movement's own settings.
    void play(const char* movementName, int durationTo = -1, int durationTween = -1, int loop = -1,
              int tweenEasing = NO_TWEEN_EASING);
    void playByIndex(int animationIndex, int durationTo = -1, int durationTween = -1, int loop = -1,
                     int tweenEasing = NO_TWEEN_EASING);
    using CCProcessBase::play;

    virtual void pause();
    virtual void resume();
    virtual void stop();

    // Reaches every bone's tween and the child armatures they show.
    virtual void setAnimationScale(const float& animationScale);

    int getMovementCount();
    virtual void update(float dt);

    virtual CCAnimationData* getAnimationData() { return m_pAnimationData; }
    virtual void setAnimationData(CCAnimationData* data);

    std::string getCurrentMovementID() { return m_strMovementID; }

    sigslot::signal3<CCArmature*, MovementEventType, const char*> MovementEventSignal;
    sigslot::signal2<CCBone*, const char*> FrameEventSignal;

protected:
    virtual void updateHandler();

    CCAnimationData* m_pAnimationData;
    CCMovementData* m_pMovementData;
    CCArmature* m_pArmature;
    std::string m_strMovementID;
    int m_iPrevFrameIndex;
    int m_iToIndex;
    CCArray* m_pTweenList;

private:
    CCArmatureAnimation(const CCArmatureAnimation&) = delete;
    CCArmatureAnimation& operator=(const CCArmatureAnimation&) = delete;
};

NS_FN_EXT_END

#endif
