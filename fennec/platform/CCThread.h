// The per-thread holder of a worker thread's platform autorelease pool.
#ifndef FENNEC_PLATFORM_CCTHREAD_H
#define FENNEC_PLATFORM_CCTHREAD_H

#include <cstddef>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// A worker thread makes one when it starts, calls createAutoreleasePool, and
// destroys it when it ends. Worker threads never touch the engine's pools.
class CCThread
{
public:
    CCThread();
    ~CCThread();

    CCThread(const CCThread&) = delete;
    CCThread& operator=(const CCThread&) = delete;

    void createAutoreleasePool();
    bool hasAutoreleasePool() const { return m_pAutoreasePool != NULL; }

private:
    void* m_pAutoreasePool;
};

NS_FN_END

#endif
