// The emitter both particle benchmarks draw: a fountain of small particles that die and are
// reborn all the time, so every step emits, moves and replaces particles as a game's effect
// does.
#ifndef FENNEC_BENCH_PARTICLE_FOUNTAIN_H
#define FENNEC_BENCH_PARTICLE_FOUNTAIN_H

#include "particle_nodes/CCParticleSystemQuad.h"
#include "textures/CCTexture2D.h"

namespace fennec_bench {

// A 2x2 white texture, retained once for the caller.
inline fennec::CCTexture2D* whiteParticleTexture()
{
    const unsigned char pixels[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
    fennec::CCTexture2D* texture = new fennec::CCTexture2D();
    texture->initWithData(pixels, fennec::kCCTexture2DPixelFormat_RGBA8888, 2, 2, fennec::CCSizeMake(2, 2));
    return texture;
}

// A new emitter (retained once for the caller) that keeps about `particles` alive.
inline fennec::CCParticleSystemQuad* newFountain(fennec::CCTexture2D* texture, unsigned int particles,
                                                 const fennec::CCPoint& position)
{
    using namespace fennec;
    CCParticleSystemQuad* emitter = new CCParticleSystemQuad();
    emitter->initWithTotalParticles(particles);
    emitter->setTexture(texture);
    emitter->setPosition(position);
    emitter->setDuration(kCCParticleDurationInfinity);
    emitter->setLife(1);
    emitter->setLifeVar(0.25f);
    emitter->setEmissionRate(particles / 1.0f);
    emitter->setAngle(90);
    emitter->setAngleVar(40);
    emitter->setSpeed(30);
    emitter->setSpeedVar(10);
    emitter->setGravity(ccp(0, -40));
    emitter->setTangentialAccel(5);
    emitter->setStartSize(3);
    emitter->setEndSize(1);
    emitter->setStartSpinVar(90);
    emitter->setStartColor(ccc4f(1, 0.6f, 0.2f, 1));
    emitter->setEndColor(ccc4f(1, 0.1f, 0, 0));
    return emitter;
}

}  // namespace fennec_bench

#endif
