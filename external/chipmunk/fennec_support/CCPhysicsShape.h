// One shape of a physics body with its collision properties; the wrapper owns the library's
// shape, which must have left its space before the wrapper dies.
#ifndef FENNEC_PHYSICS_CCPHYSICSSHAPE_H
#define FENNEC_PHYSICS_CCPHYSICSSHAPE_H

#include <chipmunk/chipmunk.h>

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCPhysicsShape : public CCObject
{
public:
    static CCPhysicsShape* create(cpShape* shape);
    virtual ~CCPhysicsShape();

    cpShape* getShape() const { return m_shape; }

    float getElasticity();
    void setElasticity(float elasticity);
    float getFriction();
    void setFriction(float friction);
    bool isSensor();
    void setIsSensor(bool isSensor);
    int getCollisionType();
    void setCollisionType(int collisionType);
    int getCollisionGroup();
    void setCollisionGroup(int collisionGroup);
    // Shapes collide when their layer masks share a bit: the mask is both the shape's
    // categories and the categories it accepts.
    int getCollisionLayers();
    void setCollisionLayers(int layers);

private:
    explicit CCPhysicsShape(cpShape* shape) : m_shape(shape) {}

    cpShape* m_shape;
};

NS_FN_END

#endif
