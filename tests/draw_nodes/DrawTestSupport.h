// Support for the drawing tests: a node that runs test code in its draw, inside a real frame,
// and reads of the pixels the frame left.
#ifndef FENNEC_TESTS_DRAW_NODES_DRAWTESTSUPPORT_H
#define FENNEC_TESTS_DRAW_NODES_DRAWTESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/FrameFixture.h"
#include "textures/CCTexture2D.h"

namespace fennec_test {

class DrawHookNode : public fennec::CCNode
{
public:
    static DrawHookNode* create(std::function<void()> hook)
    {
        DrawHookNode* node = new DrawHookNode();
        node->init();
        node->onDraw = std::move(hook);
        node->autorelease();
        return node;
    }
    void draw() override
    {
        if (onDraw) {
            onDraw();
        }
    }

    std::function<void()> onDraw;
};

// An 8 x 8 texture whose texels differ, so that a misplaced or misfiltered quad shows; the
// caller holds its one reference.
inline fennec::CCTexture2D* patternTexture(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<unsigned char> texels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            unsigned char* t = &texels[size_t(y * 8 + x) * 4];
            const int shade = 96 + 20 * ((x + y) % 8);
            t[0] = uint8_t(r * shade / 255);
            t[1] = uint8_t(g * shade / 255);
            t[2] = uint8_t(b * shade / 255);
            t[3] = 255;
        }
    }
    fennec::CCTexture2D* texture = new fennec::CCTexture2D();
    texture->initWithData(texels.data(), fennec::kCCTexture2DPixelFormat_RGBA8888, 8, 8, fennec::CCSizeMake(8, 8));
    return texture;
}

// A headless frame test that runs one scene for one frame and probes its pixels.
class DrawFrameTest : public HeadlessViewTest
{
protected:
    // Shows the node alone in the running scene for one frame; returns the pixels.
    std::vector<uint8_t> drawFrame(fennec::CCNode* content)
    {
        if (scene == nullptr) {
            scene = fennec::CCScene::create();
            director()->runWithScene(scene);
        }
        // Held while the scene lets go of it: the same node may be shown again.
        content->retain();
        scene->removeAllChildrenWithCleanup(true);
        scene->addChild(content);
        content->release();
        frames.tick();
        return readFrame();
    }

    // The pixel at (x, y), origin bottom left, as "r,g,b,a".
    static std::string pixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[(size_t(kPixels - 1 - y) * kPixels + x) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    }

    static const uint8_t* rgbaAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[(size_t(kPixels - 1 - y) * kPixels + x) * 4];
    }

    // Two frames of the same scene: the pixels lit (not black) in the first, the pixels that
    // differ, and where the first difference is (column, row from the top).
    struct FrameComparison {
        int lit = 0;
        int differing = 0;
        std::string first;
    };
    static FrameComparison compareFrames(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        FrameComparison result;
        for (size_t i = 0; i + 4 <= a.size() && i + 4 <= b.size(); i += 4) {
            result.lit += a[i] + a[i + 1] + a[i + 2] != 0;
            if (memcmp(&a[i], &b[i], 4) != 0 && result.differing++ == 0) {
                const int p = int(i / 4);
                result.first = "first at (" + std::to_string(p % kPixels) + ", " + std::to_string(p / kPixels) + ")";
            }
        }
        return result;
    }

    fennec::CCScene* scene = nullptr;
};

} // namespace fennec_test

#endif
