// Two-component vector operations; outputs may alias inputs.
#include "kazmath/vec2.h"

#include <cmath>

// Computes sums, products, lengths and comparisons of two-component vectors. Results go through
// kmVec2Fill, whose arguments are worked out before it writes, and this is what lets pOut be one
// of the inputs.
kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y)
{
    pOut->x = x;
    pOut->y = y;
    return pOut;
}

kmScalar kmVec2Length(const kmVec2* pIn)
{
    return std::sqrt(kmVec2LengthSq(pIn));
}

kmScalar kmVec2LengthSq(const kmVec2* pIn)
{
    return pIn->x * pIn->x + pIn->y * pIn->y;
}

kmVec2* kmVec2Normalize(kmVec2* pOut, const kmVec2* pIn)
{
    // Dividing by the length gives a length of 1: (3, 4) has length 5 and becomes (0.6, 0.8).
    kmScalar length = kmVec2Length(pIn);
    // A zero vector has no direction; it stays zero rather than turning into NaN.
    if (length == 0.0f) {
        return kmVec2Fill(pOut, pIn->x, pIn->y);
    }
    return kmVec2Fill(pOut, pIn->x / length, pIn->y / length);
}

kmVec2* kmVec2Add(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2)
{
    return kmVec2Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y);
}

kmVec2* kmVec2Subtract(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2)
{
    return kmVec2Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y);
}

kmVec2* kmVec2Scale(kmVec2* pOut, const kmVec2* pIn, kmScalar s)
{
    return kmVec2Fill(pOut, pIn->x * s, pIn->y * s);
}

kmScalar kmVec2Dot(const kmVec2* pV1, const kmVec2* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y;
}

kmBool kmVec2AreEqual(const kmVec2* p1, const kmVec2* p2)
{
    // Each component is compared by itself, so both may differ by up to kmEpsilon.
    return (kmAlmostEqual(p1->x, p2->x) && kmAlmostEqual(p1->y, p2->y)) ? KM_TRUE : KM_FALSE;
}
