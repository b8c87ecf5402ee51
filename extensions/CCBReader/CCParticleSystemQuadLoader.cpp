/*
 * Turns the property records of a particle emitter into setter calls on a CCParticleSystem. The
 * node comes from createCCNode, and the inherited parsing then calls one handler per property
 * type, which matches the name and sets the value. Properties that pair a value with a variance go
 * through a table of setters, except the colours, which are matched by hand. A name that is not
 * matched goes to the CCNodeLoader handler of the same type, while a matched name with an unusable
 * value stops here and leaves the emitter's setting as it was.
 */
#include "CCParticleSystemQuadLoader.h"

#include <cstring>

#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCCommon.h"

namespace fennec {
namespace extension {

namespace {

// Points to a member of the base class CCParticleSystem, so it can be called on the quad system
// through a base pointer.
typedef void (CCParticleSystem::*FloatSetter)(float);

// A FloatVar property sets a value and its variance.
struct FloatVarSetters
{
    // Compared by strcmp, so it must equal the name in the scene file, case included.
    const char* name;
    FloatSetter value;
    FloatSetter variance;
};

// A further value and variance pair needs just a row here. Both setters have the same type, so the
// compiler cannot tell when they are swapped or taken from different properties. The names are
// distinct, so the order of rows does not matter.
const FloatVarSetters kFloatVarSetters[] = {
    {"life", &CCParticleSystem::setLife, &CCParticleSystem::setLifeVar},
    {"startSize", &CCParticleSystem::setStartSize, &CCParticleSystem::setStartSizeVar},
    {"endSize", &CCParticleSystem::setEndSize, &CCParticleSystem::setEndSizeVar},
    {"startSpin", &CCParticleSystem::setStartSpin, &CCParticleSystem::setStartSpinVar},
    {"endSpin", &CCParticleSystem::setEndSpin, &CCParticleSystem::setEndSpinVar},
    {"angle", &CCParticleSystem::setAngle, &CCParticleSystem::setAngleVar},
    {"speed", &CCParticleSystem::setSpeed, &CCParticleSystem::setSpeedVar},
    {"tangentialAccel", &CCParticleSystem::setTangentialAccel, &CCParticleSystem::setTangentialAccelVar},
    {"radialAccel", &CCParticleSystem::setRadialAccel, &CCParticleSystem::setRadialAccelVar},
    {"startRadius", &CCParticleSystem::setStartRadius, &CCParticleSystem::setStartRadiusVar},
    {"endRadius", &CCParticleSystem::setEndRadius, &CCParticleSystem::setEndRadiusVar},
    {"rotatePerSecond", &CCParticleSystem::setRotatePerSecond, &CCParticleSystem::setRotatePerSecondVar},
};

} // namespace

CCParticleSystemQuadLoader* CCParticleSystemQuadLoader::loader()
{
    return newAutoreleasedLoader<CCParticleSystemQuadLoader>();
}

// The handlers below cast the node to CCParticleSystem without a check and rely on this being the
// class created.
CCNode* CCParticleSystemQuadLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCParticleSystemQuad::create();
}

void CCParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent,
                                                                const char* pPropertyName, int pIntegerLabeled,
                                                                CCBReader* pCCBReader)
{
    // The name is tested before the value, so the mode check never touches a labelled integer that
    // belongs to the base class.
    if (strcmp(pPropertyName, "emitterMode") != 0)
    {
        CCNodeLoader::onHandlePropTypeIntegerLabeled(pNode, pParent, pPropertyName, pIntegerLabeled, pCCBReader);
        return;
    }
    // The emitter knows two modes; any other value would leave its particles unmoved.
    if (pIntegerLabeled == kCCParticleModeGravity || pIntegerLabeled == kCCParticleModeRadius)
        static_cast<CCParticleSystem*>(pNode)->setEmitterMode(pIntegerLabeled);
    else
        CCLog("CCBReader: unknown emitter mode %d is ignored", pIntegerLabeled);
}

void CCParticleSystemQuadLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                       CCPoint pPoint, CCBReader* pCCBReader)
{
    // The cast alone does nothing to the node; a setter runs only once a name matches.
    CCParticleSystem* system = static_cast<CCParticleSystem*>(pNode);
    if (strcmp(pPropertyName, "posVar") == 0)
        system->setPosVar(pPoint);
    else if (strcmp(pPropertyName, "gravity") == 0)
        system->setGravity(pPoint);
    else
        CCNodeLoader::onHandlePropTypePoint(pNode, pParent, pPropertyName, pPoint, pCCBReader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                       float pFloat, CCBReader* pCCBReader)
{
    CCParticleSystem* system = static_cast<CCParticleSystem*>(pNode);
    // Both values are passed on as read, with no range check here, unlike the particle count
    // below.
    if (strcmp(pPropertyName, "emissionRate") == 0)
        system->setEmissionRate(pFloat);
    else if (strcmp(pPropertyName, "duration") == 0)
        system->setDuration(pFloat);
    else
        CCNodeLoader::onHandlePropTypeFloat(pNode, pParent, pPropertyName, pFloat, pCCBReader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                         int pInteger, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "totalParticles") != 0)
    {
        CCNodeLoader::onHandlePropTypeInteger(pNode, pParent, pPropertyName, pInteger, pCCBReader);
        return;
    }
    // The setter takes an unsigned count. Without this test -1 would turn into 4294967295 with a
    // 32-bit unsigned int. Zero passes.
    if (pInteger >= 0)
        static_cast<CCParticleSystem*>(pNode)->setTotalParticles(static_cast<unsigned int>(pInteger));
    else
        CCLog("CCBReader: a negative particle count (%d) is ignored", pInteger);
}

void CCParticleSystemQuadLoader::onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                          float* pFloatVar, CCBReader* pCCBReader)
{
    CCParticleSystem* system = static_cast<CCParticleSystem*>(pNode);
    // For "speed" with {120, 30} the scan stops at the speed row and calls setSpeed(120) and then
    // setSpeedVar(30).
    for (const FloatVarSetters& setters : kFloatVarSetters)
        if (strcmp(pPropertyName, setters.name) == 0)
        {
            (system->*setters.value)(pFloatVar[0]);
            (system->*setters.variance)(pFloatVar[1]);
            // Leaving here keeps a handled property from also reaching the base class, which does
            // not know it.
            return;
        }
    CCNodeLoader::onHandlePropTypeFloatVar(pNode, pParent, pPropertyName, pFloatVar, pCCBReader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                            ccColor4F* pCCColor4FVar, CCBReader* pCCBReader)
{
    CCParticleSystem* system = static_cast<CCParticleSystem*>(pNode);
    if (strcmp(pPropertyName, "startColor") == 0)
    {
        // Element 0 is the colour and element 1 the variance around it, so the array must hold two
        // entries.
        system->setStartColor(pCCColor4FVar[0]);
        system->setStartColorVar(pCCColor4FVar[1]);
    }
    else if (strcmp(pPropertyName, "endColor") == 0)
    {
        system->setEndColor(pCCColor4FVar[0]);
        system->setEndColorVar(pCCColor4FVar[1]);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeColor4FVar(pNode, pParent, pPropertyName, pCCColor4FVar, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                           ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "blendFunc") == 0)
        static_cast<CCParticleSystem*>(pNode)->setBlendFunc(pCCBlendFunc);
    else
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                         CCTexture2D* pCCTexture2D, CCBReader* pCCBReader)
{
    // The name is tested before the pointer. A NULL texture under "texture" is dropped and the
    // system keeps its current one, while other names go to the base class even with a NULL
    // texture.
    if (strcmp(pPropertyName, "texture") != 0)
        CCNodeLoader::onHandlePropTypeTexture(pNode, pParent, pPropertyName, pCCTexture2D, pCCBReader);
    else if (pCCTexture2D != NULL)
        static_cast<CCParticleSystem*>(pNode)->setTexture(pCCTexture2D);
}

} // namespace extension
} // namespace fennec
