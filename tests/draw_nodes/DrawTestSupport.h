// Support for the drawing tests: a node that runs test code in its draw, inside a real frame,
// and reads of the pixels the frame left.
#ifndef FENNEC_TESTS_DRAW_NODES_DRAWTESTSUPPORT_H
#define FENNEC_TESTS_DRAW_NODES_DRAWTESTSUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/FrameFixture.h"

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

    fennec::CCScene* scene = nullptr;
};

} // namespace fennec_test

#endif
