// The armature records: differences between poses, copies, containers that count and replace,
// texture names of displays, and the defaults the readers and the runtime rely on.
#include "extensions/CCArmature/datas/CCDatas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cocoa/CCAutoreleasePool.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Records made with create() belong to the pool opened here and are released when TearDown()
// drains it, unless a test retains them.
class CCDatasTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

} // namespace

TEST_F(CCDatasTest, SubtractTakesTheShortWayUnlessTheTargetAsksForTurns)
{
    CCBaseData* from = CCBaseData::create();
    CCBaseData* to = CCBaseData::create();
    CCBaseData* difference = CCBaseData::create();
    from->skewX = -3.0f;
    to->skewX = 3.0f;
    from->skewY = 3.0f;
    to->skewY = -3.0f;
    from->x = 1.0f;
    to->x = 4.0f;
    to->scaleY = 3.0f;

    difference->subtract(from, to);
    // The plain difference is 3 - (-3) = 6, more than half a turn, so a full turn is taken off and
    // about -0.28 is left. For skewY the same happens with the signs swapped.
    EXPECT_NEAR(difference->skewX, 6.0 - 2 * M_PI, 1e-5);
    EXPECT_NEAR(difference->skewY, -6.0 + 2 * M_PI, 1e-5);
    EXPECT_FLOAT_EQ(difference->x, 3.0f);
    // Scales are subtracted like positions. Both sides start at 1, so an untouched scale gives 0
    // and the changed one gives 3 - 1 = 2.
    EXPECT_FLOAT_EQ(difference->scaleX, 0.0f);
    EXPECT_FLOAT_EQ(difference->scaleY, 2.0f);

    // A turn on the target switches the shortening off, so the full 6 and -6 remain. The value
    // itself is not added, or skewX would come out near 12.28.
    to->tweenRotate = 6.2832f;
    difference->subtract(from, to);
    EXPECT_NEAR(difference->skewX, 6.0, 1e-4);
    EXPECT_NEAR(difference->skewY, -6.0, 1e-4);
    // The record's own order and turn are not part of a difference.
    EXPECT_EQ(difference->zOrder, 0);
    EXPECT_FLOAT_EQ(difference->tweenRotate, 0.0f);
}

TEST_F(CCDatasTest, SubtractTouchesColourOnlyWhenEitherSideCarriesOne)
{
    CCBaseData* from = CCBaseData::create();
    CCBaseData* to = CCBaseData::create();
    CCBaseData* difference = CCBaseData::create();
    // Values that differ from the default of 255 make any write visible: a colour subtraction
    // would replace both with 255 - 255 = 0.
    difference->a = 7;
    difference->r = 8;
    // The target's colour does differ, yet neither side has isUseColorInfo set, so the flags and
    // not the values must decide.
    to->g = 0;

    difference->subtract(from, to);
    EXPECT_FALSE(difference->isUseColorInfo);
    EXPECT_EQ(difference->a, 7);
    EXPECT_EQ(difference->r, 8);

    struct Case
    {
        bool fromUses, toUses;
    };
    // Each flag is tried alone, because one side with a colour is enough to need the difference.
    for (const Case& c : { Case{ true, false }, Case{ false, true } }) {
        SCOPED_TRACE(c.fromUses ? "from carries colour" : "to carries colour");
        // A fresh record for each case, so that a flag set in the first round cannot make the
        // second one pass.
        CCBaseData* result = CCBaseData::create();
        from->isUseColorInfo = c.fromUses;
        to->isUseColorInfo = c.toUses;
        to->a = 128;
        to->r = 255;
        to->g = 0;
        to->b = 255;
        result->subtract(from, to);
        EXPECT_TRUE(result->isUseColorInfo);
        // 128 - 255 = -127: the channels have to be signed and wider than a byte, since a
        // difference may be anywhere from -255 to 255.
        EXPECT_EQ(result->a, -127);
        EXPECT_EQ(result->r, 0);
        EXPECT_EQ(result->g, -255);
        EXPECT_EQ(result->b, 0);
    }
}

TEST_F(CCDatasTest, FrameCopyTakesThePoseButKeepsItsOwnNames)
{
    // The values set here differ from a new frame's defaults, such as duration 1, display index 0
    // and linear easing, so a field that copy() leaves out shows up below.
    CCFrameData* source = CCFrameData::create();
    source->x = 3.0f;
    source->skewY = 0.5f;
    source->isUseColorInfo = true;
    source->a = 10;
    source->duration = 7;
    source->displayIndex = -1;
    source->tweenEasing = NO_TWEEN_EASING;
    source->m_strEvent = "source";
    CCFrameData* copy = CCFrameData::create();
    copy->m_strEvent = "kept";
    copy->m_strMovement = "kept too";

    copy->copy(source);
    EXPECT_FLOAT_EQ(copy->x, 3.0f);
    EXPECT_FLOAT_EQ(copy->skewY, 0.5f);
    EXPECT_TRUE(copy->isUseColorInfo);
    EXPECT_EQ(copy->a, 10);
    EXPECT_EQ(copy->duration, 7);
    EXPECT_EQ(copy->displayIndex, -1);
    EXPECT_EQ(copy->tweenEasing, NO_TWEEN_EASING);
    // The event and movement names stay with the frame that owns them. Code that needs them in the
    // copy has to assign them itself.
    EXPECT_EQ(copy->m_strEvent, "kept");
    EXPECT_EQ(copy->m_strMovement, "kept too");
}

TEST_F(CCDatasTest, ContainersCountFramesAndKeepOneEntryPerName)
{
    CCMovementBoneData* track = CCMovementBoneData::create();
    for (int duration : { 2, 3, 5 }) {
        CCFrameData* frame = CCFrameData::create();
        frame->duration = duration;
        track->addFrameData(frame);
    }
    // addFrameData() adds each frame's duration to the track's: 2 + 3 + 5 = 10. Changing a frame's
    // duration after adding it is not covered by this check.
    EXPECT_FLOAT_EQ(track->duration, 10.0f);
    EXPECT_EQ(track->getFrameData(2)->duration, 5);

    CCArmatureData* armature = CCArmatureData::create();
    CCBoneData* first = CCBoneData::create();
    CCBoneData* second = CCBoneData::create();
    first->name = second->name = "arm";
    armature->addBoneData(first);
    armature->addBoneData(second);
    // The dictionary replaces the entry of the same name, while the list keeps both records in
    // order. Lookup by name finds the later one, so walking the list and looking up names can give
    // different records.
    EXPECT_EQ(armature->boneDataDic.count(), 1u);
    EXPECT_EQ(armature->boneList.count(), 2u);
    EXPECT_EQ(armature->getBoneData("arm"), second);
    EXPECT_EQ(armature->getBoneData("leg"), nullptr);

    CCAnimationData* animation = CCAnimationData::create();
    CCMovementData* walk = CCMovementData::create();
    CCMovementData* walkAgain = CCMovementData::create();
    walk->name = walkAgain->name = "walk";
    animation->addMovement(walk);
    animation->addMovement(walkAgain);
    // The count comes to one movement although movementNames has the name twice. An index into the
    // names is therefore not limited by getMovementCount() when names repeat.
    EXPECT_EQ(animation->getMovementCount(), 1);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{ "walk", "walk" }));
    EXPECT_EQ(animation->getMovement("walk"), walkAgain);
    EXPECT_EQ(animation->getMovement("run"), nullptr);
}

TEST_F(CCDatasTest, RecordsAreHeldByTheirContainersAlone)
{
    // Created with new so that the release further down destroys it at once and its containers let
    // go of the bone while the test can still look.
    CCArmatureData* armature = new CCArmatureData();
    ASSERT_TRUE(armature->init());
    CCBoneData* bone = CCBoneData::create();
    bone->name = "arm";
    armature->addBoneData(bone);
    bone->retain();
    const unsigned int held = bone->retainCount();
    armature->release();
    // The two references that disappear are those of boneDataDic and boneList. Any other
    // difference would mean a reference leaked or released twice.
    EXPECT_EQ(bone->retainCount(), held - 2);
    bone->release();
}

TEST_F(CCDatasTest, DisplayTextureNameDropsOnlyTheLastExtension)
{
    // The cut is made at the last dot: searching from the front would turn "hand.big.png" into
    // "hand". A name without a dot, even an empty one, comes back unchanged.
    const struct
    {
        const char* name;
        const char* texture;
    } cases[] = {
        { "arm/hand.png", "arm/hand" },
        { "hand.big.png", "hand.big" },
        { "hand", "hand" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCDisplayData::changeDisplayToTexture(c.name), c.texture) << c.name;
}

TEST_F(CCDatasTest, DefaultsAndDisplayKinds)
{
    EXPECT_FLOAT_EQ(CCTextureData::create()->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(CCTextureData::create()->pivotY, 0.5f);
    CCMovementData* movement = CCMovementData::create();
    EXPECT_TRUE(movement->loop);
    EXPECT_EQ(movement->duration, 0);
    CCFrameData* frame = CCFrameData::create();
    EXPECT_EQ(frame->duration, 1);
    EXPECT_EQ(frame->displayIndex, 0);
    EXPECT_EQ(frame->tweenEasing, TWEEN_EASING_LINEAR);
    // A new pose is neutral: scale 1 and full alpha leave a display as it is, and with the colour
    // flag off subtract() skips the channels.
    CCBaseData* pose = CCBaseData::create();
    EXPECT_FLOAT_EQ(pose->scaleX, 1.0f);
    EXPECT_EQ(pose->a, 255);
    EXPECT_FALSE(pose->isUseColorInfo);
    CCMovementBoneData* track = CCMovementBoneData::create();
    EXPECT_FLOAT_EQ(track->scale, 1.0f);
    EXPECT_FLOAT_EQ(track->delay, 0.0f);

    // The plain display record has type 0, and each derived kind sets its own type when created,
    // so the type can be used to tell which record class a pointer holds.
    EXPECT_EQ(CCDisplayData::create()->displayType, 0u);
    EXPECT_EQ(CCSpriteDisplayData::create()->displayType, unsigned(CS_DISPLAY_SPRITE));
    EXPECT_EQ(CCArmatureDisplayData::create()->displayType, unsigned(CS_DISPLAY_ARMATURE));
    EXPECT_EQ(CCParticleDisplayData::create()->displayType, unsigned(CS_DISPLAY_PARTICLE));
    EXPECT_EQ(CCShaderDisplayData::create()->displayType, unsigned(CS_DISPLAY_SHADER));

    CCParticleDisplayData* particle = CCParticleDisplayData::create();
    particle->setParam("fire.plist");
    // The second record starts without the file name, so finding it afterwards proves that copy()
    // carries over the particle kind's own field.
    CCParticleDisplayData* copy = CCParticleDisplayData::create();
    copy->copy(particle);
    EXPECT_EQ(copy->plist, "fire.plist");
}

TEST_F(CCDatasTest, NamelessRecordsAndBadIndicesAreMisuse)
{
    CCArmatureData* armature = CCArmatureData::create();
    // Bones and movements are stored under their names, so a record without one has no key and is
    // refused.
    EXPECT_MISUSE(armature->addBoneData(CCBoneData::create()), "Invalid Argument!");
    EXPECT_MISUSE(CCAnimationData::create()->addMovement(CCMovementData::create()), "Invalid Argument!");
    EXPECT_MISUSE(CCMovementData::create()->addMovementBoneData(CCMovementBoneData::create()), "Invalid Argument!");
    // The index reaches the array unchecked by the record, so the message is the array's own. A
    // negative index and index 0 of an empty track fail the same way.
    EXPECT_MISUSE(CCBoneData::create()->getDisplayData(-1), "index out of range in objectAtIndex()");
    EXPECT_MISUSE(CCMovementBoneData::create()->getFrameData(0), "index out of range in objectAtIndex()");
}
