// One finger on the screen, as the GL view reports it: a small reusable id and its start,
// current and previous locations in view coordinates (design points, origin top left).
#ifndef FENNEC_TOUCH_DISPATCHER_CCTOUCH_H
#define FENNEC_TOUCH_DISPATCHER_CCTOUCH_H

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCTouch : public CCObject
{
public:
    CCTouch() : m_nId(0), m_startPointCaptured(false) {}

    // The location in GL coordinates (origin bottom left), through the director.
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;
    CCPoint getDelta() const;

    CCPoint getLocationInView() const { return m_point; }
    CCPoint getPreviousLocationInView() const { return m_prevPoint; }
    CCPoint getStartLocationInView() const { return m_startPoint; }

    // The previous point becomes the current one; the first call also fixes the start.
    void setTouchInfo(int id, float x, float y);
    int getID() const { return m_nId; }

private:
    int m_nId;
    bool m_startPointCaptured;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

// Platform events travel with the touches; nothing in the engine reads them.
class CCEvent : public CCObject
{
};

NS_FN_END

#endif
