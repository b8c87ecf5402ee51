// A bone's half of movement playback: walks the bone's key-frame track, eases between the two key
// frames around the current time and writes the pose into the bone's tween data.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_ANIMATION_CCTWEEN_H
#define FENNEC_EXTENSIONS_CCARMATURE_ANIMATION_CCTWEEN_H

#include "extensions/CCArmature/animation/CCProcessBase.h"
#include "extensions/CCArmature/datas/CCDatas.h"

NS_FN_EXT_BEGIN

class CCBone;
class CCArmatureAnimation;

class CCTween : public CCProcessBase
{
public:
    static CCTween* create(CCBone* bone);

    CCTween();
    virtual ~CCTween();

    virtual bool init(CCBone* bone);

    using CCProcessBase::play;
    // The tween-in always starts from the bone's current pose, so switching movements blends.
    virtual void play(CCMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);

    virtual void setAnimation(CCArmatureAnimation* animation) { m_pAnimation = animation; }
    virtual CCArmatureAnimation* getAnimation() { return m_pAnimation; }

    virtual CCMovementBoneData* getMovementBoneData() { return m_pMovementBoneData; }
    virtual void setMovementBoneData(CCMovementBoneData* data) { m_pMovementBoneData = data; }

protected:
    virtual void updateHandler();
    // Moves to the key-frame interval that holds the percent and returns the eased progress in it.
    virtual float updateFrameData(float currentPercent, bool activeFrame);
    virtual void setBetween(CCFrameData* from, CCFrameData* to);
    virtual CCFrameData* tweenNodeTo(float percent, CCFrameData* node = nullptr);
    virtual void arriveKeyFrame(CCFrameData* keyFrameData);

    CCMovementBoneData* m_pMovementBoneData;
    CCFrameData* m_pTweenData;
    CCFrameData* m_pFrom;
    CCFrameData* m_pBetween;
    CCBone* m_pBone;
    CCTweenType m_eFrameTweenEasing;
    int m_iBetweenDuration;
    int m_iTotalDuration;
    int m_iFromIndex;
    int m_iToIndex;
    CCArmatureAnimation* m_pAnimation;

private:
    CCTween(const CCTween&) = delete;
    CCTween& operator=(const CCTween&) = delete;
};

NS_FN_EXT_END

#endif
