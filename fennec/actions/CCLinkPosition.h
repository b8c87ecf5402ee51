// Keeps the target at another node's position every frame, for as long as that node runs.
#ifndef FENNEC_ACTIONS_CCLINKPOSITION_H
#define FENNEC_ACTIONS_CCLINKPOSITION_H

#include "actions/CCAction.h"

NS_FN_BEGIN

class CCLinkPosition : public CCAction
{
public:
    CCLinkPosition();
    virtual ~CCLinkPosition();

    static CCLinkPosition* create(CCNode* pFollowedNode);
    bool initWithTarget(CCNode* pFollowedNode);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void step(float dt) override;
    virtual bool isDone(void) override;
    virtual void stop(void) override;

protected:
    CCNode* m_pobFollowedNode;
};

NS_FN_END

#endif
