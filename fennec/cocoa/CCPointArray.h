// A reference-counted, copyable list of points: spline control points, polygon
// vertices and the point lists scripts build and hand to those users.
#ifndef FENNEC_COCOA_CCPOINTARRAY_H
#define FENNEC_COCOA_CCPOINTARRAY_H

#include <vector>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCPointArray : public CCObject
{
public:
    // The capacity is accepted for compatibility and ignored.
    static CCPointArray* create(unsigned int capacity);

    CCPointArray();
    virtual ~CCPointArray();

    bool initWithCapacity(unsigned int capacity);

    void add(const CCPoint& point);
    // Before the point at index; index == count() appends. A larger index is a misuse check.
    void insert(const CCPoint& point, unsigned int index);
    // A copy of the point at index, the index clamped into 0 .. count() - 1; on an
    // empty array this is a misuse check.
    CCPoint get(int index) const;
    // Overwrites the stored point in place; index >= count() is a misuse check.
    void replace(const CCPoint& point, unsigned int index);
    // index >= count() is a misuse check.
    void remove(unsigned int index);
    void removeAll();
    unsigned int count() const;

    // A new autoreleased array with the points in reverse order.
    CCPointArray* reverse() const;
    // Swaps the point values end for end; the stored point objects keep their places.
    void reverseInline();
    // A new[] array of copies, freed by the caller with delete[]; NULL when empty.
    CCPoint* fetchPoints() const;

    // Takes ownership of `points`, freeing the points held until now.
    void setPoints(std::vector<CCPoint*>* points);
    const std::vector<CCPoint*>* getPoints() const;

    // A new array with reference count 1 (not autoreleased), holding copies of the points.
    virtual CCObject* copyWithZone(CCZone* zone);

private:
    void freePoints();

    std::vector<CCPoint*>* m_pControlPoints;
};

NS_FN_END

#endif
