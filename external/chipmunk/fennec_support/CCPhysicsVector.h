// Two-dimensional vectors and vertex lists passed between scripts and the physics library.
#ifndef FENNEC_PHYSICS_CCPHYSICSVECTOR_H
#define FENNEC_PHYSICS_CCPHYSICSVECTOR_H

#include <chipmunk/chipmunk.h>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCPointArray.h"

// Wraps coordinate pairs and vertex lists in reference-counted objects that scripts can hold. A
// vector keeps its components as floats and builds a cpVect each time the library needs one. The
// array is filled by a factory from a point array or a Lua table, then read as a pointer with a
// count.
struct lua_State;

NS_FN_BEGIN

// The out-parameter form of the getters: scripts receive x and y as two results.
template <class Vector>
inline void writeOut(const Vector& v, float* x, float* y)
{
    // Either pointer may be null; that component is then skipped and the other is still written.
    if (x)
        *x = static_cast<float>(v.x);
    if (y)
        *y = static_cast<float>(v.y);
}

class CCPhysicsVector : public CCObject
{
public:
    static CCPhysicsVector* create(float x, float y);
    static CCPhysicsVector* create(const CCPoint& point);
    static CCPhysicsVector* create(const cpVect& vector);
    static CCPhysicsVector* createForAngle(float angle);
    // Clockwise positive, like node rotations.
    static CCPhysicsVector* createForRotation(float degrees);

    // Returns a fresh value, so changing the result leaves this object as it was.
    cpVect getVector() const { return cpv(m_x, m_y); }
    void getValue(float* x, float* y) const;

    bool equal(CCPhysicsVector* other) const;
    bool equal(float x, float y) const;
    void add(CCPhysicsVector* other);
    void add(float x, float y);
    void sub(CCPhysicsVector* other);
    void sub(float x, float y);
    void negate();
    void multi(float scale);
    float dot(CCPhysicsVector* other) const;
    float dot(float x, float y) const;
    float cross(CCPhysicsVector* other) const;
    float cross(float x, float y) const;
    CCPhysicsVector* perp() const;
    CCPhysicsVector* rperp() const;
    void rotate(CCPhysicsVector* other);
    void rotate(float x, float y);
    float length() const;
    float lengthsq() const;
    float dist(CCPhysicsVector* other) const;
    float dist(float x, float y) const;
    float distsq(CCPhysicsVector* other) const;
    float distsq(float x, float y) const;
    float angle() const;
    float rotation() const;
    float sum() const;

private:
    // Private, so instances come only from the class's own members, such as the create functions.
    CCPhysicsVector(float x, float y) : m_x(x), m_y(y) {}

    float m_x;
    float m_y;
};

class CCPhysicsVectorArray : public CCObject
{
public:
    static CCPhysicsVectorArray* createFromCCPointArray(CCPointArray* points);
    // Reads {x1, y1, x2, y2, ...}; any other shape of table (or no table) gives no points.
    static CCPhysicsVectorArray* createFromLuaTable(lua_State* L, int index);

    virtual ~CCPhysicsVectorArray();

    unsigned int count() const { return m_count; }
    // Hands out the array's own storage, not a copy, so read it together with count(). The pointer
    // is null for an array that was never filled.
    cpVect* data() const { return m_vertices; }

private:
    // Null and zero go together: an array with no points has count 0.
    CCPhysicsVectorArray() : m_vertices(nullptr), m_count(0) {}
    bool initWithCCPointArray(CCPointArray* points);
    void allocate(unsigned int count);

    cpVect* m_vertices;
    unsigned int m_count;
};

NS_FN_END

#endif
