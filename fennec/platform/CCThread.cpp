// Worker-thread pool holder. On Linux the platform objects a worker makes are
// owned and freed by the code that makes them, so the pool is a plain record
// that marks the thread as set up; it lives exactly as long as the holder.
#include "platform/CCThread.h"

#include <cstddef>

NS_FN_BEGIN

namespace {

struct PlatformAutoreleasePool
{
};

} // namespace

CCThread::CCThread()
    : m_pAutoreasePool(NULL)
{
}

CCThread::~CCThread()
{
    delete static_cast<PlatformAutoreleasePool*>(m_pAutoreasePool);
}

void CCThread::createAutoreleasePool()
{
    if (m_pAutoreasePool == NULL)
        m_pAutoreasePool = new PlatformAutoreleasePool();
}

NS_FN_END
