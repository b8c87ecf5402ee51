// Touch locations and their conversion to GL coordinates.
#include "touch_dispatcher/CCTouch.h"

#include "CCDirector.h"

NS_FN_BEGIN

void CCTouch::setTouchInfo(int id, float x, float y)
{
    m_nId = id;
    // Must be saved before m_point changes, or getDelta would come out as zero.
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    // The flag is not cleared again, so the start stays fixed for the life of the object.
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

CCPoint CCTouch::getLocation() const
{
    return CCDirector::sharedDirector()->convertToGL(m_point);
}

CCPoint CCTouch::getPreviousLocation() const
{
    return CCDirector::sharedDirector()->convertToGL(m_prevPoint);
}

CCPoint CCTouch::getStartLocation() const
{
    return CCDirector::sharedDirector()->convertToGL(m_startPoint);
}

// Subtracts after conversion, so a finger moving up the screen gives a positive y.
CCPoint CCTouch::getDelta() const
{
    const CCPoint now = getLocation();
    const CCPoint before = getPreviousLocation();
    return CCPoint(now.x - before.x, now.y - before.y);
}

NS_FN_END
