// Test actions that write what containers do to them into a shared log, and a driver
// that runs actions through the real action manager the way frames do.
#ifndef FENNEC_TESTS_ACTIONS_ACTIONPROBE_H
#define FENNEC_TESTS_ACTIONS_ACTIONPROBE_H

#include <cstdio>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "actions/ActionCopy.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"

namespace fennec_test {

inline std::string progressText(float t)
{
    char text[32];
    snprintf(text, sizeof text, "%g", t);
    return text;
}

// An interval action that logs "name:start", "name:update(t)" and "name:stop".
class ProbeAction : public fennec::CCActionInterval
{
public:
    static ProbeAction* create(float duration, std::vector<std::string>* log, const std::string& name)
    {
        ProbeAction* probe = new ProbeAction();
        probe->initWithDuration(duration);
        probe->log = log;
        probe->name = name;
        probe->autorelease();
        return probe;
    }

    void startWithTarget(fennec::CCNode* target) override
    {
        CCActionInterval::startWithTarget(target);
        record("start");
    }
    void update(float t) override
    {
        updates.push_back(t);
        record("update(" + progressText(t) + ")");
    }
    void stop() override
    {
        record("stop");
        CCActionInterval::stop();
    }
    fennec::CCObject* copyWithZone(fennec::CCZone* zone) override
    {
        fennec::ActionCopy<ProbeAction> copy(zone);
        CCActionInterval::copyWithZone(copy.zone());
        copy->log = log;
        copy->name = name + "#copy";
        return copy.get();
    }
    fennec::CCActionInterval* reverse() override { return create(m_fDuration, log, name + "'"); }

    std::vector<std::string>* log = nullptr;
    std::string name;
    std::vector<float> updates;

private:
    void record(const std::string& what)
    {
        if (log)
            log->push_back(name + ":" + what);
    }
};

// An instant action that logs "name:run" each time it is updated.
class ProbeInstant : public fennec::CCActionInstant
{
public:
    static ProbeInstant* create(std::vector<std::string>* log, const std::string& name)
    {
        ProbeInstant* probe = new ProbeInstant();
        probe->log = log;
        probe->name = name;
        probe->autorelease();
        return probe;
    }

    void update(float) override
    {
        ++runs;
        if (log)
            log->push_back(name + ":run");
    }
    fennec::CCObject* copyWithZone(fennec::CCZone* zone) override
    {
        fennec::ActionCopy<ProbeInstant> copy(zone);
        CCActionInstant::copyWithZone(copy.zone());
        copy->log = log;
        copy->name = name;
        return copy.get();
    }

    std::vector<std::string>* log = nullptr;
    std::string name;
    int runs = 0;
};

// Steps an action by hand with the action manager's contract: start, then per frame
// step and isDone, and stop once done. Returns the number of frames until done.
inline int runByHand(fennec::CCAction* action, fennec::CCNode* target, const std::vector<float>& frames)
{
    action->startWithTarget(target);
    int frame = 0;
    for (float dt : frames) {
        ++frame;
        action->step(dt);
        if (action->isDone()) {
            action->stop();
            return frame;
        }
    }
    return -1;
}

inline fennec::CCActionManager* actionManager()
{
    return fennec::CCDirector::sharedDirector()->getActionManager();
}

// One frame of the action pass.
inline void actionFrame(float dt)
{
    actionManager()->update(dt);
}

} // namespace fennec_test

#endif
