// One contact pair handed to collision listeners, and the listener that forwards the four
// collision phases of a pair of collision types to a script handler.
#ifndef FENNEC_PHYSICS_CCPHYSICSCOLLISIONEVENT_H
#define FENNEC_PHYSICS_CCPHYSICSCOLLISIONEVENT_H

#include <chipmunk/chipmunk.h>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCPhysicsWorld;
class CCPhysicsBody;

// Valid only inside the callback that made it: the arbiter it reads dies with the step, so
// the world invalidates the event when the callback returns and every later use is refused.
class CCPhysicsCollisionEvent : public CCObject
{
public:
    // `swapped`: body1 is the library's second body, so the normal is turned to point from
    // body1 to body2 as it does when they come in order.
    static CCPhysicsCollisionEvent* create(CCPhysicsWorld* world, cpArbiter* arbiter, cpBody* body1, cpBody* body2,
                                           bool swapped = false);

    bool isValid() const { return m_arbiter != nullptr; }
    void invalidate() { m_arbiter = nullptr; }

    CCPhysicsWorld* getWorld();
    CCPhysicsBody* getBody1();
    CCPhysicsBody* getBody2();
    bool isFirstContact();
    float getElasticity();
    void setElasticity(float elasticity);
    float getFriction();
    void setFriction(float friction);
    CCPoint getSurfaceVelocities();
    void getSurfaceVelocities(float* x, float* y);
    void setSurfaceVelocities(float x, float y);
    void setSurfaceVelocities(const CCPoint& velocity);
    int getCount();
    CCPoint getNormal(int index);
    void getNormal(int index, float* x, float* y);
    CCPoint getPoint(int index);
    void getPoint(int index, float* x, float* y);
    float getDepth(int index);
    void* getUserData();
    void setUserData(void* userData);

private:
    CCPhysicsCollisionEvent(CCPhysicsWorld* world, cpArbiter* arbiter, cpBody* body1, cpBody* body2, bool swapped)
    : m_world(world), m_arbiter(arbiter), m_body1(body1), m_body2(body2), m_swapped(swapped)
    {
    }
    // The arbiter, or a refusal when the callback is over.
    cpArbiter* arbiter(const char* message);
    cpArbiter* contact(int index, const char* message);

    CCPhysicsWorld* m_world;
    cpArbiter* m_arbiter;
    cpBody* m_body1;
    cpBody* m_body2;
    bool m_swapped;
};

class CCPhysicsCollisionDelegate
{
public:
    virtual bool collisionBegin(CCPhysicsCollisionEvent* event);
    virtual bool collisionPreSolve(CCPhysicsCollisionEvent* event);
    virtual void collisionPostSolve(CCPhysicsCollisionEvent* event);
    virtual void collisionSeparate(CCPhysicsCollisionEvent* event);
    virtual ~CCPhysicsCollisionDelegate() {}
};

class CCPhysicsCollisionProxy : public CCPhysicsCollisionDelegate, public CCObject
{
public:
    static CCPhysicsCollisionProxy* createWithScriptHandler(CCPhysicsWorld* world, int handler, int typeA,
                                                            int typeB);
    virtual ~CCPhysicsCollisionProxy();

    CCPhysicsWorld* getWorld() const { return m_world; }
    int getCollisionTypeA() const { return m_typeA; }
    int getCollisionTypeB() const { return m_typeB; }

    virtual bool collisionBegin(CCPhysicsCollisionEvent* event);
    virtual bool collisionPreSolve(CCPhysicsCollisionEvent* event);
    virtual void collisionPostSolve(CCPhysicsCollisionEvent* event);
    virtual void collisionSeparate(CCPhysicsCollisionEvent* event);

private:
    CCPhysicsCollisionProxy(CCPhysicsWorld* world, int handler, int typeA, int typeB)
    : m_world(world), m_handler(handler), m_typeA(typeA), m_typeB(typeB)
    {
    }
    // Calls the handler with the phase name and the event; its first result as a truth.
    bool callHandler(const char* phase, CCPhysicsCollisionEvent* event);

    CCPhysicsWorld* m_world;
    int m_handler;
    int m_typeA;
    int m_typeB;
};

NS_FN_END

#endif
