// CCParticleSystem: its defaults, the mode groups, the blend rules it shares with its texture,
// and the step: emission, aging, death, the position types and removal when done.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "cocoa/CCAutoreleasePool.h"
#include "particle_nodes/ParticleTestSupport.h"
#include "platform/ios/CCImage.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "textures/CCTexture2D.h"
#include "textures/TextureTestSupport.h"

// Drives CCParticleSystem mostly by hand: a test builds an emitter, sets its properties, calls
// update() with a chosen time and reads back counters or the positions that the recording emitter
// kept in drawn. Rates and step sizes belong together, since a birth needs the stored time to
// exceed 1 / rate, and the expected counts follow from that. Random values come from the
// process-wide rand(), which is seeded where runs or draws are compared. Textures need GL, so the
// blend rules have a fixture of their own at the end.
USING_NS_FN;
using namespace fennec_test;

namespace {

using Emitter = RecordingEmitter<CCParticleSystem>;

// An initialised emitter that the test owns; it is not running, so nothing steps it but the test.
Emitter* newEmitter(unsigned int total)
{
    Emitter* emitter = new Emitter();
    EXPECT_TRUE(emitter->initWithTotalParticles(total));
    return emitter;
}

// Particles that sit still where they are born, at the emitter's origin.
void makeStill(CCParticleSystem* emitter, float life, float rate)
{
    // Speed is not touched, so the particles stay still as long as the caller leaves it at 0. The
    // duration becomes infinite here, so a test that wants a limited one has to set it after this
    // call.
    emitter->setLife(life);
    emitter->setEmissionRate(rate);
    emitter->setDuration(kCCParticleDurationInfinity);
    emitter->setStartSize(2);
    emitter->setEndSize(kCCParticleStartSizeEqualToEndSize);
}

// How many numbers of the process-wide generator the call consumes.
int randomDrawsOf(const std::function<void()>& call)
{
    // The number that follows the call marks how far the sequence got. Seeding again and counting
    // up to that number gives the draws: if the call took two, next is the third number, and the
    // replay meets it at n = 2. The result is -1 when the number is not among the first 200.
    srand(4242);
    call();
    const int next = rand();
    srand(4242);
    for (int n = 0; n < 200; ++n) {
        if (rand() == next) {
            return n;
        }
    }
    return -1;
}

// The tests create autoreleased nodes; a pool of their own frees them when the test ends instead
// of at some later drain.
class CCParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(CCParticleSystemTest, ANewEmitterHasTheDocumentedDefaults)
{
    // Constructed but not initialised, so the values are the constructor's alone and the total is
    // 0 rather than 150.
    CCParticleSystem* emitter = new CCParticleSystem();
    struct Row {
        const char* name;
        std::function<float()> value;
        float expected;
    };
    const std::vector<Row> rows = {
        {"duration", [&] { return emitter->getDuration(); }, 0},
        {"source x", [&] { return emitter->getSourcePosition().x; }, 0},
        {"position variance y", [&] { return emitter->getPosVar().y; }, 0},
        {"life", [&] { return emitter->getLife(); }, 0},
        {"angle variance", [&] { return emitter->getAngleVar(); }, 0},
        {"start size", [&] { return emitter->getStartSize(); }, 0},
        {"end size", [&] { return emitter->getEndSize(); }, 0},
        {"start colour alpha", [&] { return emitter->getStartColor().a; }, 0},
        {"start colour variance red", [&] { return emitter->getStartColorVar().r; }, 0},
        {"end colour green", [&] { return emitter->getEndColor().g; }, 0},
        {"end colour variance blue", [&] { return emitter->getEndColorVar().b; }, 0},
        {"end spin variance", [&] { return emitter->getEndSpinVar(); }, 0},
        {"emission rate", [&] { return emitter->getEmissionRate(); }, 0},
        {"total particles", [&] { return float(emitter->getTotalParticles()); }, 0},
        {"blend source", [&] { return float(emitter->getBlendFunc().src); }, GL_ONE},
        {"blend destination", [&] { return float(emitter->getBlendFunc().dst); }, GL_ONE_MINUS_SRC_ALPHA},
        {"opacity modifies RGB", [&] { return float(emitter->getOpacityModifyRGB()); }, 0},
        {"time scale", [&] { return emitter->getTimeScale(); }, 1},
        {"position type", [&] { return float(emitter->getPositionType()); }, kCCPositionTypeFree},
        {"auto remove", [&] { return float(emitter->isAutoRemoveOnFinish()); }, 0},
        {"emitter mode", [&] { return float(emitter->getEmitterMode()); }, kCCParticleModeGravity},
        {"active", [&] { return float(emitter->isActive()); }, 1},
        {"particle count", [&] { return float(emitter->getParticleCount()); }, 0},
        {"gravity y", [&] { return emitter->getGravity().y; }, 0},
        {"speed", [&] { return emitter->getSpeed(); }, 0},
        {"radial acceleration", [&] { return emitter->getRadialAccel(); }, 0},
        {"rotation is direction", [&] { return float(emitter->getRotationIsDir()); }, 0},
        {"sentinel duration", [] { return float(kCCParticleDurationInfinity); }, -1},
        {"sentinel end size", [] { return float(kCCParticleStartSizeEqualToEndSize); }, -1},
        {"sentinel end radius", [] { return float(kCCParticleStartRadiusEqualToEndRadius); }, -1},
        {"sentinel short duration", [] { return float(kParticleDurationInfinity); }, -1},
        {"sentinel short end size", [] { return float(kParticleStartSizeEqualToEndSize); }, -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.value(), row.expected) << row.name;
    }
    // The radius getters are refused in gravity mode, so the mode changes before they are read.
    emitter->setEmitterMode(kCCParticleModeRadius);
    EXPECT_EQ(emitter->getEndRadius(), 0);
    EXPECT_EQ(emitter->getRotatePerSecondVar(), 0);
    EXPECT_EQ(emitter->getTexture(), nullptr);
    EXPECT_EQ(emitter->getBatchNode(), nullptr);
    EXPECT_EQ(emitter->getPlistFile(), "");
    discard(emitter);
}

TEST_F(CCParticleSystemTest, InitGivesA150SlotsEmitterThatStepsAfterPriorityZeroUpdates)
{
    std::vector<std::string> log;
    struct LoggingEmitter : CCParticleSystem {
        std::vector<std::string>* log = nullptr;
        void update(float dt) override
        {
            log->push_back("emitter:update");
            CCParticleSystem::update(dt);
        }
    };
    LoggingEmitter* emitter = new LoggingEmitter();
    emitter->log = &log;
    ASSERT_TRUE(emitter->init());
    EXPECT_EQ(emitter->getTotalParticles(), 150u);
    // A node stays paused until it enters; without onEnter() the scheduler would skip the emitter
    // and the log would hold the probe alone.
    emitter->onEnter();

    // Registered after the emitter, but at priority 0.
    SchedulerProbe probe("probe", &log);
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    scheduler->scheduleUpdateForTarget(&probe, 0, false);
    scheduler->update(1.0f / 60);
    // The emitter registered first yet runs second, so its priority number has to be above 0.
    EXPECT_EQ(log, (std::vector<std::string>{"probe:update", "emitter:update"}));

    // The probe is a local variable, so the scheduler must forget it before the test returns.
    scheduler->unscheduleUpdateForTarget(&probe);
    emitter->onExit();
    emitter->cleanup();
    discard(emitter);
}

// The values of both modes are kept side by side, so a round trip through the other mode loses
// nothing. A setter called in the wrong mode must be stopped before it writes: after the refused
// setSpeed(1) the speed is still 12.
TEST_F(CCParticleSystemTest, ModeGroupsAreCheckedAndSwitchingKeepsBoth)
{
    CCParticleSystem* emitter = new CCParticleSystem();
    emitter->setSpeed(12);
    emitter->setGravity(ccp(0, -5));
    emitter->setEmitterMode(kCCParticleModeRadius);
    emitter->setStartRadius(30);
    emitter->setEndRadius(kCCParticleStartRadiusEqualToEndRadius);
    EXPECT_MISUSE(emitter->setSpeed(1), "Particle Mode should be Gravity");
    emitter->setEmitterMode(kCCParticleModeGravity);
    EXPECT_MISUSE(emitter->getEndRadius(), "Particle Mode should be Radius");
    EXPECT_EQ(emitter->getSpeed(), 12);
    EXPECT_EQ(emitter->getGravity().y, -5);
    emitter->setEmitterMode(kCCParticleModeRadius);
    EXPECT_EQ(emitter->getStartRadius(), 30);
    EXPECT_EQ(emitter->getEndRadius(), -1);
    discard(emitter);
}

// At 10 per second a birth costs 0.1 s, so 0.25 s pays for two and leaves 0.05 s. The emitter is
// then full, and the second step must not add its time: a counter grown to 0.3 s would release a
// burst as soon as slots came free.
TEST_F(CCParticleSystemTest, EmissionFollowsTheRateAndTheFullEmitterStoresNoTime)
{
    Emitter* emitter = newEmitter(2);
    makeStill(emitter, 100, 10);
    emitter->update(0.25f);
    EXPECT_EQ(emitter->getParticleCount(), 2u);
    EXPECT_NEAR(emitter->getEmitCounter(), 0.05f, 1e-6);
    EXPECT_TRUE(emitter->isFull());
    EXPECT_FALSE(emitter->addParticle());
    emitter->update(0.25f);
    EXPECT_NEAR(emitter->getEmitCounter(), 0.05f, 1e-6) << "a full emitter must not store up time";
    discard(emitter);
}

// Within a step, emission comes before the duration check. With 1, 2 and 3 s elapsed, 2 is first
// less than the elapsed time in the third step, after that step's birth. Stopping sets the elapsed
// time back to the duration, hence 2 and not 3 at the end.
TEST_F(CCParticleSystemTest, ADurationOfTwoStopsInTheThirdStepOfOneSecond)
{
    Emitter* emitter = newEmitter(100);
    makeStill(emitter, 100, 1);
    emitter->setDuration(2);
    emitter->update(1);
    emitter->update(1);
    EXPECT_TRUE(emitter->isActive()) << "2 is not less than the elapsed 2";
    const unsigned int before = emitter->getParticleCount();
    emitter->update(1);
    EXPECT_FALSE(emitter->isActive());
    EXPECT_EQ(emitter->getParticleCount(), before + 1) << "the third step still emits";
    EXPECT_EQ(emitter->getElapsed(), 2);

    // Reset: everything alive dies in the next step, and emission starts again.
    emitter->resetSystem();
    EXPECT_TRUE(emitter->isActive());
    // The three steps before left 1 s in the emission counter. It must be gone by now, or 0.5 s
    // more would already give a birth here. The next step brings the counter to 0.5 + 1.5 = 2 s,
    // which pays for one birth; the 1 s that remains does not exceed the interval.
    emitter->update(0.5f);
    EXPECT_EQ(emitter->getParticleCount(), 0u);
    emitter->update(1.5f);
    EXPECT_EQ(emitter->getParticleCount(), 1u);
    discard(emitter);
}

TEST_F(CCParticleSystemTest, ParticlesWithoutLifeDieBeforeTheyAreDrawn)
{
    // Rate 8 and steps of 0.25 s keep every sum exact.
    Emitter* emitter = newEmitter(10);
    makeStill(emitter, 0, 8);
    emitter->update(0.25f);
    // A birth costs 0.125 s and happens while the counter is above that, so 0.25 s gives one and
    // leaves exactly 0.125 s. The particle has no life and is removed before it can be handed
    // over.
    EXPECT_EQ(emitter->getEmitCounter(), 0.125f) << "one particle was born";
    EXPECT_TRUE(emitter->drawn.empty());
    EXPECT_EQ(emitter->getParticleCount(), 0u);

    // With life they are aged by the step that made them and then handed over, once each.
    emitter->setLife(10);
    // The 0.125 s left over and the new 0.25 s make 0.375 s, enough for two births.
    emitter->update(0.25f);
    EXPECT_EQ(emitter->drawn.size(), 2u);
    emitter->setVisible(false);
    emitter->update(0.25f);
    EXPECT_EQ(emitter->drawn.size(), 2u) << "an invisible emitter hands nothing over";
    EXPECT_EQ(emitter->getParticleCount(), 4u) << "but it keeps emitting";
    discard(emitter);
}

TEST_F(CCParticleSystemTest, SentinelEndSizeDrawsNoNumberButSentinelEndRadiusDoes)
{
    Emitter* emitter = newEmitter(4);
    tCCParticle particle = {};
    struct Case {
        const char* name;
        int mode;
        float endSize;
        int draws;
    };
    // The end size sentinel saves one random number, 18 against 19. The end radius sentinel saves
    // none, so its number is part of the 18 in radius mode. The exact counts matter because one
    // draw more or less would shift the values of the particles made later in a seeded run.
    const Case cases[] = {
        {"gravity, end size -1", kCCParticleModeGravity, -1, 18},
        {"gravity, end size 0", kCCParticleModeGravity, 0, 19},
        {"radius, end size -1, end radius -1", kCCParticleModeRadius, -1, 18},
    };
    for (const Case& c : cases) {
        emitter->setEmitterMode(c.mode);
        emitter->setEndSize(c.endSize);
        if (c.mode == kCCParticleModeRadius) {
            emitter->setEndRadius(kCCParticleStartRadiusEqualToEndRadius);
        }
        EXPECT_EQ(randomDrawsOf([&] { emitter->initParticle(&particle); }), c.draws) << c.name;
    }
    // The record still holds the last case: with both sentinels set, neither size nor radius
    // changes over the particle's life.
    EXPECT_EQ(particle.modeB.deltaRadius, 0);
    EXPECT_EQ(particle.deltaSize, 0);
    discard(emitter);
}

TEST_F(CCParticleSystemTest, SeededEmittersBuiltAlikeMakeIdenticalRecords)
{
    std::vector<tCCParticle> records[2];
    for (int run = 0; run < 2; ++run) {
        // Seeding before the emitter is built gives both runs the same sequence from their first
        // draw on.
        srand(1);
        Emitter* emitter = newEmitter(20);
        makeStill(emitter, 3, 10);
        emitter->setLifeVar(1);
        emitter->setSpeed(40);
        emitter->setSpeedVar(20);
        emitter->setAngleVar(180);
        emitter->setStartColorVar(ccc4f(0.5f, 0.5f, 0.5f, 0.5f));
        emitter->setTangentialAccel(5);
        emitter->setRadialAccelVar(3);
        for (int step = 0; step < 10; ++step) {
            emitter->update(0.1f);
        }
        // Copied out before discard(), since the array belongs to the emitter.
        records[run].assign(emitter->getParticles(), emitter->getParticles() + emitter->getParticleCount());
        discard(emitter);
    }
    // One second at 10 per second gives about ten births, and a life of 3 with variance 1 does not
    // go below 2 s, so none has died. The bound of 8 leaves room for rounding in the sums.
    ASSERT_GE(records[0].size(), 8u);
    ASSERT_EQ(records[1].size(), records[0].size());
    EXPECT_EQ(memcmp(records[0].data(), records[1].data(), sizeof(tCCParticle) * records[0].size()), 0);
}

// A particle thrown along +x turns left (counter-clockwise) under a positive tangential
// acceleration and right under a negative one; radial acceleration pushes it outward.
TEST_F(CCParticleSystemTest, TangentialAccelerationTurnsCounterClockwise)
{
    // At 10 points per second, five steps of 0.1 s reach x 5 without acceleration, so passing 12
    // takes the radial push. The tangential cases ask only for an x above 0 and a y of the right
    // sign.
    const struct
    {
        float tangential;
        float radial;
        int ySign;
        float minimumX;
    } cases[] = {{100, 0, 1, 0}, {-100, 0, -1, 0}, {0, 100, 0, 12}};
    for (const auto& c : cases) {
        Emitter* emitter = newEmitter(1);
        makeStill(emitter, 100, 100);
        emitter->setEmitterMode(kCCParticleModeGravity);
        emitter->setGravity(CCPointZero);
        emitter->setAngle(0);
        emitter->setAngleVar(0);
        emitter->setSpeed(10);
        emitter->setSpeedVar(0);
        emitter->setTangentialAccel(c.tangential);
        emitter->setTangentialAccelVar(0);
        emitter->setRadialAccel(c.radial);
        emitter->setRadialAccelVar(0);
        for (int step = 0; step < 5; ++step) {
            emitter->update(0.1f);
        }
        ASSERT_FALSE(emitter->drawn.empty());
        const CCPoint last = emitter->drawn.back();
        EXPECT_GT(last.x, c.minimumX) << "tangential " << c.tangential << ", radial " << c.radial;
        if (c.ySign == 0) {
            EXPECT_NEAR(last.y, 0, 1e-4) << "radial " << c.radial;
        } else {
            EXPECT_GT(last.y * c.ySign, 1) << "tangential " << c.tangential;
        }
        discard(emitter);
    }
}

TEST_F(CCParticleSystemTest, MovingTheNodeLeavesFreeParticlesAndCarriesGroupedOnes)
{
    struct Case {
        tCCPositionType type;
        float drawnX;
    };
    // Moved 10 points right: a free particle is drawn 10 points left in the node, so it stays
    // put on screen; a grouped one is drawn where it was in the node, so it moves along.
    const Case cases[] = {{kCCPositionTypeFree, -10}, {kCCPositionTypeRelative, -10}, {kCCPositionTypeGrouped, 0}};
    for (const Case& c : cases) {
        CCNode* parent = CCNode::create();
        Emitter* emitter = newEmitter(1);
        makeStill(emitter, 100, 100);
        emitter->setPositionType(c.type);
        parent->addChild(emitter);
        // Set before the birth and left alone after it, so the parent's offset cancels out. A 5 in
        // the drawn position would mean that parent and node coordinates were mixed, and free and
        // relative particles agree because the parent itself does not move between the steps.
        parent->setPosition(ccp(5, 5));
        emitter->update(0.1f);
        emitter->setPosition(ccp(10, 0));
        // A step of no time ages and moves nothing; it has the drawn position worked out again for
        // the node's new place. The emitter is already full, so drawn grows by one entry, to 2.
        emitter->update(0.0f);
        ASSERT_EQ(emitter->drawn.size(), 2u);
        EXPECT_NEAR(emitter->drawn.back().x, c.drawnX, 1e-4) << "position type " << c.type;
        EXPECT_NEAR(emitter->drawn.back().y, 0, 1e-4);
        discard(emitter);
    }
}

TEST_F(CCParticleSystemTest, AutoRemoveLeavesTheParentAfterTheLastDeathOnly)
{
    CCNode* parent = CCNode::create();
    Emitter* silent = newEmitter(5);
    silent->autorelease();
    // At rate 0 and with no end to its duration the emitter stays active, so it does not count as
    // finished although it has no particles.
    makeStill(silent, 1, 0);
    silent->setAutoRemoveOnFinish(true);
    parent->addChild(silent);
    for (int step = 0; step < 5; ++step) {
        silent->update(1);
    }
    EXPECT_EQ(silent->getParent(), parent) << "nothing emitted, nothing to finish";

    Emitter* burst = newEmitter(3);
    // The test's own reference beside the autoreleased one: the parent lets go of the emitter when
    // it finishes, and the checks after that still use it. The release() below gives it back.
    burst->retain();
    burst->autorelease();
    makeStill(burst, 0.5f, 1000);
    burst->setDuration(0.01f);
    burst->setAutoRemoveOnFinish(true);
    parent->addChild(burst);
    // 0.03 s at 1000 per second has 30 births due, which fills the three slots, and it exceeds the
    // duration of 0.01 s, so emission stops in the same step. The remaining life goes from 0.5 to
    // 0.47, then 0.17, then below 0, so the deaths and the removal come in the third step.
    burst->update(0.03f);
    EXPECT_EQ(burst->getParticleCount(), 3u);
    EXPECT_FALSE(burst->isActive());
    burst->update(0.3f);
    EXPECT_EQ(burst->getParent(), parent);
    burst->update(0.3f);
    EXPECT_EQ(burst->getParticleCount(), 0u);
    EXPECT_EQ(burst->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    burst->release();
    silent->cleanup();
}

TEST_F(CCParticleSystemTest, ReducingTheTotalBelowTheLiveCountStopsBirthsUntilEnoughDie)
{
    Emitter* emitter = newEmitter(4);
    makeStill(emitter, 10, 100);
    emitter->update(0.1f);
    ASSERT_EQ(emitter->getParticleCount(), 4u);
    // The particles alive stay and only the limit drops, so isFull() has to hold for 4 alive
    // against a total of 2, not just for equal numbers.
    emitter->setTotalParticles(2);
    EXPECT_TRUE(emitter->isFull());
    EXPECT_FALSE(emitter->addParticle());
    // Four slots were allocated, and the plain system does not enlarge its array; the quad emitter
    // does.
    EXPECT_MISUSE(emitter->setTotalParticles(5), "Particle: resizing particle array only supported for quads");
    discard(emitter);
}

// ---------------------------------------------------------------- blend rules (textures need GL)

class CCParticleSystemBlendTest : public ParticleGLTest
{
protected:
    // The flag decides whether the PNG carries alpha, and with it whether the texture is
    // premultiplied or straight. The image can go once the texture is made from it; the texture is
    // autoreleased, so an emitter has to take it before the pool is drained.
    CCTexture2D* texture(bool premultiplied)
    {
        const Bytes png = flatPng(0xFF8000FF, 2, 2, premultiplied);
        CCImage* image = new CCImage();
        EXPECT_TRUE(image->initWithImageData(const_cast<unsigned char*>(png.data()), int(png.size())));
        CCTexture2D* made = new CCTexture2D();
        made->initWithImage(image);
        image->release();
        made->autorelease();
        return made;
    }
};

TEST_F(CCParticleSystemBlendTest, TheTextureDecidesTheBlendFunctionAndOpacityRule)
{
    struct Case {
        const char* name;
        ccBlendFunc before;
        bool premultiplied;
        ccBlendFunc after;
        bool opacityModifiesRGB;
    };
    // In this table the factors change in one case: the default pair with a straight texture.
    // Opacity modifies RGB in one case too, the default pair with a premultiplied texture; the
    // additive pair keeps its factors and has the rule switched off.
    const Case cases[] = {
        {"premultiplied, default", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, true},
        {"straight, default", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, false, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, false},
        {"premultiplied, additive", {GL_SRC_ALPHA, GL_ONE}, true, {GL_SRC_ALPHA, GL_ONE}, false},
        {"straight, other", {GL_DST_COLOR, GL_ZERO}, false, {GL_DST_COLOR, GL_ZERO}, false},
    };
    for (const Case& c : cases) {
        CCParticleSystem* emitter = new CCParticleSystem();
        emitter->setBlendFunc(c.before);
        // Starts as true, so a false afterwards is the work of setTexture().
        emitter->setOpacityModifyRGB(true);
        emitter->setTexture(texture(c.premultiplied));
        EXPECT_EQ(emitter->getBlendFunc().src, c.after.src) << c.name;
        EXPECT_EQ(emitter->getBlendFunc().dst, c.after.dst) << c.name;
        EXPECT_EQ(emitter->getOpacityModifyRGB(), c.opacityModifiesRGB) << c.name;
        discard(emitter);
    }
}

TEST_F(CCParticleSystemBlendTest, AdditiveBlendingIsOneSwitch)
{
    CCParticleSystem* emitter = new CCParticleSystem();
    emitter->setBlendAdditive(true);
    EXPECT_TRUE(emitter->isBlendAdditive());
    EXPECT_EQ(emitter->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(emitter->getBlendFunc().dst, GLenum(GL_ONE));
    // What switching off returns to depends on the texture: the source factor becomes GL_ONE
    // without one and GL_SRC_ALPHA with a straight one.
    emitter->setBlendAdditive(false);
    EXPECT_FALSE(emitter->isBlendAdditive());
    EXPECT_EQ(emitter->getBlendFunc().src, GLenum(GL_ONE)) << "without a texture";
    emitter->setTexture(texture(false));
    emitter->setBlendAdditive(true);
    emitter->setBlendAdditive(false);
    EXPECT_EQ(emitter->getBlendFunc().src, GLenum(GL_SRC_ALPHA)) << "with a straight-alpha texture";
    EXPECT_EQ(emitter->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    discard(emitter);
}

}  // namespace
