// Bodies check every value before the physics library sees it: Debian's build of the library
// aborts on a bad mass, a non-finite position or a body slept outside a space.
#include "external/chipmunk/fennec_support/CCPhysicsBody.h"

#include <algorithm>
#include <cmath>

#include "ccMacros.h"
#include "external/chipmunk/fennec_support/CCPhysicsShape.h"
#include "external/chipmunk/fennec_support/CCPhysicsVector.h"
#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"
#include "platform/CCCommon.h"
#include "support/data_support/ccCArray.h"

// Wraps a physics library body together with its shape wrappers and an optional scene node.
// Setters check their values, then write straight to the library body; position and angle setters
// also move the node at once, while update() copies the simulated position and rotation to the
// node. Angles and angular velocities change sign on the way in and out. The world pointer is null
// once detachFromWorld() has run: plain values can still be read and set, but adding shapes and
// sleeping are refused. Work that a locked space does not allow is left to the world or to a later
// update().
NS_FN_BEGIN

namespace {

// 180 divided by pi, so an angle of 1.5708 radians becomes a node rotation of 90 degrees.
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// What the shape getters answer for a body without shapes.
constexpr float kNoShapeValue = -99999.0f;

bool finite(float a) { return std::isfinite(a); }
bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

// The shape array comes autoreleased, so it is retained here and released in the destructor. Both
// velocity limits start at infinity, which no speed exceeds, so nothing is clamped until a limit
// is set.
CCPhysicsBody::CCPhysicsBody(CCPhysicsWorld* world, cpBody* body, bool ownsBody)
: m_world(world)
, m_space(world ? world->getSpace() : nullptr)
, m_body(body)
, m_shapes(CCArray::create())
, m_node(nullptr)
, m_tag(0)
, m_sleepWish(false)
, m_ownsBody(ownsBody)
, m_velocityLimit(INFINITY)
, m_angleVelocityLimit(INFINITY)
{
    m_shapes->retain();
    // Only an owned body points back to its wrapper. The space's static body can have several
    // wrappers at once, so none of them may claim its user data. updateVelocity() finds its limits
    // through this pointer.
    if (m_ownsBody) {
        cpBodySetUserData(m_body, this);
        if (cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC)
            cpBodySetVelocityUpdateFunc(m_body, &CCPhysicsBody::updateVelocity);
    }
    if (m_world)
        m_world->registerBody(this);
}

CCPhysicsBody* CCPhysicsBody::create(CCPhysicsWorld* world, float mass, float moment)
{
    CCAssert(world != nullptr, "CCPhysicsBody::create() - world is null");
    CCAssert(finite(mass) && mass > 0.0f, "CCPhysicsBody::create() - mass must be a positive finite number");
    CCAssert(finite(moment) && moment > 0.0f, "CCPhysicsBody::create() - moment must be a positive finite number");
    // The new object's only reference belongs to the autorelease pool, so a caller that keeps the
    // body must retain it.
    CCPhysicsBody* body = new CCPhysicsBody(world, cpBodyNew(mass, moment), true);
    body->autorelease();
    return body;
}

CCPhysicsBody* CCPhysicsBody::createStaticBody(CCPhysicsWorld* world)
{
    CCAssert(world != nullptr, "CCPhysicsBody::createStaticBody() - world is null");
    CCPhysicsBody* body = new CCPhysicsBody(world, cpBodyNewStatic(), true);
    body->autorelease();
    return body;
}

// Each call makes a new wrapper around the same library body. With ownsBody false, the destructor
// lets go of the shapes added through this wrapper but leaves the body itself to the space.
CCPhysicsBody* CCPhysicsBody::defaultStaticBody(CCPhysicsWorld* world)
{
    CCAssert(world != nullptr, "CCPhysicsBody::defaultStaticBody() - world is null");
    CCPhysicsBody* body = new CCPhysicsBody(world, cpSpaceGetStaticBody(world->getSpace()), false);
    body->autorelease();
    return body;
}

CCPhysicsBody::~CCPhysicsBody()
{
    // A dying body is in no world's lists (they hold references): only its shapes leave.
    unbind();
    // The shapes must leave while the world pointer and the array are still usable, and before the
    // library body they refer to is freed at the end.
    removeAllShape();
    m_shapes->release();
    if (m_world)
        m_world->unregisterBody(this);
    if (!m_ownsBody)
        return;
    // The body itself is asked for its space, because an owned body may be in none, and removing
    // it from a space it never joined would abort in the library.
    cpSpace* space = cpBodyGetSpace(m_body);
    if (space != nullptr && cpSpaceIsLocked(space)) {
        // Its shapes are still queued to leave the space: the world frees it after the step.
        m_world->freeBodyAfterStep(m_body);
        return;
    }
    if (space != nullptr)
        cpSpaceRemoveBody(space, m_body);
    cpBodyFree(m_body);
}

bool CCPhysicsBody::hasWorld(const char* operation) const
{
    if (m_world != nullptr)
        return true;
    CCLog("CCPhysicsBody::%s() - the body's world is gone", operation);
    return false;
}

// Cuts the body loose from its world while the space still exists, and leaves it usable with its
// shapes still listed. It removes things from the space directly, not through the world's queue,
// so the space must not be locked.
void CCPhysicsBody::detachFromWorld()
{
    cpSpace* space = m_space;
    // This has to come before the change of body below: the library refuses to give a shape
    // another body while the shape is still in a space.
    for (unsigned int i = 0; i < m_shapes->count(); ++i) {
        cpShape* shape = static_cast<CCPhysicsShape*>(m_shapes->objectAtIndex(i))->getShape();
        if (cpShapeGetSpace(shape) == space)
            cpSpaceRemoveShape(space, shape);
    }
    if (!m_ownsBody) {
        // The space's own static body dies with the space: carry on with one of our own.
        cpBody* own = cpBodyNewStatic();
        // Shape geometry is relative to the body, so copying position and angle keeps every shape
        // where it was.
        cpBodySetPosition(own, cpBodyGetPosition(m_body));
        cpBodySetAngle(own, cpBodyGetAngle(m_body));
        for (unsigned int i = 0; i < m_shapes->count(); ++i)
            cpShapeSetBody(static_cast<CCPhysicsShape*>(m_shapes->objectAtIndex(i))->getShape(), own);
        m_body = own;
        m_ownsBody = true;
        cpBodySetUserData(m_body, this);
    } else if (cpBodyGetSpace(m_body) == space) {
        cpSpaceRemoveBody(space, m_body);
    }
    m_world = nullptr;
    m_space = nullptr;
}

bool CCPhysicsBody::isSleeping() { return cpBodyIsSleeping(m_body); }

// The wish is cleared even when the body can not be woken right now. If the space is locked, a
// later update() finds a sleeping body without a wish and wakes it, provided a node is bound.
void CCPhysicsBody::activate()
{
    m_sleepWish = false;
    if (m_world && !m_world->isLocked())
        cpBodyActivate(m_body);
}

void CCPhysicsBody::sleep()
{
    if (!hasWorld("sleep"))
        return;
    CCAssert(cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC, "CCPhysicsBody::sleep() - a static body cannot sleep");
    const bool locked = m_world->isLocked();
    // During a step a newly added body may still be queued to join the space, and that counts as
    // being in it. Outside a step it must really be there, because cpBodySleep() is called at
    // once.
    CCAssert(cpBodyGetSpace(m_body) == m_space || (locked && m_world->isWaitingToJoin(this)),
             "CCPhysicsBody::sleep() - the body is not in a space");
    // The wish outlasts this call: while it stands, update() puts a bound body back to sleep
    // whenever something has woken it. Only activate() clears it.
    m_sleepWish = true;
    if (!locked)
        cpBodySleep(m_body);
}

float CCPhysicsBody::getMass() { return static_cast<float>(cpBodyGetMass(m_body)); }

void CCPhysicsBody::setMass(float mass)
{
    CCAssert(cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC, "CCPhysicsBody::setMass() - a static body has no mass to set");
    CCAssert(finite(mass) && mass > 0.0f, "CCPhysicsBody::setMass() - mass must be a positive finite number");
    cpBodySetMass(m_body, mass);
}

float CCPhysicsBody::getInertia() { return static_cast<float>(cpBodyGetMoment(m_body)); }

void CCPhysicsBody::setInertia(float inertia)
{
    CCAssert(cpBodyGetType(m_body) == CP_BODY_TYPE_DYNAMIC,
             "CCPhysicsBody::setInertia() - a static body has no inertia to set");
    CCAssert(finite(inertia) && inertia > 0.0f, "CCPhysicsBody::setInertia() - inertia must be a positive finite number");
    cpBodySetMoment(m_body, inertia);
}

void CCPhysicsBody::getVelocity(float* x, float* y)
{
    const cpVect v = cpBodyGetVelocity(m_body);
    writeOut(v, x, y);
}

void CCPhysicsBody::setVelocity(float x, float y)
{
    CCAssert(finite(x, y), "CCPhysicsBody::setVelocity() - velocity must be finite");
    cpBodySetVelocity(m_body, cpv(x, y));
}

void CCPhysicsBody::setVelocity(const CCPoint& velocity) { setVelocity(velocity.x, velocity.y); }

void CCPhysicsBody::setVelocity(CCPhysicsVector* velocity)
{
    CCAssert(velocity != nullptr, "CCPhysicsBody::setVelocity() - velocity is null");
    const cpVect v = velocity->getVector();
    setVelocity(static_cast<float>(v.x), static_cast<float>(v.y));
}

// Infinity is accepted and means no limit; NaN is refused because every comparison with it is
// false. The limit is not applied here but at the body's next velocity update, so getVelocity()
// can still report a higher speed until then.
void CCPhysicsBody::setVelocityLimit(float limit)
{
    CCAssert(!std::isnan(limit) && limit >= 0.0f, "CCPhysicsBody::setVelocityLimit() - limit must be at least 0");
    m_velocityLimit = limit;
}

// The sign is opposite to the library's: setAngleVelocity(2) stores -2 in the body, and this turns
// it back into 2.
float CCPhysicsBody::getAngleVelocity() { return -static_cast<float>(cpBodyGetAngularVelocity(m_body)); }

void CCPhysicsBody::setAngleVelocity(float velocity)
{
    CCAssert(finite(velocity), "CCPhysicsBody::setAngleVelocity() - velocity must be finite");
    cpBodySetAngularVelocity(m_body, -velocity);
}

void CCPhysicsBody::setAngleVelocityLimit(float limit)
{
    CCAssert(!std::isnan(limit) && limit >= 0.0f, "CCPhysicsBody::setAngleVelocityLimit() - limit must be at least 0");
    m_angleVelocityLimit = limit;
}

// The library calls this for each owned dynamic body during a step. Its standard integration runs
// first, so the limits apply to the velocity after gravity, damping and forces.
void CCPhysicsBody::updateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt)
{
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    const CCPhysicsBody* self = static_cast<const CCPhysicsBody*>(cpBodyGetUserData(body));
    if (self == nullptr)
        return;
    const cpVect v = cpBodyGetVelocity(body);
    const cpFloat speed = cpvlength(v);
    // Scaling keeps the direction: with a limit of 25, a velocity of (30, 40) has speed 50 and
    // becomes (15, 20). The division can not be by zero, since a speed above a limit of at least 0
    // is positive.
    if (speed > self->m_velocityLimit)
        cpBodySetVelocity(body, cpvmult(v, self->m_velocityLimit / speed));
    const cpFloat w = cpBodyGetAngularVelocity(body);
    // The limit applies to the size of the spin and keeps its direction, so -8 with a limit of 5
    // becomes -5.
    if (std::fabs(w) > self->m_angleVelocityLimit)
        cpBodySetAngularVelocity(body, w < 0 ? -self->m_angleVelocityLimit : self->m_angleVelocityLimit);
}

void CCPhysicsBody::getForce(float* x, float* y)
{
    const cpVect f = cpBodyGetForce(m_body);
    writeOut(f, x, y);
}

// Replaces the force gathered so far, where applyForce() adds to it. The library's velocity update
// clears force and torque once it has used them, so a lasting push must be set again for every
// step.
void CCPhysicsBody::setForce(float x, float y)
{
    CCAssert(finite(x, y), "CCPhysicsBody::setForce() - force must be finite");
    cpBodySetForce(m_body, cpv(x, y));
}

void CCPhysicsBody::setForce(const CCPoint& force) { setForce(force.x, force.y); }

void CCPhysicsBody::setForce(CCPhysicsVector* force)
{
    CCAssert(force != nullptr, "CCPhysicsBody::setForce() - force is null");
    const cpVect f = force->getVector();
    setForce(static_cast<float>(f.x), static_cast<float>(f.y));
}

float CCPhysicsBody::getTorque() { return static_cast<float>(cpBodyGetTorque(m_body)); }

void CCPhysicsBody::setTorque(float torque)
{
    CCAssert(finite(torque), "CCPhysicsBody::setTorque() - torque must be finite");
    cpBodySetTorque(m_body, torque);
}

void CCPhysicsBody::resetForces()
{
    cpBodySetForce(m_body, cpvzero);
    cpBodySetTorque(m_body, 0);
}

void CCPhysicsBody::applyForce(float forceX, float forceY, float offsetX, float offsetY)
{
    CCAssert(finite(forceX, forceY) && finite(offsetX, offsetY),
             "CCPhysicsBody::applyForce() - force and offset must be finite");
    // The offset is added to the body's position along the world's axes and does not turn with the
    // body: at (100, 50), an offset of (0, 10) acts at (100, 60) whatever the angle. A force whose
    // line misses the centre also adds torque.
    cpBodyApplyForceAtWorldPoint(m_body, cpv(forceX, forceY), cpvadd(cpBodyGetPosition(m_body), cpv(offsetX, offsetY)));
}

void CCPhysicsBody::applyForce(const CCPoint& force, float offsetX, float offsetY)
{
    applyForce(force.x, force.y, offsetX, offsetY);
}

void CCPhysicsBody::applyForce(CCPhysicsVector* force, float offsetX, float offsetY)
{
    CCAssert(force != nullptr, "CCPhysicsBody::applyForce() - force is null");
    const cpVect f = force->getVector();
    applyForce(static_cast<float>(f.x), static_cast<float>(f.y), offsetX, offsetY);
}

// An impulse changes the velocity at once, without waiting for a step: (10, 0) through the centre
// of a body of mass 2 adds 5 to its x velocity. A velocity limit is enforced only at the next
// velocity update.
void CCPhysicsBody::applyImpulse(float impulseX, float impulseY, float offsetX, float offsetY)
{
    CCAssert(finite(impulseX, impulseY) && finite(offsetX, offsetY),
             "CCPhysicsBody::applyImpulse() - impulse and offset must be finite");
    cpBodyApplyImpulseAtWorldPoint(m_body, cpv(impulseX, impulseY),
                                   cpvadd(cpBodyGetPosition(m_body), cpv(offsetX, offsetY)));
}

void CCPhysicsBody::applyImpulse(const CCPoint& impulse, float offsetX, float offsetY)
{
    applyImpulse(impulse.x, impulse.y, offsetX, offsetY);
}

void CCPhysicsBody::applyImpulse(CCPhysicsVector* impulse, float offsetX, float offsetY)
{
    CCAssert(impulse != nullptr, "CCPhysicsBody::applyImpulse() - impulse is null");
    const cpVect i = impulse->getVector();
    applyImpulse(static_cast<float>(i.x), static_cast<float>(i.y), offsetX, offsetY);
}

CCPoint CCPhysicsBody::getPosition()
{
    const cpVect p = cpBodyGetPosition(m_body);
    return CCPoint(static_cast<float>(p.x), static_cast<float>(p.y));
}

void CCPhysicsBody::getPosition(float* x, float* y)
{
    const CCPoint p = getPosition();
    writeOut(p, x, y);
}

float CCPhysicsBody::getPositionX() { return getPosition().x; }
float CCPhysicsBody::getPositionY() { return getPosition().y; }

void CCPhysicsBody::setPosition(const CCPoint& position) { setPosition(position.x, position.y); }

void CCPhysicsBody::setPosition(float x, float y)
{
    CCAssert(finite(x, y), "CCPhysicsBody::setPosition() - position must be finite");
    cpBodySetPosition(m_body, cpv(x, y));
    // The space keeps its own index of where shapes are, so without this, queries before the next
    // step would still find them at the old place. The library forbids manual reindexing while the
    // space is locked, hence the check.
    if (m_space && !cpSpaceIsLocked(m_space) && m_shapes->count() > 0)
        cpSpaceReindexShapesForBody(m_space, m_body);
    if (m_node)
        m_node->setPosition(x, y);
}

void CCPhysicsBody::setPositionX(float x) { setPosition(x, getPositionY()); }
void CCPhysicsBody::setPositionY(float y) { setPosition(getPositionX(), y); }

float CCPhysicsBody::getAngle() { return -static_cast<float>(cpBodyGetAngle(m_body)); }

// Takes radians, while the node takes degrees: 1.5708 is stored in the body as -1.5708 and turns
// the node to 90.
void CCPhysicsBody::setAngle(float angle)
{
    CCAssert(finite(angle), "CCPhysicsBody::setAngle() - angle must be finite");
    cpBodySetAngle(m_body, -angle);
    if (m_node)
        m_node->setRotation(angle * kDegreesPerRadian);
}

float CCPhysicsBody::getRotation() { return static_cast<float>(cpBodyGetAngle(m_body)) * -kDegreesPerRadian; }

// The same as setAngle() but in degrees: 90 is stored as about -1.5708 radians. The node gets the
// caller's number unconverted, so it picks up no rounding.
void CCPhysicsBody::setRotation(float rotation)
{
    CCAssert(finite(rotation), "CCPhysicsBody::setRotation() - rotation must be finite");
    cpBodySetAngle(m_body, -(rotation * kRadiansPerDegree));
    if (m_node)
        m_node->setRotation(rotation);
}

// Runs the one statement that follows for every shape; the if is there only to declare the typed
// pointer. An else written after a use would attach to that hidden if.
#define FOR_EACH_SHAPE(shape)                                                                  \
    for (unsigned int i_ = 0; i_ < m_shapes->count(); ++i_)                                    \
        if (CCPhysicsShape* shape = static_cast<CCPhysicsShape*>(m_shapes->objectAtIndex(i_)))

// Answers with the largest value among the shapes, so 0.2 and 0.8 give 0.8. The starting value is
// below anything setElasticity() accepts, so it comes back only when there are no shapes.
float CCPhysicsBody::getElasticity()
{
    float largest = kNoShapeValue;
    FOR_EACH_SHAPE(shape) largest = std::max(largest, shape->getElasticity());
    return largest;
}

void CCPhysicsBody::setElasticity(float elasticity)
{
    CCAssert(finite(elasticity) && elasticity >= 0.0f,
             "CCPhysicsBody::setElasticity() - elasticity must be a finite number of at least 0");
    // Reaches only the shapes the body has now; one added later keeps its own value until this is
    // called again. The other setters that loop over the shapes work the same way.
    FOR_EACH_SHAPE(shape) shape->setElasticity(elasticity);
}

float CCPhysicsBody::getFriction()
{
    float largest = kNoShapeValue;
    FOR_EACH_SHAPE(shape) largest = std::max(largest, shape->getFriction());
    return largest;
}

void CCPhysicsBody::setFriction(float friction)
{
    CCAssert(finite(friction) && friction >= 0.0f,
             "CCPhysicsBody::setFriction() - friction must be a finite number of at least 0");
    FOR_EACH_SHAPE(shape) shape->setFriction(friction);
}

// One sensor among the shapes is enough for true, so a true answer does not mean that every shape
// is a sensor.
bool CCPhysicsBody::isSensor()
{
    FOR_EACH_SHAPE(shape) if (shape->isSensor()) return true;
    return false;
}

void CCPhysicsBody::setIsSensor(bool isSensor) { FOR_EACH_SHAPE(shape) shape->setIsSensor(isSensor); }

namespace {
// The collision getters below answer for the first shape alone. Shapes given different values one
// by one are not told apart there, and a body without shapes answers 0.
CCPhysicsShape* firstShape(CCArray* shapes)
{
    return shapes->count() ? static_cast<CCPhysicsShape*>(shapes->objectAtIndex(0)) : nullptr;
}
} // namespace

int CCPhysicsBody::getCollisionType()
{
    CCPhysicsShape* shape = firstShape(m_shapes);
    return shape ? shape->getCollisionType() : 0;
}

void CCPhysicsBody::setCollisionType(int collisionType) { FOR_EACH_SHAPE(shape) shape->setCollisionType(collisionType); }

int CCPhysicsBody::getCollisionGroup()
{
    CCPhysicsShape* shape = firstShape(m_shapes);
    return shape ? shape->getCollisionGroup() : 0;
}

void CCPhysicsBody::setCollisionGroup(int collisionGroup)
{
    FOR_EACH_SHAPE(shape) shape->setCollisionGroup(collisionGroup);
}

int CCPhysicsBody::getCollisionLayers()
{
    CCPhysicsShape* shape = firstShape(m_shapes);
    return shape ? shape->getCollisionLayers() : 0;
}

void CCPhysicsBody::setCollisionLayers(int layers) { FOR_EACH_SHAPE(shape) shape->setCollisionLayers(layers); }

#undef FOR_EACH_SHAPE

// Measures between the two body positions, not between the edges of their shapes, so touching
// circles of radius 10 and 5 are about 15 apart.
float CCPhysicsBody::dist(CCPhysicsBody* other)
{
    CCAssert(other != nullptr, "CCPhysicsBody::dist() - other body is null");
    return static_cast<float>(cpvdist(cpBodyGetPosition(m_body), cpBodyGetPosition(other->m_body)));
}

void CCPhysicsBody::bind(CCNode* node)
{
    // The new node is retained before the old one is released: when both are the same node and
    // this body holds its last reference, the other order would destroy it. The node does not move
    // until update() or a setter runs.
    if (node)
        node->retain();
    unbind();
    m_node = node;
}

void CCPhysicsBody::unbind()
{
    CC_SAFE_RELEASE_NULL(m_node);
}

// Uses the world without a check, so callers must go through hasWorld() first. The caller gets no
// reference of its own: the shape array keeps the wrapper alive.
CCPhysicsShape* CCPhysicsBody::addShape(cpShape* shape)
{
    CCPhysicsShape* wrapper = CCPhysicsShape::create(shape);
    m_world->addShape(wrapper);
    m_shapes->addObject(wrapper);
    return wrapper;
}

CCPhysicsShape* CCPhysicsBody::addCircleShape(float radius, float offsetX, float offsetY)
{
    // Checked before the library shape is allocated, so a refusal leaves nothing to free. The
    // other methods that create shapes keep this order too.
    if (!hasWorld("addCircleShape"))
        return nullptr;
    CCAssert(finite(radius) && radius >= 0.0f && finite(offsetX, offsetY),
             "CCPhysicsBody::addCircleShape() - radius must be a finite number of at least 0, offset finite");
    return addShape(cpCircleShapeNew(m_body, radius, cpv(offsetX, offsetY)));
}

CCPhysicsShape* CCPhysicsBody::addBoxShape(float width, float height)
{
    if (!hasWorld("addBoxShape"))
        return nullptr;
    CCAssert(finite(width, height) && width >= 0.0f && height >= 0.0f,
             "CCPhysicsBody::addBoxShape() - width and height must be finite numbers of at least 0");
    // The box is centred on the body's position, and the last argument, a corner radius of 0,
    // keeps its corners sharp.
    return addShape(cpBoxShapeNew(m_body, width, height, 0.0));
}

CCPhysicsShape* CCPhysicsBody::addSegmentShape(const CCPoint& lowerLeft, const CCPoint& lowerRight, float thickness)
{
    if (!hasWorld("addSegmentShape"))
        return nullptr;
    CCAssert(finite(lowerLeft.x, lowerLeft.y) && finite(lowerRight.x, lowerRight.y) && finite(thickness) &&
                 thickness >= 0.0f,
             "CCPhysicsBody::addSegmentShape() - ends and thickness must be finite, thickness at least 0");
    // The ends are relative to the body. The library takes the thickness as a radius around the
    // line, so a thickness of 2 makes a strip 4 wide with rounded ends.
    return addShape(cpSegmentShapeNew(m_body, cpv(lowerLeft.x, lowerLeft.y), cpv(lowerRight.x, lowerRight.y), thickness));
}

CCPhysicsShape* CCPhysicsBody::addPolygonShape(CCPointArray* vertexes, float offsetX, float offsetY)
{
    CCAssert(vertexes != nullptr && vertexes->count() > 0,
             "CCPhysicsVectorArray::initWithCCPointArray() - can't convert empty array");
    CCPhysicsVectorArray* array = CCPhysicsVectorArray::createFromCCPointArray(vertexes);
    // The library copies the vertexes into the shape, so the temporary array only has to last
    // through this call.
    return addPolygonShape(static_cast<int>(array->count()), array->data(), offsetX, offsetY);
}

CCPhysicsShape* CCPhysicsBody::addPolygonShape(lua_State* L, int vertexes, float offsetX, float offsetY)
{
    CCPhysicsVectorArray* array = CCPhysicsVectorArray::createFromLuaTable(L, vertexes);
    return addPolygonShape(static_cast<int>(array->count()), array->data(), offsetX, offsetY);
}

CCPhysicsShape* CCPhysicsBody::addPolygonShape(int numVertexes, cpVect* vertexes, float offsetX, float offsetY)
{
    if (!hasWorld("addPolygonShape"))
        return nullptr;
    CCAssert(finite(offsetX, offsetY), "CCPhysicsBody::addPolygonShape() - offset must be finite");
    // The library builds the convex hull of whatever points it gets, so without this check a
    // concave outline would silently become a larger shape than the one drawn.
    CCAssert(CCPhysicsWorld::isConvexPolygon(numVertexes, vertexes),
             "CCPhysicsBody::addPolygonShape() - Invalid vertexes, Polygon is concave or has a reversed winding.");
    const cpTransform offset = cpTransformTranslate(cpv(offsetX, offsetY));
    return addShape(cpPolyShapeNew(m_body, numVertexes, vertexes, offset, 0.0));
}

// The world lets go of the shape first, while the array's reference still keeps the wrapper alive.
// Later shapes move down one index, so a loop that removes by index should run from the end.
void CCPhysicsBody::removeShapeAtIndex(unsigned int index)
{
    CCAssert(index < m_shapes->count(), "CCPhysicsBody::removeShapeAtIndex() - Invalid index");
    CCPhysicsShape* shape = static_cast<CCPhysicsShape*>(m_shapes->objectAtIndex(index));
    if (m_world)
        m_world->removeShape(shape);
    m_shapes->removeObjectAtIndex(index);
}

void CCPhysicsBody::removeShape(CCPhysicsShape* shape)
{
    // A null shape takes the same path as one that belongs to another body: both give the invalid
    // index and fail the check below.
    const unsigned int index = shape ? m_shapes->indexOfObject(shape) : CC_INVALID_INDEX;
    CCAssert(index != CC_INVALID_INDEX, "CCPhysicsBody::removeShapeAtIndex() - Invalid index");
    removeShapeAtIndex(index);
}

void CCPhysicsBody::removeAllShape()
{
    // After detachFromWorld() the shapes are already out of the space, so dropping the references
    // is all that is left to do.
    if (m_world) {
        for (unsigned int i = 0; i < m_shapes->count(); ++i)
            m_world->removeShape(static_cast<CCPhysicsShape*>(m_shapes->objectAtIndex(i)));
    }
    m_shapes->removeAllObjects();
}

void CCPhysicsBody::removeSelf(bool unbindNode)
{
    // Checked before anything changes, so a refused call leaves the node and the shapes as they
    // were. A wrapper made by defaultStaticBody() is refused here while its world exists.
    CCAssert(m_space == nullptr || m_body != cpSpaceGetStaticBody(m_space),
             "CCPhysicsWorld::removeBody() - the space's own static body cannot be removed");
    if (unbindNode)
        unbind();
    removeAllShape();
    // The world's lists hold references to bodies, so this call may drop the last one. It stays
    // the final step, with no member used after it.
    if (m_world)
        m_world->removeBody(this, unbindNode);
}

// Carries the simulation's result to the node, then settles the sleep wish. It must run outside a
// step, because the library aborts if a body is put to sleep while its space is locked.
void CCPhysicsBody::update(float)
{
    if (m_node == nullptr)
        return;
    const cpVect p = cpBodyGetPosition(m_body);
    m_node->setPosition(static_cast<float>(p.x), static_cast<float>(p.y));
    m_node->setRotation(getRotation());
    // Static bodies still move their node above, but only a dynamic body that is in a space can
    // sleep or be woken.
    if (cpBodyGetType(m_body) != CP_BODY_TYPE_DYNAMIC || cpBodyGetSpace(m_body) == nullptr)
        return;
    // The wish wins over the library's own state in both directions: a body the library put to
    // sleep for lying still is woken here unless sleep() was called for it.
    const bool sleeping = cpBodyIsSleeping(m_body);
    if (m_sleepWish && !sleeping)
        cpBodySleep(m_body);
    else if (!m_sleepWish && sleeping)
        cpBodyActivate(m_body);
}

NS_FN_END
