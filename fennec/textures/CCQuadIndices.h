// The index pattern every quad drawer shares: quad i is the vertices 4i..4i+3 in the order
// top-left, bottom-left, top-right, bottom-right, drawn as the triangles (tl, bl, tr) and
// (br, tr, bl).
#ifndef FENNEC_TEXTURES_CCQUADINDICES_H
#define FENNEC_TEXTURES_CCQUADINDICES_H

#include <cstddef>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Writes six indices per quad for `count` quads; Index is GLushort or GLuint.
template <typename Index>
void ccFillQuadIndices(Index* indices, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        const Index base = static_cast<Index>(i * 4);
        Index* quad = indices + size_t(i) * 6;
        quad[0] = base;
        quad[1] = static_cast<Index>(base + 1);
        quad[2] = static_cast<Index>(base + 2);
        quad[3] = static_cast<Index>(base + 3);
        quad[4] = static_cast<Index>(base + 2);
        quad[5] = static_cast<Index>(base + 1);
    }
}

NS_FN_END

#endif
