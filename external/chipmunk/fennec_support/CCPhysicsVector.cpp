// Vector arithmetic for scripts; rotations count clockwise like nodes, angles counter-clockwise
// like the physics library.
#include "external/chipmunk/fennec_support/CCPhysicsVector.h"

#include <cmath>

extern "C" {
#include <lua.h>
}

#include "ccMacros.h"

// Provides a mutable 2D float vector for scripts and an array of library vectors filled from point
// arrays or Lua tables. Overloads taking a vector object unpack it and pass on to the ones taking
// two floats, so the arithmetic is written once and a null operand is dealt with before it.
// Arithmetic such as add() and rotate() changes the vector in place, while perp() and rperp()
// return new autoreleased ones. The array replaces its storage through allocate() and frees it in
// its destructor.
NS_FN_BEGIN

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
} // namespace

CCPhysicsVector* CCPhysicsVector::create(float x, float y)
{
    CCPhysicsVector* vector = new CCPhysicsVector(x, y);
    vector->autorelease();
    return vector;
}

CCPhysicsVector* CCPhysicsVector::create(const CCPoint& point) { return create(point.x, point.y); }

CCPhysicsVector* CCPhysicsVector::create(const cpVect& vector)
{
    return create(static_cast<float>(vector.x), static_cast<float>(vector.y));
}

CCPhysicsVector* CCPhysicsVector::createForAngle(float angle) { return create(std::cos(angle), std::sin(angle)); }

// The sign change turns clockwise degrees into counter-clockwise radians: 90 becomes about
// -1.5708, which gives roughly (0, -1).
CCPhysicsVector* CCPhysicsVector::createForRotation(float degrees)
{
    return createForAngle(-(degrees * kRadiansPerDegree));
}

void CCPhysicsVector::getValue(float* x, float* y) const
{
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

bool CCPhysicsVector::equal(CCPhysicsVector* other) const { return other && equal(other->m_x, other->m_y); }
// Compares exactly, without tolerance, so values that differ only by rounding are unequal.
bool CCPhysicsVector::equal(float x, float y) const { return m_x == x && m_y == y; }

void CCPhysicsVector::add(CCPhysicsVector* other)
{
    if (other)
        add(other->m_x, other->m_y);
}

void CCPhysicsVector::add(float x, float y)
{
    m_x += x;
    m_y += y;
}

void CCPhysicsVector::sub(CCPhysicsVector* other)
{
    if (other)
        sub(other->m_x, other->m_y);
}

void CCPhysicsVector::sub(float x, float y)
{
    m_x -= x;
    m_y -= y;
}

void CCPhysicsVector::negate()
{
    m_x = -m_x;
    m_y = -m_y;
}

void CCPhysicsVector::multi(float scale)
{
    m_x *= scale;
    m_y *= scale;
}

float CCPhysicsVector::dot(CCPhysicsVector* other) const { return other ? dot(other->m_x, other->m_y) : 0.0f; }
float CCPhysicsVector::dot(float x, float y) const { return m_x * x + m_y * y; }
float CCPhysicsVector::cross(CCPhysicsVector* other) const { return other ? cross(other->m_x, other->m_y) : 0.0f; }
// Positive when the other vector lies counter-clockwise from this one: (1, 0) with (0, 1) gives 1,
// and the reverse order gives -1.
float CCPhysicsVector::cross(float x, float y) const { return m_x * y - m_y * x; }
CCPhysicsVector* CCPhysicsVector::perp() const { return create(-m_y, m_x); }
CCPhysicsVector* CCPhysicsVector::rperp() const { return create(m_y, -m_x); }

void CCPhysicsVector::rotate(CCPhysicsVector* other)
{
    if (other)
        rotate(other->m_x, other->m_y);
}

// Multiplies the two as complex numbers, so angles add up and lengths multiply: (2, 0) by (0, 3)
// gives (0, 6). Only a unit vector rotates without scaling. Both results are computed before
// either is stored, because each needs the old m_x and m_y.
void CCPhysicsVector::rotate(float x, float y)
{
    const float rx = m_x * x - m_y * y;
    const float ry = m_x * y + m_y * x;
    m_x = rx;
    m_y = ry;
}

float CCPhysicsVector::length() const { return std::sqrt(lengthsq()); }
float CCPhysicsVector::lengthsq() const { return m_x * m_x + m_y * m_y; }
float CCPhysicsVector::dist(CCPhysicsVector* other) const { return std::sqrt(distsq(other)); }
float CCPhysicsVector::dist(float x, float y) const { return std::sqrt(distsq(x, y)); }
// A null vector counts as distance 0, and dist() inherits that, so 0 alone does not prove that two
// vectors coincide.
float CCPhysicsVector::distsq(CCPhysicsVector* other) const { return other ? distsq(other->m_x, other->m_y) : 0.0f; }

float CCPhysicsVector::distsq(float x, float y) const
{
    const float dx = m_x - x;
    const float dy = m_y - y;
    return dx * dx + dy * dy;
}

float CCPhysicsVector::angle() const { return std::atan2(m_y, m_x); }
// Undoes createForRotation() within the range of atan2: (0, -1) gives 90 again, but 270 comes back
// as -90.
float CCPhysicsVector::rotation() const { return std::atan2(m_y, m_x) * -kDegreesPerRadian; }
float CCPhysicsVector::sum() const { return std::fabs(m_x) + std::fabs(m_y); }

CCPhysicsVectorArray::~CCPhysicsVectorArray() { delete[] m_vertices; }

// Drops the old contents, and the new elements are not initialised, so callers must fill all of
// them. A count of 0 leaves a null pointer.
void CCPhysicsVectorArray::allocate(unsigned int count)
{
    delete[] m_vertices;
    m_vertices = count ? new cpVect[count] : nullptr;
    m_count = count;
}

bool CCPhysicsVectorArray::initWithCCPointArray(CCPointArray* points)
{
    CCAssert(points != nullptr && points->count() > 0,
             "CCPhysicsVectorArray::initWithCCPointArray() - can't convert empty array");
    allocate(points->count());
    for (unsigned int i = 0; i < m_count; ++i) {
        const CCPoint point = points->get(static_cast<int>(i));
        m_vertices[i] = cpv(point.x, point.y);
    }
    return true;
}

CCPhysicsVectorArray* CCPhysicsVectorArray::createFromCCPointArray(CCPointArray* points)
{
    CCPhysicsVectorArray* array = new CCPhysicsVectorArray();
    array->autorelease();
    array->initWithCCPointArray(points);
    return array;
}

// Reads a flat list of alternating x and y: {10, 20, 30, 40} becomes (10, 20) and (30, 40). Input
// that is not a table, is empty or has an odd count yields an array without points, not null.
CCPhysicsVectorArray* CCPhysicsVectorArray::createFromLuaTable(lua_State* L, int index)
{
    CCPhysicsVectorArray* array = new CCPhysicsVectorArray();
    array->autorelease();
    if (L == nullptr || !lua_istable(L, index))
        return array;
    // The loops below push values, which would shift a relative index. With three stack entries -1
    // becomes 3; pseudo-indices are not relative to the top and stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;

    // Counts up to the first nil, so entries behind a gap are ignored. Every value fetched is
    // popped at once, leaving the stack as it was.
    int entries = 0;
    for (;;) {
        lua_rawgeti(L, index, entries + 1);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present)
            break;
        ++entries;
    }
    if (entries == 0 || entries % 2 != 0)
        return array;

    array->allocate(static_cast<unsigned int>(entries / 2));
    for (unsigned int k = 0; k < array->m_count; ++k) {
        cpFloat coordinates[2];
        for (int c = 0; c < 2; ++c) {
            // Lua keys start at 1: point k = 1 reads keys 3 and 4.
            lua_rawgeti(L, index, static_cast<int>(2 * k) + c + 1);
            // Tests the actual type, so a numeric string counts as 0 like any other non-number.
            coordinates[c] = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
            lua_pop(L, 1);
        }
        array->m_vertices[k] = cpv(coordinates[0], coordinates[1]);
    }
    return array;
}

NS_FN_END
