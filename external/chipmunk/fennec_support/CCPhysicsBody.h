// A rigid body of a physics world for scripts: mass, motion, the shapes that give it extent
// and a node that follows it after every step. Angles read and written here count clockwise
// like node rotations; the physics library counts counter-clockwise.
#ifndef FENNEC_PHYSICS_CCPHYSICSBODY_H
#define FENNEC_PHYSICS_CCPHYSICSBODY_H

#include <string>

#include <chipmunk/chipmunk.h>

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCPointArray.h"

struct lua_State;

NS_FN_BEGIN

class CCPhysicsWorld;
class CCPhysicsShape;
class CCPhysicsVector;

class CCPhysicsBody : public CCObject
{
public:
    static CCPhysicsBody* create(CCPhysicsWorld* world, float mass, float moment);
    static CCPhysicsBody* createStaticBody(CCPhysicsWorld* world);
    static CCPhysicsBody* defaultStaticBody(CCPhysicsWorld* world);
    virtual ~CCPhysicsBody();

    cpBody* getBody() const { return m_body; }
    CCPhysicsWorld* getWorld() const { return m_world; }

    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name ? name : ""; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isSleeping();
    void activate();
    void sleep();

    float getMass();
    void setMass(float mass);
    float getInertia();
    void setInertia(float inertia);

    void getVelocity(float* x, float* y);
    void setVelocity(float x, float y);
    void setVelocity(const CCPoint& velocity);
    void setVelocity(CCPhysicsVector* velocity);
    float getVelocityLimit() { return m_velocityLimit; }
    void setVelocityLimit(float limit);
    float getAngleVelocity();
    void setAngleVelocity(float velocity);
    float getAngleVelocityLimit() { return m_angleVelocityLimit; }
    void setAngleVelocityLimit(float limit);

    void getForce(float* x, float* y);
    void setForce(float x, float y);
    void setForce(const CCPoint& force);
    void setForce(CCPhysicsVector* force);
    float getTorque();
    void setTorque(float torque);
    void resetForces();
    void applyForce(float forceX, float forceY, float offsetX = 0, float offsetY = 0);
    void applyForce(const CCPoint& force, float offsetX = 0, float offsetY = 0);
    void applyForce(CCPhysicsVector* force, float offsetX = 0, float offsetY = 0);
    void applyImpulse(float impulseX, float impulseY, float offsetX = 0, float offsetY = 0);
    void applyImpulse(const CCPoint& impulse, float offsetX = 0, float offsetY = 0);
    void applyImpulse(CCPhysicsVector* impulse, float offsetX = 0, float offsetY = 0);

    CCPoint getPosition();
    void getPosition(float* x, float* y);
    float getPositionX();
    float getPositionY();
    void setPosition(const CCPoint& position);
    void setPosition(float x, float y);
    void setPositionX(float x);
    void setPositionY(float y);
    float getAngle();
    void setAngle(float angle);
    float getRotation();
    void setRotation(float rotation);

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
    int getCollisionLayers();
    void setCollisionLayers(int layers);

    float dist(CCPhysicsBody* other);

    void bind(CCNode* node);
    void unbind();
    CCNode* getNode() { return m_node; }

    CCPhysicsShape* addCircleShape(float radius, float offsetX = 0, float offsetY = 0);
    CCPhysicsShape* addBoxShape(float width, float height);
    CCPhysicsShape* addSegmentShape(const CCPoint& lowerLeft, const CCPoint& lowerRight, float thickness);
    CCPhysicsShape* addPolygonShape(CCPointArray* vertexes, float offsetX = 0, float offsetY = 0);
    CCPhysicsShape* addPolygonShape(lua_State* L, int vertexes, float offsetX = 0, float offsetY = 0);
    CCPhysicsShape* addPolygonShape(int numVertexes, cpVect* vertexes, float offsetX = 0, float offsetY = 0);
    void removeShapeAtIndex(unsigned int index);
    void removeShape(CCPhysicsShape* shape);
    void removeAllShape();
    void removeSelf(bool unbindNode = true);
    CCArray* getShapes() { return m_shapes; }

    // Moves the bound node to the body and enforces the sleep wish; called by the world after
    // every step.
    virtual void update(float dt);

    // The world is going away: its space with it. The body leaves the space and keeps working
    // on its own; calls that need the world are refused from now on.
    void detachFromWorld();

private:
    CCPhysicsBody(CCPhysicsWorld* world, cpBody* body, bool ownsBody);
    // False, with a log line, when the world is gone.
    bool hasWorld(const char* operation) const;
    CCPhysicsShape* addShape(cpShape* shape);
    static void updateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);

    CCPhysicsWorld* m_world;
    cpSpace* m_space;
    cpBody* m_body;
    CCArray* m_shapes;
    CCNode* m_node;
    int m_tag;
    std::string m_name;
    bool m_sleepWish;
    bool m_ownsBody;
    float m_velocityLimit;
    float m_angleVelocityLimit;
};

NS_FN_END

#endif
