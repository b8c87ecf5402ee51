// Scene files from scripts: a reader made with new() reads through the shared loader
// library with one, two or three arguments to load, and hands scripts the outlet and
// callback names of a script-controlled file. Wrong arguments are Lua errors.
#include <gmock/gmock.h>

#include "extensions/CCBReader/SceneFileWriter.h"
#include "extensions/CCBReader/SceneFixtures.h"
#include "lua/LuaEngineFixture.h"

using namespace fennec::extension;
using ::testing::HasSubstr;

namespace fennec_test {
namespace {

// Writes two scene files into the game folder before each test, so scripts can load them by name.
// Scripts leave their results in globals, because a chunk's locals are gone by the time the C++
// side checks them.
class LuaCCBReaderBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        SceneFile title;
        title.scriptControlled = true;
        // Both names target the owner, so "logo" must turn up in the reader's owner outlet list
        // and "onPlay" in its owner callback list. The order of the children matters too: the test
        // reads tag 7 from child 0.
        title.root = sceneNode("CCLayer", {}, {withOutlet(sceneNode("CCNode", {sceneInt("tag", 7)}), kCCBTargetTypeOwner, "logo"),
                                               sceneNode("CCMenuItemImage", {sceneBlock("block", "onPlay", kCCBTargetTypeOwner)})});
        game.write("title.ccbi", sceneText(title));

        SceneFile timeline;
        SceneSequence intro;
        intro.name = "intro";
        intro.duration = 1.0f;
        timeline.sequences = {intro};
        SceneKeyframe k0, k1;
        k0.value = [](SceneFile&, SceneBytes& b) { b.float32(0); };
        k1.time = 1.0f;
        k1.value = [](SceneFile&, SceneBytes& b) { b.float32(90); };
        // The stored rotation of 30 differs from both keyframes, 0 and 90, so a test can tell a
        // node that was merely loaded from one whose timeline has started.
        SceneNode spinner = sceneNode("CCNode", {sceneFloat("rotation", 30, kCCBPropTypeDegrees)});
        // The outer key 0 ties these keyframes to "intro", the file's one sequence.
        spinner.animations = {{0, {{"rotation", kCCBPropTypeDegrees, {k0, k1}}}}};
        timeline.root = sceneNode("CCLayer", {}, {spinner});
        game.write("timeline.ccbi", sceneText(timeline));
    }
};

TEST_F(LuaCCBReaderBindingsTest, LoadBuildsTheTreeWithTheSharedLibrary)
{
    // The script made the readers with new(), so it also deletes them. Items out of a CCArray need
    // tolua.cast before methods of their real class can be called. The second reader loads the
    // same file with and without its extension.
    EXPECT_EQ(runLua(R"(
        local reader = CCBReader:new()
        local node = reader:load("title")
        __children = node:getChildrenCount()
        __tag = tolua.cast(node:getChildren():objectAtIndex(0), "CCNode"):getTag()
        __outlet = tolua.cast(reader:getOwnerOutletNames():objectAtIndex(0), "CCString"):getCString()
        __callback = tolua.cast(reader:getOwnerCallbackNames():objectAtIndex(0), "CCString"):getCString()
        __events = reader:getOwnerCallbackControlEvents():count()
        __managers = reader:getNodesWithAnimationManagers():count()
        reader:delete()

        local second = CCBReader:new()
        __withOwner = second:load("title.ccbi", CCNode:create()):getChildrenCount()
        __sized = second:load("title", nil, CCSize(10, 10)) ~= nil
        __missing = second:load("absent") == nil
        second:delete()
    )"),
              "");
    EXPECT_EQ(globalNumber("__children"), 2);
    EXPECT_EQ(globalNumber("__tag"), 7);
    EXPECT_EQ(globalString("__outlet"), "logo");
    EXPECT_EQ(globalString("__callback"), "onPlay");
    EXPECT_EQ(globalNumber("__events"), 1);
    EXPECT_EQ(globalNumber("__managers"), 1);
    EXPECT_EQ(globalNumber("__withOwner"), 2);
    EXPECT_EQ(eval("__sized"), "true");
    // An absent file gives nil and no Lua error, otherwise the chunk above would not have returned
    // "".
    EXPECT_EQ(eval("__missing"), "true");
}

TEST_F(LuaCCBReaderBindingsTest, ScriptsRunTheFilesTimelines)
{
    // The inner pcall catches the unknown sequence "outro", so the script still reaches the
    // cleanup and the delete after it. tostring turns the nil name from before the first run into
    // text.
    EXPECT_EQ(runLua(R"(
        local reader = CCBReader:new()
        local root = reader:load("timeline")
        local manager = reader:getAnimationManager()
        __before = tostring(manager:getRunningSequenceName())
        manager:runAnimationsForSequenceNamed("intro")
        __running = manager:getRunningSequenceName()
        __rotation = tolua.cast(root:getChildren():objectAtIndex(0), "CCNode"):getRotation()
        local ok, err = pcall(function() manager:runAnimationsForSequenceNamed("outro") end)
        __unknown = tostring(err)
        root:cleanup()
        reader:delete()
    )"),
              "");
    EXPECT_EQ(globalString("__before"), "nil");
    EXPECT_EQ(globalString("__running"), "intro");
    // No frame is ticked here, so the rotation is the first keyframe's 0, set by starting the
    // sequence, and not the stored 30.
    EXPECT_EQ(globalNumber("__rotation"), 0);
    EXPECT_THAT(globalString("__unknown"), HasSubstr("Sequence id couldn't be found"));
}

TEST_F(LuaCCBReaderBindingsTest, WrongArgumentsAreLuaErrors)
{
    // One wrong type for each argument tried: a table as the file name, a string as the owner node
    // and nil as the root path.
    for (const char* misuse : {"r:load({})", "r:load('title', 'owner')", "r:setCCBRootPath(nil)"})
    {
        // The pcall lets the reader be deleted even when the call fails; error(err) then raises
        // the same error again so that runLua can return it.
        const std::string code = std::string("local r = CCBReader:new()\n"
                                             "local ok, err = pcall(function() ") +
                                 misuse + " end)\nr:delete()\nif not ok then error(err) end";
        // Cuts the method name out of the call, which must appear in the error. In "r:load({})"
        // the bracket is at index 6, so 4 characters from index 2 give "load".
        const std::string method = std::string(misuse).substr(2, std::string(misuse).find('(') - 2);
        EXPECT_THAT(runLua(code), HasSubstr(method)) << misuse;
    }
}

} // namespace
} // namespace fennec_test
