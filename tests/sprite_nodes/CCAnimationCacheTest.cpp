// The animation cache: files of both formats with missing frames, loops and flags, sheets
// named by the file, the shared instance's life, a sprite showing a cached animation's frame,
// and files that are missing, of an unknown format or of the wrong shape.
#include "sprite_nodes/CCAnimationCache.h"

#include "cocoa/CCDictionary.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/MisuseCheck.h"
#include "support/SpriteSheetFixtures.h"

#include <gmock/gmock.h>

using namespace fennec;
using namespace fennec_test;
using namespace fennec_test::plist;
using ::testing::HasSubstr;

namespace {

// Takes the animation name first, then the frame name. The tests compare whole logs with this
// text, so a change to the cache's wording has to be made here too.
const char kMissingFrame[] = "Fennec: fennec: CCAnimationCache: Animation '%s' refers to frame '%s' which is not currently "
                             "in the CCSpriteFrameCache. This frame will not be added to the animation.\n";

// Builds the expected warning for one absent frame, ending in a newline, so that several can be
// joined in the order the cache prints them. The fixed text is under 200 characters; snprintf
// would cut a line that outgrew the buffer, which leaves ample room for the short names used here.
std::string missingFrameLine(const std::string& animation, const std::string& frame)
{
    char line[512];
    snprintf(line, sizeof(line), kMissingFrame, animation.c_str(), frame.c_str());
    return line;
}

// Each test starts with a sheet on disk but none of its frames cached. They get into the frame
// cache when a loaded animation file names the sheet, or when a test adds the sheet itself.
class CCAnimationCacheTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // Image and plist are built from the same frame list, so the rectangles in the plist match
        // the picture it names.
        writeFileBytes(game.path() + "sheet.png", sheetImagePng(standardSheetFrames()));
        game.write("sheet.plist", sheetPlist(2, standardSheetFrames(), "sheet.png"));
    }

    void TearDown() override
    {
        // Both caches are shared instances that would outlive the test, so animations or frames
        // left here could satisfy a lookup in the next one.
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        SpriteFixture::TearDown();
    }

    // Asks for the shared instance on every call. A pointer kept by the fixture would be stale
    // after a test purges the cache.
    static CCAnimationCache* cache() { return CCAnimationCache::sharedAnimationCache(); }

    // Loads an animation file and returns what was printed to stdout meanwhile. An empty result
    // means that the load gave no warning.
    static std::string loadLog(const char* file)
    {
        ::testing::internal::CaptureStdout();
        cache()->addAnimationsWithFile(file);
        return ::testing::internal::GetCapturedStdout();
    }

    // A format-1 file naming the sheet.
    static std::string version1(const std::string& animations)
    {
        // The argument is the inside of the animations dictionary, a run of keys each followed by
        // its value, not a finished dictionary.
        return document(key("animations") + dict(animations) + key("properties") +
                        dict(key("format") + integer(1) + key("spritesheets") + strings({"sheet.plist"})));
    }

    // One format 2 frame entry. Here a frame is a dictionary with its own delay units, where
    // format 1 lists bare frame names.
    static std::string frame2(const std::string& name, double units)
    {
        return dict(key("spriteframe") + str(name) + key("delayUnits") + real(units));
    }
};

} // namespace

TEST_F(CCAnimationCacheTest, FormatOneKeepsTheFramesItFindsAndSaysWhichAreMissing)
{
    // Three degrees of loss: "partly" lacks one frame of three, "none" lacks both of its frames,
    // and "empty" has no frame list at all.
    game.write("walk.plist",
               version1(key("partly") + dict(key("frames") + strings({"red.png", "gone.png", "green.png"}) +
                                             key("delay") + real(0.25)) +
                        key("none") + dict(key("frames") + strings({"x.png", "y.png"}) + key("delay") + real(1)) +
                        key("empty") + dict(key("delay") + real(1))));
    const std::string log = loadLog("walk.plist");
    // The whole log is compared, so order counts and extra output fails. "partly" gives its frame
    // line and then a summary, "none" gives two frame lines and then the refusal, and "empty"
    // gives a single line.
    EXPECT_EQ(log,
              missingFrameLine("partly", "gone.png") +
                  "Fennec: fennec: CCAnimationCache: An animation in your dictionary refers to a frame which is not in the "
                  "CCSpriteFrameCache. Some or all of the frames for the animation 'partly' may be missing.\n" +
                  missingFrameLine("none", "x.png") + missingFrameLine("none", "y.png") +
                  "Fennec: fennec: CCAnimationCache: None of the frames for animation 'none' were found in the "
                  "CCSpriteFrameCache. Animation is not being added to the Animation Cache.\n"
                  "Fennec: fennec: CCAnimationCache: Animation 'empty' found in dictionary without any frames - cannot add "
                  "to animation cache.\n");

    CCAnimation* partly = cache()->animationByName("partly");
    ASSERT_NE(partly, nullptr);
    // Two of three names were found and each counts as one unit, so the total is 2 units of 0.25
    // seconds.
    ASSERT_EQ(partly->getFrames()->count(), 2u);
    EXPECT_EQ(partly->getLoops(), 1u);
    EXPECT_FLOAT_EQ(partly->getDelayPerUnit(), 0.25f);
    EXPECT_FLOAT_EQ(partly->getTotalDelayUnits(), 2.0f);
    EXPECT_FALSE(partly->getRestoreOriginalFrame());
    // With "gone.png" dropped, "green.png" moves up from index 2 to index 1; its rectangle in the
    // sheet starts at x = 16.
    CCAnimationFrame* second = static_cast<CCAnimationFrame*>(partly->getFrames()->objectAtIndex(1));
    EXPECT_TRUE(second->getSpriteFrame()->getRectInPixels().equals(CCRectMake(16, 0, 16, 16)));
    EXPECT_EQ(cache()->animationByName("none"), nullptr);
    EXPECT_EQ(cache()->animationByName("empty"), nullptr);

    // A sprite shows a frame of a cached animation by name and index.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("white.png");
    sprite->setDisplayFrameWithAnimationName("partly", 1);
    EXPECT_TRUE(sprite->getTextureRect().equals(CCRectMake(16, 0, 16, 16)));
    // The index counts the frames that were kept, not the names in the file. Two were kept, so 2
    // is already one past the end.
    EXPECT_MISUSE(sprite->setDisplayFrameWithAnimationName("partly", 2), "CCSprite#setDisplayFrame. Invalid frame");
    EXPECT_MISUSE(sprite->setDisplayFrameWithAnimationName("none", 0),
                  "CCSprite#setDisplayFrameWithAnimationName: Frame not found");
    // A null name is reported with its own message, distinct from the one for a name that is not
    // cached.
    EXPECT_MISUSE(sprite->setDisplayFrameWithAnimationName(NULL, 0),
                  "CCSprite#setDisplayFrameWithAnimationName. animationName must not be NULL");
}

TEST_F(CCAnimationCacheTest, FormatTwoReadsUnitsLoopsAndFlagsAndKeepsEmptyAnimations)
{
    // "units" sets every option, "defaults" leaves out loops and the restore flag, "zero" gives an
    // explicit loop count of 0, and "missing" names a frame no sheet has.
    const std::string animations =
        key("units") + dict(key("frames") + array({frame2("red.png", 2), frame2("green.png", 1),
                                                   dict(key("spriteframe") + str("blue.png") + key("delayUnits") +
                                                        real(3) + key("notification") + dict(key("sound") + str("hit")))}) +
                            key("delayPerUnit") + real(0.05) + key("loops") + integer(3) + key("restoreOriginalFrame") +
                            boolean(true)) +
        key("defaults") + dict(key("frames") + array({frame2("red.png", 1)})) +
        key("zero") + dict(key("frames") + array({frame2("red.png", 1)}) + key("loops") + integer(0) +
                           key("restoreOriginalFrame") + str("0")) +
        key("missing") + dict(key("frames") + array({frame2("nowhere.png", 1)}));
    game.write("v2.plist", document(key("animations") + dict(animations) + key("properties") +
                                    dict(key("format") + integer(2) + key("spritesheets") + strings({"sheet.plist"}))));
    const std::string log = loadLog("v2.plist");
    // Only the frame line is expected. Unlike format 1, there is no summary and no refusal when
    // none of the frames is found.
    EXPECT_EQ(log, missingFrameLine("missing", "nowhere.png"));

    CCAnimation* units = cache()->animationByName("units");
    ASSERT_NE(units, nullptr);
    // The frames take 2 + 1 + 3 = 6 units, and 6 units of 0.05 seconds make 0.3 seconds. The three
    // loops are not part of the duration.
    EXPECT_FLOAT_EQ(units->getTotalDelayUnits(), 6.0f);
    EXPECT_FLOAT_EQ(units->getDuration(), 0.3f);
    EXPECT_EQ(units->getLoops(), 3u);
    EXPECT_TRUE(units->getRestoreOriginalFrame());
    CCAnimationFrame* last = static_cast<CCAnimationFrame*>(units->getFrames()->objectAtIndex(2));
    // The frame's "notification" dictionary comes back as its user info.
    ASSERT_NE(last->getUserInfo(), nullptr);
    EXPECT_STREQ(last->getUserInfo()->valueForKey("sound")->getCString(), "hit");

    // A missing loop count means 1, while the explicit 0 of "zero" must survive and not be taken
    // for a missing value.
    EXPECT_EQ(cache()->animationByName("defaults")->getLoops(), 1u);
    EXPECT_FALSE(cache()->animationByName("defaults")->getRestoreOriginalFrame());
    EXPECT_EQ(cache()->animationByName("zero")->getLoops(), 0u);
    CCAnimation* missing = cache()->animationByName("missing");
    // The animation is cached with no frames, so a caller that finds it by name can't assume there
    // is a frame 0.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getFrames()->count(), 0u);
    EXPECT_FLOAT_EQ(missing->getTotalDelayUnits(), 0.0f);

    // A later file replaces an animation of the same name.
    game.write("again.plist", version1(key("units") + dict(key("frames") + strings({"red.png"}) + key("delay") + real(1))));
    loadLog("again.plist");
    // One frame instead of three shows that the entry was replaced, not merged, although the new
    // file is of the other format.
    EXPECT_EQ(cache()->animationByName("units")->getFrames()->count(), 1u);

    // Removing an unknown or null name does nothing, and the animation already cached must still
    // be there.
    cache()->removeAnimationByName("not-there");
    cache()->removeAnimationByName(NULL);
    EXPECT_NE(cache()->animationByName("units"), nullptr);
    cache()->removeAnimationByName("units");
    EXPECT_EQ(cache()->animationByName("units"), nullptr);

    // "defaults" was found above, so its absence now shows that the instance made after a purge
    // starts without the old entries.
    CCAnimationCache::purgeSharedAnimationCache();
    EXPECT_EQ(cache()->animationByName("defaults"), nullptr);
}

TEST_F(CCAnimationCacheTest, AFileWithoutPropertiesIsFormatOneAndOneWithoutAnimationsLoadsNothing)
{
    // The file below has no properties and so can't name a sheet; its frames have to be in the
    // frame cache beforehand.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("sheet.plist");
    game.write("plain.plist",
               document(key("animations") + dict(key("blink") + dict(key("frames") + strings({"red.png", "blue.png"}) +
                                                                      key("delay") + real(0.1)))));
    EXPECT_EQ(loadLog("plain.plist"), "");
    // Two frames of one unit each at 0.1 seconds.
    EXPECT_FLOAT_EQ(cache()->animationByName("blink")->getDuration(), 0.2f);

    // Empties the frame cache so that "red.png" could only come back if the next file loaded its
    // sheet. The null lookup at the end shows that it did not.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    game.write("empty.plist", document(key("properties") + dict(key("format") + integer(1) + key("spritesheets") +
                                                                strings({"sheet.plist"}))));
    EXPECT_EQ(loadLog("empty.plist"), "Fennec: fennec: CCAnimationCache: No animations were found in provided dictionary.\n");
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("red.png"), nullptr);
}

TEST_F(CCAnimationCacheTest, BadFilesAreRefusedAndChangeNothing)
{
    // Properties without a format are an error, whereas a file with no properties at all counts as
    // format 1.
    game.write("noformat.plist", document(key("animations") + dict("") + key("properties") +
                                          dict(key("spritesheets") + strings({"sheet.plist"}))));
    EXPECT_MISUSE(cache()->addAnimationsWithFile("noformat.plist"), "Invalid animation format");
    EXPECT_MISUSE(cache()->addAnimationsWithFile("absent.plist"), "CCAnimationCache: File could not be found");
    EXPECT_MISUSE(cache()->addAnimationsWithFile(NULL), "Invalid texture file name");

    // Values of the wrong type: the file is refused whole, its sheets are not loaded.
    const std::string cases[] = {
        version1(key("ok") + dict(key("frames") + strings({"red.png"})) + key("bad") + str("not an entry")),
        version1(key("ok") + dict(key("frames") + strings({"red.png"})) + key("bad") +
                 dict(key("frames") + array({dict("")}))),
        document(key("animations") + str("oops")),
        document(key("animations") + dict("") + key("properties") + dict(key("format") + integer(1) +
                                                                        key("spritesheets") + str("sheet.plist"))),
        document(key("animations") + dict(key("ok") + dict(key("frames") + array({str("red.png")}))) +
                 key("properties") + dict(key("format") + integer(2))),
    };
    // The first two cases pair a valid "ok" with a malformed neighbour, so finding "ok" would mean
    // entries were added before the whole file was checked. The caches are not purged between
    // rounds, so anything a case leaves behind also fails the later ones.
    for (const std::string& text : cases) {
        game.write("bad.plist", text);
        const std::string log = loadLog("bad.plist");
        EXPECT_THAT(log, HasSubstr("fennec: CCAnimationCache:")) << text;
        EXPECT_EQ(cache()->animationByName("ok"), nullptr) << text;
        EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("red.png"), nullptr) << text;
    }
}
