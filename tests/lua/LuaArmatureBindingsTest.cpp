// Armature data from scripts: records built by hand and registered, the display constants, misuse
// and damaged files raised as Lua errors, and the sample character, written by its generator
// script, registering the same description from its XML and its JSON file.
#include <gmock/gmock.h>

#include <cmath>
#include <sstream>

#include "extensions/CCArmature/ArmatureTestSupport.h"
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCSpriteFrameCacheHelper.h"
#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/GLTestContext.h"
#include "textures/CCTextureCache.h"

// Fills the armature registry from Lua, by hand-built records or by files, and checks the result
// from later snippets and from C++. The registry, the sprite frame cache and the texture cache are
// shared by the whole process, so the fixture purges them around the tests. To compare two file
// formats, a registered character is written out as text, the registry is emptied, the other file
// is read, and the two texts are compared.
USING_NS_FN;
using namespace fennec::extension;
using ::testing::HasSubstr;

namespace fennec_test {
namespace {

class LuaArmatureBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        // Starts from an empty registry whatever ran before, which nothingRegistered() relies on.
        CCArmatureDataManager::purgeArmatureSystem();
    }

    void TearDown() override
    {
        // The purges run before the base fixture ends the script engine. Sprite frames hold
        // textures, so their cache goes before the texture cache.
        CCArmatureDataManager::purgeArmatureSystem();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        LuaEngineFixture::TearDown();
    }

    // Asks for the shared instance on each call, so that no pointer is kept across a purge.
    static CCArmatureDataManager* manager() { return CCArmatureDataManager::sharedArmatureDataManager(); }

    bool nothingRegistered()
    {
        // Looks at all three tables, because a file refused halfway could leave a texture or an
        // animation behind even when no armature was added.
        return manager()->getArmarureDatas()->count() == 0 && manager()->getAnimationDatas()->count() == 0 &&
               manager()->getTextureDatas()->count() == 0;
    }
};

// Two places, and no minus sign on a zero.
double shown(double value)
{
    // Rounds to hundredths: 0.876 becomes 87.6, then 88, then 0.88.
    value = std::round(value * 100) / 100;
    // A small negative value such as -0.001 rounds to -0.0, which equals 0 and is replaced here.
    // Without this it would print as -0.00 and differ from a reading that gave 0.00.
    return value == 0 ? 0.0 : value;
}

// What a registered character holds, written out so that two readings can be compared.
std::string describeCharacter(const char* name)
{
    CCArmatureDataManager* registry = CCArmatureDataManager::sharedArmatureDataManager();
    std::ostringstream out;
    // Fixed notation with two places applies to floating-point values only; whole numbers such as
    // the durations print without decimals.
    out.setf(std::ios::fixed);
    out.precision(2);
    CCArmatureData* armature = registry->getArmatureData(name);
    CCAnimationData* animation = registry->getAnimationData(name);
    // Both halves are needed, as the code below dereferences them. Two failed readings would give
    // equal texts, so a caller has to check the content as well as the equality.
    if (armature == nullptr || animation == nullptr)
        return "not registered";
    // Bones are written in list order, unsorted, so two files that order them differently give
    // different texts.
    for (unsigned int i = 0; i < armature->boneList.count(); ++i) {
        CCBoneData* bone = static_cast<CCBoneData*>(armature->boneList.objectAtIndex(i));
        // A bone's own transform places its skin on it, so both files must agree on it too.
        out << "bone " << bone->name << " < " << bone->parentName << " skin at " << shown(bone->x) << ", "
            << shown(bone->y) << " skew " << shown(bone->skewX) << ", " << shown(bone->skewY);
        // The cast is right for sprite displays only, so a character described here must not show
        // an armature or a particle on a bone.
        for (unsigned int d = 0; d < bone->displayDataList.count(); ++d)
            out << " shows " << static_cast<CCSpriteDisplayData*>(bone->getDisplayData(d))->displayName;
        out << "\n";
    }
    for (const std::string& movementName : animation->movementNames) {
        CCMovementData* movement = animation->getMovement(movementName.c_str());
        out << "movement " << movement->name << " dr " << movement->duration << " to " << movement->durationTo
            << " loop " << movement->loop << "\n";
        // Tracks are looked up by bone name in the armature's bone order, so the text does not
        // depend on how the movement stores them. A bone without a track is written as missing,
        // which makes a track lost by one format visible.
        for (unsigned int i = 0; i < armature->boneList.count(); ++i) {
            const std::string& boneName = static_cast<CCBoneData*>(armature->boneList.objectAtIndex(i))->name;
            CCMovementBoneData* track = movement->getMovementBoneData(boneName.c_str());
            out << "  track " << boneName << (track ? "" : " missing") << "\n";
            // The null test on track skips the frames of a missing one.
            for (unsigned int f = 0; track && f < track->frameList.count(); ++f) {
                // For example, turns of pi and -pi both come out as -1.00, 0.00, so they compare
                // equal. The shear is the cosine of skewX + skewY, which is 1.00 when the two
                // cancel out.
                CCFrameData* frame = track->getFrameData(static_cast<int>(f));
                // Angles compared as cosine and sine: a decomposition may name one a turn away.
                out << "    dr " << frame->duration << " z " << frame->zOrder << " at " << shown(frame->x) << ", "
                    << shown(frame->y) << " turn " << shown(std::cos(frame->skewY)) << ", "
                    << shown(std::sin(frame->skewY)) << " shear " << shown(std::cos(frame->skewX + frame->skewY))
                    << " scale " << shown(frame->scaleX) << ", " << shown(frame->scaleY) << " evt "
                    << frame->m_strEvent << "\n";
            }
        }
    }
    CCDictionary* textures = registry->getTextureDatas();
    CCDictElement* element = nullptr;
    // Goes through the textures of the whole registry, not just this character's, in the
    // dictionary's own order. The registry therefore has to be emptied between two readings that
    // are to be compared.
    CCDICT_FOREACH(textures, element)
    {
        CCTextureData* texture = static_cast<CCTextureData*>(element->getObject());
        out << "texture " << texture->name << " pivot " << texture->pivotX << ", " << texture->pivotY << "\n";
    }
    return out.str();
}

} // namespace

TEST_F(LuaArmatureBindingsTest, RecordsBuiltByAScriptRegisterAndReadBack)
{
    // The script never sets the duration of the track: adding the frames of 2, 3 and 5 has to sum
    // it up to the 10 that is read back below. Nor does it set a displayType, which comes from the
    // kind of display record.
    EXPECT_EQ(runLua(R"(
        local armature = CCArmatureData:create()
        armature.name = "robot"
        local body = CCBoneData:create()
        body.name = "body"
        body.zOrder = 2
        local arm = CCBoneData:create()
        arm.name = "arm"
        arm.parentName = "body"
        local skin = CCSpriteDisplayData:create()
        skin:setParam("robot/arm.png")
        arm:addDisplayData(skin)
        local rider = CCArmatureDisplayData:create()
        rider:setParam("rider")
        arm:addDisplayData(rider)
        armature:addBoneData(body)
        armature:addBoneData(arm)

        local walk = CCMovementData:create()
        walk.name = "walk"
        walk.duration = 10
        walk.loop = false
        walk.tweenEasing = 10000
        local track = CCMovementBoneData:create()
        track.name = "arm"
        for _, d in ipairs({2, 3, 5}) do
            local frame = CCFrameData:create()
            frame.duration = d
            frame.skewX = 0.5
            frame.m_strEvent = "step" .. d
            track:addFrameData(frame)
        end
        walk:addMovementBoneData(track)
        local animation = CCAnimationData:create()
        animation.name = "robot"
        animation:addMovement(walk)

        local manager = CCArmatureDataManager:sharedArmatureDataManager()
        manager:addArmatureData("robot", armature)
        manager:addAnimationData("robot", animation)
    )"),
              "");

    // Read back from a later script call, after the records' factories' pool has drained.
    CCPoolManager::sharedPoolManager()->pop();
    // The pop dropped the references that the create calls had left in the pool, so what can still
    // be read is held by the registry. The new pool serves the calls that follow.
    CCPoolManager::sharedPoolManager()->push();
    // Frame indexes start at 0, so index 2 is the third frame, with duration 5 and event step5. An
    // unknown name gives nil, not an error.
    EXPECT_EQ(runLua(R"(
        local manager = CCArmatureDataManager:sharedArmatureDataManager()
        local arm = manager:getArmatureData("robot"):getBoneData("arm")
        -- Handed over as what they are, not as the base class.
        local skin = arm:getDisplayData(0)
        assert(tolua.type(skin) == "CCSpriteDisplayData", tolua.type(skin))
        assert(arm.parentName == "body", arm.parentName)
        assert(skin.displayName == "robot/arm.png")
        assert(skin.displayType == CS_DISPLAY_SPRITE)
        assert(arm:getDisplayData(1).displayType == CS_DISPLAY_ARMATURE)
        assert(CCDisplayData:changeDisplayToTexture(skin.displayName) == "robot/arm")
        assert(manager:getArmatureData("robot"):getBoneData("body").zOrder == 2)
        local animation = manager:getAnimationData("robot")
        assert(animation:getMovementCount() == 1)
        local walk = animation:getMovement("walk")
        assert(walk.loop == false and walk.duration == 10 and walk.tweenEasing == 10000)
        local track = walk:getMovementBoneData("arm")
        assert(track.duration == 10, track.duration)
        assert(track:getFrameData(2).m_strEvent == "step5")
        assert(math.abs(track:getFrameData(0).skewX - 0.5) < 1e-6)
        assert(manager:getArmatureData("nobody") == nil)
    )"),
              "");
    CCArmatureData* robot = manager()->getArmatureData("robot");
    // Stops the test here on null, since the next checks dereference the pointer.
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->boneList.count(), 2u);
    EXPECT_EQ(manager()->getAnimationData("robot")->getMovement("walk")->getMovementBoneData("arm")->frameList.count(),
              3u);
}

TEST_F(LuaArmatureBindingsTest, DisplayConstantsAndDifferences)
{
    // The numbers are part of what scripts see. They are not consecutive: CS_DISPLAY_MAX is 4
    // although CS_DISPLAY_PARTICLE is 2.
    EXPECT_EQ(eval("CS_DISPLAY_SPRITE .. ' ' .. CS_DISPLAY_ARMATURE .. ' ' .. CS_DISPLAY_PARTICLE .. ' ' .. "
                   "CS_DISPLAY_MAX"),
              "0 1 2 4");
    // The plain skew difference is 3 - (-3) = 6, more than half a turn, so subtract takes the
    // shorter way round: 6 - 2 * pi, about -0.283. The alpha difference is 128 - 255 = -127,
    // because from keeps its default of 255. It is enough that one of the two frames uses colour
    // for the result to be marked as using it.
    EXPECT_EQ(runLua(R"(
        local from, to, change = CCFrameData:create(), CCFrameData:create(), CCFrameData:create()
        from.skewX = -3.0
        to.skewX = 3.0
        to.isUseColorInfo = true
        to.a = 128
        change:subtract(from, to)
        assert(math.abs(change.skewX - (6.0 - 2 * math.pi)) < 1e-5, change.skewX)
        assert(change.isUseColorInfo and change.a == -127)
        local particle = CCParticleDisplayData:create()
        particle:setParam("fire.plist")
        local copy = CCParticleDisplayData:create()
        copy:copy(particle)
        assert(copy.plist == "fire.plist" and copy.displayType == CS_DISPLAY_PARTICLE)
    )"),
              "");
}

TEST_F(LuaArmatureBindingsTest, MisuseAndDamagedFilesAreLuaErrors)
{
    // Each case pairs a script call with a part of the error it must raise. The first ones misuse
    // single records, for instance a bone without a name or index 3 in an empty display list; the
    // last three read files that are written below, before the loop starts.
    const struct
    {
        const char* code;
        const char* message;
    } cases[] = {
        { "CCArmatureData:create():addBoneData(CCBoneData:create())", "Invalid Argument!" },
        { "CCArmatureData:create():addBoneData(nil)", "Invalid Argument!" },
        { "CCAnimationData:create():addMovement(CCMovementData:create())", "Invalid Argument!" },
        { "CCBoneData:create():getDisplayData(3)", "index out of range in objectAtIndex()" },
        { "CCArmatureDataManager:sharedArmatureDataManager():addArmatureData('', CCArmatureData:create())",
          "Invalid Argument!" },
        { "CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo('s.png', 's.plist', 'broken.xml')",
          "XML error  or  XML is empty." },
        { "CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo('s.png', 's.plist', 'nameless.xml')",
          "a bone needs a non-empty name" },
        { "CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo('s.png', 's.plist', "
          "'nameless.json')",
          "Invalid Argument!" },
    };
    // Not well-formed: the armature and the open bone tag are never closed before armatures ends.
    game.write("broken.xml", "<skeleton><armatures><armature name=\"a\"><b name=\"x\"></armatures>");
    // Well-formed, but the second bone has no name. The first one is good, so the refusal comes
    // after part of the armature has been read, and nothing of it may stay registered.
    game.write("nameless.xml",
               "<skeleton><armatures><armature name=\"a\"><b name=\"x\"/><b/></armature></armatures></skeleton>");
    // Valid JSON whose only texture has an empty name, which cannot serve as a key in the
    // registry.
    game.write("nameless.json", "{\"texture_data\": [{\"name\": \"\"}]}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string error;
        // The call runs inside a lambda, so the error text is carried out through the captured
        // variable.
        loggedBy([&] { error = runLua(c.code); });
        EXPECT_THAT(error, HasSubstr(c.message));
        // Also keeps the cases independent: each one starts from a registry that the one before
        // left empty.
        EXPECT_TRUE(nothingRegistered());
    }
    // The engine goes on: a good file still reads.
    game.write("good.json", "{\"armature_data\": [{\"name\": \"ok\", \"bone_data\": [{\"name\": \"b\"}]}]}");
    // This test never writes s.png or s.plist, and the armature still has to be registered from
    // good.json alone.
    EXPECT_EQ(runLua("CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo('s.png', 's.plist', "
                     "'good.json')"),
              "");
    EXPECT_NE(manager()->getArmatureData("ok"), nullptr);
}

TEST_F(LuaArmatureBindingsTest, TheSampleCharacterReadsTheSameFromXmlAndJson)
{
    // Reading the character loads its sheet as a texture, which needs a GL context.
    ASSERT_NE(sharedHeadlessSurface(), nullptr);
    // The engine remembers GL state to skip repeated calls; what it remembers from earlier work
    // may not hold for this context.
    ccGLInvalidateStateCache();
    // The generator is a script of the repository, run here by the engine's own Lua.
    const std::string generator =
        std::string(FENNEC_TEST_SOURCE_DIR) + "/../tools/armature_character/make_armature_character.lua";
    // A stand-alone Lua would fill arg from the command line, so the output folder is handed over
    // the same way. It is set back to nil so that the global does not linger in this state.
    EXPECT_EQ(runLua("arg = { '" + game.path() + "hero/' }\ndofile('" + generator + "')\narg = nil"), "");

    EXPECT_EQ(runLua("CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo("
                     "'hero/hero.png', 'hero/hero.plist', 'hero/hero.xml')"),
              "");
    const std::string fromXml = describeCharacter("hero");
    // Without this the JSON reading could be answered by records left from the XML one, and the
    // comparison would prove nothing.
    manager()->removeAll();
    EXPECT_EQ(runLua("CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo("
                     "'hero/hero.png', 'hero/hero.plist', 'hero/hero.ExportJson')"),
              "");
    const std::string fromJson = describeCharacter("hero");

    // Equality alone would also hold if both readings had failed, so the checks below look for
    // real content in the text.
    EXPECT_EQ(fromXml, fromJson);
    EXPECT_THAT(fromJson, HasSubstr("bone armR < body skin at 0.00, 0.00 skew 0.00, 0.00 shows hero/arm.png\n"));
    // The loop flag is a bool and prints as 1 or 0: walk repeats, jump does not.
    EXPECT_THAT(fromJson, HasSubstr("movement walk dr 24 to 4 loop 1\n"));
    EXPECT_THAT(fromJson, HasSubstr("movement jump dr 20 to 2 loop 0\n"));
    EXPECT_THAT(fromJson, HasSubstr("evt takeoff"));
    EXPECT_THAT(fromJson, HasSubstr("texture hero/arm pivot 0.50, 0.88\n"));

    // The sheet's frames are cut from the image the character names, one atlas for all.
    CCSpriteFrame* head = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("hero/head.png");
    // Ends the test on null, as the rectangle and the texture are read through this pointer.
    ASSERT_NE(head, nullptr);
    // The head is a cut of 24 by 24 that starts 24 pixels into the sheet, while the texture behind
    // it is the whole sheet, 64 pixels wide.
    EXPECT_TRUE(head->getRect().equals(CCRectMake(24, 0, 24, 24)));
    EXPECT_EQ(head->getTexture()->getPixelsWide(), 64u);
    CCSpriteFrameCacheHelper* sheets = CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper();
    EXPECT_STREQ(sheets->getDisplayImagePath("hero/leg.png"), "hero/hero.png");
    // Compares pointers: two parts of one sheet must share the same atlas object, not hold equal
    // copies.
    EXPECT_EQ(sheets->getTextureAtlas("hero/leg.png"), sheets->getTextureAtlas("hero/body.png"));

    // Every cut of either file is read or refused, never read past its end.
    for (const char* file : { "hero/hero.xml", "hero/hero.ExportJson" }) {
        const std::string text = game.read(game.path() + file);
        // Cuts after 0, 97, 194 and so on bytes, so the empty file is tried and the complete one
        // is not.
        for (size_t length = 0; length < text.size(); length += 97) {
            // The same cut goes out under both names, so each format is also read under the
            // extension of the other.
            game.write("cut.ExportJson", text.substr(0, length));
            game.write("cut.xml", text.substr(0, length));
            loggedBy([&] {
                // Empties the registry before each cut, because the two file names are used again
                // and again and earlier records must not mix with the new ones. No result is
                // checked afterwards: the loop only has to get through.
                manager()->removeAll();
                CCDataReaderHelper::addDataFromFile("cut.ExportJson");
                CCDataReaderHelper::addDataFromFile("cut.xml");
            });
        }
    }
}

} // namespace fennec_test
