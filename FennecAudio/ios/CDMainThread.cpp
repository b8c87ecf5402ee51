// The main-thread hand-over of the audio classes.
#include "FennecAudio/ios/CDMainThread.h"

#include <algorithm>
#include <thread>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "support/CCNotificationCenter.h"

using namespace fennec;

namespace {

// Static initialisation runs on the thread that later runs main: the main thread.
const std::thread::id s_mainThreadId = std::this_thread::get_id();

} // namespace

CDMainThread* CDMainThread::sharedMainThread()
{
    static CDMainThread* s_shared = new CDMainThread();
    return s_shared;
}

bool CDMainThread::isMainThread()
{
    return std::this_thread::get_id() == s_mainThreadId;
}

// Off the main thread the name only waits in a queue. It goes out when deliver() runs, which
// beginWork() or addPoll() must have scheduled.
void CDMainThread::postNotification(const char* name)
{
    if (isMainThread()) {
        CCNotificationCenter::sharedNotificationCenter()->postNotification(name);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back(name);
}

// The caller's reference passes to this object; off the main thread it is given up in the next
// deliver().
void CDMainThread::releaseOnMainThread(CCObject* object)
{
    if (object == nullptr) {
        return;
    }
    if (isMainThread()) {
        object->release();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_releases.push_back(object);
}

void CDMainThread::performOnMainThread(CCObject* target, SEL_CallFunc selector)
{
    if (isMainThread()) {
        (target->*selector)();
        return;
    }
    // Keeps the target alive in the queue; deliver() releases it after the call.
    target->retain();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_performs.emplace_back(target, selector);
}

// Belongs on the main thread, before the worker starts, because keepScheduled() uses the scheduler
// without a lock. Each call needs one endWork().
void CDMainThread::beginWork()
{
    m_workers.fetch_add(1);
    keepScheduled();
}

void CDMainThread::endWork()
{
    m_workers.fetch_sub(1);
}

void CDMainThread::addPoll(CDMainThreadPoll* poll)
{
    if (std::find(m_polls.begin(), m_polls.end(), poll) == m_polls.end()) {
        m_polls.push_back(poll);
    }
    keepScheduled();
}

void CDMainThread::removePoll(CDMainThreadPoll* poll)
{
    m_polls.erase(std::remove(m_polls.begin(), m_polls.end(), poll), m_polls.end());
    // Blanks the entry in a pass that is under way, so a poll destroyed by another's callback is
    // skipped. Erasing it instead would upset the loop in deliver().
    std::replace(m_polling.begin(), m_polling.end(), poll, static_cast<CDMainThreadPoll*>(nullptr));
}

// Follows the director's current scheduler: if that has been replaced, deliver() moves to the new
// one. The reference held keeps the old one valid until then.
void CDMainThread::keepScheduled()
{
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    if (scheduler == m_pScheduler) {
        return;
    }
    if (m_pScheduler != nullptr) {
        m_pScheduler->unscheduleSelector(schedule_selector(CDMainThread::deliver), this);
        m_pScheduler->release();
    }
    m_pScheduler = scheduler;
    m_pScheduler->retain();
    // An interval of 0 asks for a call every frame.
    m_pScheduler->scheduleSelector(schedule_selector(CDMainThread::deliver), this, 0, false);
}

bool CDMainThread::hasPendingNotices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_pending.empty() || !m_releases.empty() || !m_performs.empty();
}

void CDMainThread::deliver(float)
{
    // A worker that ends between the two reads below leaves its notice in m_pending, so the
    // count is read first: nothing is dropped when the callback stops.
    const bool working = m_workers.load() > 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The queues are emptied by swapping under the lock and worked through after it is let go,
        // so callbacks and workers can queue more without blocking.
        m_delivering.swap(m_pending);
        m_releasing.swap(m_releases);
        m_performing.swap(m_performs);
    }
    // Work a worker handed over comes before the notices it posted after it.
    for (const auto& perform : m_performing) {
        (perform.first->*perform.second)();
        perform.first->release();
    }
    m_performing.clear();
    for (const std::string& name : m_delivering) {
        CCNotificationCenter::sharedNotificationCenter()->postNotification(name.c_str());
    }
    m_delivering.clear();
    for (CCObject* object : m_releasing) {
        object->release();
    }
    m_releasing.clear();

    // Observers and polls may add or remove polls while they run.
    m_polling.assign(m_polls.begin(), m_polls.end());
    for (CDMainThreadPoll* poll : m_polling) {
        if (poll != nullptr) {
            poll->pollOnMainThread();
        }
    }
    m_polling.clear();

    // A worker counted at the start of this pass forces one more pass, even if it has ended since,
    // so what it queued last is still delivered. Later work schedules the callback again through
    // keepScheduled().
    if (!working && m_polls.empty() && !hasPendingNotices() && m_pScheduler != nullptr) {
        m_pScheduler->unscheduleSelector(schedule_selector(CDMainThread::deliver), this);
        m_pScheduler->release();
        m_pScheduler = nullptr;
    }
}
