/*
 * Turns rows of a settings table into ready-made gravity-mode particle emitters. A macro gives
 * each emitter class its factories and init methods, and both factories lead to initPreset, which
 * sizes the base emitter, copies the row into it, derives the emission rate and attaches a
 * texture. That texture is shared: the first emitter to need it has it drawn in memory, and later
 * ones find it in the texture cache. Positions are computed from the window size at
 * initialisation, so a later change of window size does not move an emitter.
 */
#include "particle_nodes/CCParticleExamples.h"

#include <cmath>
#include <vector>

#include "CCDirector.h"
#include "platform/ios/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

NS_FN_BEGIN

namespace {

// A cache key only, not a path: nothing is loaded from disk under this name.
const char kDefaultTextureKey[] = "__firePngData";
const int kDefaultTextureSide = 32;
// With centre and radius both 15, the disc spans pixels 0 to 30 of the 32, so the last row and
// column are wholly transparent.
const float kDiscCentre = 15.0f;
const float kDiscRadius = 15.0f;

// Where a preset's emission rate comes from.
enum RateSource { kRatePerLife, kRatePerDuration, kRateFixed };

// The values one preset stores; w and h are the window size in points, the position is
// (w * posW + posX, h * posH + posY) and the position variance (w * posVarW + posVarX, posVarY).
struct PresetValues
{
    unsigned int total;
    // Positive only for Explosion. A row with -1 must not use kRatePerDuration, since the division
    // would give a negative rate.
    float duration;
    CCPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    // When false, the two values after it are placeholders and the emitter keeps what its base
    // initialisation set. Meteor has true with zeros, which does write the zeros.
    bool setsTangential;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    // In a 480 x 320 window Fire (0.5, 0, 0, 60) sits at (240, 60), and Snow (0.5, 0, 1, 10) at
    // (240, 330), ten points above the top edge.
    float posW, posX, posH, posY;
    // False only for Fireworks, which keeps the base emitter's variance.
    bool setsPosVar;
    float posVarW, posVarX, posVarY;
    // Divisor of the rate under kRatePerLife, so it must not be zero there.
    float life, lifeVar;
    float startSize, startSizeVar;
    RateSource rateSource;
    float fixedRate;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

// Sun switches to additive blending before anything else, so the texture's blend rules win.
enum Preset { kFire, kFireworks, kSun, kGalaxy, kFlower, kMeteor, kSpiral, kExplosion, kSmoke, kSnow, kRain };

// Indexed by Preset, so the rows must stand in the enum's order; the row labels are not checked by
// anything. Values are matched to fields by position, so a field added to the struct needs a value
// at the same place in every row.
const PresetValues kPresets[] = {
    // Fire
    {250, -1, {0, 0}, 60, 20, 0, 0, false, 0, 0, 90, 10, 0.5f, 0, 0, 60, true, 0, 40, 20, 3, 0.25f, 54, 10,
     kRatePerLife, 0, {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    // Fireworks
    {1500, -1, {0, -90}, 180, 50, 0, 0, false, 0, 0, 90, 20, 0.5f, 0, 0.5f, 0, false, 0, 0, 0, 3.5f, 1, 8, 2,
     kRatePerLife, 0, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f},
     {0.1f, 0.1f, 0.1f, 0.2f}, false},
    // Sun
    {350, -1, {0, 0}, 20, 5, 0, 0, false, 0, 0, 90, 360, 0.5f, 0, 0.5f, 0, true, 0, 0, 0, 1, 0.5f, 30, 10,
     kRatePerLife, 0, {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    // Galaxy
    {200, -1, {0, 0}, 60, 10, -80, 0, true, 80, 0, 90, 360, 0.5f, 0, 0.5f, 0, true, 0, 0, 0, 4, 1, 37, 10,
     kRatePerLife, 0, {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    // Flower
    {250, -1, {0, 0}, 80, 10, -60, 0, true, 15, 0, 90, 360, 0.5f, 0, 0.5f, 0, true, 0, 0, 0, 4, 1, 30, 10,
     kRatePerLife, 0, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    // Meteor
    {150, -1, {-200, 200}, 15, 5, 0, 0, true, 0, 0, 90, 360, 0.5f, 0, 0.5f, 0, true, 0, 0, 0, 2, 1, 60, 10,
     kRatePerLife, 0, {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    // Spiral
    {500, -1, {0, 0}, 150, 0, -380, 0, true, 45, 0, 90, 0, 0.5f, 0, 0.5f, 0, true, 0, 0, 0, 12, 0, 20, 0,
     kRatePerLife, 0, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0},
     false},
    // Explosion
    {700, 0.1f, {0, 0}, 70, 40, 0, 0, true, 0, 0, 90, 360, 0.5f, 0, 0.5f, 0, true, 0, 0, 0, 5, 2, 15, 10,
     kRatePerDuration, 0, {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0},
     {0.5f, 0.5f, 0.5f, 0}, false},
    // Smoke
    {200, -1, {0, 0}, 25, 10, 0, 0, false, 0, 0, 90, 5, 0.5f, 0, 0, 0, true, 0, 20, 0, 4, 1, 60, 10,
     kRatePerLife, 0, {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, false},
    // Snow
    {700, -1, {0, -1}, 5, 1, 0, 1, true, 0, 1, -90, 5, 0.5f, 0, 1, 10, true, 0.5f, 0, 0, 45, 15, 10, 5,
     kRateFixed, 10, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, false},
    // Rain
    {1000, -1, {10, -10}, 130, 30, 0, 1, true, 0, 1, -90, 5, 0.5f, 0, 1, 0, true, 0.5f, 0, 0, 4.5f, 0, 4, 2,
     kRateFixed, 20, {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f}, {0, 0, 0, 0}, false},
};

bool initPreset(CCParticleSystemQuad* emitter, Preset preset, unsigned int numberOfParticles)
{
    // The qualified name bypasses virtual dispatch: the preset classes' own initWithTotalParticles
    // calls this function, and must not be re-entered from here.
    if (!emitter->CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    const PresetValues& v = kPresets[preset];
    if (preset == kSun) {
        emitter->setBlendAdditive(true);
    }
    emitter->setDuration(v.duration);
    emitter->setEmitterMode(kCCParticleModeGravity);
    emitter->setGravity(v.gravity);
    emitter->setSpeed(v.speed);
    emitter->setSpeedVar(v.speedVar);
    emitter->setRadialAccel(v.radialAccel);
    emitter->setRadialAccelVar(v.radialAccelVar);
    if (v.setsTangential) {
        emitter->setTangentialAccel(v.tangentialAccel);
        emitter->setTangentialAccelVar(v.tangentialAccelVar);
    }
    emitter->setAngle(v.angle);
    emitter->setAngleVar(v.angleVar);

    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    emitter->setPosition(ccp(win.width * v.posW + v.posX, win.height * v.posH + v.posY));
    if (v.setsPosVar) {
        emitter->setPosVar(ccp(win.width * v.posVarW + v.posVarX, v.posVarY));
    }
    emitter->setLife(v.life);
    emitter->setLifeVar(v.lifeVar);
    emitter->setStartSize(v.startSize);
    emitter->setStartSizeVar(v.startSizeVar);
    emitter->setEndSize(kCCParticleStartSizeEqualToEndSize);

    // Taken from the emitter, not from the row, so the rate follows the count the caller asked
    // for: Fire with 100 particles emits 100 / 3, about 33 a second, instead of 250 / 3, about 83.
    const float total = float(emitter->getTotalParticles());
    switch (v.rateSource) {
    case kRatePerLife:
        // Emits one full set of particles per average lifetime, so new ones appear about as fast
        // as old ones die.
        emitter->setEmissionRate(total / v.life);
        break;
    case kRatePerDuration:
        // The whole set leaves within the duration: Explosion emits 700 / 0.1 = 7000 a second for
        // a tenth of a second.
        emitter->setEmissionRate(total / v.duration);
        break;
    case kRateFixed:
        // Does not scale with the particle count. Snow at 10 a second and a life of at most 45 +
        // 15 has about 600 alive, below its 700 slots.
        emitter->setEmissionRate(v.fixedRate);
        break;
    }
    emitter->setStartColor(v.startColor);
    emitter->setStartColorVar(v.startColorVar);
    emitter->setEndColor(v.endColor);
    emitter->setEndColorVar(v.endColorVar);

    CCTexture2D* texture = getDefaultTexture();
    // A missing texture does not fail the initialisation; the emitter is then left without this
    // one.
    if (texture != nullptr) {
        emitter->setTexture(texture);
    }
    // Set after the texture, so the row's value has the last word on blending. Sun's own additive
    // column is never read.
    if (preset != kSun) {
        emitter->setBlendAdditive(v.additive);
    }
    return true;
}

}  // namespace

CCTexture2D* getDefaultTexture()
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // If the cache has dropped the texture, the lookup misses and the disc is drawn again.
    CCTexture2D* texture = cache->textureForKey(kDefaultTextureKey);
    if (texture != nullptr) {
        return texture;
    }
    // Drawn here rather than shipped as an image file: a soft white disc.
    std::vector<unsigned char> pixels(size_t(kDefaultTextureSide) * kDefaultTextureSide * 4, 255);
    for (int y = 0; y < kDefaultTextureSide; ++y) {
        for (int x = 0; x < kDefaultTextureSide; ++x) {
            const float distance = std::hypot(float(x) - kDiscCentre, float(y) - kDiscCentre);
            // Alpha falls linearly from 255 at the centre to 0 at the rim: pixel (20, 15) is 5
            // away, giving 255 * (1 - 5 / 15) = 170. The test also keeps the corners, farther than
            // the radius, from going negative.
            const float alpha = distance >= kDiscRadius ? 0.0f : 255.0f * (1.0f - distance / kDiscRadius);
            // Only the fourth byte of each pixel is written; the colour bytes stay 255, so the
            // fade lies in alpha alone.
            pixels[(size_t(y) * kDefaultTextureSide + x) * 4 + 3] = static_cast<unsigned char>(std::lround(alpha));
        }
    }
    CCImage* image = new CCImage();
    // Raw pixels carry no header, so the dimensions are passed along. On failure the texture stays
    // null and is returned so.
    if (image->initWithImageData(pixels.data(), int(pixels.size()), CCImage::kFmtRawData, kDefaultTextureSide,
                                 kDefaultTextureSide)) {
        texture = cache->addUIImage(image, kDefaultTextureKey);
    }
    image->release();
    return texture;
}

namespace {

// The factories' common ending: the initialised emitter autoreleased, or NULL and freed.
template <class Preset>
Preset* autoreleasedOrNull(Preset* emitter, bool initialised)
{
    // Preset here is the template parameter, an emitter class, and hides the enum of the same
    // name.
    if (initialised) {
        emitter->autorelease();
        return emitter;
    }
    delete emitter;
    return nullptr;
}

}  // namespace

// The path is create, init, initWithTotalParticles with the row's total, then initPreset;
// createWithTotalParticles skips init and passes its own count.
#define FN_DEFINE_PARTICLE_PRESET(Name, Which)                                  \
    Name* Name::create()                                                        \
    {                                                                           \
        Name* emitter = new Name();                                             \
        return autoreleasedOrNull(emitter, emitter->init());                    \
    }                                                                           \
    Name* Name::createWithTotalParticles(unsigned int numberOfParticles)        \
    {                                                                           \
        Name* emitter = new Name();                                             \
        return autoreleasedOrNull(emitter, emitter->initWithTotalParticles(numberOfParticles)); \
    }                                                                           \
    bool Name::init() { return initWithTotalParticles(kPresets[Which].total); } \
    bool Name::initWithTotalParticles(unsigned int numberOfParticles)           \
    {                                                                           \
        return initPreset(this, Which, numberOfParticles);                      \
    }

// A new preset needs an enum entry, a table row at the same position and a line here. A class
// paired with the wrong entry still compiles and simply takes on the other effect.
FN_DEFINE_PARTICLE_PRESET(CCParticleFire, kFire)
FN_DEFINE_PARTICLE_PRESET(CCParticleFireworks, kFireworks)
FN_DEFINE_PARTICLE_PRESET(CCParticleSun, kSun)
FN_DEFINE_PARTICLE_PRESET(CCParticleGalaxy, kGalaxy)
FN_DEFINE_PARTICLE_PRESET(CCParticleFlower, kFlower)
FN_DEFINE_PARTICLE_PRESET(CCParticleMeteor, kMeteor)
FN_DEFINE_PARTICLE_PRESET(CCParticleSpiral, kSpiral)
FN_DEFINE_PARTICLE_PRESET(CCParticleExplosion, kExplosion)
FN_DEFINE_PARTICLE_PRESET(CCParticleSmoke, kSmoke)
FN_DEFINE_PARTICLE_PRESET(CCParticleSnow, kSnow)
FN_DEFINE_PARTICLE_PRESET(CCParticleRain, kRain)

#undef FN_DEFINE_PARTICLE_PRESET

NS_FN_END
