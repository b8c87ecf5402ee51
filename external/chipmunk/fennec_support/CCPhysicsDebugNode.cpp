// The debug node rebuilds its geometry from the space in every frame, draws it and clears it.
#include "external/chipmunk/fennec_support/CCPhysicsDebugNode.h"

#include <algorithm>

#include <chipmunk/chipmunk_private.h>

#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"

// Turns the shapes and joints of a space into dots, segments and polygons of the draw node it
// derives from. In each draw() the library walks the space and calls the static callbacks, which
// get the node back through their data pointer. Local coordinates are taken through the owning
// body to world coordinates, and shapes take their colour from the body's sleep state. The node
// registers with the world found in the space's user data and unregisters on destruction, unless
// detachSpace() has cut the link first.
NS_FN_BEGIN

namespace {

const ccColor4F kRestingColor = {0.5f, 0.5f, 0.5f, 0.5f};
const ccColor4F kIdleColor = {0.33f, 0.33f, 0.33f, 0.5f};
const ccColor4F kActiveColor = {1.0f, 0.0f, 0.0f, 0.5f};
const ccColor4F kJointColor = {0.0f, 1.0f, 0.0f, 0.5f};

CCPoint pointOf(cpVect v) { return CCPoint(static_cast<float>(v.x), static_cast<float>(v.y)); }

// The space is tested first because the sleep threshold is read from it. The comparison is strict:
// with a threshold of 0.5, a body idle for 0.5 seconds is still active and one idle for 0.6 is
// not. The library's default threshold is infinite, so the idle colour needs a finite one to
// appear.
ccColor4F colorOf(cpBody* body)
{
    cpSpace* space = cpBodyGetSpace(body);
    if (space == nullptr || cpBodyIsSleeping(body))
        return kRestingColor;
    if (body->sleeping.idleTime > cpSpaceGetSleepTimeThreshold(space))
        return kIdleColor;
    return kActiveColor;
}

} // namespace

CCPhysicsDebugNode* CCPhysicsDebugNode::create(cpSpace* space)
{
    CCPhysicsDebugNode* node = new CCPhysicsDebugNode();
    // A failed init deletes the node before it is autoreleased or registered; m_pWorld is still
    // null, so the destructor calls no world.
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    node->m_pSpacePtr = space;
    // The cast is unchecked: the user data of a space given here must be its CCPhysicsWorld or
    // null. A null space yields a node that draws nothing.
    node->m_pWorld = space ? static_cast<CCPhysicsWorld*>(cpSpaceGetUserData(space)) : nullptr;
    if (node->m_pWorld)
        node->m_pWorld->registerDebugNode(node);
    return node;
}

CCPhysicsDebugNode::CCPhysicsDebugNode() : m_pSpacePtr(nullptr), m_pWorld(nullptr) {}

CCPhysicsDebugNode::~CCPhysicsDebugNode()
{
    if (m_pWorld)
        m_pWorld->unregisterDebugNode(this);
}

// Clearing m_pWorld keeps the destructor from calling a world that has gone, and clear() drops
// geometry already gathered from the space.
void CCPhysicsDebugNode::detachSpace()
{
    m_pSpacePtr = nullptr;
    m_pWorld = nullptr;
    clear();
}

void CCPhysicsDebugNode::drawShape(cpShape* shape, void* data)
{
    CCPhysicsDebugNode* node = static_cast<CCPhysicsDebugNode*>(data);
    cpBody* body = cpShapeGetBody(shape);
    const ccColor4F color = colorOf(body);
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE: {
        const cpFloat radius = cpCircleShapeGetRadius(shape);
        const cpVect center = cpBodyLocalToWorld(body, cpCircleShapeGetOffset(shape));
        node->drawDot(pointOf(center), static_cast<float>(std::max<cpFloat>(radius, 1.0)), color);
        // The body's rotation is a unit vector, so scaled by the radius it ends on the rim and
        // shows how far the circle has turned. With centre (5, 5), radius 10 and angle 0 the spoke
        // ends at (15, 5).
        const cpVect rim = cpvadd(center, cpvmult(cpBodyGetRotation(body), radius));
        node->drawSegment(pointOf(center), pointOf(rim), 1.0f, color);
        break;
    }
    case CP_SEGMENT_SHAPE:
        // The lower bound of 2 keeps segments of zero radius visible.
        node->drawSegment(pointOf(cpBodyLocalToWorld(body, cpSegmentShapeGetA(shape))),
                          pointOf(cpBodyLocalToWorld(body, cpSegmentShapeGetB(shape))),
                          static_cast<float>(std::max<cpFloat>(cpSegmentShapeGetRadius(shape), 2.0)), color);
        break;
    case CP_POLY_SHAPE: {
        const int count = cpPolyShapeGetCount(shape);
        node->m_polygon.clear();
        for (int i = 0; i < count; ++i)
            node->m_polygon.push_back(pointOf(cpBodyLocalToWorld(body, cpPolyShapeGetVert(shape, i))));
        ccColor4F outline = color;
        // Makes the outline more opaque than the fill: an alpha of 0.5 gives 0.75.
        outline.a = 0.5f + 0.5f * color.a;
        node->drawPolygon(node->m_polygon.data(), static_cast<unsigned int>(count), color, 1.0f, outline);
        break;
    }
    default:
        cpAssertHard(false, "Bad assertion in DrawShape()");
    }
}

// Anchors are local to their own body, so each is converted with the body it belongs to. A groove
// lies on body a while its anchor sits on body b. Constraints of other kinds, such as springs and
// motors, draw nothing.
void CCPhysicsDebugNode::drawConstraint(cpConstraint* constraint, void* data)
{
    CCPhysicsDebugNode* node = static_cast<CCPhysicsDebugNode*>(data);
    cpBody* a = cpConstraintGetBodyA(constraint);
    cpBody* b = cpConstraintGetBodyB(constraint);
    if (cpConstraintIsPinJoint(constraint) || cpConstraintIsSlideJoint(constraint)) {
        const bool pin = cpConstraintIsPinJoint(constraint);
        const cpVect anchorA = pin ? cpPinJointGetAnchorA(constraint) : cpSlideJointGetAnchorA(constraint);
        const cpVect anchorB = pin ? cpPinJointGetAnchorB(constraint) : cpSlideJointGetAnchorB(constraint);
        const CCPoint pa = pointOf(cpBodyLocalToWorld(a, anchorA));
        const CCPoint pb = pointOf(cpBodyLocalToWorld(b, anchorB));
        node->drawDot(pa, 3.0f, kJointColor);
        node->drawDot(pb, 3.0f, kJointColor);
        node->drawSegment(pa, pb, 1.0f, kJointColor);
    } else if (cpConstraintIsPivotJoint(constraint)) {
        node->drawDot(pointOf(cpBodyLocalToWorld(a, cpPivotJointGetAnchorA(constraint))), 3.0f, kJointColor);
        node->drawDot(pointOf(cpBodyLocalToWorld(b, cpPivotJointGetAnchorB(constraint))), 3.0f, kJointColor);
    } else if (cpConstraintIsGrooveJoint(constraint)) {
        node->drawDot(pointOf(cpBodyLocalToWorld(b, cpGrooveJointGetAnchorB(constraint))), 3.0f, kJointColor);
        node->drawSegment(pointOf(cpBodyLocalToWorld(a, cpGrooveJointGetGrooveA(constraint))),
                          pointOf(cpBodyLocalToWorld(a, cpGrooveJointGetGrooveB(constraint))), 1.0f, kJointColor);
    }
}

void CCPhysicsDebugNode::draw()
{
    if (m_pSpacePtr == nullptr)
        return;
    cpSpaceEachShape(m_pSpacePtr, &CCPhysicsDebugNode::drawShape, this);
    cpSpaceEachConstraint(m_pSpacePtr, &CCPhysicsDebugNode::drawConstraint, this);
    CCDrawNode::draw();
    // Without this the next frame would add its geometry to that of the last one.
    clear();
}

NS_FN_END
