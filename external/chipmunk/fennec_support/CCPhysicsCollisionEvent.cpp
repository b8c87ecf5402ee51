// Collision events read the arbiter of the callback in progress; proxies hand them to scripts.
#include "external/chipmunk/fennec_support/CCPhysicsCollisionEvent.h"

#include <cmath>

#include "ccMacros.h"
#include "external/chipmunk/fennec_support/CCPhysicsVector.h"
#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"

// Gives collision listeners a view of the library's arbiter and carries the four collision phases
// to a Lua handler. Access to the pair goes through arbiter() or contact(), which check that the
// event has not been invalidated before the library is called. Body order is fixed at creation,
// and m_swapped turns the normal to match it. The proxy overrides the delegate's phases and sends
// them all through callHandler(), which passes the phase name and the event and turns the script's
// answer into a bool.
NS_FN_BEGIN

CCPhysicsCollisionEvent* CCPhysicsCollisionEvent::create(CCPhysicsWorld* world, cpArbiter* arbiter, cpBody* body1,
                                                         cpBody* body2, bool swapped)
{
    CCPhysicsCollisionEvent* event = new CCPhysicsCollisionEvent(world, arbiter, body1, body2, swapped);
    // Autoreleased, so a script that retains the event can hold it longer than the callback runs;
    // m_arbiter is then null and arbiter() catches the late use.
    event->autorelease();
    return event;
}

cpArbiter* CCPhysicsCollisionEvent::arbiter(const char* message)
{
    CCAssert(m_arbiter != nullptr, message);
    return m_arbiter;
}

// Checks validity first, because the count itself is read from the arbiter. Indexes run from 0 to
// count - 1: with two contacts 0 and 1 pass and 2 is refused. The library reports no contacts
// during the separate phase, so there no index passes.
cpArbiter* CCPhysicsCollisionEvent::contact(int index, const char* message)
{
    cpArbiter* arb = arbiter("CCPhysicsCollisionEvent - used after its collision callback");
    CCAssert(index >= 0 && index < cpArbiterGetCount(arb), message);
    return arb;
}

CCPhysicsWorld* CCPhysicsCollisionEvent::getWorld() { return m_world; }

CCPhysicsBody* CCPhysicsCollisionEvent::getBody1()
{
    // Called only for its check; the result is dropped. The stored cpBody pointer is looked up in
    // the world only while the callback is still running.
    arbiter("CCPhysicsCollisionEvent::getBody1() - used after its collision callback");
    return m_world->getBodyByCpBody(m_body1);
}

CCPhysicsBody* CCPhysicsCollisionEvent::getBody2()
{
    arbiter("CCPhysicsCollisionEvent::getBody2() - used after its collision callback");
    return m_world->getBodyByCpBody(m_body2);
}

bool CCPhysicsCollisionEvent::isFirstContact()
{
    return cpArbiterIsFirstContact(arbiter("CCPhysicsCollisionEvent::isFirstContact() - used after its collision callback"));
}

float CCPhysicsCollisionEvent::getElasticity()
{
    return static_cast<float>(
        cpArbiterGetRestitution(arbiter("CCPhysicsCollisionEvent::getElasticity() - used after its collision callback")));
}

// Overrides the restitution of this pair, not of the shapes. The library combines the shapes'
// values again in every step in which they touch, so a change has to be made before the solver
// runs and holds for that step alone.
void CCPhysicsCollisionEvent::setElasticity(float elasticity)
{
    cpArbiter* arb = arbiter("CCPhysicsCollisionEvent::setElasticity() - used after its collision callback");
    CCAssert(std::isfinite(elasticity) && elasticity >= 0.0f,
             "CCPhysicsCollisionEvent::setElasticity() - elasticity must be a finite number of at least 0");
    cpArbiterSetRestitution(arb, elasticity);
}

float CCPhysicsCollisionEvent::getFriction()
{
    return static_cast<float>(
        cpArbiterGetFriction(arbiter("CCPhysicsCollisionEvent::getFriction() - used after its collision callback")));
}

void CCPhysicsCollisionEvent::setFriction(float friction)
{
    cpArbiter* arb = arbiter("CCPhysicsCollisionEvent::setFriction() - used after its collision callback");
    // NaN and infinity are refused along with negative values, since the number goes straight into
    // the contact solver. Zero is allowed and means no friction.
    CCAssert(std::isfinite(friction) && friction >= 0.0f,
             "CCPhysicsCollisionEvent::setFriction() - friction must be a finite number of at least 0");
    cpArbiterSetFriction(arb, friction);
}

CCPoint CCPhysicsCollisionEvent::getSurfaceVelocities()
{
    const cpVect v = cpArbiterGetSurfaceVelocity(
        arbiter("CCPhysicsCollisionEvent::getSurfaceVelocities() - used after its collision callback"));
    return CCPoint(static_cast<float>(v.x), static_cast<float>(v.y));
}

void CCPhysicsCollisionEvent::getSurfaceVelocities(float* x, float* y)
{
    // Goes through the overload that returns a point, so the validity check and the narrowing to
    // float stay in one place.
    const CCPoint v = getSurfaceVelocities();
    writeOut(v, x, y);
}

void CCPhysicsCollisionEvent::setSurfaceVelocities(float x, float y)
{
    cpArbiter* arb = arbiter("CCPhysicsCollisionEvent::setSurfaceVelocities() - used after its collision callback");
    CCAssert(std::isfinite(x) && std::isfinite(y),
             "CCPhysicsCollisionEvent::setSurfaceVelocities() - velocity must be finite");
    cpArbiterSetSurfaceVelocity(arb, cpv(x, y));
}

void CCPhysicsCollisionEvent::setSurfaceVelocities(const CCPoint& velocity) { setSurfaceVelocities(velocity.x, velocity.y); }

int CCPhysicsCollisionEvent::getCount()
{
    return cpArbiterGetCount(arbiter("CCPhysicsCollisionEvent::getCount() - used after its collision callback"));
}

CCPoint CCPhysicsCollisionEvent::getNormal(int index)
{
    // One normal serves every contact of the pair.
    cpVect n = cpArbiterGetNormal(contact(index, "CCPhysicsCollisionEvent::getNormal() - Invalid index"));
    // The library's normal follows its own body order. When body1 is the library's second body,
    // (0, 1) becomes (0, -1), so that it still points from body1 to body2.
    if (m_swapped)
        n = cpvneg(n);
    return CCPoint(static_cast<float>(n.x), static_cast<float>(n.y));
}

void CCPhysicsCollisionEvent::getNormal(int index, float* x, float* y)
{
    const CCPoint n = getNormal(index);
    writeOut(n, x, y);
}

CCPoint CCPhysicsCollisionEvent::getPoint(int index)
{
    // Reads the A side of the contact in world coordinates. Unlike the normal, the choice of side
    // does not depend on m_swapped.
    const cpVect p = cpArbiterGetPointA(contact(index, "CCPhysicsCollisionEvent::getPoint() - Invalid index"), index);
    return CCPoint(static_cast<float>(p.x), static_cast<float>(p.y));
}

void CCPhysicsCollisionEvent::getPoint(int index, float* x, float* y)
{
    const CCPoint p = getPoint(index);
    writeOut(p, x, y);
}

float CCPhysicsCollisionEvent::getDepth(int index)
{
    return static_cast<float>(
        cpArbiterGetDepth(contact(index, "CCPhysicsCollisionEvent::getDepth() - Invalid index"), index));
}

void* CCPhysicsCollisionEvent::getUserData()
{
    return cpArbiterGetUserData(arbiter("CCPhysicsCollisionEvent::getUserData() - used after its collision callback"));
}

// The pointer is kept in the arbiter, not in the event, so a value set in one phase can be read
// through the new event of a later phase. Nothing here frees it; whoever sets it remains its
// owner.
void CCPhysicsCollisionEvent::setUserData(void* userData)
{
    cpArbiterSetUserData(arbiter("CCPhysicsCollisionEvent::setUserData() - used after its collision callback"),
                         userData);
}

// The defaults accept the pair: true is the library's answer for going on with a collision. A
// listener therefore overrides just the phases it needs.
bool CCPhysicsCollisionDelegate::collisionBegin(CCPhysicsCollisionEvent*) { return true; }
bool CCPhysicsCollisionDelegate::collisionPreSolve(CCPhysicsCollisionEvent*) { return true; }
void CCPhysicsCollisionDelegate::collisionPostSolve(CCPhysicsCollisionEvent*) {}
void CCPhysicsCollisionDelegate::collisionSeparate(CCPhysicsCollisionEvent*) {}

// The proxy takes over the handler id and gives it up in its destructor, so the caller must not
// remove it as well. The world pointer is stored without a retain.
CCPhysicsCollisionProxy* CCPhysicsCollisionProxy::createWithScriptHandler(CCPhysicsWorld* world, int handler,
                                                                          int typeA, int typeB)
{
    CCPhysicsCollisionProxy* proxy = new CCPhysicsCollisionProxy(world, handler, typeA, typeB);
    proxy->autorelease();
    return proxy;
}

CCPhysicsCollisionProxy::~CCPhysicsCollisionProxy()
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // The engine may already be gone at shutdown, and 0 stands for no handler; in both cases there
    // is nothing to remove.
    if (engine && m_handler)
        engine->removeScriptHandler(m_handler);
}

// Without a Lua engine or a handler the answer is false, where the base class answers true. The
// script type has to be tested before the cast to CCLuaEngine, because another engine would not
// have that type.
bool CCPhysicsCollisionProxy::callHandler(const char* phase, CCPhysicsCollisionEvent* event)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine == nullptr || engine->getScriptType() != kScriptEngineLua || m_handler == 0)
        return false;
    CCLuaStack* stack = static_cast<CCLuaEngine*>(engine)->getLuaStack();
    // The handler receives its arguments in push order, phase first and event second. The 2 given
    // to executeFunctionByHandler() must match the number of pushes.
    stack->pushString(phase);
    stack->pushCCObject(event, "CCPhysicsCollisionEvent");
    // A script error is logged by the stack and answers 0: false.
    const int result = stack->executeFunctionByHandler(m_handler, 2);
    return result != 0;
}

// The phase names are what a script compares against, so changing one breaks existing handlers.
// Only begin and preSolve use the result; the other two phases drop it.
bool CCPhysicsCollisionProxy::collisionBegin(CCPhysicsCollisionEvent* event) { return callHandler("begin", event); }
bool CCPhysicsCollisionProxy::collisionPreSolve(CCPhysicsCollisionEvent* event) { return callHandler("preSolve", event); }
void CCPhysicsCollisionProxy::collisionPostSolve(CCPhysicsCollisionEvent* event) { callHandler("postSolve", event); }
void CCPhysicsCollisionProxy::collisionSeparate(CCPhysicsCollisionEvent* event) { callHandler("separate", event); }

NS_FN_END
