// Actions that move the eye of their target node's camera: the shared base that records the
// camera when it starts, and the orbit around the camera's centre.
#ifndef FENNEC_ACTIONS_CCACTIONCAMERA_H
#define FENNEC_ACTIONS_CCACTIONCAMERA_H

#include "actions/CCActionInterval.h"

NS_FN_BEGIN

// A base only: it has no factory and its update does nothing of its own.
class CCActionCamera : public CCActionInterval
{
public:
    CCActionCamera();
    virtual ~CCActionCamera();

    virtual void startWithTarget(CCNode* pTarget) override;
    // The same action with its progress running backwards.
    virtual CCActionInterval* reverse() override;

protected:
    // The target camera's vectors as they were when the action started.
    float m_fCenterXOrig;
    float m_fCenterYOrig;
    float m_fCenterZOrig;
    float m_fEyeXOrig;
    float m_fEyeYOrig;
    float m_fEyeZOrig;
    float m_fUpXOrig;
    float m_fUpYOrig;
    float m_fUpZOrig;
};

// Moves the camera's eye over a sphere around its centre: radius (in units of the default eye
// distance), zenith and azimuth (degrees) change linearly over the duration. A NaN start
// radius or angle means: start from where the camera is.
class CCOrbitCamera : public CCActionCamera
{
public:
    static CCOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);

    CCOrbitCamera();
    virtual ~CCOrbitCamera();

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    // The target camera's eye in spherical coordinates around its centre: radius in units of
    // the default eye distance, zenith and azimuth in radians. Needs a target.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    float m_fRadius;
    float m_fDeltaRadius;
    float m_fAngleZ;
    float m_fDeltaAngleZ;
    float m_fAngleX;
    float m_fDeltaAngleX;

    float m_fRadZ;
    float m_fRadDeltaZ;
    float m_fRadX;
    float m_fRadDeltaX;
};

NS_FN_END

#endif
