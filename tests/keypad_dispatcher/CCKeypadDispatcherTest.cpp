// Back and menu keys: delivery order and registrations made during a delivery.
#include "keypad_dispatcher/CCKeypadDispatcher.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using Log = std::vector<std::string>;

namespace {

// Writes "name:key" into a log shared by all recorders, so the order across delegates reads as one
// list. onBack runs inside the delivery, after the entry is written, and lets a test change
// registrations at that moment. The menu key has no such hook, so a later menu key shows who is
// registered, and in which order, without changing it.
class KeyRecorder : public CCObject, public CCKeypadDelegate
{
public:
    KeyRecorder(const std::string& name, Log* log) : name(name), log(log) {}
    void keyBackClicked() override
    {
        log->push_back(name + ":back");
        if (onBack)
            onBack();
    }
    void keyMenuClicked() override { log->push_back(name + ":menu"); }

    std::string name;
    Log* log;
    std::function<void()> onBack;
};

class KeypadDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCPoolManager::sharedPoolManager()->push();
        dispatcher = new CCKeypadDispatcher();
        a = new KeyRecorder("A", &log);
        b = new KeyRecorder("B", &log);
    }
    // The dispatcher goes first and the pool is emptied next, while the test's own references
    // still keep both recorders alive.
    void TearDown() override
    {
        dispatcher->release();
        CCPoolManager::sharedPoolManager()->pop();
        a->release();
        b->release();
    }

    CCKeypadDispatcher* dispatcher;
    KeyRecorder* a;
    KeyRecorder* b;
    Log log;
};

TEST_F(KeypadDispatcherTest, KeysReachDelegatesInOrderOfAddition)
{
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);

    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeBackClicked));
    dispatcher->dispatchKeypadMSG(kTypeMenuClicked);
    // 3 is neither the back nor the menu key, so the log must gain nothing from it.
    dispatcher->dispatchKeypadMSG(static_cast<ccKeypadMSGType>(3));

    EXPECT_EQ(log, (Log{ "A:back", "B:back", "A:menu", "B:menu" }));
}

TEST_F(KeypadDispatcherTest, ADelegateRemovingItselfLetsTheDeliveryFinish)
{
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    a->onBack = [this] { dispatcher->removeDelegate(a); };

    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    dispatcher->dispatchKeypadMSG(kTypeMenuClicked);

    // B still gets the back key during which A removed itself; the removal shows only from the
    // next key on.
    EXPECT_EQ(log, (Log{ "A:back", "B:back", "B:menu" }));
}

TEST_F(KeypadDispatcherTest, WaitingRemovalsApplyBeforeWaitingAdditions)
{
    // Removed and added again in one delivery: registered once, at the end.
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    // The removal takes out the old registration and the addition then appends a new one, which
    // turns A, B into B, A. Applied the other way round, A would not end up registered behind B.
    a->onBack = [this] {
        dispatcher->removeDelegate(a);
        dispatcher->addDelegate(a);
    };
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    // Otherwise the second back key below would move A to the end again and upset the order
    // expected there.
    a->onBack = nullptr;
    log.clear();
    dispatcher->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(log, (Log{ "B:menu", "A:menu" }));

    // Added and removed in one delivery: the removal finds nothing, the addition stays.
    KeyRecorder* c = new KeyRecorder("C", &log);
    // The calls come in the opposite order this time, yet the waiting removal is still handled
    // first, when C is not registered, so C ends up last in the list.
    b->onBack = [this, c] {
        dispatcher->addDelegate(c);
        dispatcher->removeDelegate(c);
    };
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    log.clear();
    dispatcher->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(log, (Log{ "B:menu", "A:menu", "C:menu" }));
    c->release();
}

TEST_F(KeypadDispatcherTest, NullDelegatesAreIgnoredButAHandlerForNoneIsMisuse)
{
    // Both calls accept NULL without effect, so the list stays empty; building a handler for NULL
    // directly is refused.
    dispatcher->addDelegate(NULL);
    dispatcher->removeDelegate(NULL);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 0u);
    EXPECT_MISUSE(CCKeypadHandler::handlerWithDelegate(NULL), "It's a wrong delegate!");
}

} // namespace
