// Conversions of the shared colour records that need more than one expression.
#include "ccTypes.h"

#include <cstdint>

NS_FN_BEGIN

GLubyte ccColorByteFromFloat(GLfloat component)
{
    float scaled = component * 255.0f;
    // Converting a float outside the int range (or NaN) is undefined; those saturate
    // to the int limits first, whose low bytes are 0xFF and 0x00.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        return scaled > 0.0f ? 0xFF : 0x00;
    }
    int32_t truncated = static_cast<int32_t>(scaled);
    return static_cast<GLubyte>(static_cast<uint32_t>(truncated) & 0xFFu);
}

NS_FN_END
