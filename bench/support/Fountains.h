// The emitters both particle benchmarks draw: fountains of small particles that die and are
// reborn all the time, so every step emits, moves and replaces particles as a game's effect
// does.
#ifndef FENNEC_BENCH_SUPPORT_FOUNTAINS_H
#define FENNEC_BENCH_SUPPORT_FOUNTAINS_H

#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "textures/CCTexture2D.h"

#include <vector>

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

// A grid of fountains, ten a row, that emit and lose particles every frame, each drawing
// itself or all under one particle batch node; they have run two seconds when made, so every
// emitter is in its steady state of births and deaths.
class Fountains
{
public:
    Fountains(int emitters, unsigned int particles, float rowSpacing, bool batched)
    {
        using namespace fennec;
        m_pTexture = whiteParticleTexture();
        if (batched) {
            m_pBatch = new CCParticleBatchNode();
            m_pBatch->initWithTexture(m_pTexture, emitters * particles);
        }
        for (int i = 0; i < emitters; ++i) {
            CCParticleSystemQuad* emitter = newFountain(
                m_pTexture, particles, ccp(float(i % 10) * 25 + 12, float(i / 10) * rowSpacing + 12));
            if (m_pBatch != nullptr) {
                m_pBatch->addChild(emitter);
            }
            m_emitters.push_back(emitter);
        }
        for (int frame = 0; frame < 120; ++frame) {
            step();
        }
    }
    ~Fountains()
    {
        if (m_pBatch != nullptr) {
            m_pBatch->cleanup();
            m_pBatch->release();
        }
        for (fennec::CCParticleSystemQuad* emitter : m_emitters) {
            emitter->cleanup();
            emitter->release();
        }
        m_pTexture->release();
    }
    Fountains(const Fountains&) = delete;
    Fountains& operator=(const Fountains&) = delete;

    void step()
    {
        for (fennec::CCParticleSystemQuad* emitter : m_emitters) {
            emitter->update(kStep);
        }
    }
    void draw()
    {
        if (m_pBatch != nullptr) {
            m_pBatch->visit();
            return;
        }
        for (fennec::CCParticleSystemQuad* emitter : m_emitters) {
            emitter->visit();
        }
    }
    double liveParticles() const
    {
        double live = 0;
        for (fennec::CCParticleSystemQuad* emitter : m_emitters) {
            live += emitter->getParticleCount();
        }
        return live;
    }

private:
    static constexpr float kStep = 1.0f / 60;

    fennec::CCTexture2D* m_pTexture = nullptr;
    fennec::CCParticleBatchNode* m_pBatch = nullptr;
    std::vector<fennec::CCParticleSystemQuad*> m_emitters;
};

}  // namespace fennec_bench

#endif
