// Notification centre: delivery order, sender filters, script handlers per observer,
// observers that change the board while a post runs.
#include "support/CCNotificationCenter.h"
#include "cocoa/CCAutoreleasePool.h"

#include "support/RecordingScriptEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Posts to a centre made for each test and compares the log of deliveries, in order, with an
// expected list. Native observers log through Listener::onNote. Script observers come through
// NotifyingEngine, which asks the centre for the handler number while the post is still running.
// Both log first and then run a closure set by the test, which is how a test removes observers or
// posts again in mid-delivery. SetUp must point g_log at the fixture's log before anything is
// posted.
USING_NS_FN;

namespace {

// Lets the engine and the listeners log without knowing the fixture. It is set only between SetUp
// and TearDown, so a delivery outside that span would go through a null pointer.
std::vector<std::string>* g_log = nullptr;

// Resolves the handler for each script delivery the way the Lua engine does, logs it
// and runs the test's script body for it.
class NotifyingEngine : public fennec_test::RecordingScriptEngine
{
public:
    // Keyed by handler number. A handler without an entry is logged and nothing more.
    std::map<int, std::function<void()>> scripts;

    int executeNotificationEvent(CCNotificationCenter* centre, const char* name) override
    {
        RecordingScriptEngine::executeNotificationEvent(centre, name);
        // The event brings only the name, so the number must be asked for now: with several
        // observers of one name, the answer depends on which one is being served.
        const int handler = centre->getObserverHandlerByName(name);
        g_log->push_back("script " + std::to_string(handler) + " " + name);
        // Runs after the log line, so whatever a nested post logs comes after the line of the
        // handler that made it.
        auto script = scripts.find(handler);
        if (script != scripts.end()) {
            script->second();
        }
        return 0;
    }
};

class Listener : public CCObject
{
public:
    explicit Listener(const char* tag) : m_tag(tag) {}

    void onNote(CCObject* sender)
    {
        g_log->push_back(std::string("native ") + m_tag + (sender ? " with sender" : ""));
        // Not retained: compare it while the test still holds the sender.
        lastSender = sender;
        if (onCall) {
            onCall();
        }
    }

    CCObject* lastSender = nullptr;
    std::function<void()> onCall;

private:
    // Kept as a bare pointer, so the tag must outlive the listener. SetUp passes string literals.
    const char* m_tag;
};

class CCNotificationCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log = &log;
        // Objects autoreleased during the test gather in this pool and go when TearDown pops it.
        CCPoolManager::sharedPoolManager()->push();
        engine = new NotifyingEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        centre = new CCNotificationCenter();
        for (const char* tag : {"a", "b", "c"}) {
            listeners.push_back(new Listener(tag));
        }
    }

    // Listeners are released after the centre, the engine and the pool, so observer targets stay
    // alive as long as something may still refer to them.
    void TearDown() override
    {
        centre->release();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        CCPoolManager::sharedPoolManager()->pop();
        for (Listener* listener : listeners) {
            listener->release();
        }
        g_log = nullptr;
    }

    std::vector<std::string> log;
    NotifyingEngine* engine = nullptr;
    CCNotificationCenter* centre = nullptr;
    std::vector<Listener*> listeners;
};

} // namespace

TEST_F(CCNotificationCenterTest, PostReachesNativeAndScriptObserversInRegistrationOrder)
{
    CCObject* filter = new CCObject();
    CCObject* stranger = new CCObject();
    centre->addObserver(listeners[0], callfuncO_selector(Listener::onNote), "ping", nullptr);
    centre->registerScriptObserver(listeners[1], 7, "ping");
    centre->addObserver(listeners[2], callfuncO_selector(Listener::onNote), "ping", filter);
    centre->registerScriptObserver(listeners[2], 8, "other");

    // With no sender, listener a is handed null while c is handed its own filter, so only c's line
    // ends in "with sender". Handler 8 listens to "other" and stays silent.
    centre->postNotification("ping");
    EXPECT_EQ((std::vector<std::string>{"native a", "script 7 ping", "native c with sender"}), log);
    EXPECT_EQ(filter, listeners[2]->lastSender) << "without a sender the filter object is passed";

    log.clear();
    centre->postNotification("ping", filter);
    EXPECT_EQ((std::vector<std::string>{"native a with sender", "script 7 ping", "native c with sender"}), log);

    log.clear();
    centre->postNotification("ping", stranger);
    EXPECT_EQ((std::vector<std::string>{"native a with sender", "script 7 ping"}), log)
        << "an observer filtering for another sender is skipped";

    log.clear();
    centre->postNotification("Ping");
    // A null name is accepted and delivers nothing.
    centre->postNotification(nullptr);
    EXPECT_TRUE(log.empty()) << "names match exactly";
    filter->release();
    stranger->release();
}

// If the lookup gave the first observer throughout a post, the log would show 21 three times.
TEST_F(CCNotificationCenterTest, ObserversOfOneNameEachRunTheirOwnHandler)
{
    centre->registerScriptObserver(listeners[0], 21, "tick");
    centre->registerScriptObserver(listeners[1], 22, "tick");
    centre->registerScriptObserver(listeners[2], 23, "tick");

    centre->postNotification("tick");
    EXPECT_EQ((std::vector<std::string>{"script 21 tick", "script 22 tick", "script 23 tick"}), log);
    EXPECT_EQ(3u, engine->count("executeNotificationEvent"));

    // Outside a post the first observer of the name answers.
    EXPECT_EQ(21, centre->getObserverHandlerByName("tick"));
    // -1 means no observer, whether the name is unknown, empty or null.
    EXPECT_EQ(-1, centre->getObserverHandlerByName("tock"));
    EXPECT_EQ(-1, centre->getObserverHandlerByName(""));
    EXPECT_EQ(-1, centre->getObserverHandlerByName(nullptr));
}

TEST_F(CCNotificationCenterTest, NestedPostsResolveTheirOwnObservers)
{
    centre->registerScriptObserver(listeners[0], 31, "outer");
    centre->registerScriptObserver(listeners[0], 41, "inner");
    centre->registerScriptObserver(listeners[1], 42, "inner");
    centre->registerScriptObserver(listeners[1], 32, "outer");
    // Handler 31 posts "inner" while "outer" is only half delivered. Once 41 and 42 are done, the
    // centre has to go back to its place in the outer post, or the last lookup would not give 32.
    engine->scripts[31] = [this] { centre->postNotification("inner"); };

    centre->postNotification("outer");
    EXPECT_EQ((std::vector<std::string>{"script 31 outer", "script 41 inner", "script 42 inner",
                                        "script 32 outer"}),
              log);
}

TEST_F(CCNotificationCenterTest, ObserverRemovingItselfDuringAPostDoesNotStopTheOthers)
{
    centre->registerScriptObserver(listeners[0], 51, "go");
    centre->addObserver(listeners[1], callfuncO_selector(Listener::onNote), "go", nullptr);
    centre->registerScriptObserver(listeners[2], 53, "go");
    // One script and one native observer remove themselves while being served. The entries after
    // them must be neither skipped nor served twice.
    engine->scripts[51] = [this] { centre->unregisterScriptObserver(listeners[0], "go"); };
    listeners[1]->onCall = [this] { centre->removeObserver(listeners[1], "go"); };

    centre->postNotification("go");
    EXPECT_EQ((std::vector<std::string>{"script 51 go", "native b", "script 53 go"}), log);
    EXPECT_FALSE(centre->observerExisted(listeners[0], "go"));
    EXPECT_FALSE(centre->observerExisted(listeners[1], "go"));

    // The second post shows that both removals lasted beyond the first.
    log.clear();
    centre->postNotification("go");
    EXPECT_EQ((std::vector<std::string>{"script 53 go"}), log);
}

TEST_F(CCNotificationCenterTest, RegistrationAndRemovalBookkeeping)
{
    centre->registerScriptObserver(listeners[0], 61, "n");
    centre->registerScriptObserver(listeners[0], 62, "n");
    EXPECT_EQ(61, centre->getObserverHandlerByName("n")) << "the second handler is not stored";
    // A native observer is refused as well, because listener 0 already has a script observer for
    // "n".
    centre->addObserver(listeners[0], callfuncO_selector(Listener::onNote), "n", nullptr);
    centre->postNotification("n");
    EXPECT_EQ((std::vector<std::string>{"script 61 n"}), log) << "one observer per target and name";

    centre->addObserver(listeners[0], callfuncO_selector(Listener::onNote), "m", nullptr);
    centre->registerScriptObserver(listeners[0], 63, "k");
    centre->registerScriptObserver(listeners[1], 64, "k");
    EXPECT_TRUE(centre->observerExisted(listeners[0], "m"));
    // Listener 0 holds "n", "m" and "k", which makes 3; the two refused registrations do not
    // count. Listener 1's handler 64 then becomes the first one for "k".
    EXPECT_EQ(3, centre->removeAllObservers(listeners[0]));
    EXPECT_FALSE(centre->observerExisted(listeners[0], "n"));
    EXPECT_EQ(64, centre->getObserverHandlerByName("k"));
    EXPECT_EQ(0, centre->removeAllObservers(listeners[0]));

    // Listener 0 no longer has an observer for "k", so this call must change nothing.
    centre->removeObserver(listeners[0], "k");
    EXPECT_TRUE(centre->observerExisted(listeners[1], "k")) << "another target's observer stays";
    centre->removeObserver(listeners[1], "k");
    EXPECT_EQ(-1, centre->getObserverHandlerByName("k"));
}

TEST_F(CCNotificationCenterTest, SharedCentreSurvivesBeingPurgedByItsOwnObserver)
{
    CCNotificationCenter* shared = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_EQ(shared, CCNotificationCenter::sharedNotificationCenter());
    shared->registerScriptObserver(listeners[0], 71, "APP_ENTER_BACKGROUND");
    shared->registerScriptObserver(listeners[1], 72, "APP_ENTER_BACKGROUND");
    // The purge comes while the shared centre is still looping over its observers. The post must
    // finish all the same, so 72 is expected after 71.
    engine->scripts[71] = [] { CCNotificationCenter::purgeNotificationCenter(); };

    shared->postNotification("APP_ENTER_BACKGROUND");
    EXPECT_EQ((std::vector<std::string>{"script 71 APP_ENTER_BACKGROUND", "script 72 APP_ENTER_BACKGROUND"}), log);

    // Checked by content and not by address, since a new centre may be allocated where the old one
    // stood.
    CCNotificationCenter* fresh = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_EQ(-1, fresh->getObserverHandlerByName("APP_ENTER_BACKGROUND"));
    // Leaves no shared centre behind for later tests.
    CCNotificationCenter::purgeNotificationCenter();
}
