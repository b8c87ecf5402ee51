// Camera actions: the recording base and the orbit.
#include "actions/CCActionCamera.h"

#include <cfloat>
#include <cmath>

#include "CCCamera.h"
#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"

// Records a node camera's centre, eye and up vectors when an action starts, then swings the eye
// over a sphere around the recorded centre. The orbit's start runs the base start first, because
// the later steps need the stored target, and then fills NaN start values from the camera and
// converts the angles to radians. Each update computes the eye afresh from the start values and
// the progress, so rounding does not build up from frame to frame. The orbit writes the eye alone
// and leaves centre and up as they are.
NS_FN_BEGIN

namespace {

// The conversions the orbit has always used; other values would move the eye slightly.
const float kDegreesToRadians = 0.017453292f;
const float kRadiansToDegrees = 57.29578f;
const float kPi = 3.1415927f;

} // namespace

// ---------------------------------------------------------------------------------------
// Camera action base

CCActionCamera::CCActionCamera()
: m_fCenterXOrig(0)
, m_fCenterYOrig(0)
, m_fCenterZOrig(0)
, m_fEyeXOrig(0)
, m_fEyeYOrig(0)
, m_fEyeZOrig(0)
, m_fUpXOrig(0)
, m_fUpYOrig(0)
, m_fUpZOrig(0)
{
}

CCActionCamera::~CCActionCamera()
{
}

void CCActionCamera::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    CCCamera* camera = pTarget->getCamera();
    // The orbit adds this recorded centre back in every update, so a centre moved while the action
    // runs is not followed.
    camera->getCenterXYZ(&m_fCenterXOrig, &m_fCenterYOrig, &m_fCenterZOrig);
    camera->getEyeXYZ(&m_fEyeXOrig, &m_fEyeYOrig, &m_fEyeZOrig);
    camera->getUpXYZ(&m_fUpXOrig, &m_fUpYOrig, &m_fUpZOrig);
}

CCActionInterval* CCActionCamera::reverse()
{
    return CCReverseTime::create(this);
}

// ---------------------------------------------------------------------------------------
// Orbit

CCOrbitCamera* CCOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX)
{
    CCOrbitCamera* pRet = new CCOrbitCamera();
    if (pRet->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)) {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return NULL;
}

CCOrbitCamera::CCOrbitCamera()
: m_fRadius(0)
, m_fDeltaRadius(0)
, m_fAngleZ(0)
, m_fDeltaAngleZ(0)
, m_fAngleX(0)
, m_fDeltaAngleX(0)
, m_fRadZ(0)
, m_fRadDeltaZ(0)
, m_fRadX(0)
, m_fRadDeltaX(0)
{
}

CCOrbitCamera::~CCOrbitCamera()
{
}

bool CCOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX)
{
    if (!CCActionInterval::initWithDuration(t))
        return false;
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    // The deltas can be converted once here. The start angles wait for startWithTarget, since they
    // may still be NaN.
    m_fRadDeltaZ = m_fDeltaAngleZ * kDegreesToRadians;
    m_fRadDeltaX = m_fDeltaAngleX * kDegreesToRadians;
    return true;
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCOrbitCamera> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // The copy takes the members as they stand: NaN before the first start, the values filled in
    // from the camera after it.
    copy->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                           m_fDeltaAngleX);
    return copy.get();
}

void CCOrbitCamera::startWithTarget(CCNode* pTarget)
{
    CCActionCamera::startWithTarget(pTarget);

    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // The camera's values replace NaN in the members themselves, so a second start of the same
    // object reuses them.
    if (std::isnan(m_fRadius))
        m_fRadius = r;
    if (std::isnan(m_fAngleZ))
        m_fAngleZ = zenith * kRadiansToDegrees;
    if (std::isnan(m_fAngleX))
        m_fAngleX = azimuth * kRadiansToDegrees;

    // This has to follow the NaN replacement, or the radians would be NaN and so would every eye
    // position.
    m_fRadZ = m_fAngleZ * kDegreesToRadians;
    m_fRadX = m_fAngleX * kDegreesToRadians;
}

void CCOrbitCamera::update(float time)
{
    if (!m_pTarget)
        return;
    // Radius 1 with delta 1 gives 1.5 default eye distances at progress 0.5.
    const float r = (m_fRadius + m_fDeltaRadius * time) * CCCamera::getZEye();
    const float za = m_fRadZ + m_fRadDeltaZ * time;
    const float xa = m_fRadX + m_fRadDeltaX * time;

    // Zenith is measured from the z axis and azimuth from the x axis in the xy plane. Zenith 0
    // puts the eye at the centre plus r along z; zenith 90 degrees with azimuth 0 puts it at the
    // centre plus r along x.
    const float i = sinf(za) * cosf(xa) * r + m_fCenterXOrig;
    const float j = sinf(za) * sinf(xa) * r + m_fCenterYOrig;
    const float k = cosf(za) * r + m_fCenterZOrig;
    m_pTarget->getCamera()->setEyeXYZ(i, j, k);
}

// Inverse of the formulas in update. The arcsine covers only -90 to 90 degrees, so a negative x is
// mirrored through pi: an offset of x = -1, y = 1 gives pi - 0.785 = 2.356, which is 135 degrees.
void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    CCAssert(m_pTarget, "CCOrbitCamera::sphericalRadius - the action has no target");

    float ex, ey, ez, cx, cy, cz;
    CCCamera* camera = m_pTarget->getCamera();
    camera->getEyeXYZ(&ex, &ey, &ez);
    camera->getCenterXYZ(&cx, &cy, &cz);

    const float x = ex - cx;
    const float y = ey - cy;
    const float z = ez - cz;

    float r = sqrtf(powf(x, 2) + powf(y, 2) + powf(z, 2));
    float s = sqrtf(powf(x, 2) + powf(y, 2));
    // A camera looking straight down its axis, or sitting on its centre, would divide by zero.
    if (s == 0.0f)
        s = FLT_EPSILON;
    if (r == 0.0f)
        r = FLT_EPSILON;

    *zenith = acosf(z / r);
    *azimuth = x < 0 ? kPi - asinf(y / s) : asinf(y / s);
    *newRadius = r / CCCamera::getZEye();
}

NS_FN_END
