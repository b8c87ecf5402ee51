// The ready-made emitters: every preset's values in one table on a 480x320 window, the
// generated soft-disc texture read back from GL, the shared texture, the blend outcomes, and
// an explosion that emits its whole total and leaves its parent.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "particle_nodes/CCParticleExamples.h"
#include "particle_nodes/ParticleTestSupport.h"
#include "support/FrameFixture.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Builds the ready-made emitters through their factories and compares what the getters return with
// expected values. The fixture fixes the window at 480x320, because the expected positions depend
// on it, and empties the shared texture cache around each test, so each one starts without a
// cached default texture. Further tests read that texture's pixels back, compare emission rates
// for other totals, and step an explosion by hand until it has left its scene.
USING_NS_FN;
using namespace fennec_test;

namespace {

class CCParticleExamplesTest : public HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        CCTextureCache::purgeSharedTextureCache();
        // Needs the view that the base set-up provides. Exact fit makes the design size 480x320
        // whatever the real size of the view.
        view->setDesignResolutionSize(480, 320, kResolutionExactFit);
    }
    void TearDown() override
    {
        // Emptied before the base tear-down, while the fixture's view is still there.
        CCTextureCache::purgeSharedTextureCache();
        HeadlessViewTest::TearDown();
    }
};

// The rows fill this by position, so a new or moved field must be matched in every row; several
// neighbours are plain floats, and a swap would still compile.
struct PresetRow
{
    const char* name;
    std::function<CCParticleSystemQuad*()> make;
    unsigned int total;
    float duration;
    CCPoint gravity;
    float speed, speedVar, radial, radialVar, tangential, tangentialVar, angle, angleVar;
    CCPoint position, posVar;
    // The rate is in particles per second and is mostly the total divided by the life or, for the
    // explosion, by the duration.
    float life, lifeVar, startSize, startSizeVar, rate;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    // Stays false for Sun although it also ends with GL_ONE; the blend check in the loop handles
    // that preset by name.
    bool additive;
};

// The label says which of the four colours failed; the trace in the calling loop adds the preset.
void expectColour(const char* what, const ccColor4F& actual, const ccColor4F& expected)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << what;
}

TEST_F(CCParticleExamplesTest, EveryPresetStoresItsValuesForA480x320Window)
{
    const ccColor4F zero = {0, 0, 0, 0};
    const ccColor4F black = {0, 0, 0, 1};
    const ccColor4F half = {0.5f, 0.5f, 0.5f, 1};
    const ccColor4F halfVar = {0.5f, 0.5f, 0.5f, 0};
    // Positions follow from the window: {240, 160} is its centre, a variance of 240 spans its full
    // width, and Snow starts at 330, 10 above the top edge. Rates follow from the other columns,
    // such as 200 / 4 = 50 for Galaxy and 700 / 0.1 = 7000 for Explosion. Snow and Rain have fixed
    // rates of 10 and 20, where the division would give about 15.6 and 222.
    const PresetRow rows[] = {
        {"Fire", [] { return (CCParticleSystemQuad*)CCParticleFire::create(); }, 250, -1, {0, 0}, 60, 20, 0, 0, 0, 0,
         90, 10, {240, 60}, {40, 20}, 3, 0.25f, 54, 10, 250 / 3.0f, {0.76f, 0.25f, 0.12f, 1}, zero, black, zero, true},
        {"Fireworks", [] { return (CCParticleSystemQuad*)CCParticleFireworks::create(); }, 1500, -1, {0, -90}, 180, 50,
         0, 0, 0, 0, 90, 20, {240, 160}, {0, 0}, 3.5f, 1, 8, 2, 1500 / 3.5f, half, {0.5f, 0.5f, 0.5f, 0.1f},
         {0.1f, 0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.2f}, false},
        {"Sun", [] { return (CCParticleSystemQuad*)CCParticleSun::create(); }, 350, -1, {0, 0}, 20, 5, 0, 0, 0, 0, 90,
         360, {240, 160}, {0, 0}, 1, 0.5f, 30, 10, 350, {0.76f, 0.25f, 0.12f, 1}, zero, black, zero, false},
        {"Galaxy", [] { return (CCParticleSystemQuad*)CCParticleGalaxy::create(); }, 200, -1, {0, 0}, 60, 10, -80, 0,
         80, 0, 90, 360, {240, 160}, {0, 0}, 4, 1, 37, 10, 50, {0.12f, 0.25f, 0.76f, 1}, zero, black, zero, true},
        {"Flower", [] { return (CCParticleSystemQuad*)CCParticleFlower::create(); }, 250, -1, {0, 0}, 80, 10, -60, 0,
         15, 0, 90, 360, {240, 160}, {0, 0}, 4, 1, 30, 10, 62.5f, half, {0.5f, 0.5f, 0.5f, 0.5f}, black, zero, true},
        {"Meteor", [] { return (CCParticleSystemQuad*)CCParticleMeteor::create(); }, 150, -1, {-200, 200}, 15, 5, 0, 0,
         0, 0, 90, 360, {240, 160}, {0, 0}, 2, 1, 60, 10, 75, {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, black, zero,
         true},
        {"Spiral", [] { return (CCParticleSystemQuad*)CCParticleSpiral::create(); }, 500, -1, {0, 0}, 150, 0, -380, 0,
         45, 0, 90, 0, {240, 160}, {0, 0}, 12, 0, 20, 0, 500 / 12.0f, half, halfVar, half, halfVar, false},
        {"Explosion", [] { return (CCParticleSystemQuad*)CCParticleExplosion::create(); }, 700, 0.1f, {0, 0}, 70, 40,
         0, 0, 0, 0, 90, 360, {240, 160}, {0, 0}, 5, 2, 15, 10, 7000, {0.7f, 0.1f, 0.2f, 1}, halfVar, halfVar,
         halfVar, false},
        {"Smoke", [] { return (CCParticleSystemQuad*)CCParticleSmoke::create(); }, 200, -1, {0, 0}, 25, 10, 0, 0, 0, 0,
         90, 5, {240, 0}, {20, 0}, 4, 1, 60, 10, 50, {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, black, zero,
         false},
        {"Snow", [] { return (CCParticleSystemQuad*)CCParticleSnow::create(); }, 700, -1, {0, -1}, 5, 1, 0, 1, 0, 1,
         -90, 5, {240, 330}, {240, 0}, 45, 15, 10, 5, 10, {1, 1, 1, 1}, zero, {1, 1, 1, 0}, zero, false},
        {"Rain", [] { return (CCParticleSystemQuad*)CCParticleRain::create(); }, 1000, -1, {10, -10}, 130, 30, 0, 1, 0,
         1, -90, 5, {240, 320}, {240, 0}, 4.5f, 0, 4, 2, 20, {0.7f, 0.8f, 1, 1}, zero, {0.7f, 0.8f, 1, 0.5f}, zero,
         false},
    };
    for (const PresetRow& row : rows) {
        SCOPED_TRACE(row.name);
        CCParticleSystemQuad* e = row.make();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getTotalParticles(), row.total);
        EXPECT_EQ(e->getEmitterMode(), int(kCCParticleModeGravity));
        EXPECT_FLOAT_EQ(e->getDuration(), row.duration);
        EXPECT_FLOAT_EQ(e->getGravity().x, row.gravity.x);
        EXPECT_FLOAT_EQ(e->getGravity().y, row.gravity.y);
        EXPECT_FLOAT_EQ(e->getSpeed(), row.speed);
        EXPECT_FLOAT_EQ(e->getSpeedVar(), row.speedVar);
        EXPECT_FLOAT_EQ(e->getRadialAccel(), row.radial);
        EXPECT_FLOAT_EQ(e->getRadialAccelVar(), row.radialVar);
        EXPECT_FLOAT_EQ(e->getTangentialAccel(), row.tangential);
        EXPECT_FLOAT_EQ(e->getTangentialAccelVar(), row.tangentialVar);
        EXPECT_FLOAT_EQ(e->getAngle(), row.angle);
        EXPECT_FLOAT_EQ(e->getAngleVar(), row.angleVar);
        EXPECT_FLOAT_EQ(e->getPosition().x, row.position.x);
        EXPECT_FLOAT_EQ(e->getPosition().y, row.position.y);
        EXPECT_FLOAT_EQ(e->getPosVar().x, row.posVar.x);
        EXPECT_FLOAT_EQ(e->getPosVar().y, row.posVar.y);
        EXPECT_FLOAT_EQ(e->getSourcePosition().x, 0);
        EXPECT_FLOAT_EQ(e->getLife(), row.life);
        EXPECT_FLOAT_EQ(e->getLifeVar(), row.lifeVar);
        EXPECT_FLOAT_EQ(e->getStartSize(), row.startSize);
        EXPECT_FLOAT_EQ(e->getStartSizeVar(), row.startSizeVar);
        EXPECT_FLOAT_EQ(e->getEndSize(), kCCParticleStartSizeEqualToEndSize);
        // Some rates are quotients such as 250 / 3, so a small difference from rounding is
        // accepted.
        EXPECT_NEAR(e->getEmissionRate(), row.rate, 1e-3);
        expectColour("start", e->getStartColor(), row.startColor);
        expectColour("start var", e->getStartColorVar(), row.startColorVar);
        expectColour("end", e->getEndColor(), row.endColor);
        expectColour("end var", e->getEndColorVar(), row.endColorVar);
        EXPECT_EQ(e->getTexture(), getDefaultTexture());
        EXPECT_EQ(e->getBlendFunc().dst, row.additive || std::string(row.name) == "Sun"
                                             ? GLenum(GL_ONE)
                                             : GLenum(GL_ONE_MINUS_SRC_ALPHA));
        // These emitters never get a parent that would clean them up, so each is stopped here,
        // before the next row.
        e->cleanup();
    }
}

TEST_F(CCParticleExamplesTest, SunEndsWithTheTextureBlendAndFireWithAdditive)
{
    CCParticleSun* sun = CCParticleSun::create();
    EXPECT_EQ(sun->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(sun->getBlendFunc().dst, GLenum(GL_ONE));
    // Goes with the source factor GL_SRC_ALPHA: the blending multiplies the colour by alpha, so
    // opacity must not be multiplied into the colour as well.
    EXPECT_FALSE(sun->getOpacityModifyRGB());
    CCParticleFire* fire = CCParticleFire::create();
    EXPECT_EQ(fire->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(fire->getBlendFunc().dst, GLenum(GL_ONE));
    // Both found the one cached texture.
    EXPECT_EQ(sun->getTexture(), fire->getTexture());
    // Looks the texture up by its cache key, which shows that the emitters' texture is the cached
    // object itself and not an equal copy.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("__firePngData"), fire->getTexture());
    sun->cleanup();
    fire->cleanup();
}

TEST_F(CCParticleExamplesTest, TheGeneratedTextureIsASoftWhiteDisc)
{
    CCTexture2D* texture = getDefaultTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 32u);
    EXPECT_EQ(texture->getPixelsHigh(), 32u);
    const std::vector<uint8_t> pixels = readTexture(texture->getName(), 32, 32);
    // Four bytes a pixel, row by row, with alpha last: pixel (15, 15) has its alpha at (15 * 32 +
    // 15) * 4 + 3 = 1983.
    auto alphaAt = [&](int x, int y) { return pixels[(size_t(y) * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(15, 15), 255);
    EXPECT_EQ(pixels[(15 * 32 + 15) * 4], 255);
    // One above the highest alpha, so the strict comparison also holds for the 255 at the centre.
    int lastAlpha = 256;
    // Walks right from the centre to the edge column 31. Alpha falls in a straight line to zero at
    // distance 15: 255 at d = 0, 170 at d = 5, 85 at d = 10. The tolerance of 2 allows for
    // rounding to whole bytes.
    for (int d = 0; d <= 16; ++d) {
        const int a = alphaAt(15 + d, 15);
        if (d >= 15) {
            EXPECT_EQ(a, 0) << d;
        } else {
            EXPECT_LT(a, lastAlpha) << d;
            EXPECT_NEAR(a, 255 * (15 - d) / 15.0, 2) << d;
        }
        lastAlpha = a;
    }
    // The corners are more than 21 pixels from the centre, well outside the radius of 15.
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(31, 31), 0);
}

TEST_F(CCParticleExamplesTest, RatesFollowTheTotalExceptForSnowAndRain)
{
    CCParticleExplosion* explosion = CCParticleExplosion::createWithTotalParticles(100);
    // 100 particles over a duration of 0.1 s.
    EXPECT_FLOAT_EQ(explosion->getEmissionRate(), 1000);
    CCParticleSnow* snow = CCParticleSnow::createWithTotalParticles(50);
    // Dividing by the life of 45 s would give about 1.1 instead, so this tells a fixed rate from a
    // derived one.
    EXPECT_FLOAT_EQ(snow->getEmissionRate(), 10);
    EXPECT_EQ(snow->getTotalParticles(), 50u);
    CCParticleRain* rain = CCParticleRain::createWithTotalParticles(50);
    EXPECT_FLOAT_EQ(rain->getEmissionRate(), 20);
    explosion->cleanup();
    snow->cleanup();
    rain->cleanup();
}

TEST_F(CCParticleExamplesTest, AnExplosionStopsAfterItsDurationAndLeavesItsParent)
{
    CCScene* scene = CCScene::create();
    CCParticleExplosion* explosion = CCParticleExplosion::createWithTotalParticles(100);
    explosion->setAutoRemoveOnFinish(true);
    // The explosion is still read after it has left the scene, which may have held the last other
    // reference.
    explosion->retain();
    scene->addChild(explosion);
    director()->runWithScene(scene);
    // 0.2 s of frames: emission is over after 0.1 s.
    for (int i = 0; i < 12; ++i) {
        explosion->update(1.0f / 60);
    }
    EXPECT_FALSE(explosion->isActive());
    const unsigned int emitted = explosion->getParticleCount();
    // 1000 a second for 0.1 s is about 100 particles; the margin allows for whole frames and
    // fractions of a particle. None has died yet, since the shortest life is 5 - 2 = 3 s.
    EXPECT_GE(emitted, 90u);
    explosion->update(1.0f / 60);
    // No longer active, it may lose particles but not gain any.
    EXPECT_LE(explosion->getParticleCount(), emitted);
    // Lives last at most 7 s.
    for (int i = 0; i < 7 * 60 && explosion->getParent() != nullptr; ++i) {
        explosion->update(1.0f / 60);
    }
    EXPECT_EQ(explosion->getParent(), nullptr);
    explosion->release();
}

}  // namespace
