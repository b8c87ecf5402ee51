// The multiplex layer: exactly one of its layers is its child.
#include <gtest/gtest.h>

#include "layers_scenes_transitions_nodes/CCLayerMultiplex.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"

// Builds a multiplex from layers that record their lifecycle and checks which one is its child
// after each switch. SetUp makes three fresh layers per test, all writing to the fixture's one
// log. Tests that start from multiplexOfAll hold a reference of their own and release it as their
// last step.
USING_NS_FN;

namespace fennec_test {
namespace {

class CCLayerMultiplexTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            layers[i] = RecordingLayer::create("layer" + std::to_string(i), &log);
        }
    }

    class RecordingLayer : public LifecycleRecorder<CCLayer>
    {
    public:
        // The layer is returned autoreleased, so the raw pointers in the fixture count on the pool
        // not being drained before a multiplex holds the layers.
        static RecordingLayer* create(const std::string& name, std::vector<std::string>* log)
        {
            RecordingLayer* layer = new RecordingLayer();
            layer->name = name;
            layer->log = log;
            layer->init();
            layer->autorelease();
            return layer;
        }
    };

    CCLayerMultiplex* multiplexOfAll()
    {
        // The layer list is variadic and ends at NULL. The extra retain belongs to the caller,
        // which has to release the multiplex.
        CCLayerMultiplex* multiplex = CCLayerMultiplex::create(layers[0], layers[1], layers[2], NULL);
        multiplex->retain();
        return multiplex;
    }

    std::vector<std::string> log;
    RecordingLayer* layers[3] = {};
};

TEST_F(CCLayerMultiplexTest, ShowsExactlyOneLayerAndSwitchesWithCleanup)
{
    CCLayerMultiplex* multiplex = multiplexOfAll();
    ASSERT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(multiplex->getChildren()->objectAtIndex(0), layers[0]);

    multiplex->switchTo(2);
    ASSERT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(multiplex->getChildren()->objectAtIndex(0), layers[2]);
    EXPECT_EQ(layers[0]->getParent(), nullptr);
    // The whole log is compared, so layer 0 is cleaned up exactly once and nothing else is
    // recorded, not even for the layer now shown.
    EXPECT_EQ(log, std::vector<std::string>{"layer0:cleanup"});
    EXPECT_EQ(multiplex->getEnabledLayer(), 2u);

    multiplex->release();
}

TEST_F(CCLayerMultiplexTest, ArraysAndAddedLayersJoinTheList)
{
    CCArray* array = CCArray::create(layers[1], layers[0], NULL);
    CCLayerMultiplex* multiplex = CCLayerMultiplex::createWithArray(array);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getChildren()->objectAtIndex(0), layers[1]);
    multiplex->addLayer(layers[2]);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u) << "an added layer is not shown";
    // The array filled indexes 0 and 1, so the added layer is reached at 2.
    multiplex->switchTo(2);
    EXPECT_EQ(multiplex->getChildren()->objectAtIndex(0), layers[2]);

    EXPECT_EQ(CCLayerMultiplex::createWithArray(CCArray::create()), nullptr);
    EXPECT_EQ(CCLayerMultiplex::createWithArray(CCArray::create(CCNode::create(), NULL)), nullptr)
        << "only layers";
    EXPECT_EQ(CCLayerMultiplex::createWithLayer(nullptr), nullptr);
}

TEST_F(CCLayerMultiplexTest, ReleasedLayerIsGoneForGood)
{
    CCLayerMultiplex* multiplex = multiplexOfAll();
    // Counted while layer 0 is both listed and shown, hence the drop of two below.
    const unsigned int before = layers[0]->retainCount();
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(layers[0]->retainCount(), before - 2) << "neither child nor listed any more";
    EXPECT_MISUSE(multiplex->switchTo(0), "MultiplexLayer switchTo a released layer");
    // Layer 1 is the one on show, so this call would release the very layer it is asked to show.
    EXPECT_MISUSE(multiplex->switchToAndReleaseMe(1), "MultiplexLayer switchTo a released layer");
    multiplex->release();
}

TEST_F(CCLayerMultiplexTest, MisusesStopWithTheirMessage)
{
    CCLayerMultiplex* multiplex = multiplexOfAll();
    // With three layers, 3 is the first index past the end.
    EXPECT_MISUSE(multiplex->switchTo(3), "Invalid index in MultiplexLayer switchTo message");
    EXPECT_MISUSE(multiplex->switchToAndReleaseMe(7), "Invalid index in MultiplexLayer switchTo message");
    EXPECT_MISUSE(CCLayerMultiplex::create()->addLayer(layers[0]),
                  "MultiplexLayer addLayer before the layers were set up");
    multiplex->release();
}

} // namespace
} // namespace fennec_test
