// Script event listeners: ids from one counter, handler release through the engine.
#include "cocoa/CCEventDispatcher.h"
#include "cocoa/CCAutoreleasePool.h"

#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"

#include <gtest/gtest.h>

#include <vector>

// Runs dispatchers against a script engine that records calls, to check how listeners are
// numbered, stored and released. Each test sets up the recording engine first, adds listeners,
// then reads the outcome from the dispatcher or from the handler removals the engine recorded.
// Dispatchers are freed with release(), and handlers they still hold then appear in the same
// record.
USING_NS_FN;
using fennec_test::ScopedRecordingEngine;

namespace {

// Counts scheduling requests instead of acting on them, so a test can see how many additions asked
// for an update.
class Dispatcher : public CCEventDispatcher
{
public:
    int scheduled = 0;
    void scheduleUpdateForNodeEvent() override { ++scheduled; }
};

// Nothing clears the record here, so every call returns all removals since the engine was created,
// in call order. Later expectations must repeat the handlers released earlier.
std::vector<int> releasedHandlers(ScopedRecordingEngine& engine)
{
    std::vector<int> handlers;
    for (const fennec_test::ScriptCall& call : engine->calls) {
        if (call.name == "removeScriptHandler") {
            handlers.push_back(call.handler);
        }
    }
    return handlers;
}

} // namespace

TEST(CCEventDispatcher, ListenerIdsComeFromOneCounterForEveryDispatcher)
{
    ScopedRecordingEngine engine;
    Dispatcher* first = new Dispatcher();
    Dispatcher* second = new Dispatcher();
    const int id1 = first->addScriptEventListener(ENTER_SCENE_EVENT, 101);
    const int id2 = second->addScriptEventListener(ENTER_SCENE_EVENT, 201);
    const int id3 = first->addScriptEventListener(ENTER_SCENE_EVENT, 102);
    // Only differences are compared, because earlier tests may have advanced the counter. If id1
    // is 7, the second dispatcher gets 8 and the first then gets 9.
    EXPECT_GT(id1, 0);
    EXPECT_EQ(id1 + 1, id2);
    EXPECT_EQ(id1 + 2, id3);

    const CCScriptEventListenerMap& listeners = first->getScriptEventListenerForEvent(ENTER_SCENE_EVENT);
    EXPECT_EQ((CCScriptEventListenerMap{{id1, 101}, {id3, 102}}), listeners);
    EXPECT_FALSE(first->hasScriptEventListener(EXIT_SCENE_EVENT));
    EXPECT_MISUSE(first->getScriptEventListenerForEvent(EXIT_SCENE_EVENT),
                  "CCEventDispatcher::getScriptEventListenerForEvent() - invalid event");

    // Ids are never reused, also after removal.
    first->removeScriptEventListener(ENTER_SCENE_EVENT, id3);
    EXPECT_EQ(id1 + 3, first->addScriptEventListener(ENTER_SCENE_EVENT, 103));
    first->release();
    second->release();
}

TEST(CCEventDispatcher, EveryEnterFrameListenerSchedulesTheUpdate)
{
    ScopedRecordingEngine engine;
    Dispatcher* dispatcher = new Dispatcher();
    dispatcher->addScriptEventListener(ENTER_FRAME_EVENT, 1);
    dispatcher->addScriptEventListener(CLEANUP_EVENT, 2);
    dispatcher->addScriptEventListener(ENTER_FRAME_EVENT, 3);
    // The second frame listener schedules again even though the first already did; the cleanup
    // listener adds nothing.
    EXPECT_EQ(2, dispatcher->scheduled);
    dispatcher->release();
}

TEST(CCEventDispatcher, RemovalReleasesEachHandlerOnceThroughTheEngine)
{
    ScopedRecordingEngine engine;
    Dispatcher* dispatcher = new Dispatcher();
    const int only = dispatcher->addScriptEventListener(EXIT_SCENE_EVENT, 11);
    dispatcher->addScriptEventListener(ENTER_FRAME_EVENT, 21);
    dispatcher->addScriptEventListener(ENTER_FRAME_EVENT, 22);
    dispatcher->addScriptEventListener(ENTER_SCENE_EVENT, 31);

    // Unknown listener ids and events release nothing.
    dispatcher->removeScriptEventListener(EXIT_SCENE_EVENT, only + 1000);
    // The id exists but under another event, so removal has to match both.
    dispatcher->removeScriptEventListener(CLEANUP_EVENT, only);
    dispatcher->removeAllScriptEventListenersForEvent(CLEANUP_EVENT);
    EXPECT_TRUE(releasedHandlers(engine).empty());

    // Removing the only listener leaves the event's (empty) entry.
    dispatcher->removeScriptEventListener(EXIT_SCENE_EVENT, only);
    EXPECT_TRUE(dispatcher->hasScriptEventListener(EXIT_SCENE_EVENT));
    EXPECT_TRUE(dispatcher->getScriptEventListenerForEvent(EXIT_SCENE_EVENT).empty());
    EXPECT_EQ((std::vector<int>{11}), releasedHandlers(engine));

    dispatcher->removeAllScriptEventListenersForEvent(EXIT_SCENE_EVENT);
    EXPECT_FALSE(dispatcher->hasScriptEventListener(EXIT_SCENE_EVENT));

    dispatcher->removeAllScriptEventListeners();
    EXPECT_FALSE(dispatcher->hasScriptEventListener(ENTER_SCENE_EVENT));
    EXPECT_FALSE(dispatcher->hasScriptEventListener(ENTER_FRAME_EVENT));
    // Handler 11 went earlier. 31 precedes 21 and 22 although it was added last, so insertion
    // order does not matter.
    EXPECT_EQ((std::vector<int>{11, 31, 21, 22}), releasedHandlers(engine)) << "by event, then listener id";

    dispatcher->release();
    EXPECT_EQ(4u, releasedHandlers(engine).size()) << "nothing left to release";
}

TEST(CCEventDispatcher, DestructionReleasesTheHandlersStillHeld)
{
    // Must outlive the dispatcher, whose destruction still reports removals to it.
    ScopedRecordingEngine engine;
    Dispatcher* dispatcher = new Dispatcher();
    dispatcher->addScriptEventListener(CLEANUP_EVENT, 41);
    dispatcher->addScriptEventListener(ENTER_SCENE_EVENT, 42);
    dispatcher->release();
    // 42 was added second but is released first: destruction follows event order too.
    EXPECT_EQ((std::vector<int>{42, 41}), releasedHandlers(engine));
}
