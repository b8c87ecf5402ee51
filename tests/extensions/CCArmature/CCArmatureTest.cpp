// Armatures built from records made in code: the node (bones, parents, box), movement playback
// and its events, bone tweens, displays and skins, and drawing in runs per atlas, alone and in a
// batch node (draw calls and read-back).
#include "extensions/CCArmature/CCArmature.h"

#include <gtest/gtest.h>

#include <cmath>

#include "extensions/CCArmature/ArmaturePlaybackSupport.h"
#include "extensions/CCArmature/ArmatureTestSupport.h"
#include "extensions/CCArmature/animation/CCTween.h"
#include "extensions/CCArmature/display/CCBatchNode.h"
#include "extensions/CCArmature/display/CCDisplayManager.h"
#include "extensions/CCArmature/display/CCSkin.h"
#include "particle_nodes/CCParticleSystem.h"
#include "particle_nodes/ParticleTestSupport.h"
#include "support/GLTestContext.h"
#include "support/MisuseCheck.h"
#include "textures/CCTextureAtlas.h"

using namespace fennec;
using namespace fennec::extension;
using fennec_test::EventLog;

namespace {

// The tests register records under a name, create an armature from that name, then drive it with
// step() or update() and read the result from its bones, its events or the framebuffer.
class CCArmatureTest : public fennec_test::ArmaturePlaybackFixture
{
protected:
    // "hero": the arm (green) hangs below the body (red); the arm's record comes first.
    // "walk" loops over 30 frames (body at x 0, 10, 20); "jump" does not loop (duration 10).
    void registerHero()
    {
        // The movements' order gives their indexes: walk 0, jump 1, blink 2. The arm has a track
        // in "walk" alone, which the tests of left-out bones rely on, and the body has a second
        // display at index 1 that no key frame asks for.
        registerArmature("hero", {bone("arm", "body", {"green.png"}), bone("body", "", {"red.png", "blue"})},
                         {movement("walk", 30, true, 0, 30,
                                   {track("body", {frame(0, 10), frame(10, 10), frame(20, 10)}),
                                    track("arm", {frame(4, 30)})}),
                          movement("jump", 10, false, 5, 10, {track("body", {frame(0, 5), frame(50, 5)})}),
                          movement("blink", 1, false, 0, 0, {track("body", {frame(0, 1)})})});
    }

    // Reads the blended pose of the tween, not the bone's node position, so it shows what playback
    // alone produced.
    static float bodyX(CCArmature* armature) { return armature->getBone("body")->getTweenData()->x; }
};

// Packs the bytes with red highest and alpha lowest: opaque red reads 0xFF0000FF, and an untouched
// transparent pixel 0. The origin is the lower left corner, as in OpenGL.
uint32_t pixelAt(int x, int y)
{
    unsigned char p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

TEST_F(CCArmatureTest, AnUnnamedArmatureIsAnEmptyRegisteredNewArmature)
{
    // Three ways of giving no name must lead to the same armature. Each round registers
    // "new_armature" again, so the checks below also show that the registry holds the records of
    // the latest one.
    for (int form = 0; form < 3; ++form) {
        CCArmature* armature = form == 0 ? CCArmature::create() : CCArmature::create(form == 1 ? nullptr : "");
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(armature->getName(), "new_armature");
        EXPECT_EQ(armature->getBoneDic()->count(), 0u);
        const CCRect box = armature->boundingBox();
        EXPECT_EQ(box.size.width, 0);
        EXPECT_EQ(box.size.height, 0);
        EXPECT_EQ(manager()->getArmatureData("new_armature"), armature->getCCArmatureData());
        EXPECT_EQ(manager()->getAnimationData("new_armature"), armature->getAnimation()->getAnimationData());
        // The zero box leaves the anchor finite.
        EXPECT_TRUE(std::isfinite(armature->getAnchorPoint().x));
        EXPECT_TRUE(std::isfinite(armature->getAnchorPoint().y));
    }
}

TEST_F(CCArmatureTest, BonesAreBuiltParentFirstAndLinkedByParentName)
{
    registerHero();
    CCArmature* hero = CCArmature::create("hero");
    ASSERT_NE(hero, nullptr);
    CCBone* body = hero->getBone("body");
    CCBone* arm = hero->getBone("arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    // The arm's record comes before the body's, so this link exists only if the parent was made
    // ahead of its child.
    EXPECT_EQ(arm->getParentBone(), body);
    EXPECT_EQ(body->getParentBone(), nullptr);
    EXPECT_EQ(arm->getArmature(), hero);

    // An unknown parent makes a top bone; on a child armature, a child of its bone.
    CCBone* loose = CCBone::create("loose");
    hero->addBone(loose, "nobody");
    EXPECT_EQ(loose->getParentBone(), nullptr);
    // The second argument makes body the bone that the inner armature hangs from, which is why a
    // bone with an unknown parent ends up below body here.
    CCArmature* inner = CCArmature::create(nullptr, body);
    CCBone* hanging = CCBone::create("hanging");
    inner->addBone(hanging, "nobody");
    EXPECT_EQ(hanging->getParentBone(), body);
    // Takes the inner armature's bone off the hero's body again, so the hero goes into the checks
    // below with its own bones.
    body->removeChildBone(hanging, false);

    // Bones are looked up by name, so a second bone with a taken name is refused even though it is
    // a different object.
    EXPECT_MISUSE(hero->addBone(CCBone::create("body"), ""), "bone already added. It can't be added again");
    // A bone's children are bones: a plain node child is refused instead of being held unseen.
    EXPECT_MISUSE(body->addChild(CCNode::create()),
                  "CCBone::addChild: a bone takes no node children (use addChildBone or addDisplay)");
}

// Bones update their children recursively: a chain of parents as deep as the node tree may grow
// is built, the next bone below it is refused with one line and stays out of the armature, and
// the chain updates.
TEST_F(CCArmatureTest, ABoneChainStopsAtTheDepthBound)
{
    CCArmature* armature = CCArmature::create();
    std::string parent;
    // The loop includes the bound, so it makes kCCNodeMaxDepth + 1 bones: b0 is the top bone with
    // no parent, and the last one sits exactly kCCNodeMaxDepth below it, the deepest place
    // allowed.
    for (int level = 0; level <= static_cast<int>(kCCNodeMaxDepth); ++level) {
        const std::string name = "b" + std::to_string(level);
        armature->addBone(CCBone::create(name.c_str()), parent.c_str());
        parent = name;
    }
    const std::string deepest = "b" + std::to_string(static_cast<int>(kCCNodeMaxDepth));
    ASSERT_NE(armature->getBone(deepest.c_str()), nullptr);
    // Capturing starts after the chain is built, so the text searched comes from the one refused
    // bone.
    testing::internal::CaptureStdout();
    armature->addBone(CCBone::create("past"), deepest.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("fennec: CCBone::addChildBone: a bone can't sit more than 10000 bones below its top bone "
                       "('past' was not added below '" + deepest + "')"),
              std::string::npos)
        << out;
    // Refusal must leave no trace in either place that lists bones: not in the lookup by name, nor
    // in the armature's children, whose count stays at the size of the chain.
    EXPECT_EQ(armature->getBone("past"), nullptr);
    EXPECT_EQ(armature->getChildrenCount(), kCCNodeMaxDepth + 1);
    // Moving the deepest bone gives the update something to do at the far end of the chain. The
    // check is that the recursion gets there and back without exhausting the stack.
    armature->getBone(deepest.c_str())->setPosition(ccp(1, 1));
    armature->update(1.0f / 60);
}

TEST_F(CCArmatureTest, UnregisteredNamesAndMissingMovementsAreMisuse)
{
    registerHero();
    // The complaint is about the animation data, so a name needs its animation record as well as
    // its armature record.
    EXPECT_MISUSE(CCArmature::create("nobody"), "CCAnimationData not exist! ");
    CCArmature* hero = CCArmature::create("hero");
    EXPECT_MISUSE(hero->getAnimation()->play("fly"), "m_pMovementData can not be null");
    // With three movements, 3 is the first index past the end. The negative index must be refused
    // as well.
    EXPECT_MISUSE(hero->getAnimation()->playByIndex(3), "animationIndex is out of range");
    EXPECT_MISUSE(hero->getAnimation()->playByIndex(-1), "animationIndex is out of range");
}

TEST_F(CCArmatureTest, MovementEventsComeOnTime)
{
    registerHero();
    struct Case
    {
        // durationTo is passed to play() in place of the movement's own tween-in; updates is how
        // many steps to run; expected pairs the number of the step with the event it raises, in
        // order.
        const char* movement;
        int durationTo;
        int updates;
        std::vector<std::pair<int, MovementEventType>> expected;
    };
    // In "jump" the tween-in ends at update 5 and the 10 frames of the body at 5 + 10 = 15. The 20
    // updates run past that, to show that a finished movement raises nothing more. "walk" needs 61
    // because update 1 is spent on START: 1 + 30 = 31, and 31 + 30 = 61.
    const Case cases[] = {
        // Not looping: tween-in of 5, body of 10.
        {"jump", 5, 20, {{5, START}, {15, COMPLETE}}},
        // Looping with no tween-in: START at once, then one LOOP_COMPLETE per turn of 30.
        {"walk", 0, 61, {{1, START}, {31, LOOP_COMPLETE}, {61, LOOP_COMPLETE}}},
        // A movement of one frame only completes.
        {"blink", 0, 5, {{1, COMPLETE}}},
    };
    for (const Case& c : cases) {
        // A new armature and log for each case, so neither playback progress nor the update count
        // carries over.
        CCArmature* hero = CCArmature::create("hero");
        EventLog log;
        log.listen(hero);
        hero->getAnimation()->play(c.movement, c.durationTo);
        step(hero, &log, c.updates);
        // Has to stop the test on a mismatch, because the loop below indexes the log by the
        // expected count. It also catches surplus events.
        ASSERT_EQ(log.events.size(), c.expected.size()) << c.movement;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(log.events[i].update, c.expected[i].first) << c.movement << " event " << i;
            EXPECT_EQ(log.events[i].type, c.expected[i].second) << c.movement << " event " << i;
            EXPECT_EQ(log.events[i].movement, c.movement);
        }
    }
}

TEST_F(CCArmatureTest, ScaleStallsAndIndexPlayback)
{
    registerHero();
    CCArmature* hero = CCArmature::create("hero");
    EventLog log;
    log.listen(hero);
    CCArmatureAnimation* animation = hero->getAnimation();
    // The scale multiplies the frames gained per update: the tween-in of 5 goes 2, 4, 6, so the
    // third update is the first to pass its end.
    animation->setAnimationScale(2);
    animation->play("jump", 5);
    step(hero, &log, 3);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].update, 3); // 5 frames at 2 per update
    // At scale 0 time stands still: twenty updates neither advance the movement nor raise an
    // event.
    animation->setAnimationScale(0);
    step(hero, &log, 20);
    EXPECT_EQ(log.events.size(), 1u);

    // A stall longer than a second is skipped; one second advances.
    animation->setAnimationScale(1);
    // play() alone raises nothing; START waits for an update that counts. The 1.5 second update
    // below is dropped whole rather than shortened, so the log still holds the single event from
    // "jump".
    animation->play("walk", 0);
    hero->update(1.5f);
    EXPECT_TRUE(log.events.size() == 1u);
    hero->update(1.0f);
    EXPECT_EQ(log.events.back().type, START);

    // Indexes follow the order in which the movements were registered, so 1 is "jump".
    animation->playByIndex(1);
    EXPECT_EQ(animation->getCurrentMovementID(), "jump");
    // Going to a frame also ends playback there: the movement counts as complete and the index
    // stays at the frame asked for.
    animation->gotoFrame(7);
    EXPECT_TRUE(animation->getIsComplete());
    EXPECT_EQ(animation->getCurrentFrameIndex(), 7);
}

TEST_F(CCArmatureTest, BonesTheMovementLeavesOutAreHiddenUnlessTheyIgnoreIt)
{
    registerHero();
    CCArmature* hero = CCArmature::create("hero");
    CCBone* arm = hero->getBone("arm");
    hero->getAnimation()->play("walk", 0);
    step(hero);
    // The arm's key frame in "walk" asks for display 0, so the arm starts out shown and the -1
    // below is a real change.
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), 0);
    // No update follows: play() itself hides the bones that have no track in the new movement and
    // stops their tweens.
    hero->getAnimation()->play("jump");
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), -1);
    EXPECT_TRUE(arm->getTween()->getIsComplete());

    // Plays "walk" again to bring the arm back, so that the 0 checked at the end is a display that
    // was kept.
    hero->getAnimation()->play("walk", 0);
    step(hero);
    // With the flag set, play() passes over the missing track and leaves the bone's display as it
    // was.
    arm->setIgnoreMovementBoneData(true);
    hero->getAnimation()->play("jump");
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), 0);
}

TEST_F(CCArmatureTest, ALoopingTrackVisitsItsKeyFramesAndBlendsBack)
{
    registerHero();
    CCArmature* hero = CCArmature::create("hero");
    hero->getAnimation()->play("walk", 0);
    // With no tween-in the first update lands on key frame 0 without moving past it. The later
    // counts are therefore one ahead of the frames: update 11 is at key frame 1, update 21 at key
    // frame 2 and update 31 back at key frame 0.
    step(hero);
    EXPECT_NEAR(bodyX(hero), 0, 1e-3);
    step(hero, nullptr, 10);
    EXPECT_NEAR(bodyX(hero), 10, 1e-3);
    step(hero, nullptr, 10);
    EXPECT_NEAR(bodyX(hero), 20, 1e-3);
    // The last key frame's interval blends towards key frame 0, since the track loops: 5 of 10
    // frames from 20 to 0 give 10.
    step(hero, nullptr, 5);
    EXPECT_NEAR(bodyX(hero), 10, 1e-3); // half-way back to key frame 0
    step(hero, nullptr, 5);
    EXPECT_NEAR(bodyX(hero), 0, 1e-3);

    // Not looping, the last key frame holds.
    registerArmature("once", {bone("body", "", {"red.png"})},
                     {movement("go", 30, false, 0, 30,
                               {track("body", {frame(0, 10), frame(10, 10), frame(20, 10)})})});
    CCArmature* once = CCArmature::create("once");
    once->getAnimation()->play("go", 0);
    // 40 updates go well past the 30 frames, so a track that wrapped would have left 20 by now.
    step(once, nullptr, 40);
    EXPECT_NEAR(bodyX(once), 20, 1e-3);
    EXPECT_TRUE(once->getAnimation()->getIsComplete());
}

TEST_F(CCArmatureTest, EasingsOfFramesAndMovements)
{
    // Frame 0 has no easing: the bone stays put through its interval.
    registerArmature("frozen", {bone("body", "", {"red.png"})},
                     {movement("go", 20, true, 0, 20, {track("body", {frame(0, 10, 0, 10000), frame(10, 10)})})});
    CCArmature* frozen = CCArmature::create("frozen");
    frozen->getAnimation()->play("go", 0);
    step(frozen);
    // Writes a value that no key frame holds. If it is still there after five updates, the
    // interval left the pose alone; had the tween written key frame 0 again, x would be 0.
    frozen->getBone("body")->getTweenData()->x = 3;
    step(frozen, nullptr, 5);
    EXPECT_NEAR(bodyX(frozen), 3, 1e-3);
    // 1 + 5 + 7 = 13 updates, which is 12 frames in. The second interval eases normally from 10 to
    // 0, so 2 of its 10 frames give 8. The 3 written above is gone, as the new interval starts
    // from its own key frame.
    step(frozen, nullptr, 7); // two frames into the second interval, on the way back to 0
    EXPECT_NEAR(bodyX(frozen), 8, 1e-3);

    // The movement's sineEaseIn overrides the frame's linear easing: 5 of 10 frames give 29%.
    registerArmature("eased", {bone("body", "", {"red.png"})},
                     {movement("go", 20, true, 0, 20, {track("body", {frame(0, 10), frame(10, 10)})})});
    CCArmature* eased = CCArmature::create("eased");
    // The fourth argument is loop, where -1 keeps the movement's own setting, and the fifth is the
    // easing for the whole movement.
    eased->getAnimation()->play("go", 0, -1, -1, 1);
    step(eased, nullptr, 6);
    // Six updates are five frames in, as the first one stays on key frame 0. Progress 0.5 through
    // the sine curve is 1 - cos(pi / 4) = 0.293, so x is about 2.93 instead of the linear 5.
    EXPECT_NEAR(bodyX(eased), 10 * (1 - std::cos(0.5 * M_PI / 2)), 1e-3);
}

TEST_F(CCArmatureTest, SkewsTurnTheShortWayAndExtraTurnsAreAdded)
{
    registerHero();
    CCArmature* hero = CCArmature::create("hero");
    CCFrameData* from = frame(0, 10);
    from->skewX = 3.0f;
    CCFrameData* to = frame(0, 10);
    to->skewX = -3.0f;
    CCFrameData* diff = CCFrameData::create();
    // The result is "to" minus "from". Plainly that is -3 - 3 = -6, more than half a turn, so a
    // full turn is added: 6.283 - 6 = 0.283, the short way round.
    diff->subtract(from, to);
    EXPECT_NEAR(diff->skewX, 2 * M_PI - 6.0, 1e-4);
    // tweenRotate comes on top of the shortened difference and works on the two skews with
    // opposite signs: skewX becomes 0.283 + 1 = 1.283, and skewY, equal in both frames, becomes 0
    // - 1 = -1.
    to->tweenRotate = 1.0f;
    diff->subtract(from, to);
    EXPECT_NEAR(diff->skewX, 2 * M_PI - 6.0 + 1.0, 1e-4);
    EXPECT_NEAR(diff->skewY, -1.0, 1e-4);
    (void)hero;
}

TEST_F(CCArmatureTest, DisplaysAreShownReplacedAndHeldByIndex)
{
    registerHero();
    CCArmature* hero = CCArmature::create("hero");
    CCBone* body = hero->getBone("body");
    CCDisplayManager* displays = body->getDisplayManager();
    // Index -1 is a valid request for no display, unlike an index past the end, which is refused
    // at the end of this test.
    body->changeDisplayByIndex(-1, false);
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);

    // Held against key frames until a call without force.
    body->changeDisplayByIndex(1, true);
    hero->getAnimation()->play("walk", 0);
    // The key frames of "walk" ask for display 0, so a 1 here shows that the forced choice
    // outranks them.
    step(hero, nullptr, 3);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 1);
    // Asks for the display already shown, so nothing changes on screen; the call just lifts the
    // hold. The next key frame then applies its own index: 3 + 10 = 13 updates pass key frame 1,
    // reached at update 11.
    body->changeDisplayByIndex(1, false);
    step(hero, nullptr, 10);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);

    CCSpriteDisplayData* white = CCSpriteDisplayData::create();
    white->displayName = "white.png";
    // Index 5 lies past the end of a list of two, so the display is appended as the third entry
    // and no gap is filled.
    body->addDisplay(white, 5);
    EXPECT_EQ(displays->getDecorativeDisplayList()->count(), 3u);
    CCNode* before = displays->getDisplayRenderNode();
    // Replacing the display that is shown must swap the node at once. The width tells the two
    // apart: 20 for white.png against 16 for red.png.
    body->addDisplay(white, 0);
    EXPECT_NE(displays->getDisplayRenderNode(), before);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(static_cast<CCSkin*>(displays->getDisplayRenderNode())->getContentSize().width, 20);

    // Removing the shown display leaves the bone showing nothing instead of moving on to the next
    // entry.
    body->removeDisplay(0);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(displays->getDisplayRenderNode(), nullptr);
    EXPECT_MISUSE(body->changeDisplayByIndex(7, false), "the _index value is out of range");
}

TEST_F(CCArmatureTest, SpriteDisplaysFindTheirFramesByName)
{
    // Enters the same frame under a second name with a folder in it. The sprite stays the 16 wide
    // red one, which the width check below relies on.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("red.png"), "arm/hand.png");
    CCTextureData* pivot = CCTextureData::create();
    pivot->name = "arm/hand";
    pivot->pivotX = 0.25f;
    pivot->pivotY = 0.75f;
    // The pivot is registered without the ".png" that the display name carries, so the anchor
    // check passes only if the extension is dropped before the lookup.
    manager()->addTextureData("arm/hand", pivot);
    registerArmature("named", {bone("b", "", {"arm/hand.png", "green", ""})}, {});
    CCArmature* named = CCArmature::create("named");
    CCBone* b = named->getBone("b");
    // The casts to CCSkin are unchecked: they hold because a sprite display is shown by a skin.
    // Use them on sprite displays alone.
    b->changeDisplayByIndex(0, false);
    CCSkin* hand = static_cast<CCSkin*>(b->getDisplayManager()->getDisplayRenderNode());
    EXPECT_EQ(hand->getContentSize().width, 16);
    EXPECT_FLOAT_EQ(hand->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(hand->getAnchorPoint().y, 0.75f);
    // "green" has no extension, yet it must still find the frame green.png: having an atlas is the
    // sign that a frame was found.
    b->changeDisplayByIndex(1, false);
    CCSkin* green = static_cast<CCSkin*>(b->getDisplayManager()->getDisplayRenderNode());
    EXPECT_NE(green->getTextureAtlas(), nullptr);
    // This display gets a skin as well, but one without a frame. Code that walks displays must
    // therefore expect a skin whose atlas is null.
    b->changeDisplayByIndex(2, false);
    CCSkin* empty = static_cast<CCSkin*>(b->getDisplayManager()->getDisplayRenderNode());
    EXPECT_EQ(empty->getTextureAtlas(), nullptr);
}

TEST_F(CCArmatureTest, ASkinSitsInItsBoneByTheBoneRecord)
{
    CCBoneData* record = bone("b", "", {"red.png"});
    record->x = 10;
    record->y = 20;
    // In radians. The record's skewX alone turns the whole skin, as the check of its right edge
    // shows.
    record->skewX = static_cast<float>(M_PI / 2);
    registerArmature("placed", {record}, {});
    CCArmature* placed = CCArmature::create("placed");
    CCBone* b = placed->getBone("b");
    b->changeDisplayByIndex(0, false);
    // A bone recomputes its transform when it is marked dirty. update(0) then places the skin
    // without letting any time pass.
    b->setTransformDirty(true);
    b->update(0);
    CCSkin* skin = static_cast<CCSkin*>(b->getDisplayManager()->getDisplayRenderNode());
    // Anchor at the centre of 16 x 16: the centre lands on (10, 20), turned a quarter clockwise.
    const CCPoint centre = CCPointApplyAffineTransform(ccp(8, 8), skin->nodeToParentTransform());
    EXPECT_NEAR(centre.x, 10, 1e-3);
    EXPECT_NEAR(centre.y, 20, 1e-3);
    // The middle of the right edge is 8 to the right of the centre in the skin. After a quarter
    // turn clockwise it lies 8 below it: 20 - 8 = 12, with x still 10.
    const CCPoint right = CCPointApplyAffineTransform(ccp(16, 8), skin->nodeToParentTransform());
    EXPECT_NEAR(right.x, 10, 1e-3);
    EXPECT_NEAR(right.y, 12, 1e-3);

    // Invisible, the skin still takes its place in the atlas, with no area.
    CCTextureAtlas* atlas = skin->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    // The atlas is shared by the sheet's skins, so it is emptied first to make the skin's quad
    // number 0.
    atlas->removeAllQuads();
    skin->setVisible(false);
    // draw() adds the skin's quad to the atlas. The hidden skin's quad has its corners at zero, so
    // it covers nothing but still counts.
    skin->draw();
    ASSERT_EQ(atlas->getTotalQuads(), 1u);
    EXPECT_EQ(atlas->getQuads()[0].tr.vertices.x, 0);
    EXPECT_EQ(atlas->getQuads()[0].tr.vertices.y, 0);
    // Takes the quad out again so that it can't be drawn along with a later run.
    atlas->removeAllQuads();
}

TEST_F(CCArmatureTest, TheTopmostBoneIsHit)
{
    // Neither bone has a place in its record, so both sprites lie centred on the origin and
    // overlap. What decides the hit is their order alone.
    registerArmature("pair", {bone("under", "", {"red.png"}), bone("over", "", {"green.png"})}, {});
    CCArmature* pair = CCArmature::create("pair");
    for (const char* name : {"under", "over"}) {
        pair->getBone(name)->changeDisplayByIndex(0, false);
        pair->getBone(name)->setTransformDirty(true);
    }
    // The new z order must be sorted into the children before asking, so that the hit looks at the
    // bones in the order they are drawn.
    pair->getBone("over")->setZOrder(1);
    pair->sortAllChildren();
    pair->update(0);
    EXPECT_EQ(pair->getBoneAtPoint(0, 0), pair->getBone("over"));
    EXPECT_EQ(pair->getBoneAtPoint(50, 50), nullptr);
    // Fits the armature to the joint box of its bones. Both are 16 wide from -8 to 8, so the
    // origin lies 8 inside the box: the offset is 8 and the anchor 8 / 16 = 0.5.
    pair->updateOffsetPoint();
    EXPECT_EQ(pair->getContentSize().width, 16);
    EXPECT_FLOAT_EQ(pair->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(pair->getOffsetPoint().x, 8);
}

TEST_F(CCArmatureTest, BatchedArmaturesShareOneDrawAndKeepTheirPlaces)
{
    registerArmature("dot", {bone("b", "", {"red.png"})},
                     {movement("still", 2, true, 0, 2, {track("b", {frame(0, 1), frame(0, 1)})})});
    fennec_test::ScratchFramebuffer framebuffer(64, 64);

    // Poses the dot without playing "still": the display is picked by hand, the bone is marked
    // dirty, and update(0) builds its transforms. The position belongs to the armature node and
    // can be set afterwards.
    auto makeDot = [](float x, float y) {
        CCArmature* dot = CCArmature::create("dot");
        dot->getBone("b")->changeDisplayByIndex(0, false);
        dot->getBone("b")->setTransformDirty(true);
        dot->update(0);
        dot->setPosition(ccp(x, y));
        return dot;
    };

    // Alone, each armature flushes the shared atlas once.
    project2D(64);
    CCArmature* a = makeDot(10, 10);
    CCArmature* b = makeDot(40, 40);
    // The draw counter runs on through the whole program, so the checks compare it with a value
    // noted just before drawing.
    unsigned int before = g_uNumberOfDraws;
    a->visit();
    b->visit();
    EXPECT_EQ(g_uNumberOfDraws, before + 2);

    project2D(64);
    CCBatchNode* batch = CCBatchNode::create();
    batch->addChild(makeDot(10, 10));
    batch->addChild(makeDot(40, 40));
    before = g_uNumberOfDraws;
    batch->visit();
    // Both armatures use the same atlas, so the batch node collects their quads and flushes once.
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    EXPECT_EQ(pixelAt(10, 10), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(40, 40), 0xFF0000FFu);
    // The dots are 16 wide and cover 2 to 18 and 32 to 48, so (25, 25) lies between them. It would
    // be painted if the shared draw had joined or moved the quads.
    EXPECT_EQ(pixelAt(25, 25), 0u);
}

TEST_F(CCArmatureTest, AHandlerMayReplayStopOrDropItsOwnArmature)
{
    registerHero();
    // A listener that changes the armature from inside its own event. The value of "what" picks
    // the action: 0 plays another movement, 1 stops, 2 gives up the test's reference, and 3 builds
    // the armature anew.
    struct Rude : sigslot::has_slots<>
    {
        int calls = 0;
        int what = 0;
        void onEvent(CCArmature* armature, MovementEventType, const char*)
        {
            ++calls;
            if (what == 0)
                armature->getAnimation()->play("walk", 0);
            else if (what == 1)
                armature->getAnimation()->stop();
            else if (what == 2)
                armature->release();
            else
                armature->init("hero");
        }
    };
    for (int what = 0; what < 4; ++what) {
        // Made with new instead of create(), so no autorelease pool holds it and the release() in
        // the handler gives up the reference the test owns, in the middle of update().
        CCArmature* hero = new CCArmature();
        hero->init("hero");
        Rude rude;
        rude.what = what;
        hero->getAnimation()->MovementEventSignal.connect(&rude, &Rude::onEvent);
        // With no tween-in, START comes on the first update, so the handler runs exactly once
        // there.
        hero->getAnimation()->play("jump", 0);
        hero->update(1.0f / 60);
        EXPECT_EQ(rude.calls, 1) << what;
        // After case 2 the pointer may be dead and must not be touched. In the other cases a
        // second update shows that the armature still works before the test gives up its
        // reference.
        if (what != 2) {
            hero->update(1.0f / 60);
            hero->release();
        }
    }
}

TEST_F(CCArmatureTest, AChildArmatureIsTheBonesOnlyWhileShownAndPlaysTheKeyFramesMovement)
{
    registerArmature("rider", {bone("seat", "", {"blue.png"})},
                     {movement("idle", 10, true, 0, 10, {track("seat", {frame(0, 10)})}),
                      movement("wave", 10, true, 0, 10, {track("seat", {frame(0, 10)})})});
    // The saddle's displays are the red sprite at index 0 and the rider armature at index 1. The
    // key frame below asks for index 1 and names the movement the rider is to play.
    CCBoneData* saddle = bone("saddle", "", {"red.png"});
    CCArmatureDisplayData* riderDisplay = CCArmatureDisplayData::create();
    riderDisplay->displayName = "rider";
    saddle->addDisplayData(riderDisplay);
    CCFrameData* waving = frame(0, 10, 1);
    waving->m_strMovement = "wave";
    registerArmature("horse", {saddle}, {movement("trot", 10, true, 0, 10, {track("saddle", {waving})})});

    CCArmature* horse = CCArmature::create("horse");
    CCBone* bone = horse->getBone("saddle");
    // The first movement's first frame shows the rider already.
    EXPECT_NE(bone->getChildArmature(), nullptr);
    // Hiding the display also unlinks the child armature, so getChildArmature() tells what is
    // shown now, not what the bone's list holds.
    bone->changeDisplayByIndex(-1, false);
    EXPECT_EQ(bone->getChildArmature(), nullptr);
    bone->changeDisplayByIndex(1, false);
    CCArmature* rider = bone->getChildArmature();
    ASSERT_NE(rider, nullptr);
    // The child is named after the bone that shows it, not after its own record "rider".
    EXPECT_EQ(rider->getName(), "saddle_armatureChild");
    // The rider's top bone hangs from the saddle bone, so the rider moves with the horse's
    // skeleton.
    EXPECT_EQ(rider->getBone("seat")->getParentBone(), bone);

    bone->changeDisplayByIndex(0, false);
    EXPECT_EQ(bone->getChildArmature(), nullptr);

    // The key frame shows the child armature and starts its movement.
    horse->getAnimation()->play("trot", 0);
    step(horse);
    // The same object as before: the display list kept the rider while it was hidden, and showing
    // it again didn't build a new one. A pointer to a hidden child thus stays good as long as its
    // display does.
    ASSERT_EQ(bone->getChildArmature(), rider);
    // "wave" is the rider's second movement, so it can't be playing by default; the key frame's
    // movement name started it.
    EXPECT_EQ(rider->getAnimation()->getCurrentMovementID(), "wave");
}

TEST_F(CCArmatureTest, AParticleDisplayFollowsItsBoneAndStepsButIsNeverHit)
{
    fennec_test::ParticleList list = fennec_test::basicParticleList();
    // The image travels inside the plist, so the particle system needs no texture file in the game
    // folder.
    list.set("textureImageData", fennec_test::embeddedImage(fennec_test::flatPng(0xFFFFFFFF, 8, 8)));
    game.write("sparks.plist", list.xml());
    CCBoneData* record = bone("torch", "", {});
    CCParticleDisplayData* sparks = CCParticleDisplayData::create();
    sparks->plist = "sparks.plist";
    record->addDisplayData(sparks);
    registerArmature("torch", {record}, {});
    CCArmature* torch = CCArmature::create("torch");
    CCBone* b = torch->getBone("torch");
    b->changeDisplayByIndex(0, false);
    // A checked cast, as the display could be another kind of node: null would mean that no
    // particle system was made for the record.
    CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(b->getDisplayManager()->getDisplayRenderNode());
    ASSERT_NE(system, nullptr);

    // The armature has no movement, so the pose is written straight into the tween data and marked
    // dirty for the next update to pick up.
    b->getTweenData()->x = 12;
    b->getTweenData()->y = 7;
    b->getTweenData()->scaleX = 2;
    b->setTransformDirty(true);
    // Ten short updates give the emitter time to send out particles; they reach it through the
    // armature, as the test doesn't update the system itself.
    for (int i = 0; i < 10; ++i)
        torch->update(1.0f / 60);
    EXPECT_FLOAT_EQ(system->getPosition().x, 12);
    EXPECT_FLOAT_EQ(system->getPosition().y, 7);
    EXPECT_FLOAT_EQ(system->getScaleX(), 2);
    EXPECT_GT(system->getParticleCount(), 0u);
    // The point is the emitter's own position, so the miss comes from the kind of display and not
    // from aiming beside it.
    EXPECT_FALSE(b->getDisplayManager()->containPoint(12, 7));
}

TEST_F(CCArmatureTest, AppearingDisplaysSnapAndDelayedTracksStartPartWay)
{
    registerArmature("snap", {bone("body", "", {"red.png", "green.png", "blue.png"})},
                     {movement("go", 20, true, 0, 20, {track("body", {frame(0, 10, -1), frame(30, 10, 2)})})});
    CCArmature* snap = CCArmature::create("snap");
    CCDisplayManager* displays = snap->getBone("body")->getDisplayManager();
    snap->getAnimation()->play("go", 0);
    step(snap, nullptr, 5);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    // While key frame 0 shows nothing, the bone already takes the pose of the key frame that will
    // show it. Blending would give 30 * 4 / 10 = 12 at this update; the snap gives 30, so the
    // display doesn't slide in from elsewhere.
    EXPECT_NEAR(bodyX(snap), 30, 1e-3);
    // 5 + 6 = 11 updates are 10 frames in, exactly where key frame 1 begins and brings display 2.
    step(snap, nullptr, 6);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 2);

    // Delay 0.5: after the tween-in the body starts half-way through its turn.
    CCMovementBoneData* late = track("body", {frame(0, 10), frame(10, 10)});
    // The delay is a fraction of the turn: 0.5 of 20 frames is 10, where key frame 1 stands, so
    // the very first update already reads x = 10.
    late->delay = 0.5f;
    registerArmature("late", {bone("body", "", {"red.png"})}, {movement("go", 20, true, 0, 20, {late})});
    CCArmature* delayed = CCArmature::create("late");
    delayed->getAnimation()->play("go", 0);
    step(delayed);
    EXPECT_NEAR(bodyX(delayed), 10, 1e-3);
}

TEST_F(CCArmatureTest, ANonLoopingMovementEndsOnItsLastFrameInsteadOfWrapping)
{
    registerHero();
    struct Case
    {
        const char* movement;
        // Goes to play() as its fourth argument: 0 and 1 override the record, both ways round.
        int loop; // -1: the movement's own setting
        int rawDuration;
    };
    // A looping movement runs its full length, because the last frame blends back to the first.
    // Without the loop the count ends on the last frame's index, one less: 30 gives 29 and 10
    // gives 9. A movement of one frame stays at 1 in both cases, so the length doesn't drop to 0.
    const Case cases[] = {
        {"walk", -1, 30}, {"walk", 0, 29}, {"jump", -1, 9}, {"jump", 1, 10}, {"blink", -1, 1}, {"blink", 0, 1},
    };
    for (const Case& c : cases) {
        CCArmature* hero = CCArmature::create("hero");
        hero->getAnimation()->play(c.movement, -1, -1, c.loop);
        EXPECT_EQ(hero->getAnimation()->getRawDuration(), c.rawDuration) << c.movement << " loop " << c.loop;
    }
}

TEST_F(CCArmatureTest, EveryChannelOfThePoseBlendsByItsOwnDifference)
{
    // Apart from the colour flag this frame keeps its defaults: position 0, scale 1, no skew and
    // full colour. The values of "to" differ from channel to channel, so one blended with
    // another's difference would show up.
    CCFrameData* from = frame(0, 10);
    from->isUseColorInfo = true;
    CCFrameData* to = frame(10, 10);
    to->y = -40;
    to->scaleX = 3;
    to->scaleY = 0.5f;
    to->skewX = 0.6f;
    to->skewY = -0.4f;
    to->isUseColorInfo = true;
    to->a = 56;
    to->r = 156;
    to->g = 6;
    to->b = 106;
    registerArmature("pose", {bone("body", "", {"red.png"})},
                     {movement("go", 20, true, 0, 20, {track("body", {from, to})})});
    CCArmature* pose = CCArmature::create("pose");
    CCBone* body = pose->getBone("body");
    pose->getAnimation()->play("go", 0);
    step(pose, nullptr, 6); // half-way from the first key frame to the second

    // x 5, y -20, scale (2, 0.75), skew (0.3, -0.2): each from its own channel.
    const CCAffineTransform t = body->nodeToArmatureTransform();
    EXPECT_NEAR(t.tx, 5, 1e-3);
    EXPECT_NEAR(t.ty, -20, 1e-3);
    EXPECT_NEAR(t.a, 2 * std::cos(-0.2), 1e-4);
    EXPECT_NEAR(t.b, 2 * std::sin(-0.2), 1e-4);
    EXPECT_NEAR(t.c, 0.75 * std::sin(0.3), 1e-4);
    EXPECT_NEAR(t.d, 0.75 * std::cos(0.3), 1e-4);
    // Colour channels half-way from 255, truncated.
    const ccColor3B colour = body->displayColor();
    EXPECT_EQ(colour.r, 205);
    EXPECT_EQ(colour.g, 130);
    EXPECT_EQ(colour.b, 180);
    EXPECT_EQ(body->displayOpacity(), 155);
}

// Purging the armature system while an armature is shown freed the atlas its skins and its own
// draw still used, and the data it was built from. Both are held by the armature that uses them:
// it goes on drawing the same pixels.
TEST_F(CCArmatureTest, APurgeWhileAnArmatureIsShownLeavesItDrawing)
{
    registerArmature("dot", {bone("b", "", {"red.png"})},
                     {movement("still", 2, true, 0, 2, {track("b", {frame(0, 1), frame(0, 1)})})});
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    CCArmature* dot = CCArmature::create("dot");
    // Both this and the batch node come from create() and would go with the pool popped below, so
    // the test holds a reference to each.
    dot->retain();
    dot->getBone("b")->changeDisplayByIndex(0, false);
    dot->getBone("b")->setTransformDirty(true);
    dot->update(0);
    dot->setPosition(ccp(20, 20));
    CCBatchNode* batch = CCBatchNode::create();
    batch->retain();
    project2D(64);
    dot->visit();
    ASSERT_EQ(pixelAt(20, 20), 0xFF0000FFu);
    // The frame ends: only what is held stays.
    CCPoolManager::sharedPoolManager()->pop();
    // Opens a new pool at once: later create() calls need one, and TearDown pops one more.
    CCPoolManager::sharedPoolManager()->push();

    CCArmatureDataManager::purgeArmatureSystem();
    // Clears the earlier picture, so the red pixel checked next can come only from drawing after
    // the purge.
    glClear(GL_COLOR_BUFFER_BIT);
    dot->update(0);
    dot->visit();
    EXPECT_EQ(pixelAt(20, 20), 0xFF0000FFu);
    // The registry no longer has the record, so the name is read from the data the armature itself
    // holds.
    EXPECT_EQ(dot->getCCArmatureData()->name, "dot");

    // A batch node forgets the atlas of an armature that has gone since its last draw.
    batch->addChild(dot);
    // This visit draws the armature from the batch node, so the node has dealt with its atlas
    // before the armature goes away.
    batch->visit();
    // The batch node's child reference is now the last the test knows of, and removeAllChildren()
    // gives it up. The visit that follows must draw nothing and must not reach for the atlas.
    dot->release();
    batch->removeAllChildren();
    glClear(GL_COLOR_BUFFER_BIT);
    batch->visit();
    EXPECT_EQ(pixelAt(20, 20), 0u);
    batch->release();
}

// Armatures built from data a script assembled: a bone whose parents lead back to it made its
// parent first without end. The loop is broken at its top, named in one log line, and every
// bone is still made once.
TEST_F(CCArmatureTest, BonesWhoseParentsLoopAreEachMadeOnce)
{
    // a, b and c form the loop a -> b -> c -> a. d hangs from the loop without being part of it,
    // so it must keep its parent wherever the loop is cut.
    registerArmature("knot", {bone("a", "b", {}), bone("b", "c", {}), bone("c", "a", {}), bone("d", "a", {})}, {});
    // Created once for the log alone, where the pointer is dropped, and once more for looking at
    // the bones.
    const std::string log = fennec_test::loggedBy([] { CCArmature::create("knot"); });
    CCArmature* knot = CCArmature::create("knot");
    EXPECT_NE(log.find("fennec: CCArmature: the bones of armature 'knot' are their own ancestors"), std::string::npos)
        << log;
    int topBones = 0;
    for (const char* name : {"a", "b", "c", "d"}) {
        CCBone* made = knot->getBone(name);
        ASSERT_NE(made, nullptr) << name;
        topBones += made->getParentBone() == nullptr ? 1 : 0;
    }
    // One top bone means that the loop was cut in a single place and the other links were kept: no
    // top bone would leave the loop closed, and two would have lost a link too many.
    EXPECT_EQ(topBones, 1);
    EXPECT_EQ(knot->getBone("d")->getParentBone(), knot->getBone("a"));
    // Updating walks down the bones recursively, so it comes back only if no loop is left.
    knot->update(0);

    // Bones linked by hand are refused the same loop.
    CCBone* top = CCBone::create("top");
    CCBone* below = CCBone::create("below");
    top->addChildBone(below);
    // The check looks further up than the direct parent and the bone itself: "top" is refused
    // because "below" already hangs from it.
    EXPECT_MISUSE(below->addChildBone(top), "A bone can't be added below itself");
    EXPECT_MISUSE(top->addChildBone(top), "A bone can't be added below itself");
}

// A bone display naming its own armature, or two armatures naming each other, built armatures
// inside armatures until the stack overflowed. The armature that would close the loop is not
// built: one log line names the loop, and the display stays empty.
TEST_F(CCArmatureTest, ArmatureDisplaysThatLoopLeaveTheDisplayEmpty)
{
    // The parameter "bone" hides the fixture's method of that name, hence the qualified call.
    auto showing = [](const std::string& bone, const std::string& armature) {
        CCBoneData* b = ArmaturePlaybackFixture::bone(bone, "", {});
        CCArmatureDisplayData* display = CCArmatureDisplayData::create();
        display->displayName = armature;
        b->addDisplayData(display);
        return b;
    };
    registerArmature("self", {showing("mirror", "self")}, {});
    // "pong" is not registered yet at this point. A display stores just a name, which is looked up
    // when an armature is created, so the records may be entered in any order.
    registerArmature("ping", {showing("to", "pong")}, {});
    registerArmature("pong", {showing("back", "ping")}, {});

    const struct {
        const char* armature;
        const char* loop;
    } cases[] = {
        {"self", "('self' -> 'self')"},
        {"ping", "('ping' -> 'pong' -> 'ping')"},
    };
    for (const auto& c : cases) {
        CCArmature* armature = nullptr;
        // The outer armature must still be made; only the display that would close the loop is
        // given up.
        const std::string log = fennec_test::loggedBy([&] { armature = CCArmature::create(c.armature); });
        ASSERT_NE(armature, nullptr) << c.armature;
        EXPECT_NE(log.find(std::string("fennec: CCArmature: armature displays loop or nest too deeply ") + c.loop),
                  std::string::npos)
            << log;
        CCBone* first = static_cast<CCBone*>(armature->getChildren()->objectAtIndex(0));
        // Index 0 is still accepted, so the refused display keeps its place in the list. Showing
        // it and updating must both cope with there being no armature in it.
        first->changeDisplayByIndex(0, false);
        armature->update(0);
    }
    CCBone* to = CCArmature::create("ping")->getBone("to");
    to->changeDisplayByIndex(0, false);
    // "ping" may show "pong", as that is one step down. It is the "ping" inside "pong" that would
    // close the loop, so "back" has no child.
    ASSERT_NE(to->getChildArmature(), nullptr);
    EXPECT_EQ(to->getChildArmature()->getBone("back")->getChildArmature(), nullptr);
}

// Armatures shown inside armatures nest 32 deep: the 33rd is refused as a loop would be, with
// one log line naming the chain, and its display stays empty.
TEST_F(CCArmatureTest, ArmatureDisplaysNestThirtyTwoDeepAndNoDeeper)
{
    // length is how many armatures are registered in the chain, built is how many should exist
    // after creation, counting the outermost, and refused tells whether the log line is expected.
    const struct {
        const char* prefix;
        int length;
        int built;
        bool refused;
    } cases[] = {
        {"at", 32, 32, false},
        {"past", 33, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        // prefix0 shows prefix1 in its bone "inner", which shows prefix2, ... down to the last.
        for (int i = 0; i < c.length; ++i) {
            CCBoneData* inner = ArmaturePlaybackFixture::bone("inner", "", {});
            // The last armature gets no display, so the chain ends there by itself and the depth
            // is the one thing that can cause a refusal.
            if (i + 1 < c.length) {
                CCArmatureDisplayData* display = CCArmatureDisplayData::create();
                display->displayName = c.prefix + std::to_string(i + 1);
                inner->addDisplayData(display);
            }
            registerArmature(c.prefix + std::to_string(i), {inner}, {});
        }
        CCArmature* outer = nullptr;
        const std::string first = c.prefix + std::string("0");
        const std::string log = fennec_test::loggedBy([&] { outer = CCArmature::create(first.c_str()); });
        ASSERT_NE(outer, nullptr);
        // Starts at 1 for the outermost armature, which the loop below doesn't count.
        int built = 1;
        CCArmature* level = outer;
        for (int i = 0; level != nullptr && i + 1 < c.length; ++i) {
            CCBone* inner = level->getBone("inner");
            // A child armature is linked to its bone only while shown, so each level has to be
            // switched on before stepping into it. For "past" the 32nd level yields null, which
            // ends the walk with 32 built.
            inner->changeDisplayByIndex(0, false);
            level = inner->getChildArmature();
            built += level != nullptr ? 1 : 0;
        }
        EXPECT_EQ(built, c.built);
        // The chain in the log must run from the first name to the refused one, here "->
        // 'past32')". For "at" neither part may be found together, as nothing is refused.
        const std::string last = "-> '" + std::string(c.prefix) + std::to_string(c.length - 1) + "')";
        EXPECT_EQ(log.find("fennec: CCArmature: armature displays loop or nest too deeply ('" + std::string(c.prefix) +
                           "0' -> ") != std::string::npos && log.find(last) != std::string::npos,
                  c.refused)
            << log;
    }
}
