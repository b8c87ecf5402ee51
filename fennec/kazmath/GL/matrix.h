// The model-view, projection and texture matrix stacks that replace the fixed-function
// GL matrix state: drawing code composes transforms here and shaders read the tops.
#ifndef FENNEC_KAZMATH_GL_MATRIX_H
#define FENNEC_KAZMATH_GL_MATRIX_H

#include "kazmath/mat4.h"
#include "kazmath/utility.h"

typedef unsigned int kmGLEnum;

#define KM_GL_MODELVIEW 0x1700
#define KM_GL_PROJECTION 0x1701
#define KM_GL_TEXTURE 0x1702

#ifdef __cplusplus
extern "C" {
#endif

// Each stack starts with one identity matrix and model-view is the current mode; the
// stacks come into being on first use and again after kmGLFreeAll.
void kmGLMatrixMode(kmGLEnum mode);
// Duplicates the top of the current stack.
void kmGLPushMatrix(void);
// Drops the top of the current stack; the last matrix of a stack cannot be popped.
void kmGLPopMatrix(void);
void kmGLLoadIdentity(void);
void kmGLLoadMatrix(const kmMat4* pIn);
// top = top x pIn: pIn applies to vertices before what is already on the stack.
void kmGLMultMatrix(const kmMat4* pIn);
// top = top x the 2D affine transform (a b c d tx ty) lifted to z: what a node's transform
// adds, in under half the work of a full product and with the same result.
void kmGLMultAffine(float a, float b, float c, float d, float tx, float ty, float z);
void kmGLTranslatef(float x, float y, float z);
// Angle in degrees, counter-clockwise about the axis, as glRotatef.
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
// Copies the top of the given stack into pOut.
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);
// Frees the stacks' storage; the next use starts again from identity matrices.
void kmGLFreeAll(void);

#ifdef __cplusplus
}
#endif

#endif
