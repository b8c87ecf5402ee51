// A look-at camera a node can carry to view its own content from another eye.
#ifndef FENNEC_CCCAMERA_H
#define FENNEC_CCCAMERA_H

#include "cocoa/CCObject.h"
#include "kazmath/mat4.h"

NS_FN_BEGIN

class CCCamera : public CCObject
{
public:
    CCCamera();
    ~CCCamera();

    void init();
    // Back to the default: eye just in front of the origin, identity matrix, clean.
    void restore();
    // Rebuilds the look-at matrix when dirty, then multiplies the current matrix by it.
    void locate();

    void setEyeXYZ(float fEyeX, float fEyeY, float fEyeZ);
    void setCenterXYZ(float fCenterX, float fCenterY, float fCenterZ);
    void setUpXYZ(float fUpX, float fUpY, float fUpZ);
    void getEyeXYZ(float* pEyeX, float* pEyeY, float* pEyeZ) const;
    void getCenterXYZ(float* pCenterX, float* pCenterY, float* pCenterZ) const;
    void getUpXYZ(float* pUpX, float* pUpY, float* pUpZ) const;

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool bValue) { m_bDirty = bValue; }
    const kmMat4& getLookupMatrix() const { return m_lookupMatrix; }

    // The default eye distance.
    static float getZEye();

protected:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;
    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;
    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;
    bool m_bDirty;
    kmMat4 m_lookupMatrix;
};

NS_FN_END

#endif
