// An interval action that does nothing to its target itself: it calls a script function when
// it starts ("start", node) and on every step (progress, node), so that scripts can drive
// their own animations over a fixed duration inside sequences and other composites.
#ifndef FENNEC_EXTERNAL_LUAPROXY_LUACALLFUNCINTERVAL_H
#define FENNEC_EXTERNAL_LUAPROXY_LUACALLFUNCINTERVAL_H

#include "actions/CCActionInterval.h"

NS_FN_BEGIN

class LuaCallFuncInterval : public CCActionInterval
{
public:
    // The action owns the handler id from now on and releases it when it is destroyed;
    // 0 calls nothing.
    static LuaCallFuncInterval* create(float duration, int handler);

    LuaCallFuncInterval();
    virtual ~LuaCallFuncInterval();

    int getHandler() const { return m_nHandler; }

    // A copy calls the same function under a handler id of its own.
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

private:
    // The first argument is already pushed; the target follows it.
    void callWithTarget();

    int m_nHandler;
};

NS_FN_END

#endif
