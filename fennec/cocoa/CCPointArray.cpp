// Point lists. Each point lives in its own allocation so that a stored point keeps its
// identity while values move around it (replace and reverseInline write in place).
#include "cocoa/CCPointArray.h"

#include "ccMacros.h"

#include <new>

// Stores a list of points as a heap vector of pointers, with both the vector and the points owned
// by the array. The constructor leaves the vector null, and initWithCapacity or setPoints must
// supply one before the element methods run, since those use it unchecked. Methods that hand out
// points (get, fetchPoints, reverse, copyWithZone) give copies, while getPoints exposes the live
// vector. Both reverse and copyWithZone build a fresh vector and pass it to setPoints, which takes
// it over.
NS_FN_BEGIN

CCPointArray* CCPointArray::create(unsigned int capacity)
{
    CCPointArray* pointArray = new (std::nothrow) CCPointArray();
    if (pointArray == nullptr) {
        return nullptr;
    }
    if (!pointArray->initWithCapacity(capacity)) {
        delete pointArray;
        return nullptr;
    }
    pointArray->autorelease();
    return pointArray;
}

CCPointArray::CCPointArray() : m_pControlPoints(nullptr) {}

CCPointArray::~CCPointArray()
{
    freePoints();
    delete m_pControlPoints;
}

// Creates the vector if there is none yet. Calling it again on a filled array keeps the points
// already stored.
bool CCPointArray::initWithCapacity(unsigned int capacity)
{
    CC_UNUSED_PARAM(capacity);
    if (m_pControlPoints == nullptr) {
        m_pControlPoints = new std::vector<CCPoint*>();
    }
    return true;
}

// Deletes the points but keeps the emptied vector, so the array can be filled again. The null
// check covers an array that is destroyed or given its first vector before initWithCapacity ran.
void CCPointArray::freePoints()
{
    if (m_pControlPoints == nullptr) {
        return;
    }
    for (CCPoint* point : *m_pControlPoints) {
        delete point;
    }
    m_pControlPoints->clear();
}

void CCPointArray::add(const CCPoint& point)
{
    m_pControlPoints->push_back(new CCPoint(point));
}

void CCPointArray::insert(const CCPoint& point, unsigned int index)
{
    CCAssert(index <= m_pControlPoints->size(), "CCPointArray::insert - index out of range");
    m_pControlPoints->insert(m_pControlPoints->begin() + index, new CCPoint(point));
}

CCPoint CCPointArray::get(int index) const
{
    CCAssert(!m_pControlPoints->empty(), "CCPointArray::get - the array is empty");
    // Clamping lets spline code read one point before the first and after the last.
    const int last = static_cast<int>(m_pControlPoints->size()) - 1;
    // With 4 points, index -1 reads point 0 and index 4 reads point 3. The signed type of last
    // lets negative indices compare correctly.
    if (index < 0) {
        index = 0;
    } else if (index > last) {
        index = last;
    }
    return *(*m_pControlPoints)[static_cast<size_t>(index)];
}

void CCPointArray::replace(const CCPoint& point, unsigned int index)
{
    CCAssert(index < m_pControlPoints->size(), "CCPointArray::replace - index out of range");
    CCPoint* stored = (*m_pControlPoints)[index];
    stored->x = point.x;
    stored->y = point.y;
}

void CCPointArray::remove(unsigned int index)
{
    CCAssert(index < m_pControlPoints->size(), "CCPointArray::remove - index out of range");
    // The pointer is fetched before erase, because erasing shifts the later pointers down and this
    // slot would then name another point or none.
    CCPoint* removed = (*m_pControlPoints)[index];
    m_pControlPoints->erase(m_pControlPoints->begin() + index);
    delete removed;
}

void CCPointArray::removeAll()
{
    freePoints();
}

unsigned int CCPointArray::count() const
{
    return static_cast<unsigned int>(m_pControlPoints->size());
}

CCPointArray* CCPointArray::reverse() const
{
    std::vector<CCPoint*>* reversed = new std::vector<CCPoint*>();
    reversed->reserve(m_pControlPoints->size());
    for (auto it = m_pControlPoints->rbegin(); it != m_pControlPoints->rend(); ++it) {
        reversed->push_back(new CCPoint(**it));
    }
    // The result starts with an empty vector of its own, which setPoints deletes when it takes
    // over the reversed one.
    CCPointArray* result = CCPointArray::create(0);
    result->setPoints(reversed);
    return result;
}

void CCPointArray::reverseInline()
{
    const size_t n = m_pControlPoints->size();
    // Stopping at n / 2 swaps each pair once. With 5 points, 0 and 4 then 1 and 3 trade values,
    // and point 2 stays as it is.
    for (size_t i = 0; i < n / 2; ++i) {
        CCPoint* front = (*m_pControlPoints)[i];
        CCPoint* back = (*m_pControlPoints)[n - 1 - i];
        CCPoint swap = *front;
        *front = *back;
        *back = swap;
    }
}

CCPoint* CCPointArray::fetchPoints() const
{
    if (m_pControlPoints->empty()) {
        return nullptr;
    }
    CCPoint* points = new CCPoint[m_pControlPoints->size()];
    for (size_t i = 0; i < m_pControlPoints->size(); ++i) {
        points[i] = *(*m_pControlPoints)[i];
    }
    return points;
}

// The caller must give a heap vector holding heap points and must not delete either afterwards.
// Pointers obtained earlier from getPoints or its elements are invalid after the exchange.
void CCPointArray::setPoints(std::vector<CCPoint*>* points)
{
    CCAssert(points != nullptr, "points should not be NULL");
    // Handing the array its own sequence back must not free the points it keeps.
    if (points == m_pControlPoints) {
        return;
    }
    freePoints();
    delete m_pControlPoints;
    m_pControlPoints = points;
}

const std::vector<CCPoint*>* CCPointArray::getPoints() const
{
    return m_pControlPoints;
}

CCObject* CCPointArray::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    std::vector<CCPoint*>* copies = new std::vector<CCPoint*>();
    copies->reserve(m_pControlPoints->size());
    for (CCPoint* point : *m_pControlPoints) {
        copies->push_back(new CCPoint(*point));
    }
    CCPointArray* result = new CCPointArray();
    result->initWithCapacity(10);
    result->setPoints(copies);
    return result;
}

NS_FN_END
