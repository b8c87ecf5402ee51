// Shape properties, checked before they reach the physics library, which aborts on bad values.
#include "external/chipmunk/fennec_support/CCPhysicsShape.h"

#include <cmath>

#include "ccMacros.h"

NS_FN_BEGIN

CCPhysicsShape* CCPhysicsShape::create(cpShape* shape)
{
    CCPhysicsShape* wrapper = new CCPhysicsShape(shape);
    wrapper->autorelease();
    return wrapper;
}

CCPhysicsShape::~CCPhysicsShape()
{
    // The world's queues hold their own references, so a shape still in a space here belongs
    // to a space that is not stepping and can be left at once.
    cpSpace* space = cpShapeGetSpace(m_shape);
    if (space != nullptr && !cpSpaceIsLocked(space))
        cpSpaceRemoveShape(space, m_shape);
    cpShapeFree(m_shape);
}

float CCPhysicsShape::getElasticity() { return static_cast<float>(cpShapeGetElasticity(m_shape)); }

void CCPhysicsShape::setElasticity(float elasticity)
{
    CCAssert(std::isfinite(elasticity) && elasticity >= 0.0f,
             "CCPhysicsShape::setElasticity() - elasticity must be a finite number of at least 0");
    cpShapeSetElasticity(m_shape, elasticity);
}

float CCPhysicsShape::getFriction() { return static_cast<float>(cpShapeGetFriction(m_shape)); }

void CCPhysicsShape::setFriction(float friction)
{
    CCAssert(std::isfinite(friction) && friction >= 0.0f,
             "CCPhysicsShape::setFriction() - friction must be a finite number of at least 0");
    cpShapeSetFriction(m_shape, friction);
}

bool CCPhysicsShape::isSensor() { return cpShapeGetSensor(m_shape); }
void CCPhysicsShape::setIsSensor(bool isSensor) { cpShapeSetSensor(m_shape, isSensor); }
int CCPhysicsShape::getCollisionType() { return static_cast<int>(cpShapeGetCollisionType(m_shape)); }

void CCPhysicsShape::setCollisionType(int collisionType)
{
    // Through 32 bits, so that -1 never becomes the library's wildcard type.
    cpShapeSetCollisionType(m_shape, static_cast<cpCollisionType>(static_cast<uint32_t>(collisionType)));
}

int CCPhysicsShape::getCollisionGroup() { return static_cast<int>(cpShapeGetFilter(m_shape).group); }

void CCPhysicsShape::setCollisionGroup(int collisionGroup)
{
    cpShapeFilter filter = cpShapeGetFilter(m_shape);
    filter.group = static_cast<cpGroup>(collisionGroup);
    cpShapeSetFilter(m_shape, filter);
}

int CCPhysicsShape::getCollisionLayers() { return static_cast<int>(cpShapeGetFilter(m_shape).mask); }

void CCPhysicsShape::setCollisionLayers(int layers)
{
    cpShapeFilter filter = cpShapeGetFilter(m_shape);
    filter.categories = static_cast<cpBitmask>(static_cast<unsigned int>(layers));
    filter.mask = filter.categories;
    cpShapeSetFilter(m_shape, filter);
}

NS_FN_END
