// Plain records shared by the whole engine: colours, vertices, texture coordinates,
// the textured quad every batch is made of, and the blend-function pair.
#ifndef FENNEC_CCTYPES_H
#define FENNEC_CCTYPES_H

#include <GLES2/gl2.h>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

typedef struct _ccColor3B {
    GLubyte r;
    GLubyte g;
    GLubyte b;
} ccColor3B;

typedef struct _ccColor4B {
    GLubyte r;
    GLubyte g;
    GLubyte b;
    GLubyte a;
} ccColor4B;

// Components from 0 to 1.
typedef struct _ccColor4F {
    GLfloat r;
    GLfloat g;
    GLfloat b;
    GLfloat a;
} ccColor4F;

typedef struct _ccVertex2F {
    GLfloat x;
    GLfloat y;
} ccVertex2F;

typedef struct _ccVertex3F {
    GLfloat x;
    GLfloat y;
    GLfloat z;
} ccVertex3F;

typedef struct _ccTex2F {
    GLfloat u;
    GLfloat v;
} ccTex2F;

// One grid tile.
typedef struct _ccQuad3 {
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;
} ccQuad3;

typedef struct _ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
} ccV3F_C4B_T2F;

// The coloured 2D vertex (20 bytes): position at 0, colour at 8, texture coordinate at 12.
typedef struct _ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
} ccV2F_C4B_T2F;

typedef struct _ccV2F_C4B_T2F_Triangle {
    ccV2F_C4B_T2F a;
    ccV2F_C4B_T2F b;
    ccV2F_C4B_T2F c;
} ccV2F_C4B_T2F_Triangle;

// The unit of every textured batch; the vertex order is the one the atlases' index
// buffers expect.
typedef struct _ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
} ccV3F_C4B_T2F_Quad;

typedef struct _ccBlendFunc {
    GLenum src;
    GLenum dst;
} ccBlendFunc;

inline ccColor3B ccc3(GLubyte r, GLubyte g, GLubyte b)
{
    ccColor3B c = {r, g, b};
    return c;
}

inline ccColor4B ccc4(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    ccColor4B c = {r, g, b, a};
    return c;
}

inline ccColor4F ccc4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    ccColor4F c = {r, g, b, a};
    return c;
}

inline ccColor4F ccc4FFromccc3B(ccColor3B c)
{
    return ccc4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
}

inline ccColor4F ccc4FFromccc4B(ccColor4B c)
{
    return ccc4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Component x 255 truncated toward zero; only the low 8 bits are kept, so values
// outside 0..1 wrap around.
GLubyte ccColorByteFromFloat(GLfloat component);

inline ccColor4B ccc4BFromccc4F(ccColor4F c)
{
    return ccc4(ccColorByteFromFloat(c.r), ccColorByteFromFloat(c.g), ccColorByteFromFloat(c.b),
                ccColorByteFromFloat(c.a));
}

inline bool ccc3BEqual(const ccColor3B& a, const ccColor3B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Exact comparison: no tolerance.
inline bool ccc4FEqual(ccColor4F a, ccColor4F b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

inline ccVertex2F vertex2(float x, float y)
{
    ccVertex2F v = {x, y};
    return v;
}

inline ccVertex3F vertex3(float x, float y, float z)
{
    ccVertex3F v = {x, y, z};
    return v;
}

inline ccTex2F tex2(float u, float v)
{
    ccTex2F t = {u, v};
    return t;
}

static const ccColor3B ccWHITE = {255, 255, 255};
static const ccColor3B ccYELLOW = {255, 255, 0};
static const ccColor3B ccBLUE = {0, 0, 255};
static const ccColor3B ccGREEN = {0, 255, 0};
static const ccColor3B ccRED = {255, 0, 0};
static const ccColor3B ccMAGENTA = {255, 0, 255};
static const ccColor3B ccBLACK = {0, 0, 0};
static const ccColor3B ccORANGE = {255, 127, 0};
static const ccColor3B ccGRAY = {166, 166, 166};

NS_FN_END

#endif
