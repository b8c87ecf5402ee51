// Ready-made emitters for common effects, usable without a property list. Each one is a quad
// emitter whose initialiser fills in a fixed set of values and the built-in soft-disc texture.
#ifndef FENNEC_PARTICLE_NODES_CCPARTICLEEXAMPLES_H
#define FENNEC_PARTICLE_NODES_CCPARTICLEEXAMPLES_H

#include "particle_nodes/CCParticleSystemQuad.h"

NS_FN_BEGIN

class CCTexture2D;

// The texture every preset uses: 32x32 white pixels whose alpha falls linearly from 255 at
// (15, 15) to 0 at distance 15. Made once and kept in the texture cache under
// "__firePngData"; NULL when it cannot be made.
CCTexture2D* getDefaultTexture();

#define FN_DECLARE_PARTICLE_PRESET(Name)                                              \
    class Name : public CCParticleSystemQuad                                          \
    {                                                                                 \
    public:                                                                           \
        static Name* create();                                                        \
        static Name* createWithTotalParticles(unsigned int numberOfParticles);        \
        virtual bool init();                                                          \
        virtual bool initWithTotalParticles(unsigned int numberOfParticles);          \
    };

FN_DECLARE_PARTICLE_PRESET(CCParticleFire)
FN_DECLARE_PARTICLE_PRESET(CCParticleFireworks)
FN_DECLARE_PARTICLE_PRESET(CCParticleSun)
FN_DECLARE_PARTICLE_PRESET(CCParticleGalaxy)
FN_DECLARE_PARTICLE_PRESET(CCParticleFlower)
FN_DECLARE_PARTICLE_PRESET(CCParticleMeteor)
FN_DECLARE_PARTICLE_PRESET(CCParticleSpiral)
FN_DECLARE_PARTICLE_PRESET(CCParticleExplosion)
FN_DECLARE_PARTICLE_PRESET(CCParticleSmoke)
FN_DECLARE_PARTICLE_PRESET(CCParticleSnow)
FN_DECLARE_PARTICLE_PRESET(CCParticleRain)

#undef FN_DECLARE_PARTICLE_PRESET

NS_FN_END

#endif
