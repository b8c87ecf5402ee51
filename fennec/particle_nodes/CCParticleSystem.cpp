// The emitter's properties, blend rules, birth of a particle and the per-frame step. Reading
// an emitter from a property list lives in CCParticleSystemFile.cpp.
#include "particle_nodes/CCParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ccMacros.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

// Keeps the live particles packed at the front of one array: a birth is written at the live count,
// and a death is filled with the last live record. A step scales the frame time, pays for births
// out of stored time, then, while the node is visible, ages and moves the live particles and
// passes each drawing position to the quad hook. initParticle turns the properties and their
// variances into start values and changes per second, so most setters affect only later births.
// Initialisation must come first, because it allocates the array and resets mode, blending and
// position type; the emitter mode comes next, then that mode's own properties.
NS_FN_BEGIN

namespace {

// The process-wide generator, in single precision: value + variance x (2r - 1), r in 0..1.
inline float randomMinus1To1()
{
    // Both operands are cast before dividing, since an integer division would give 0 for nearly
    // every draw. RAND_MAX itself can be drawn, so both ends, -1 and 1, are reachable.
    return 2.0f * (static_cast<float>(rand()) / static_cast<float>(RAND_MAX)) - 1.0f;
}

// Spreads evenly on both sides of the value: 10 with variance 2 gives 8 to 12. Each call uses up
// one draw even when the variance is 0, so a zero variance does not shift the draws that follow.
inline float vary(float value, float variance)
{
    return value + variance * randomMinus1To1();
}

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr unsigned int kDefaultTotalParticles = 150;

// For colours already multiplied by their alpha: the source is added as it is, and only the
// background is scaled down. It is also the value that updateBlendFunc recognises as the default
// and may replace.
const ccBlendFunc kPremultipliedBlend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
// For textures whose colours are not yet multiplied by alpha; the blend stage does that
// multiplication through GL_SRC_ALPHA.
const ccBlendFunc kStraightAlphaBlend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// The background keeps its full weight, so overlapping particles add up and grow brighter.
const ccBlendFunc kAdditiveBlend = {GL_SRC_ALPHA, GL_ONE};

inline bool sameBlend(const ccBlendFunc& a, const ccBlendFunc& b)
{
    return a.src == b.src && a.dst == b.dst;
}

// A change per second that reaches `to` from `from` over the particle's life. A particle born
// with no life dies in its first step before any change is applied, so it gets none.
inline float perSecond(float from, float to, float timeToLive)
{
    // From 1 to 0 over 2 seconds gives -0.5 per second. The test also keeps a zero life from
    // dividing by zero and putting infinities into the record.
    return timeToLive > 0 ? (to - from) / timeToLive : 0.0f;
}

}  // namespace

// Leaves the emitter harmless to destroy before any initialiser has run: the particle pointer is
// null, which free accepts. With an emission rate of 0, update gives birth to nothing even though
// the active flag is already set.
CCParticleSystem::CCParticleSystem()
    : m_fElapsed(0)
    , m_pParticles(nullptr)
    , m_fEmitCounter(0)
    , m_uParticleIdx(0)
    , m_pBatchNode(nullptr)
    , m_uAtlasIndex(0)
    , m_uAllocatedParticles(0)
    , m_bIsActive(true)
    , m_uParticleCount(0)
    , m_fDuration(0)
    , m_tSourcePosition(CCPointZero)
    , m_tPosVar(CCPointZero)
    , m_fLife(0)
    , m_fLifeVar(0)
    , m_fAngle(0)
    , m_fAngleVar(0)
    , m_nEmitterMode(kCCParticleModeGravity)
    , m_fStartSize(0)
    , m_fStartSizeVar(0)
    , m_fEndSize(0)
    , m_fEndSizeVar(0)
    , m_tStartColor(ccc4f(0, 0, 0, 0))
    , m_tStartColorVar(ccc4f(0, 0, 0, 0))
    , m_tEndColor(ccc4f(0, 0, 0, 0))
    , m_tEndColorVar(ccc4f(0, 0, 0, 0))
    , m_fStartSpin(0)
    , m_fStartSpinVar(0)
    , m_fEndSpin(0)
    , m_fEndSpinVar(0)
    , m_fEmissionRate(0)
    , m_uTotalParticles(0)
    , m_pTexture(nullptr)
    , m_tBlendFunc(kPremultipliedBlend)
    , m_bOpacityModifyRGB(false)
    , m_ePositionType(kCCPositionTypeFree)
    , m_bIsAutoRemoveOnFinish(false)
    , m_fTimeScale(1.0f)
{
    modeA.gravity = CCPointZero;
    modeA.speed = 0;
    modeA.speedVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.rotationIsDir = false;
    modeB.startRadius = 0;
    modeB.startRadiusVar = 0;
    modeB.endRadius = 0;
    modeB.endRadiusVar = 0;
    modeB.rotatePerSecond = 0;
    modeB.rotatePerSecondVar = 0;
}

// The array comes from calloc, so it goes back through free. Only the texture reference is
// released; the batch node is a plain pointer that this class never retained.
CCParticleSystem::~CCParticleSystem()
{
    free(m_pParticles);
    m_pParticles = nullptr;
    CC_SAFE_RELEASE(m_pTexture);
}

bool CCParticleSystem::init()
{
    return initWithTotalParticles(kDefaultTotalParticles);
}

// Replaces the particle array and puts mode, blend function, position type and auto-removal back
// to their defaults, so properties of that kind must be set after this call.
bool CCParticleSystem::initWithTotalParticles(unsigned int numberOfParticles)
{
    m_uTotalParticles = numberOfParticles;
    free(m_pParticles);
    // Asks for at least one record, because calloc of zero elements may return null, which the
    // test below would take for lack of memory. The zero fill gives unused records a life of 0.
    m_pParticles = static_cast<tCCParticle*>(calloc(numberOfParticles > 0 ? numberOfParticles : 1, sizeof(tCCParticle)));
    if (m_pParticles == nullptr) {
        CCLog("Particle system: not enough memory");
        m_uAllocatedParticles = 0;
        return false;
    }
    // The real capacity is kept apart from the usable total, which setTotalParticles can lower and
    // raise again up to this number.
    m_uAllocatedParticles = numberOfParticles;
    if (m_pBatchNode != nullptr) {
        // Slots start out matching the record numbers. Deaths shuffle them later, but each slot
        // still belongs to exactly one record.
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
            m_pParticles[i].atlasIndex = i;
        }
    }
    m_bIsActive = true;
    m_tBlendFunc = kPremultipliedBlend;
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    // Priority 1: emitters step after every priority-0 update of the frame, so they see where
    // game code moved them.
    scheduleUpdateWithPriority(1);
    return true;
}

// ---------------------------------------------------------------- life cycle

bool CCParticleSystem::addParticle()
{
    if (isFull()) {
        return false;
    }
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

// Fills every value that the step will advance. Lifetime is settled first, because all the
// per-second changes are divided by it; the motion block is filled for the current mode only, so
// the mode should be chosen before particles are born.
void CCParticleSystem::initParticle(tCCParticle* particle)
{
    // The draws happen in a fixed order, so that a seeded generator gives identical emitters.
    particle->timeToLive = vary(m_fLife, m_fLifeVar);
    // The negated comparison catches NaN as well as negative lives, which a plain test for less
    // than zero would let through.
    if (!(particle->timeToLive > 0)) {
        particle->timeToLive = 0;
    }
    const float ttl = particle->timeToLive;

    particle->pos.x = vary(m_tSourcePosition.x, m_tPosVar.x);
    particle->pos.y = vary(m_tSourcePosition.y, m_tPosVar.y);

    ccColor4F start;
    // Start and end are clamped before the difference is taken, so the colour moves between two
    // valid ends. A start of 0.9 that varies to 1.2 is born at 1, and its change is measured from
    // 1.
    start.r = clampf(vary(m_tStartColor.r, m_tStartColorVar.r), 0, 1);
    start.g = clampf(vary(m_tStartColor.g, m_tStartColorVar.g), 0, 1);
    start.b = clampf(vary(m_tStartColor.b, m_tStartColorVar.b), 0, 1);
    start.a = clampf(vary(m_tStartColor.a, m_tStartColorVar.a), 0, 1);
    ccColor4F end;
    end.r = clampf(vary(m_tEndColor.r, m_tEndColorVar.r), 0, 1);
    end.g = clampf(vary(m_tEndColor.g, m_tEndColorVar.g), 0, 1);
    end.b = clampf(vary(m_tEndColor.b, m_tEndColorVar.b), 0, 1);
    end.a = clampf(vary(m_tEndColor.a, m_tEndColorVar.a), 0, 1);
    particle->color = start;
    particle->deltaColor.r = perSecond(start.r, end.r, ttl);
    particle->deltaColor.g = perSecond(start.g, end.g, ttl);
    particle->deltaColor.b = perSecond(start.b, end.b, ttl);
    particle->deltaColor.a = perSecond(start.a, end.a, ttl);

    float startSize = vary(m_fStartSize, m_fStartSizeVar);
    if (!(startSize > 0)) {
        startSize = 0;
    }
    particle->size = startSize;
    // The marker is compared with the property itself, before any variance, so the end size
    // variance is ignored here and no random number is drawn for it.
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize) {
        particle->deltaSize = 0;
    } else {
        float endSize = vary(m_fEndSize, m_fEndSizeVar);
        if (!(endSize > 0)) {
            endSize = 0;
        }
        particle->deltaSize = perSecond(startSize, endSize, ttl);
    }

    const float startSpin = vary(m_fStartSpin, m_fStartSpinVar);
    const float endSpin = vary(m_fEndSpin, m_fEndSpinVar);
    particle->rotation = startSpin;
    particle->deltaRotation = perSecond(startSpin, endSpin, ttl);

    // Records where the emitter was at birth, in the same space that update uses for the current
    // position. Grouped emitters skip it because update never reads startPos for them.
    if (m_ePositionType == kCCPositionTypeFree) {
        particle->startPos = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        particle->startPos = m_obPosition;
    }

    const float angle = vary(m_fAngle, m_fAngleVar) * kDegreesToRadians;

    if (m_nEmitterMode == kCCParticleModeGravity) {
        const float speed = vary(modeA.speed, modeA.speedVar);
        particle->modeA.dir = ccp(cosf(angle) * speed, sinf(angle) * speed);
        particle->modeA.radialAccel = vary(modeA.radialAccel, modeA.radialAccelVar);
        particle->modeA.tangentialAccel = vary(modeA.tangentialAccel, modeA.tangentialAccelVar);
        if (modeA.rotationIsDir) {
            // Overwrites the start spin drawn above. ccpToAngle gives radians, and the sign is
            // flipped for the sprite's rotation: a direction straight up, 90 degrees, becomes -90.
            // This happens at birth only; later steps add deltaRotation and do not follow a
            // changing direction.
            particle->rotation = -(ccpToAngle(particle->modeA.dir) * kRadiansToDegrees);
        }
    } else {
        const float startRadius = vary(modeB.startRadius, modeB.startRadiusVar);
        // Drawn even when the marker below makes it unused, so the marker does not change the
        // number of random draws in this mode.
        const float endRadius = vary(modeB.endRadius, modeB.endRadiusVar);
        particle->modeB.radius = startRadius;
        particle->modeB.deltaRadius = modeB.endRadius == kCCParticleStartRadiusEqualToEndRadius
                                          ? 0.0f
                                          : perSecond(startRadius, endRadius, ttl);
        particle->modeB.angle = angle;
        // Despite the field's name it holds radians per second, because update adds it directly to
        // an angle that goes into cosf and sinf. A property of 180 is stored as about 3.14.
        particle->modeB.degreesPerSecond = vary(modeB.rotatePerSecond, modeB.rotatePerSecondVar) * kDegreesToRadians;
    }
}

// Ends emission only; particles already alive go on until their time runs out. Clearing the
// counter keeps leftover time from producing births if the emitter is started again.
void CCParticleSystem::stopSystem()
{
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

// Restarts emission and expires the live particles instead of setting the count to 0. The next
// visible step then removes them along the normal death path, which also switches off their quads
// in a batch node.
void CCParticleSystem::resetSystem()
{
    m_bIsActive = true;
    m_fElapsed = 0;
    for (m_uParticleIdx = 0; m_uParticleIdx < m_uParticleCount; ++m_uParticleIdx) {
        m_pParticles[m_uParticleIdx].timeToLive = 0;
    }
}

// The comparison is not a plain equality because setTotalParticles can drop the total below the
// live count. Births then wait until enough particles have died.
bool CCParticleSystem::isFull()
{
    return m_uParticleCount >= m_uTotalParticles;
}

// ---------------------------------------------------------------- the step

void CCParticleSystem::update(float dt)
{
    // Scaling once here makes emission, duration, aging and motion all run at the same speed; a
    // scale of 0 freezes them together.
    dt *= m_fTimeScale;

    // With a rate of 0 the whole block is skipped, so elapsed time stands still too and the
    // duration cannot run out.
    if (m_bIsActive && m_fEmissionRate != 0) {
        // Seconds per particle, not particles per second. At an emission rate of 10 this is 0.1; a
        // step of 0.25 from an empty counter gives two births and carries 0.05 over to the next
        // step.
        const float rate = 1.0f / m_fEmissionRate;
        // A full emitter stores no time, so it does not burst when particles die.
        if (m_uParticleCount < m_uTotalParticles) {
            m_fEmitCounter += dt;
        }
        while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate) {
            addParticle();
            m_fEmitCounter -= rate;
        }
        m_fElapsed += dt;
        // Tested after the births, so the step that passes the duration still emits its share. The
        // marker for endless emission must be excluded, as -1 is below any elapsed time.
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed) {
            stopSystem();
        }
    }

    m_uParticleIdx = 0;

    // Taken after the births, so a particle born in this step has the same start position and is
    // drawn without any offset.
    CCPoint currentPosition = CCPointZero;
    if (m_ePositionType == kCCPositionTypeFree) {
        currentPosition = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        currentPosition = m_obPosition;
    }

    // A hidden emitter still emits and counts its duration, but its particles neither age nor move
    // until it is shown again.
    if (m_bVisible) {
        while (m_uParticleIdx < m_uParticleCount) {
            tCCParticle* p = &m_pParticles[m_uParticleIdx];
            // Particles born earlier in this same step are aged too, so a new particle loses one
            // step of life before it is first drawn.
            p->timeToLive -= dt;

            if (p->timeToLive > 0) {
                if (m_nEmitterMode == kCCParticleModeGravity) {
                    CCPoint radial = CCPointZero;
                    // The radial direction is measured from the emitter's origin.
                    if (p->pos.x != 0 || p->pos.y != 0) {
                        // Only normalised away from the origin, where the vector has no length and
                        // therefore no direction; there just gravity acts.
                        radial = ccpNormalize(p->pos);
                    }
                    // The radial direction turned a quarter counter-clockwise: (1, 0) becomes (0,
                    // 1). It must be taken before radial is scaled, or the radial acceleration
                    // would leak into it.
                    CCPoint tangential = ccp(-radial.y, radial.x);
                    tangential = ccpMult(tangential, p->modeA.tangentialAccel);
                    radial = ccpMult(radial, p->modeA.radialAccel);
                    const CCPoint acceleration = ccpAdd(ccpAdd(radial, tangential), modeA.gravity);
                    // Velocity changes first and the new velocity moves the particle. With
                    // direction (0, 5), gravity (0, -10) and a step of 0.1, the velocity becomes
                    // (0, 4) and the particle rises by 0.4.
                    p->modeA.dir = ccpAdd(p->modeA.dir, ccpMult(acceleration, dt));
                    p->pos = ccpAdd(p->pos, ccpMult(p->modeA.dir, dt));
                } else {
                    p->modeB.angle += p->modeB.degreesPerSecond * dt;
                    p->modeB.radius += p->modeB.deltaRadius * dt;
                    // The position is rebuilt from angle and radius, which replaces the source
                    // position drawn at birth. The minus signs put angle 0 on the left: radius 10
                    // gives (-10, 0).
                    p->pos.x = -cosf(p->modeB.angle) * p->modeB.radius;
                    p->pos.y = -sinf(p->modeB.angle) * p->modeB.radius;
                }

                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                p->size += p->deltaSize * dt;
                // Keeps rounding near the end of a shrinking particle from handing a negative size
                // to the renderer.
                if (p->size < 0) {
                    p->size = 0;
                }
                p->rotation += p->deltaRotation * dt;

                // The record keeps the uncorrected position; only the drawing position follows
                // the position type.
                CCPoint drawPosition = p->pos;
                if (m_ePositionType == kCCPositionTypeFree || m_ePositionType == kCCPositionTypeRelative) {
                    // Takes back the distance the emitter has moved since the birth. Born with the
                    // emitter at x 100 and now at 130, a particle at x 5 is drawn at -25, which is
                    // still 105 outside the emitter.
                    drawPosition = ccpSub(p->pos, ccpSub(currentPosition, p->startPos));
                }
                // A batch node draws its emitters in its own space, without their transforms.
                if (m_pBatchNode != nullptr) {
                    drawPosition.x += m_obPosition.x;
                    drawPosition.y += m_obPosition.y;
                }
                updateQuadWithParticle(p, drawPosition);
                ++m_uParticleIdx;
            } else {
                // The last live record fills the hole; it keeps its own quad slot, and the
                // freed slot goes with the free record that the next birth uses.
                const unsigned int freedAtlasIndex = p->atlasIndex;
                const unsigned int last = m_uParticleCount - 1;
                // With live records in slots 0, 1 and 2, the death of the first copies the third
                // over it, still in slot 2. The third record, now free, takes slot 0 below, so no
                // slot is lost or shared.
                if (m_uParticleIdx != last) {
                    *p = m_pParticles[last];
                }
                if (m_pBatchNode != nullptr) {
                    m_pBatchNode->disableParticle(m_uAtlasIndex + freedAtlasIndex);
                    m_pParticles[last].atlasIndex = freedAtlasIndex;
                }
                --m_uParticleCount;
                // The moved particle is aged in this same pass: the index stays.
                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
                    // Removal may drop the last reference to this emitter, so no member may be
                    // touched afterwards. That is why the function returns at once and skips
                    // postStep.
                    unscheduleUpdate();
                    if (m_pParent != nullptr) {
                        m_pParent->removeChild(this, true);
                    }
                    return;
                }
            }
        }
    }

    // A batched emitter has written its quads through the batch node, so it needs no closing step
    // of its own.
    if (m_pBatchNode == nullptr) {
        postStep();
    }
}

// Ages nothing, but hands every live particle of a visible emitter to the renderer again and
// clears out those with no life left, such as after resetSystem.
void CCParticleSystem::updateWithNoTime()
{
    update(0.0f);
}

void CCParticleSystem::updateQuadWithParticle(tCCParticle*, const CCPoint&) {}

void CCParticleSystem::postStep() {}

// ---------------------------------------------------------------- texture and blending

CCTexture2D* CCParticleSystem::getTexture()
{
    return m_pTexture;
}

void CCParticleSystem::setTexture(CCTexture2D* texture)
{
    if (m_pTexture == texture) {
        return;
    }
    // Retained before the old one is released, so the new texture stays alive even if the old one
    // held the last reference to it.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    updateBlendFunc();
}

ccBlendFunc CCParticleSystem::getBlendFunc()
{
    return m_tBlendFunc;
}

void CCParticleSystem::setBlendFunc(ccBlendFunc blendFunc)
{
    if (sameBlend(m_tBlendFunc, blendFunc)) {
        return;
    }
    m_tBlendFunc = blendFunc;
    updateBlendFunc();
}

// Runs after either the texture or the blend function was stored. Without a texture nothing is
// decided, so a function set early is judged once a texture arrives. Only the premultiplied
// default is adapted to the texture; any other function is kept, with the opacity flag off.
void CCParticleSystem::updateBlendFunc()
{
    CCAssert(!m_pBatchNode, "Can't change blending functions when the particle is being batched");
    if (m_pTexture == nullptr) {
        return;
    }
    const bool premultiplied = m_pTexture->hasPremultipliedAlpha();
    m_bOpacityModifyRGB = false;
    if (sameBlend(m_tBlendFunc, kPremultipliedBlend)) {
        if (premultiplied) {
            m_bOpacityModifyRGB = true;
        } else {
            m_tBlendFunc = kStraightAlphaBlend;
        }
    }
}

bool CCParticleSystem::isBlendAdditive()
{
    return sameBlend(m_tBlendFunc, kAdditiveBlend);
}

// Switching off does not bring back an earlier custom function; it picks the default that fits the
// texture, or the premultiplied one when there is no texture.
void CCParticleSystem::setBlendAdditive(bool additive)
{
    if (additive) {
        m_tBlendFunc = kAdditiveBlend;
    } else if (m_pTexture != nullptr && !m_pTexture->hasPremultipliedAlpha()) {
        m_tBlendFunc = kStraightAlphaBlend;
    } else {
        m_tBlendFunc = kPremultipliedBlend;
    }
}

// ---------------------------------------------------------------- batching

CCParticleBatchNode* CCParticleSystem::getBatchNode()
{
    return m_pBatchNode;
}

// A new batch node starts again with slots equal to record numbers. Setting the same node returns
// early, which preserves the slot order that deaths have built up.
void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode)
{
    if (m_pBatchNode == batchNode) {
        return;
    }
    m_pBatchNode = batchNode;
    if (batchNode != nullptr) {
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
            m_pParticles[i].atlasIndex = i;
        }
    }
}

unsigned int CCParticleSystem::getAtlasIndex()
{
    return m_uAtlasIndex;
}

// Only the base of this emitter's range: the step adds a record's own slot to it, so base 100 and
// slot 3 address quad 103.
void CCParticleSystem::setAtlasIndex(unsigned int index)
{
    m_uAtlasIndex = index;
}

// ---------------------------------------------------------------- plain accessors

unsigned int CCParticleSystem::getParticleCount()
{
    return m_uParticleCount;
}

bool CCParticleSystem::isActive()
{
    return m_bIsActive;
}

float CCParticleSystem::getDuration()
{
    return m_fDuration;
}

void CCParticleSystem::setDuration(float duration)
{
    m_fDuration = duration;
}

const CCPoint& CCParticleSystem::getSourcePosition()
{
    return m_tSourcePosition;
}

void CCParticleSystem::setSourcePosition(const CCPoint& position)
{
    m_tSourcePosition = position;
}

const CCPoint& CCParticleSystem::getPosVar()
{
    return m_tPosVar;
}

void CCParticleSystem::setPosVar(const CCPoint& posVar)
{
    m_tPosVar = posVar;
}

float CCParticleSystem::getLife()
{
    return m_fLife;
}

void CCParticleSystem::setLife(float life)
{
    m_fLife = life;
}

float CCParticleSystem::getLifeVar()
{
    return m_fLifeVar;
}

void CCParticleSystem::setLifeVar(float lifeVar)
{
    m_fLifeVar = lifeVar;
}

float CCParticleSystem::getAngle()
{
    return m_fAngle;
}

void CCParticleSystem::setAngle(float angle)
{
    m_fAngle = angle;
}

float CCParticleSystem::getAngleVar()
{
    return m_fAngleVar;
}

void CCParticleSystem::setAngleVar(float angleVar)
{
    m_fAngleVar = angleVar;
}

// The mode groups: each accessor refuses the other mode's emitter.
static void requireGravityMode(int mode)
{
    CCAssert(mode == kCCParticleModeGravity, "Particle Mode should be Gravity");
}

static void requireRadiusMode(int mode)
{
    CCAssert(mode == kCCParticleModeRadius, "Particle Mode should be Radius");
}

const CCPoint& CCParticleSystem::getGravity()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.gravity;
}

// Unlike the other gravity-mode properties, this is read in each step, so a change also bends the
// paths of particles already in flight.
void CCParticleSystem::setGravity(const CCPoint& gravity)
{
    requireGravityMode(m_nEmitterMode);
    modeA.gravity = gravity;
}

float CCParticleSystem::getSpeed()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.speed;
}

void CCParticleSystem::setSpeed(float speed)
{
    requireGravityMode(m_nEmitterMode);
    modeA.speed = speed;
}

float CCParticleSystem::getSpeedVar()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.speedVar;
}

void CCParticleSystem::setSpeedVar(float speedVar)
{
    requireGravityMode(m_nEmitterMode);
    modeA.speedVar = speedVar;
}

float CCParticleSystem::getTangentialAccel()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.tangentialAccel;
}

void CCParticleSystem::setTangentialAccel(float accel)
{
    requireGravityMode(m_nEmitterMode);
    modeA.tangentialAccel = accel;
}

float CCParticleSystem::getTangentialAccelVar()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.tangentialAccelVar;
}

void CCParticleSystem::setTangentialAccelVar(float accelVar)
{
    requireGravityMode(m_nEmitterMode);
    modeA.tangentialAccelVar = accelVar;
}

float CCParticleSystem::getRadialAccel()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.radialAccel;
}

void CCParticleSystem::setRadialAccel(float accel)
{
    requireGravityMode(m_nEmitterMode);
    modeA.radialAccel = accel;
}

float CCParticleSystem::getRadialAccelVar()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.radialAccelVar;
}

void CCParticleSystem::setRadialAccelVar(float accelVar)
{
    requireGravityMode(m_nEmitterMode);
    modeA.radialAccelVar = accelVar;
}

bool CCParticleSystem::getRotationIsDir()
{
    requireGravityMode(m_nEmitterMode);
    return modeA.rotationIsDir;
}

void CCParticleSystem::setRotationIsDir(bool rotationIsDir)
{
    requireGravityMode(m_nEmitterMode);
    modeA.rotationIsDir = rotationIsDir;
}

float CCParticleSystem::getStartRadius()
{
    requireRadiusMode(m_nEmitterMode);
    return modeB.startRadius;
}

void CCParticleSystem::setStartRadius(float startRadius)
{
    requireRadiusMode(m_nEmitterMode);
    modeB.startRadius = startRadius;
}

float CCParticleSystem::getStartRadiusVar()
{
    requireRadiusMode(m_nEmitterMode);
    return modeB.startRadiusVar;
}

void CCParticleSystem::setStartRadiusVar(float startRadiusVar)
{
    requireRadiusMode(m_nEmitterMode);
    modeB.startRadiusVar = startRadiusVar;
}

float CCParticleSystem::getEndRadius()
{
    requireRadiusMode(m_nEmitterMode);
    return modeB.endRadius;
}

void CCParticleSystem::setEndRadius(float endRadius)
{
    requireRadiusMode(m_nEmitterMode);
    modeB.endRadius = endRadius;
}

float CCParticleSystem::getEndRadiusVar()
{
    requireRadiusMode(m_nEmitterMode);
    return modeB.endRadiusVar;
}

void CCParticleSystem::setEndRadiusVar(float endRadiusVar)
{
    requireRadiusMode(m_nEmitterMode);
    modeB.endRadiusVar = endRadiusVar;
}

float CCParticleSystem::getRotatePerSecond()
{
    requireRadiusMode(m_nEmitterMode);
    return modeB.rotatePerSecond;
}

// Given in degrees and converted when a particle is born, so particles already circling keep their
// speed.
void CCParticleSystem::setRotatePerSecond(float degrees)
{
    requireRadiusMode(m_nEmitterMode);
    modeB.rotatePerSecond = degrees;
}

float CCParticleSystem::getRotatePerSecondVar()
{
    requireRadiusMode(m_nEmitterMode);
    return modeB.rotatePerSecondVar;
}

void CCParticleSystem::setRotatePerSecondVar(float degrees)
{
    requireRadiusMode(m_nEmitterMode);
    modeB.rotatePerSecondVar = degrees;
}

float CCParticleSystem::getStartSize()
{
    return m_fStartSize;
}

void CCParticleSystem::setStartSize(float startSize)
{
    m_fStartSize = startSize;
}

float CCParticleSystem::getStartSizeVar()
{
    return m_fStartSizeVar;
}

void CCParticleSystem::setStartSizeVar(float sizeVar)
{
    m_fStartSizeVar = sizeVar;
}

float CCParticleSystem::getEndSize()
{
    return m_fEndSize;
}

// A value of -1 is the marker for a constant size, not a size; other values below zero are raised
// to 0 at birth.
void CCParticleSystem::setEndSize(float endSize)
{
    m_fEndSize = endSize;
}

float CCParticleSystem::getEndSizeVar()
{
    return m_fEndSizeVar;
}

void CCParticleSystem::setEndSizeVar(float sizeVar)
{
    m_fEndSizeVar = sizeVar;
}

const ccColor4F& CCParticleSystem::getStartColor()
{
    return m_tStartColor;
}

// Values outside 0..1 are stored as given and clamped only after the variance has been applied at
// birth.
void CCParticleSystem::setStartColor(const ccColor4F& color)
{
    m_tStartColor = color;
}

const ccColor4F& CCParticleSystem::getStartColorVar()
{
    return m_tStartColorVar;
}

void CCParticleSystem::setStartColorVar(const ccColor4F& color)
{
    m_tStartColorVar = color;
}

const ccColor4F& CCParticleSystem::getEndColor()
{
    return m_tEndColor;
}

void CCParticleSystem::setEndColor(const ccColor4F& color)
{
    m_tEndColor = color;
}

const ccColor4F& CCParticleSystem::getEndColorVar()
{
    return m_tEndColorVar;
}

void CCParticleSystem::setEndColorVar(const ccColor4F& color)
{
    m_tEndColorVar = color;
}

float CCParticleSystem::getStartSpin()
{
    return m_fStartSpin;
}

void CCParticleSystem::setStartSpin(float spin)
{
    m_fStartSpin = spin;
}

float CCParticleSystem::getStartSpinVar()
{
    return m_fStartSpinVar;
}

void CCParticleSystem::setStartSpinVar(float spin)
{
    m_fStartSpinVar = spin;
}

float CCParticleSystem::getEndSpin()
{
    return m_fEndSpin;
}

// The angle reached at death, not a speed: from 0 to 360 over a life of 2 seconds turns the
// particle by 180 degrees per second.
void CCParticleSystem::setEndSpin(float spin)
{
    m_fEndSpin = spin;
}

float CCParticleSystem::getEndSpinVar()
{
    return m_fEndSpinVar;
}

void CCParticleSystem::setEndSpinVar(float spin)
{
    m_fEndSpinVar = spin;
}

float CCParticleSystem::getEmissionRate()
{
    return m_fEmissionRate;
}

void CCParticleSystem::setEmissionRate(float rate)
{
    m_fEmissionRate = rate;
}

unsigned int CCParticleSystem::getTotalParticles()
{
    return m_uTotalParticles;
}

// Changes the limit without touching the array. Lowering it removes no live particles; it only
// holds back births until the count has fallen below the new total.
void CCParticleSystem::setTotalParticles(unsigned int totalParticles)
{
    CCAssert(totalParticles <= m_uAllocatedParticles, "Particle: resizing particle array only supported for quads");
    m_uTotalParticles = totalParticles;
}

bool CCParticleSystem::getOpacityModifyRGB()
{
    return m_bOpacityModifyRGB;
}

// Lasts only until the next change of texture or blend function, when updateBlendFunc works the
// flag out again.
void CCParticleSystem::setOpacityModifyRGB(bool value)
{
    m_bOpacityModifyRGB = value;
}

float CCParticleSystem::getTimeScale()
{
    return m_fTimeScale;
}

void CCParticleSystem::setTimeScale(float scale)
{
    m_fTimeScale = scale;
}

tCCPositionType CCParticleSystem::getPositionType()
{
    return m_ePositionType;
}

void CCParticleSystem::setPositionType(tCCPositionType type)
{
    m_ePositionType = type;
}

bool CCParticleSystem::isAutoRemoveOnFinish()
{
    return m_bIsAutoRemoveOnFinish;
}

void CCParticleSystem::setAutoRemoveOnFinish(bool autoRemove)
{
    m_bIsAutoRemoveOnFinish = autoRemove;
}

int CCParticleSystem::getEmitterMode()
{
    return m_nEmitterMode;
}

// The settings of the two modes live in separate structs, so switching loses neither. The
// mode-specific accessors check this value, so it has to be set before them.
void CCParticleSystem::setEmitterMode(int mode)
{
    m_nEmitterMode = mode;
}

void CCParticleSystem::setScale(float scale)
{
    CCNode::setScale(scale);
}

void CCParticleSystem::setScaleX(float scaleX)
{
    CCNode::setScaleX(scaleX);
}

void CCParticleSystem::setScaleY(float scaleY)
{
    CCNode::setScaleY(scaleY);
}

void CCParticleSystem::setRotation(float rotation)
{
    CCNode::setRotation(rotation);
}

NS_FN_END
