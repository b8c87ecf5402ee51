// A touch delegate for tests: logs every call as "<name>:<phase>:<touch id>" (targeted) or
// "<name>:<phases>:<ids...>" (standard), answers began as told, and can run an action
// inside its began handler (registrations made during a delivery).
#ifndef FENNEC_TESTS_TOUCH_DISPATCHER_TOUCHRECORDER_H
#define FENNEC_TESTS_TOUCH_DISPATCHER_TOUCHRECORDER_H

#include <functional>
#include <string>
#include <vector>

#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

namespace fennec_test {

// Takes both kinds of delivery, so one recorder can be registered as targeted, standard or both.
// It does not own the log, which must outlive the recorder; several recorders share one to show
// the order of calls between them.
class TouchRecorder : public fennec::CCObject, public fennec::CCTouchDelegate
{
public:
    TouchRecorder(const std::string& name, std::vector<std::string>* log) : name(name), log(log) {}

    // The line is logged before the callback runs, so it is there even if the callback throws. The
    // answer is read afterwards, so a callback can set claims for each touch.
    bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent*) override
    {
        record("began", pTouch);
        if (onBegan)
            onBegan(pTouch);
        return claims;
    }
    void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent*) override { record("moved", pTouch); }
    void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent*) override { record("ended", pTouch); }
    void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent*) override { record("cancelled", pTouch); }

    // The capital letter in the phase name tells these calls from the single-touch ones in the
    // log.
    void ccTouchesBegan(fennec::CCSet* pTouches, fennec::CCEvent*) override { recordSet("Began", pTouches); }
    void ccTouchesMoved(fennec::CCSet* pTouches, fennec::CCEvent*) override { recordSet("Moved", pTouches); }
    void ccTouchesEnded(fennec::CCSet* pTouches, fennec::CCEvent*) override { recordSet("Ended", pTouches); }
    void ccTouchesCancelled(fennec::CCSet* pTouches, fennec::CCEvent*) override { recordSet("Cancelled", pTouches); }

    std::string name;
    std::vector<std::string>* log;
    bool claims = true;
    std::function<void(fennec::CCTouch*)> onBegan;

private:
    void record(const char* phase, fennec::CCTouch* pTouch)
    {
        log->push_back(name + ":" + phase + ":" + std::to_string(pTouch->getID()));
    }
    void recordSet(const char* phase, fennec::CCSet* pTouches)
    {
        // One line per call, with the ids joined without a separator in the set's own order:
        // touches 0 and 1 may give "Std:Began:01" or "Std:Began:10".
        std::string line = name + ":" + phase + ":";
        for (fennec::CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it)
            line += std::to_string(static_cast<fennec::CCTouch*>(*it)->getID());
        log->push_back(line);
    }
};

} // namespace fennec_test

#endif
