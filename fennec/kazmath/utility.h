// Scalar type, constants and angle conversions shared by the matrix and vector math.
#ifndef FENNEC_KAZMATH_UTILITY_H
#define FENNEC_KAZMATH_UTILITY_H

// Sets the single-precision scalar, the integer boolean and the constants on which the vector
// types and their comparisons rest.
typedef float kmScalar;
typedef unsigned char kmBool;
typedef unsigned int kmEnum;

#define KM_TRUE 1
#define KM_FALSE 0

#define kmPI 3.14159265358979323846f
// Multiplying by this turns degrees into radians: 90 gives about 1.5708. The next constant is its
// inverse.
#define kmPIOver180 (kmPI / 180.0f)
#define kmPIUnder180 (180.0f / kmPI)
#define kmEpsilon 0.0001f

#ifdef __cplusplus
extern "C" {
#endif

kmScalar kmDegreesToRadians(kmScalar degrees);
kmScalar kmRadiansToDegrees(kmScalar radians);
kmScalar kmSQR(kmScalar s);
kmScalar kmMin(kmScalar lhs, kmScalar rhs);
kmScalar kmMax(kmScalar lhs, kmScalar rhs);
kmBool kmAlmostEqual(kmScalar lhs, kmScalar rhs);

#ifdef __cplusplus
}
#endif

#endif
