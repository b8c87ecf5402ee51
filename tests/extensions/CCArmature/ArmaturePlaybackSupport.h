// Set-up shared by the armature playback tests: the headless GL context and a game folder with a
// generated sprite sheet, an emptied armature registry, and builders for small armatures whose
// records are made in code.
#ifndef TESTS_EXTENSIONS_CCARMATURE_ARMATUREPLAYBACKSUPPORT_H
#define TESTS_EXTENSIONS_CCARMATURE_ARMATUREPLAYBACKSUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "cocoa/CCAutoreleasePool.h"
#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCSpriteFrameCacheHelper.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/SpriteSheetFixtures.h"

namespace fennec_test {

// Collects the movement events of one animation.
class EventLog : public sigslot::has_slots<>
{
public:
    // The id is copied into a string because the signal hands over a bare pointer, which the log
    // can't count on after the call.
    struct Event
    {
        int update;
        fennec::extension::MovementEventType type;
        std::string movement;
    };
    // The armature argument is dropped, so events of two armatures put into one log can't be told
    // apart; a test that compares armatures gives each its own log.
    void onEvent(fennec::extension::CCArmature*, fennec::extension::MovementEventType type, const char* id)
    {
        events.push_back({update, type, id});
    }
    // sigslot's has_slots base disconnects when the log is destroyed, so a log on the stack may go
    // before the armature it listens to.
    void listen(fennec::extension::CCArmature* armature)
    {
        armature->getAnimation()->MovementEventSignal.connect(this, &EventLog::onEvent);
    }
    // Raised by step() before the armature updates, so an event in the first step carries 1. A
    // direct call of armature->update() doesn't count: its events carry the number of the last
    // step.
    int update = 0;
    std::vector<Event> events;
};

// Holds an autorelease pool open from SetUp to TearDown, so what create() returns lives through
// the test without a retain. The builders return such unretained records: pass them on to
// registerArmature, or retain them before popping the pool.
class ArmaturePlaybackFixture : public SpriteFixture
{
protected:
    // The order matters: the base makes the game folder, the purge empties the registry of earlier
    // names, and both sheet files must be on disk before the manager loads them.
    void SetUp() override
    {
        SpriteFixture::SetUp();
        fennec::CCPoolManager::sharedPoolManager()->push();
        fennec::extension::CCArmatureDataManager::purgeArmatureSystem();
        writeFileBytes(game.path() + "sheet.png", sheetImagePng(standardSheetFrames()));
        game.write("sheet.plist", sheetPlist(3, standardSheetFrames(), "sheet.png"));
        manager()->addSpriteFrameFromFile("sheet.plist", "sheet.png");
    }

    // Undoes SetUp from the inside out. The pool goes first, so that armatures it still holds are
    // released while the registry and the frame cache exist; the base, which owns the folder, goes
    // last.
    void TearDown() override
    {
        fennec::CCPoolManager::sharedPoolManager()->pop();
        fennec::extension::CCArmatureDataManager::purgeArmatureSystem();
        fennec::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        SpriteFixture::TearDown();
    }

    // Asks for the singleton on each call, so no pointer from before a purge is kept.
    static fennec::extension::CCArmatureDataManager* manager()
    {
        return fennec::extension::CCArmatureDataManager::sharedArmatureDataManager();
    }

    // Sets just x, duration, display index and easing; the other channels keep the defaults of a
    // new record. Display index -1 stands for no display. The easing is an unchecked cast, so a
    // test can pass a value as a plain number.
    static fennec::extension::CCFrameData* frame(float x, int duration, int displayIndex = 0,
                                                 int easing = 0)
    {
        fennec::extension::CCFrameData* f = fennec::extension::CCFrameData::create();
        f->x = x;
        f->duration = duration;
        f->displayIndex = displayIndex;
        f->tweenEasing = static_cast<fennec::extension::CCTweenType>(easing);
        return f;
    }

    // The sprites become displays in list order, so {"red.png", "blue"} makes index 0 red and
    // index 1 blue; frame() refers to these indexes.
    static fennec::extension::CCBoneData* bone(const std::string& name, const std::string& parent,
                                               const std::vector<std::string>& sprites)
    {
        fennec::extension::CCBoneData* b = fennec::extension::CCBoneData::create();
        b->name = name;
        b->parentName = parent;
        for (const std::string& s : sprites) {
            fennec::extension::CCSpriteDisplayData* d = fennec::extension::CCSpriteDisplayData::create();
            d->displayName = s;
            b->addDisplayData(d);
        }
        return b;
    }

    // The name ties the track to a bone and must match the bone's exactly. Frames play in list
    // order.
    static fennec::extension::CCMovementBoneData* track(const std::string& boneName,
                                                        const std::vector<fennec::extension::CCFrameData*>& frames)
    {
        fennec::extension::CCMovementBoneData* t = fennec::extension::CCMovementBoneData::create();
        t->name = boneName;
        for (fennec::extension::CCFrameData* f : frames)
            t->addFrameData(f);
        return t;
    }

    // The duration is not checked against the tracks: the caller keeps it equal to the sum of
    // their frame durations, as in 30 for three frames of 10. durationTo is the default length of
    // the tween-in.
    static fennec::extension::CCMovementData* movement(const std::string& name, int duration, bool loop,
                                                       int durationTo, int durationTween,
                                                       const std::vector<fennec::extension::CCMovementBoneData*>& tracks)
    {
        fennec::extension::CCMovementData* m = fennec::extension::CCMovementData::create();
        m->name = name;
        m->duration = duration;
        m->loop = loop;
        m->durationTo = durationTo;
        m->durationTween = durationTween;
        for (fennec::extension::CCMovementBoneData* t : tracks)
            m->addMovementBoneData(t);
        return m;
    }

    // Registers an armature and its movements under the name.
    static void registerArmature(const std::string& name, const std::vector<fennec::extension::CCBoneData*>& bones,
                                 const std::vector<fennec::extension::CCMovementData*>& movements)
    {
        // Bones are added in the order given, parents first or not; ordering them is left to the
        // armature.
        fennec::extension::CCArmatureData* data = fennec::extension::CCArmatureData::create();
        data->name = name;
        for (fennec::extension::CCBoneData* b : bones)
            data->addBoneData(b);
        // Registered even with no movements, since creating an armature whose name has no
        // animation data is misuse.
        fennec::extension::CCAnimationData* animation = fennec::extension::CCAnimationData::create();
        animation->name = name;
        for (fennec::extension::CCMovementData* m : movements)
            animation->addMovement(m);
        manager()->addArmatureData(name.c_str(), data);
        manager()->addAnimationData(name.c_str(), animation);
    }

    // One update at the director's interval, counted by the log.
    static void step(fennec::extension::CCArmature* armature, EventLog* log = nullptr, int times = 1)
    {
        // With this interval one step moves a movement on by one frame at scale 1, which is what
        // lets the tests count in frames.
        const float dt = static_cast<float>(fennec::CCDirector::sharedDirector()->getAnimationInterval());
        for (int i = 0; i < times; ++i) {
            if (log != nullptr)
                ++log->update;
            armature->update(dt);
        }
    }
};

} // namespace fennec_test

#endif
