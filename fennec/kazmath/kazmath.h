// The engine's matrix and vector math: one include for the types, the functions and
// the GL-style matrix stacks.
#ifndef FENNEC_KAZMATH_KAZMATH_H
#define FENNEC_KAZMATH_KAZMATH_H

#include "kazmath/utility.h"
#include "kazmath/vec2.h"
#include "kazmath/vec3.h"
#include "kazmath/mat4.h"
#include "kazmath/GL/matrix.h"

#endif
