// Animates one named float property of any node that implements CCActionTweenDelegate:
// the node receives each new value with the property's name and applies it itself.
#ifndef FENNEC_ACTIONS_CCACTIONTWEEN_H
#define FENNEC_ACTIONS_CCACTIONTWEEN_H

#include <string>

#include "actions/CCActionInterval.h"

NS_FN_BEGIN

class CCActionTweenDelegate
{
public:
    virtual ~CCActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const char* key) = 0;
};

class CCActionTween : public CCActionInterval
{
public:
    static CCActionTween* create(float aDuration, const char* key, float from, float to);
    bool initWithDuration(float aDuration, const char* key, float from, float to);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float dt) override;
    virtual CCActionInterval* reverse() override;

protected:
    std::string m_strKey;
    float m_fFrom = 0;
    float m_fTo = 0;
    float m_fDelta = 0;
};

NS_FN_END

#endif
