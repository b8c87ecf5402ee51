// A node that owns one physics space, steps it once per frame while started, keeps the bodies
// made for it, defers every change the space forbids while it steps, and turns collisions
// between pairs of collision types into script calls.
#ifndef FENNEC_PHYSICS_CCPHYSICSWORLD_H
#define FENNEC_PHYSICS_CCPHYSICSWORLD_H

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <chipmunk/chipmunk.h>

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCPointArray.h"

struct lua_State;

NS_FN_BEGIN

class CCPhysicsBody;
class CCPhysicsShape;
class CCPhysicsDebugNode;
class CCPhysicsCollisionProxy;

class CCPhysicsWorld : public CCNode
{
public:
    static CCPhysicsWorld* create();
    static CCPhysicsWorld* create(float gravityX, float gravityY);
    CCPhysicsWorld();
    virtual ~CCPhysicsWorld();

    virtual bool init();
    virtual void update(float dt);
    virtual void onExit();
    virtual void step(float dt);

    cpSpace* getSpace() const { return m_space; }
    CCPhysicsDebugNode* createDebugNode();

    void getGravity(float* gravityX, float* gravityY);
    void setGravity(float gravityX, float gravityY);
    float getDamping();
    void setDamping(float damping);
    float getIdleSpeedThreshold();
    void setIdleSpeedThreshold(float threshold);
    bool isLocked() const { return cpSpaceIsLocked(m_space); }

    CCPhysicsBody* createCircleBody(float mass, float radius, float offsetX = 0, float offsetY = 0);
    CCPhysicsBody* createBoxBody(float mass, float width, float height);
    CCPhysicsBody* createPolygonBody(float mass, CCPointArray* vertexes, float offsetX = 0, float offsetY = 0);
    CCPhysicsBody* createPolygonBody(float mass, lua_State* L, int vertexes, float offsetX = 0, float offsetY = 0);
    CCPhysicsBody* createPolygonBody(float mass, int numVertexes, cpVect* vertexes, float offsetX = 0,
                                     float offsetY = 0);

    void addBody(CCPhysicsBody* body);
    CCArray* getAllBodies() { return m_allBodies; }
    CCPhysicsBody* getBodyByTag(int tag);
    void removeBodyByTag(int tag, bool unbindNode = true);
    void removeBody(CCPhysicsBody* body, bool unbindNode = true);
    void removeAllBodies(bool unbindNode = true);
    CCPhysicsBody* getBodyByCpBody(cpBody* body);

    void start();
    void stop();

    void addCollisionScriptListener(int handler, int collisionTypeA, int collisionTypeB);
    void removeCollisionScriptListener(int collisionTypeA, int collisionTypeB);
    void removeAllCollisionListeners();

    void addShape(CCPhysicsShape* shape);
    void removeShape(CCPhysicsShape* shape);

    // Three or more finite vertices wound counter-clockwise, like the physics library's
    // polygons, that enclose a convex area.
    static bool isConvexPolygon(int count, const cpVect* vertexes);

    // Book-keeping of the wrappers that point into this world, so that a world that dies
    // before them can detach them.
    void registerBody(CCPhysicsBody* body) { m_knownBodies.insert(body); }
    void unregisterBody(CCPhysicsBody* body) { m_knownBodies.erase(body); }
    void registerDebugNode(CCPhysicsDebugNode* node) { m_debugNodes.insert(node); }
    void unregisterDebugNode(CCPhysicsDebugNode* node) { m_debugNodes.erase(node); }
    // A body whose wrapper died during a step; freed once its shapes have left the space.
    void freeBodyAfterStep(cpBody* body) { m_bodiesToFree.push_back(body); }
    bool isWaitingToJoin(CCPhysicsBody* body) const;

private:
    // The unordered pair of collision types of a listener: (A, B) and (B, A) share one.
    typedef std::pair<int, int> CollisionPair;
    static CollisionPair pairOf(int a, int b) { return a < b ? CollisionPair(a, b) : CollisionPair(b, a); }

    static cpBool collisionBegin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    static cpBool collisionPreSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    static void collisionPostSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    static void collisionSeparate(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    enum CollisionPhase { kBegin, kPreSolve, kPostSolve, kSeparate };
    // The listener's answer for the pair the arbiter joins, or the library's default (true)
    // when nobody listens to that pair any more.
    bool dispatchCollision(CollisionPhase phase, cpArbiter* arbiter);

    CCPhysicsBody* createBodyWithShape(float mass, float moment, const char* momentMessage);
    void addBodyToSpace(CCPhysicsBody* body);
    void removeBodyUnchecked(CCPhysicsBody* body, bool unbindNode);
    void flushDeferredChanges();

    cpSpace* m_space;
    std::map<cpBody*, CCPhysicsBody*> m_bodies;
    CCArray* m_allBodies;
    CCArray* m_removedBodies;
    CCArray* m_removedShapes;
    CCArray* m_addedBodies;
    CCArray* m_addedShapes;
    CCArray* m_listeners;
    // The pairs listened to, each with the listener that gets its calls.
    std::map<CollisionPair, CCPhysicsCollisionProxy*> m_activePairs;
    // Pairs for which the space already has a handler: the library cannot remove one.
    std::set<CollisionPair> m_installedPairs;
    std::set<CCPhysicsBody*> m_knownBodies;
    std::set<CCPhysicsDebugNode*> m_debugNodes;
    std::vector<cpBody*> m_bodiesToFree;
};

NS_FN_END

#endif
