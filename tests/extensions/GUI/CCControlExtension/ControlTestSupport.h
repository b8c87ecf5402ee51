// Shared pieces of the control tests: a running scene on the headless view with touches
// injected in design points, a native target that logs every control event, flat-coloured
// sprites, and a fixed-size label.
#ifndef FENNEC_TESTS_EXTENSIONS_GUI_CONTROLTESTSUPPORT_H
#define FENNEC_TESTS_EXTENSIONS_GUI_CONTROLTESTSUPPORT_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCProtocols.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "platform/ios/CCEGLView.h"
#include "platform_linux/input/InjectedInput.h"
#include "sprite_nodes/CCSprite.h"
#include "support/FrameFixture.h"
#include "support/SolidTexture.h"

namespace fennec_test {

// Logs the events a control sends to a native target, with the sender.
class ControlEventLog : public fennec::CCObject
{
public:
    void onEvent(fennec::CCObject* sender, fennec::extension::CCControlEvent event)
    {
        events.push_back(event);
        senders.push_back(sender);
    }
    void listen(fennec::extension::CCControl* control, unsigned int mask = 0x1FF)
    {
        control->addTargetWithActionForControlEvents(this, cccontrol_selector(ControlEventLog::onEvent), mask);
    }
    size_t count(unsigned int event) const
    {
        size_t n = 0;
        for (unsigned int e : events)
            n += e == event;
        return n;
    }

    std::vector<unsigned int> events;
    std::vector<fennec::CCObject*> senders;
};

// A label of a fixed size that keeps its text: the button's layout reads only these.
class FixedSizeLabel : public fennec::CCNode, public fennec::CCLabelProtocol
{
public:
    static FixedSizeLabel* create(float w, float h, const char* text = "")
    {
        FixedSizeLabel* label = new FixedSizeLabel();
        label->init();
        label->autorelease();
        label->setContentSize(fennec::CCSizeMake(w, h));
        label->text = text;
        return label;
    }
    void setString(const char* label) override { text = label ? label : ""; }
    const char* getString() override { return text.c_str(); }

    std::string text;
};

// The headless 64-pixel view shows designSize() points; the scene is running. Touches are
// given in GL design points (origin bottom left).
class ControlTest : public HeadlessViewTest
{
protected:
    virtual float designSize() const { return 256.0f; }

    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        // The GL facts (textures of any size among them) as the first test of a process would
        // otherwise lack them.
        fennec::CCConfiguration::sharedConfiguration()->gatherGPUInfo();
        fennec::CCEGLViewProtocol::releaseAllTouches();
        view->setDesignResolutionSize(designSize(), designSize(), fennec::kResolutionShowAll);
        director()->setProjection(fennec::kCCDirectorProjection2D);
        scene = fennec::CCScene::create();
        director()->runWithScene(scene);
        frames.tick();
    }
    void TearDown() override
    {
        fennec::CCEGLViewProtocol::releaseAllTouches();
        HeadlessViewTest::TearDown();
    }

    void touch(fennec::InjectedTouchPhase phase, float x, float y)
    {
        const float perPixel = designSize() / kPixels;
        fennec::injectTouch(phase, 1, x / perPixel, (designSize() - y) / perPixel);
    }
    void down(float x, float y) { touch(fennec::InjectedTouchPhase::Began, x, y); }
    void move(float x, float y) { touch(fennec::InjectedTouchPhase::Moved, x, y); }
    void up(float x, float y) { touch(fennec::InjectedTouchPhase::Ended, x, y); }
    void cancel(float x, float y) { touch(fennec::InjectedTouchPhase::Cancelled, x, y); }

    // Fixed frames of 1/60 s.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            frames.tick();
    }

    static fennec::CCSprite* sprite(unsigned w, unsigned h, uint32_t rgba = 0xFFFFFFFF)
    {
        const uint8_t colour[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
        return fennec::CCSprite::createWithTexture(solidTexture(w, h, colour));
    }

    fennec::CCScene* scene = nullptr;
    ControlEventLog log;
};

// The same with one design point per pixel, for read-backs.
class ControlPixelTest : public ControlTest
{
protected:
    float designSize() const override { return 64.0f; }

    static bool near(const uint8_t* p, uint32_t rgb, int tolerance = 8)
    {
        const int want[3] = {int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255};
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(p[i]) - want[i]) > tolerance)
                return false;
        return true;
    }
    // The pixel at (x, y), origin bottom left, of a frame read with readFrame().
    static const uint8_t* at(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[(size_t(kPixels - 1 - y) * kPixels + size_t(x)) * 4];
    }
};

} // namespace fennec_test

#endif
