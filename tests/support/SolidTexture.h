// A texture of one colour, for tests that draw through textured nodes.
#ifndef FENNEC_TESTS_SUPPORT_SOLIDTEXTURE_H
#define FENNEC_TESTS_SUPPORT_SOLIDTEXTURE_H

#include <cstdint>
#include <vector>

#include "textures/CCTexture2D.h"

namespace fennec_test {

// RGBA8888, w x h pixels, autoreleased.
inline fennec::CCTexture2D* solidTexture(unsigned w, unsigned h, const uint8_t rgba[4])
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = rgba[i % 4];
    }
    fennec::CCTexture2D* texture = new fennec::CCTexture2D();
    texture->initWithData(pixels.data(), fennec::kCCTexture2DPixelFormat_RGBA8888, w, h, fennec::CCSizeMake(w, h));
    texture->autorelease();
    return texture;
}

} // namespace fennec_test

#endif
