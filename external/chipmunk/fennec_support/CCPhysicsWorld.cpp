// The world steps its space, then moves the bound nodes, then applies in a fixed order the
// additions and removals that arrived while the space was locked.
#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"

#include <climits>
#include <cmath>

#include "ccMacros.h"
#include "external/chipmunk/fennec_support/CCPhysicsBody.h"
#include "external/chipmunk/fennec_support/CCPhysicsCollisionEvent.h"
#include "external/chipmunk/fennec_support/CCPhysicsDebugNode.h"
#include "external/chipmunk/fennec_support/CCPhysicsShape.h"
#include "external/chipmunk/fennec_support/CCPhysicsVector.h"
#include "platform/CCCommon.h"

// Wraps one Chipmunk space and keeps a wrapper object for each library body it tracks. Bodies
// enter through addBody and are found again by their cpBody handle in m_bodies, while plain arrays
// queue the changes that have to wait. A step runs the library, during which collisions come back
// through static callbacks into dispatchCollision; then it updates the bodies and flushes the
// queues. Body removals are queued even when the space is unlocked, so a removed body leaves the
// space at the next flush.
NS_FN_BEGIN

namespace {

// The library sleeps bodies only on a space with a sleep time threshold; this one is never
// reached by idling, so bodies sleep only when a script asks.
constexpr cpFloat kSleepOnlyOnRequest = 1e30;

// Collision types go through 32 bits, so that -1 never becomes the library's wildcard type.
cpCollisionType collisionTypeOf(int type) { return static_cast<cpCollisionType>(static_cast<uint32_t>(type)); }

bool finite(float a) { return std::isfinite(a); }

} // namespace

CCPhysicsWorld* CCPhysicsWorld::create()
{
    CCPhysicsWorld* world = new CCPhysicsWorld();
    if (world->init()) {
        // The caller gets an autoreleased world and must retain it, or add it to a parent, to keep
        // it.
        world->autorelease();
        return world;
    }
    delete world;
    return nullptr;
}

CCPhysicsWorld* CCPhysicsWorld::create(float gravityX, float gravityY)
{
    CCPhysicsWorld* world = create();
    if (world)
        world->setGravity(gravityX, gravityY);
    return world;
}

CCPhysicsWorld::CCPhysicsWorld()
: m_space(nullptr)
, m_allBodies(nullptr)
, m_removedBodies(nullptr)
, m_removedShapes(nullptr)
, m_addedBodies(nullptr)
, m_addedShapes(nullptr)
, m_listeners(nullptr)
{
}

bool CCPhysicsWorld::init()
{
    if (!CCNode::init())
        return false;
    m_space = cpSpaceNew();
    cpSpaceSetGravity(m_space, cpvzero);
    cpSpaceSetUserData(m_space, this);
    cpSpaceSetSleepTimeThreshold(m_space, kSleepOnlyOnRequest);
    // These arrays are created autoreleased, so each is retained here and released in the
    // destructor.
    CCArray** arrays[] = {&m_allBodies, &m_removedBodies, &m_removedShapes, &m_addedBodies, &m_addedShapes, &m_listeners};
    for (CCArray** array : arrays) {
        *array = CCArray::create();
        (*array)->retain();
    }
    return true;
}

CCPhysicsWorld::~CCPhysicsWorld()
{
    // When CCNode::init() fails, init returns before the space and the arrays exist, and the
    // destructor has nothing to take down.
    if (m_space) {
        // Listeners go first. With m_activePairs empty, a separate callback raised by the rest of
        // the teardown returns early from dispatchCollision and no script runs on a dying world.
        removeAllCollisionListeners();
        removeAllBodies(true);
        // Bodies and shapes that scripts still hold must not point into the freed space.
        const std::set<CCPhysicsBody*> known = m_knownBodies;
        // The loop walks a copy, because a call to unregisterBody during it would erase from
        // m_knownBodies and invalidate an iterator into that set.
        for (CCPhysicsBody* body : known)
            body->detachFromWorld();
        m_knownBodies.clear();
        const std::set<CCPhysicsDebugNode*> nodes = m_debugNodes;
        for (CCPhysicsDebugNode* node : nodes)
            node->detachSpace();
        m_debugNodes.clear();
        for (CCArray* array : {m_allBodies, m_removedBodies, m_removedShapes, m_addedBodies, m_addedShapes, m_listeners})
            array->release();
        // No further flush will come, so handles still queued by freeBodyAfterStep are freed here,
        // before the space itself.
        for (cpBody* body : m_bodiesToFree)
            cpBodyFree(body);
        cpSpaceFree(m_space);
    }
    CCLog("CCPhysicsWorld::~CCPhysicsWorld(void)");
}

CCPhysicsDebugNode* CCPhysicsWorld::createDebugNode() { return CCPhysicsDebugNode::create(m_space); }

void CCPhysicsWorld::getGravity(float* gravityX, float* gravityY)
{
    // Either out-pointer may be null, and that component is then not written.
    const cpVect g = cpSpaceGetGravity(m_space);
    if (gravityX)
        *gravityX = static_cast<float>(g.x);
    if (gravityY)
        *gravityY = static_cast<float>(g.y);
}

void CCPhysicsWorld::setGravity(float gravityX, float gravityY)
{
    CCAssert(finite(gravityX) && finite(gravityY), "CCPhysicsWorld::setGravity() - gravity must be finite");
    cpSpaceSetGravity(m_space, cpv(gravityX, gravityY));
}

float CCPhysicsWorld::getDamping() { return static_cast<float>(cpSpaceGetDamping(m_space)); }

void CCPhysicsWorld::setDamping(float damping)
{
    CCAssert(finite(damping) && damping >= 0.0f, "CCPhysicsWorld::setDamping() - damping must be a finite number of at least 0");
    cpSpaceSetDamping(m_space, damping);
}

float CCPhysicsWorld::getIdleSpeedThreshold() { return static_cast<float>(cpSpaceGetIdleSpeedThreshold(m_space)); }

void CCPhysicsWorld::setIdleSpeedThreshold(float threshold)
{
    CCAssert(finite(threshold) && threshold >= 0.0f,
             "CCPhysicsWorld::setIdleSpeedThreshold() - threshold must be a finite number of at least 0");
    cpSpaceSetIdleSpeedThreshold(m_space, threshold);
}

bool CCPhysicsWorld::isConvexPolygon(int count, const cpVect* vertexes)
{
    if (count < 3 || vertexes == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(vertexes[i].x) || !std::isfinite(vertexes[i].y))
            return false;
    }
    // Every turn to the left and the turns adding up to one full turn: convex, simple and
    // counter-clockwise. A star turns left everywhere but twice round.
    double turning = 0.0;
    for (int i = 0; i < count; ++i) {
        // The corner examined is the one at b. The modulo closes the outline: with four vertices,
        // i = 3 takes a = 3, b = 0 and c = 1.
        const cpVect a = vertexes[i];
        const cpVect b = vertexes[(i + 1) % count];
        const cpVect c = vertexes[(i + 2) % count];
        const cpVect e1 = cpvsub(b, a);
        const cpVect e2 = cpvsub(c, b);
        const double cross = cpvcross(e1, e2);
        if (cross < 0.0)
            return false;
        // A counter-clockwise unit square has cross 1 and dot 0 at each corner, so four turns of
        // pi/2 give 2 pi and it passes. A five-pointed star turns 144 degrees five times, which is
        // 4 pi, and is refused. A vertex in the middle of a straight edge adds 0 and is allowed.
        turning += std::atan2(cross, cpvdot(e1, e2));
    }
    return std::fabs(turning - 2.0 * M_PI) < 1e-6;
}

CCPhysicsBody* CCPhysicsWorld::createBodyWithShape(float mass, float moment, const char* momentMessage)
{
    // Zero or negative mass selects a static body, and the moment is then neither checked nor
    // used. A NaN mass fails this comparison and goes on to the moment check.
    if (mass <= 0.0f)
        return CCPhysicsBody::createStaticBody(this);
    // A dynamic body needs a positive moment, so a shape without extent, such as a box of 0 by 0,
    // is refused here although a static body may have it.
    CCAssert(std::isfinite(moment) && moment > 0.0f, momentMessage);
    return CCPhysicsBody::create(this, mass, moment);
}

CCPhysicsBody* CCPhysicsWorld::createCircleBody(float mass, float radius, float offsetX, float offsetY)
{
    CCAssert(finite(radius) && radius >= 0.0f && finite(offsetX) && finite(offsetY),
             "CCPhysicsWorld::createCircleBody() - radius must be a finite number of at least 0, offset finite");
    // The inner radius of 0 makes it a solid disc, and the offset adds its squared length. Mass 2,
    // radius 3 and offset (1, 0) give 2 * (9 / 2 + 1) = 11.
    const float moment = static_cast<float>(cpMomentForCircle(mass, 0, radius, cpv(offsetX, offsetY)));
    CCPhysicsBody* body = createBodyWithShape(mass, moment, "CCPhysicsWorld::createCircleBody() - Invalid moment");
    body->addCircleShape(radius, offsetX, offsetY);
    addBody(body);
    return body;
}

CCPhysicsBody* CCPhysicsWorld::createBoxBody(float mass, float width, float height)
{
    CCAssert(finite(width) && finite(height) && width >= 0.0f && height >= 0.0f,
             "CCPhysicsWorld::createBoxBody() - width and height must be finite numbers of at least 0");
    // Solid rectangle about its centre: mass 6 with sides 3 and 4 gives 6 * (9 + 16) / 12 = 12.5.
    const float moment = mass * (width * width + height * height) / 12.0f;
    CCPhysicsBody* body = createBodyWithShape(mass, moment, "CCPhysicsWorld::createBoxBody() - Invalid moment");
    body->addBoxShape(width, height);
    addBody(body);
    return body;
}

CCPhysicsBody* CCPhysicsWorld::createPolygonBody(float mass, CCPointArray* vertexes, float offsetX, float offsetY)
{
    // Checked before the conversion, so a null or empty list is reported as such and not as a bad
    // polygon.
    CCAssert(vertexes != nullptr && vertexes->count() > 0,
             "CCPhysicsVectorArray::initWithCCPointArray() - can't convert empty array");
    CCPhysicsVectorArray* array = CCPhysicsVectorArray::createFromCCPointArray(vertexes);
    return createPolygonBody(mass, static_cast<int>(array->count()), array->data(), offsetX, offsetY);
}

CCPhysicsBody* CCPhysicsWorld::createPolygonBody(float mass, lua_State* L, int vertexes, float offsetX, float offsetY)
{
    // A malformed table yields no points, and the convexity check in the shared overload then
    // reports it, since it needs at least three.
    CCPhysicsVectorArray* array = CCPhysicsVectorArray::createFromLuaTable(L, vertexes);
    return createPolygonBody(mass, static_cast<int>(array->count()), array->data(), offsetX, offsetY);
}

CCPhysicsBody* CCPhysicsWorld::createPolygonBody(float mass, int numVertexes, cpVect* vertexes, float offsetX,
                                                 float offsetY)
{
    CCAssert(isConvexPolygon(numVertexes, vertexes),
             "CCPhysicsWorld::createPolygonBody() - Invalid vertexes, Polygon is concave or has a reversed winding.");
    CCAssert(finite(offsetX) && finite(offsetY), "CCPhysicsWorld::createPolygonBody() - offset must be finite");
    // With no positive mass the library's formula is skipped; the 0 is ignored for a static body.
    const float moment =
        mass > 0.0f ? static_cast<float>(cpMomentForPoly(mass, numVertexes, vertexes, cpv(offsetX, offsetY), 0.0)) : 0.0f;
    CCPhysicsBody* body = createBodyWithShape(mass, moment, "CCPhysicsWorld::createPolygonBody() - Invalid moment");
    body->addPolygonShape(numVertexes, vertexes, offsetX, offsetY);
    addBody(body);
    return body;
}

bool CCPhysicsWorld::isWaitingToJoin(CCPhysicsBody* body) const { return m_addedBodies->containsObject(body); }

void CCPhysicsWorld::addBodyToSpace(CCPhysicsBody* body)
{
    // A body removed and added again before a flush is still in the space. The test for a null
    // space below keeps it from being added twice, which the library rejects.
    cpBody* handle = body->getBody();
    // Static bodies stay outside the space; their shapes are the space's static shapes.
    if (cpBodyGetType(handle) != CP_BODY_TYPE_STATIC && cpBodyGetSpace(handle) == nullptr)
        cpSpaceAddBody(m_space, handle);
    // Static bodies are recorded as well, so lookups, removal and the per-step update reach them.
    m_bodies[handle] = body;
    m_allBodies->addObject(body);
}

void CCPhysicsWorld::addBody(CCPhysicsBody* body)
{
    CCAssert(body != nullptr, "CCPhysicsWorld::addBody() - body is null");
    CCAssert(body->getWorld() == this, "CCPhysicsWorld::addBody() - the body belongs to another world");
    // Adding a body that has joined or is already queued changes nothing, so the world holds a
    // single reference of its own however often this is called.
    if (m_bodies.count(body->getBody()) || m_addedBodies->containsObject(body))
        return;
    // A body waiting to leave comes back: it stays in the space.
    m_removedBodies->removeObject(body);
    // This reference stands for the raw pointer in m_bodies. It is taken even when the body is
    // only queued, so addBodyToSpace must not retain again, and removeBodyUnchecked gives it back
    // once in either case.
    body->retain();
    if (isLocked()) {
        m_addedBodies->addObject(body);
        return;
    }
    addBodyToSpace(body);
}

CCPhysicsBody* CCPhysicsWorld::getBodyByTag(int tag)
{
    // Bodies still waiting to join are not searched. When several share a tag, the one whose
    // handle sorts first in the map is returned, which has nothing to do with the order of adding.
    for (const auto& entry : m_bodies) {
        if (entry.second->getTag() == tag)
            return entry.second;
    }
    return nullptr;
}

void CCPhysicsWorld::removeBodyByTag(int tag, bool unbindNode)
{
    CCPhysicsBody* body = getBodyByTag(tag);
    if (body)
        removeBody(body, unbindNode);
}

void CCPhysicsWorld::removeBody(CCPhysicsBody* body, bool unbindNode)
{
    if (body == nullptr)
        return;
    CCAssert(body->getBody() != cpSpaceGetStaticBody(m_space),
             "CCPhysicsWorld::removeBody() - the space's own static body cannot be removed");
    removeBodyUnchecked(body, unbindNode);
}

void CCPhysicsWorld::removeBodyUnchecked(CCPhysicsBody* body, bool unbindNode)
{
    if (m_addedBodies->containsObject(body)) {
        // Still waiting to join: it never joins.
        if (unbindNode)
            body->unbind();
        // Unbinding comes first because these two lines drop the queue's reference and the one
        // from addBody, and the wrapper may not outlive them.
        m_addedBodies->removeObject(body);
        body->release();
        return;
    }
    // The handle may be registered to a different wrapper; in that case the call leaves that entry
    // alone.
    auto found = m_bodies.find(body->getBody());
    if (found == m_bodies.end() || found->second != body)
        return;
    // Queued before the other references are dropped, so that this array keeps the wrapper alive
    // until the flush has taken its handle out of the space.
    m_removedBodies->addObject(body);
    m_allBodies->removeObject(body);
    if (unbindNode)
        body->unbind();
    m_bodies.erase(found);
    body->release();
}

void CCPhysicsWorld::removeAllBodies(bool unbindNode)
{
    // Each call takes the last object out of the queue, which is what ends the loop.
    while (m_addedBodies->count() > 0)
        removeBodyUnchecked(static_cast<CCPhysicsBody*>(m_addedBodies->lastObject()), unbindNode);
    // Removal erases from m_bodies, so the wrappers are copied out first instead of being removed
    // while the map is walked.
    std::vector<CCPhysicsBody*> bodies;
    bodies.reserve(m_bodies.size());
    for (const auto& entry : m_bodies)
        bodies.push_back(entry.second);
    for (CCPhysicsBody* body : bodies)
        removeBodyUnchecked(body, unbindNode);
    m_bodies.clear();
}

CCPhysicsBody* CCPhysicsWorld::getBodyByCpBody(cpBody* body)
{
    auto found = m_bodies.find(body);
    if (found != m_bodies.end())
        return found->second;
    // A removed body stays in the space until the flush and can still take part in collisions, so
    // its wrapper must be found here too. Bodies waiting to join are not looked up.
    for (unsigned int i = 0; i < m_removedBodies->count(); ++i) {
        CCPhysicsBody* removed = static_cast<CCPhysicsBody*>(m_removedBodies->objectAtIndex(i));
        if (removed->getBody() == body)
            return removed;
    }
    CCLog("NOT FOUND BODY %p", static_cast<void*>(body));
    return nullptr;
}

// INT_MIN is the smallest priority number possible, so no other update can ask for a lower one.
void CCPhysicsWorld::start() { scheduleUpdateWithPriority(INT_MIN); }
void CCPhysicsWorld::stop() { unscheduleUpdate(); }

void CCPhysicsWorld::onExit()
{
    // Leaving the scene ends the stepping. Nothing in this class resumes it on entering again, so
    // start() has to be called once more.
    stop();
    CCNode::onExit();
}

void CCPhysicsWorld::update(float dt)
{
    const float min = 0.033333335f;
    // The threshold is a lower bound: a dt of 0.0167 is stepped as about 0.0333, while 0.05 passes
    // unchanged.
    step(dt < min ? min : dt);
}

void CCPhysicsWorld::step(float dt)
{
    // The space is locked while its collision callbacks run, so a handler that calls step() is
    // stopped here.
    CCAssert(!isLocked(), "CCPhysicsWorld::step() - the world is already stepping");
    CCAssert(std::isfinite(dt) && dt >= 0.0f, "CCPhysicsWorld::step() - dt must be a finite number of at least 0");
    cpSpaceStep(m_space, dt);
    // The space is unlocked by now, so removing a body from inside update() would erase from
    // m_bodies while this loop walks it. Bodies removed during the step are no longer in the map
    // and get no update.
    for (const auto& entry : m_bodies)
        entry.second->update(dt);
    flushDeferredChanges();
}

// Shapes leave before bodies and join after them, so a body is not taken out ahead of its queued
// shapes, and new shapes find their bodies already added. Must run with the space unlocked.
void CCPhysicsWorld::flushDeferredChanges()
{
    // Indices, not iterators: a separate callback run by a shape's removal may queue more.
    for (unsigned int i = 0; i < m_removedShapes->count(); ++i) {
        cpShape* shape = static_cast<CCPhysicsShape*>(m_removedShapes->objectAtIndex(i))->getShape();
        // A shape can be queued twice during one step. The second time it no longer belongs to the
        // space and is skipped.
        if (cpShapeGetSpace(shape) == m_space)
            cpSpaceRemoveShape(m_space, shape);
    }
    m_removedShapes->removeAllObjects();

    for (unsigned int i = 0; i < m_addedBodies->count(); ++i)
        addBodyToSpace(static_cast<CCPhysicsBody*>(m_addedBodies->objectAtIndex(i)));
    // Drops only the queue's reference; the one taken in addBody now stands for the entry in
    // m_bodies.
    m_addedBodies->removeAllObjects();

    for (unsigned int i = 0; i < m_removedBodies->count(); ++i) {
        cpBody* body = static_cast<CCPhysicsBody*>(m_removedBodies->objectAtIndex(i))->getBody();
        // The space's own static body belongs to the space for good.
        if (cpBodyGetSpace(body) == m_space && body != cpSpaceGetStaticBody(m_space))
            cpSpaceRemoveBody(m_space, body);
    }
    // This may release the last reference to a wrapper, so it follows the loop that needs their
    // handles.
    m_removedBodies->removeAllObjects();

    for (unsigned int i = 0; i < m_addedShapes->count(); ++i) {
        cpShape* shape = static_cast<CCPhysicsShape*>(m_addedShapes->objectAtIndex(i))->getShape();
        // The same shape may have been queued more than once, and the library accepts it only
        // once.
        if (cpShapeGetSpace(shape) == nullptr)
            cpSpaceAddShape(m_space, shape);
    }
    m_addedShapes->removeAllObjects();

    for (cpBody* body : m_bodiesToFree) {
        // A handle must leave the space before it is freed, or the space would keep a dangling
        // pointer to it.
        if (cpBodyGetSpace(body) == m_space)
            cpSpaceRemoveBody(m_space, body);
        cpBodyFree(body);
    }
    m_bodiesToFree.clear();
}

void CCPhysicsWorld::addShape(CCPhysicsShape* shape)
{
    if (shape == nullptr)
        return;
    // The library refuses new shapes while it is locked, so the shape waits for the flush.
    if (isLocked()) {
        m_addedShapes->addObject(shape);
        return;
    }
    // Adding a shape that already has a space does nothing.
    if (cpShapeGetSpace(shape->getShape()) == nullptr)
        cpSpaceAddShape(m_space, shape->getShape());
}

void CCPhysicsWorld::removeShape(CCPhysicsShape* shape)
{
    if (shape == nullptr)
        return;
    if (isLocked()) {
        // One that has not joined yet simply never joins.
        if (m_addedShapes->containsObject(shape))
            m_addedShapes->removeObject(shape);
        else
            m_removedShapes->addObject(shape);
        return;
    }
    // Between the end of the library's step and the flush, the space is unlocked but the queue may
    // still hold this shape. Left there, it would join after having been removed.
    m_addedShapes->removeObject(shape);
    if (cpShapeGetSpace(shape->getShape()) == m_space)
        cpSpaceRemoveShape(m_space, shape->getShape());
}

void CCPhysicsWorld::addCollisionScriptListener(int handler, int collisionTypeA, int collisionTypeB)
{
    // A second listener for the same two types replaces the first.
    removeCollisionScriptListener(collisionTypeA, collisionTypeB);
    CCPhysicsCollisionProxy* proxy =
        CCPhysicsCollisionProxy::createWithScriptHandler(this, handler, collisionTypeA, collisionTypeB);
    // m_listeners owns the proxy; m_activePairs keeps only a raw pointer to it, so an entry must
    // leave the map no later than its proxy leaves the array.
    m_listeners->addObject(proxy);
    const CollisionPair pair = pairOf(collisionTypeA, collisionTypeB);
    m_activePairs[pair] = proxy;
    // insert() reports true only for a pair not seen before, so callbacks are installed once and
    // stay for the life of the space. Types (5, 2) and (2, 5) both become (2, 5) and share them.
    if (m_installedPairs.insert(pair).second) {
        cpCollisionHandler* installed =
            cpSpaceAddCollisionHandler(m_space, collisionTypeOf(collisionTypeA), collisionTypeOf(collisionTypeB));
        installed->beginFunc = &CCPhysicsWorld::collisionBegin;
        installed->preSolveFunc = &CCPhysicsWorld::collisionPreSolve;
        installed->postSolveFunc = &CCPhysicsWorld::collisionPostSolve;
        installed->separateFunc = &CCPhysicsWorld::collisionSeparate;
        installed->userData = this;
    }
}

void CCPhysicsWorld::removeCollisionScriptListener(int collisionTypeA, int collisionTypeB)
{
    m_activePairs.erase(pairOf(collisionTypeA, collisionTypeB));
    // Walking backwards means a removal shifts only entries that were already checked.
    for (unsigned int i = m_listeners->count(); i > 0; --i) {
        CCPhysicsCollisionProxy* proxy = static_cast<CCPhysicsCollisionProxy*>(m_listeners->objectAtIndex(i - 1));
        if (proxy->getCollisionTypeA() == collisionTypeA && proxy->getCollisionTypeB() == collisionTypeB)
            m_listeners->removeObjectAtIndex(i - 1);
    }
}

void CCPhysicsWorld::removeAllCollisionListeners()
{
    m_activePairs.clear();
    m_listeners->removeAllObjects();
}

bool CCPhysicsWorld::dispatchCollision(CollisionPhase phase, cpArbiter* arbiter)
{
    cpShape* a = nullptr;
    cpShape* b = nullptr;
    cpArbiterGetShapes(arbiter, &a, &b);
    // Undoes the 32-bit conversion used at installation: a type of -1 is stored as 4294967295 and
    // comes back as -1, so it matches its key in m_activePairs.
    const CollisionPair pair = pairOf(static_cast<int>(static_cast<uint32_t>(cpShapeGetCollisionType(a))),
                                      static_cast<int>(static_cast<uint32_t>(cpShapeGetCollisionType(b))));
    auto found = m_activePairs.find(pair);
    if (found == m_activePairs.end())
        return true;
    CCPhysicsCollisionProxy* proxy = found->second;
    // The event names the body of the listener's first type first, whichever shape the
    // library met first.
    const bool swapped = cpShapeGetCollisionType(a) != collisionTypeOf(proxy->getCollisionTypeA());
    if (swapped)
        std::swap(a, b);
    // The listener may be dropped by its own handler: keep it alive for the call.
    proxy->retain();
    CCPhysicsCollisionEvent* event = CCPhysicsCollisionEvent::create(this, arbiter, cpShapeGetBody(a), cpShapeGetBody(b), swapped);
    // Only the begin and pre-solve phases replace this; the callbacks for the other two ignore the
    // result.
    bool answer = true;
    switch (phase) {
    case kBegin:
        answer = proxy->collisionBegin(event);
        break;
    case kPreSolve:
        answer = proxy->collisionPreSolve(event);
        break;
    case kPostSolve:
        proxy->collisionPostSolve(event);
        break;
    case kSeparate:
        proxy->collisionSeparate(event);
        break;
    }
    // The library's arbiter is valid only during the callback, but a script may keep the event
    // longer.
    event->invalidate();
    proxy->release();
    return answer;
}

cpBool CCPhysicsWorld::collisionBegin(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    // The pointer is the world stored in userData when the handler was installed.
    return static_cast<CCPhysicsWorld*>(data)->dispatchCollision(kBegin, arbiter) ? cpTrue : cpFalse;
}

cpBool CCPhysicsWorld::collisionPreSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    return static_cast<CCPhysicsWorld*>(data)->dispatchCollision(kPreSolve, arbiter) ? cpTrue : cpFalse;
}

void CCPhysicsWorld::collisionPostSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    static_cast<CCPhysicsWorld*>(data)->dispatchCollision(kPostSolve, arbiter);
}

void CCPhysicsWorld::collisionSeparate(cpArbiter* arbiter, cpSpace*, cpDataPointer data)
{
    static_cast<CCPhysicsWorld*>(data)->dispatchCollision(kSeparate, arbiter);
}

NS_FN_END
