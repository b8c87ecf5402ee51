// Moves the eye of its target node's camera along a straight line. Like the stackable "by"
// actions it carries along whatever else moves the eye while it runs.
#ifndef FENNEC_EXTERNAL_LUAPROXY_CCCAMERAEYEACTION_H
#define FENNEC_EXTERNAL_LUAPROXY_CCCAMERAEYEACTION_H

#include "actions/CCActionInterval.h"
#include "ccTypes.h"

NS_FN_BEGIN

inline ccVertex3F ccV3Add(const ccVertex3F& a, const ccVertex3F& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline ccVertex3F ccV3Sub(const ccVertex3F& a, const ccVertex3F& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline ccVertex3F ccV3Mult(const ccVertex3F& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

class CCCameraEyeAction : public CCActionInterval
{
public:
    // Relative: the eye moves by the vector from where it is. Otherwise the vector plus the
    // eye at start is where the movement ends.
    static CCCameraEyeAction* create(float duration, bool relative, const ccVertex3F& vector);

    CCCameraEyeAction();

    virtual bool initWithDuration(float duration, bool relative, const ccVertex3F& vector);
    // The movement starts here instead of at the eye the camera has when the action starts.
    void setStart(const ccVertex3F& start);

    // The copy has the same duration, vector, relative flag and given start.
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    // As created; the movement of one run is worked out from it at each start, so that a
    // repeated absolute action does not add the eye to it again and again.
    ccVertex3F m_vector;
    ccVertex3F m_movement;
    ccVertex3F m_start;
    ccVertex3F m_previous;
    bool m_bRelative;
    bool m_bStartGiven;
};

NS_FN_END

#endif
