// A scheduling and action target for tests: it writes every call it gets into a
// shared log and can run a hook from inside any of them, so tests can change
// registrations from within a pass and see what ran, in which order.
#ifndef FENNEC_TESTS_SUPPORT_PROBETARGET_H
#define FENNEC_TESTS_SUPPORT_PROBETARGET_H

#include <functional>
#include <string>
#include <vector>

#include "cocoa/CCObject.h"

namespace fennec {
class CCNode;
}

namespace fennec_test {

class ProbeTarget : public fennec::CCObject
{
public:
    ProbeTarget(std::string name, std::vector<std::string>* log, std::vector<std::string>* deaths = nullptr)
        : m_name(std::move(name)), m_log(log), m_deaths(deaths)
    {
    }
    ~ProbeTarget() override
    {
        if (m_deaths)
            m_deaths->push_back(m_name);
        if (onDeath)
            onDeath();
    }

    void update(float dt) override { called("update", dt, onUpdate); }
    void tick(float dt) { called("tick", dt, onTick); }
    void tock(float dt) { called("tock", dt, onTock); }

    // Targets of actions are nodes; the action manager only ever uses their object part.
    fennec::CCNode* asNode() { return reinterpret_cast<fennec::CCNode*>(static_cast<fennec::CCObject*>(this)); }

    const std::string& name() const { return m_name; }

    std::function<void()> onUpdate;
    std::function<void()> onTick;
    std::function<void()> onTock;
    std::function<void()> onDeath;
    std::vector<float> received; // every dt or elapsed time passed to this target

private:
    void called(const char* what, float dt, const std::function<void()>& hook)
    {
        received.push_back(dt);
        if (m_log)
            m_log->push_back(m_name + (std::string(what) == "update" ? "" : std::string(".") + what));
        if (hook)
            hook();
    }

    std::string m_name;
    std::vector<std::string>* m_log;
    std::vector<std::string>* m_deaths;
};

} // namespace fennec_test

#endif
