// The node camera: its look-at matrix is rebuilt only after eye, centre or up moved.
#include "CCCamera.h"

#include <cfloat>

#include "kazmath/GL/matrix.h"
#include "kazmath/vec3.h"

// Setters only store numbers and raise the dirty flag; locate turns them into a matrix, so several
// changes before one call cost a single rebuild.
NS_FN_BEGIN

CCCamera::CCCamera()
{
    init();
}

CCCamera::~CCCamera()
{
}

void CCCamera::init()
{
    restore();
}

void CCCamera::restore()
{
    m_fEyeX = m_fEyeY = 0.0f;
    m_fEyeZ = getZEye();
    m_fCenterX = m_fCenterY = m_fCenterZ = 0.0f;
    m_fUpX = 0.0f;
    m_fUpY = 1.0f;
    m_fUpZ = 0.0f;
    // Seen from the default eye, the view has no rotation and a negligible shift, so identity
    // serves without a look-at build.
    kmMat4Identity(&m_lookupMatrix);
    m_bDirty = false;
}

void CCCamera::locate()
{
    if (m_bDirty) {
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, m_fEyeX, m_fEyeY, m_fEyeZ);
        kmVec3Fill(&center, m_fCenterX, m_fCenterY, m_fCenterZ);
        kmVec3Fill(&up, m_fUpX, m_fUpY, m_fUpZ);
        kmMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
    }
    // Changes the top of the current matrix stack; a caller needing the earlier matrix must push
    // it first.
    kmGLMultMatrix(&m_lookupMatrix);
}

float CCCamera::getZEye()
{
    // Tiny but not zero: with eye and centre both at the origin there would be no viewing
    // direction.
    return FLT_EPSILON;
}

void CCCamera::setEyeXYZ(float fEyeX, float fEyeY, float fEyeZ)
{
    m_fEyeX = fEyeX;
    m_fEyeY = fEyeY;
    m_fEyeZ = fEyeZ;
    m_bDirty = true;
}

void CCCamera::setCenterXYZ(float fCenterX, float fCenterY, float fCenterZ)
{
    m_fCenterX = fCenterX;
    m_fCenterY = fCenterY;
    m_fCenterZ = fCenterZ;
    m_bDirty = true;
}

// Up must not be parallel to the line of sight: (0, 0, 1) with the default eye leaves no sideways
// axis.
void CCCamera::setUpXYZ(float fUpX, float fUpY, float fUpZ)
{
    m_fUpX = fUpX;
    m_fUpY = fUpY;
    m_fUpZ = fUpZ;
    m_bDirty = true;
}

void CCCamera::getEyeXYZ(float* pEyeX, float* pEyeY, float* pEyeZ) const
{
    *pEyeX = m_fEyeX;
    *pEyeY = m_fEyeY;
    *pEyeZ = m_fEyeZ;
}

void CCCamera::getCenterXYZ(float* pCenterX, float* pCenterY, float* pCenterZ) const
{
    *pCenterX = m_fCenterX;
    *pCenterY = m_fCenterY;
    *pCenterZ = m_fCenterZ;
}

void CCCamera::getUpXYZ(float* pUpX, float* pUpY, float* pUpZ) const
{
    *pUpX = m_fUpX;
    *pUpY = m_fUpY;
    *pUpZ = m_fUpZ;
}

NS_FN_END
