// The node camera: the default changes nothing, the look-at matrix is rebuilt only when
// dirty and from the last values, and restore brings the default back.
#include <cfloat>

#include <gtest/gtest.h>

#include "CCCamera.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"

using namespace fennec;

namespace {

// Starts from an identity matrix so that the result is the camera's contribution alone. The matrix
// is read before the pop, which then restores the stack for the next caller.
kmMat4 locatedFromIdentity(CCCamera* camera)
{
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    camera->locate();
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    kmGLPopMatrix();
    return m;
}

// Builds the expected matrix with kazmath directly. The fixed center and up vector have to equal
// the camera's defaults, because the tests change only the eye.
kmMat4 lookAt(float ex, float ey, float ez)
{
    kmMat4 m;
    kmVec3 eye = { ex, ey, ez }, center = { 0, 0, 0 }, up = { 0, 1, 0 };
    kmMat4LookAt(&m, &eye, &center, &up);
    return m;
}

void expectMatrix(const kmMat4& actual, const kmMat4& expected, const char* what)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.mat[i], expected.mat[i], 1e-5) << what << " element " << i;
    }
}

} // namespace

TEST(CCCameraTest, DefaultCameraIsTheIdentityAndNotDirty)
{
    CCCamera* camera = new CCCamera();
    float x, y, z;
    camera->getEyeXYZ(&x, &y, &z);
    // Exact comparison is fine here, as the value is a stored constant and not a computed one.
    EXPECT_EQ(z, FLT_EPSILON);
    EXPECT_EQ(CCCamera::getZEye(), FLT_EPSILON);
    EXPECT_FALSE(camera->isDirty());
    kmMat4 identity;
    kmMat4Identity(&identity);
    expectMatrix(locatedFromIdentity(camera), identity, "default");
    camera->release();
}

TEST(CCCameraTest, LookAtIsBuiltLazilyFromTheLastValues)
{
    CCCamera* camera = new CCCamera();
    // Overwritten at once: a matrix built from this first position would fail the comparison
    // below.
    camera->setEyeXYZ(5, 0, 1);
    camera->setEyeXYZ(1, 2, 3);
    EXPECT_TRUE(camera->isDirty());
    expectMatrix(locatedFromIdentity(camera), lookAt(1, 2, 3), "built");
    // locate() has rebuilt the matrix and cleared the flag.
    EXPECT_FALSE(camera->isDirty());

    // Cleared by hand after a move: the old matrix stays in use.
    camera->setEyeXYZ(0, 0, 9);
    // An eye at (0, 0, 9) would give a different matrix, so matching the old one shows that the
    // flag alone triggers a rebuild.
    camera->setDirty(false);
    expectMatrix(locatedFromIdentity(camera), lookAt(1, 2, 3), "kept");

    camera->restore();
    kmMat4 identity;
    kmMat4Identity(&identity);
    EXPECT_FALSE(camera->isDirty());
    expectMatrix(locatedFromIdentity(camera), identity, "restored");
    float cx, cy, cz, ux, uy, uz;
    camera->getCenterXYZ(&cx, &cy, &cz);
    camera->getUpXYZ(&ux, &uy, &uz);
    EXPECT_EQ(cx + cy + cz, 0.0f);
    EXPECT_EQ(uy, 1.0f);
    camera->release();
}
