// Draws every shape and the common joints of a physics space in flat colours, so that a world
// can be inspected on screen. Made by the world, which disarms it when it dies.
#ifndef FENNEC_PHYSICS_CCPHYSICSDEBUGNODE_H
#define FENNEC_PHYSICS_CCPHYSICSDEBUGNODE_H

#include <vector>

#include <chipmunk/chipmunk.h>

#include "draw_nodes/CCDrawNode.h"

NS_FN_BEGIN

class CCPhysicsWorld;

class CCPhysicsDebugNode : public CCDrawNode
{
public:
    static CCPhysicsDebugNode* create(cpSpace* space);
    CCPhysicsDebugNode();
    virtual ~CCPhysicsDebugNode();

    cpSpace* getSpace() const { return m_pSpacePtr; }
    // The space is going away: draw nothing from now on.
    void detachSpace();

    virtual void draw();

private:
    static void drawShape(cpShape* shape, void* node);
    static void drawConstraint(cpConstraint* constraint, void* node);

    cpSpace* m_pSpacePtr;
    CCPhysicsWorld* m_pWorld;
    // Reused for every polygon of every frame.
    std::vector<CCPoint> m_polygon;
};

NS_FN_END

#endif
