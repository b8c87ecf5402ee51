// The 2D projection of the headless benchmarks: one point per pixel of a square frame, origin
// at the bottom left, the way the director sets it up for a game.
#pragma once

#include "kazmath/GL/matrix.h"
#include "platform/CCGL.h"

namespace fennec_bench {

inline void project2D(int frame)
{
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, frame, 0, frame, -1024, 1024);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glViewport(0, 0, frame, frame);
}

}  // namespace fennec_bench
