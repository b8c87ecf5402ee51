// Hands what the audio classes' background threads produce to the main thread: notices
// posted from a worker reach the notification centre's observers (scripts included) at the
// next frame, and long-audio channels are polled there for a player that finished.
#ifndef FENNEC_AUDIO_CDMAINTHREAD_H
#define FENNEC_AUDIO_CDMAINTHREAD_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "actions/CCActionInstant.h"
#include "cocoa/CCObject.h"

namespace fennec {
class CCScheduler;
}

// Something the main thread asks every frame whether it has news (a finished player).
class CDMainThreadPoll
{
public:
    virtual void pollOnMainThread() = 0;

protected:
    ~CDMainThreadPoll() {}
};

class CDMainThread : public fennec::CCObject
{
public:
    static CDMainThread* sharedMainThread();
    static bool isMainThread();

    // From any thread. On the main thread the notice is posted at once; from another it
    // waits for the next frame.
    void postNotification(const char* name);

    // Main thread: a background operation is about to start; the frame callback keeps
    // running until the operation called endWork (from its own thread).
    void beginWork();
    void endWork();

    // From any thread: the reference is given back on the main thread at the next frame
    // (reference counts only ever change there). Null is ignored.
    void releaseOnMainThread(fennec::CCObject* object);

    // From any thread: the target's selector runs on the main thread (at once when called
    // there). The target is retained until then, so it must not yet be shared with the
    // main thread when this is called from another.
    void performOnMainThread(fennec::CCObject* target, fennec::SEL_CallFunc selector);

    // Main thread; the poll is not retained and must be removed before it dies.
    void addPoll(CDMainThreadPoll* poll);
    void removePoll(CDMainThreadPoll* poll);

    // The frame callback (main thread): posts the waiting notices, then polls.
    void deliver(float dt);

private:
    CDMainThread() = default;
    void keepScheduled();
    bool hasPendingNotices();

    std::mutex m_mutex;
    std::vector<std::string> m_pending;
    std::vector<std::string> m_delivering;
    std::vector<fennec::CCObject*> m_releases;
    std::vector<fennec::CCObject*> m_releasing;
    std::vector<std::pair<fennec::CCObject*, fennec::SEL_CallFunc>> m_performs;
    std::vector<std::pair<fennec::CCObject*, fennec::SEL_CallFunc>> m_performing;
    std::atomic<int> m_workers{ 0 };
    std::vector<CDMainThreadPoll*> m_polls;
    std::vector<CDMainThreadPoll*> m_polling;
    fennec::CCScheduler* m_pScheduler = nullptr;
};

#endif
