// The sprite frame cache: sheets of every format under two content scales, aliases, sheets
// loaded once, the first definition of a name winning, texture names beside the sheet,
// removal, and sheets that are missing, damaged or of the wrong shape.
#include "sprite_nodes/CCSpriteFrameCache.h"

#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/MisuseCheck.h"
#include "support/SpriteSheetFixtures.h"

#include <gmock/gmock.h>

using namespace fennec;
using namespace fennec_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Exercises the shared sprite frame cache through real files: a test writes property-list sheets
// into the game directory, loads them by name, then compares the frames, the log text and the
// loaded state with what it wrote. The set-up supplies the two images that most sheets use as
// their texture. Because the cache keeps the first definition of a name and skips sheets it has
// already loaded, the order of loads and removals inside a test decides what a lookup returns. The
// tear-down purges the caches so that no frame or loaded sheet reaches the next test.
class CCSpriteFrameCacheTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        writeFileBytes(game.path() + "sheet.png", sheetImagePng(standardSheetFrames()));
        // The sheet without metadata names no texture: it takes its own name's.
        writeFileBytes(game.path() + "sheet0.png", sheetImagePng(standardSheetFrames()));
    }

    void TearDown() override
    {
        // Animations hold sprite frames, so their cache is emptied before the frame cache.
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        SpriteFixture::TearDown();
    }

    static CCSpriteFrameCache* cache() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }

    // Returns the name it was given, so that a sheet can be written inside the call that loads it.
    // Writing a name again replaces the file but does not touch what the cache has loaded.
    std::string writeSheet(const std::string& name, int format, const std::vector<SheetFrame>& frames,
                           const std::string& textureFileName = "sheet.png")
    {
        game.write(name, sheetPlist(format, frames, textureFileName));
        return name;
    }

    // Runs the code and returns what it logged.
    template <typename F>
    static std::string logOf(F code)
    {
        ::testing::internal::CaptureStdout();
        // gtest allows one stdout capture at a time, so the code passed in must not call logOf
        // itself.
        code();
        return ::testing::internal::GetCapturedStdout();
    }

    // A plain frame: not rotated, no offset, no aliases, and an original size equal to its rect's
    // size. Tests change the one field they are about.
    static SheetFrame frameNamed(const std::string& name, int x, int y, int w, int h)
    {
        return SheetFrame{name, x, y, w, h, false, 0, 0, w, h, 0xFFFFFFFF, {}};
    }
};

} // namespace

TEST_F(CCSpriteFrameCacheTest, EveryFormatGivesRectRotationOffsetAndSizeUnderBothScales)
{
    const std::vector<SheetFrame> frames = standardSheetFrames();
    for (float scale : {1.0f, 2.0f}) {
        // Set before the sheet is loaded, because the frames' rects in points are checked against
        // this scale.
        setContentScale(scale);
        // -1: a sheet without metadata, read as format 0.
        for (int format : {-1, 0, 1, 2, 3}) {
            SCOPED_TRACE("format " + std::to_string(format) + " scale " + std::to_string(scale));
            // Format -1 becomes sheet0.plist, whose texture is then looked for as sheet0.png;
            // formats 0 to 3 become sheet1.plist to sheet4.plist and name sheet.png themselves.
            const std::string name = "sheet" + std::to_string(format + 1) + ".plist";
            writeSheet(name, format, frames);
            cache()->addSpriteFramesWithFile(name.c_str());
            for (const SheetFrame& f : frames) {
                CCSpriteFrame* frame = cache()->spriteFrameByName(f.name.c_str());
                ASSERT_NE(frame, nullptr) << f.name;
                // Pixel rects do not depend on the scale, while the rect in points is divided by
                // it: x = 8 pixels is 4 points at scale 2.
                EXPECT_TRUE(frame->getRectInPixels().equals(CCRectMake(f.x, f.y, f.w, f.h))) << f.name;
                EXPECT_TRUE(frame->getRect().equals(CCRectMake(f.x / scale, f.y / scale, f.w / scale, f.h / scale)))
                    << f.name;
                // Only formats 2 and 3 carry rotation, so a frame the fixture marks as rotated
                // comes back unrotated from the older ones.
                EXPECT_EQ(frame->isRotated(), f.rotated && format >= 2) << f.name;
                EXPECT_TRUE(frame->getOffsetInPixels().equals(ccp(f.offsetX, f.offsetY))) << f.name;
                EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(CCSizeMake(f.originalW, f.originalH))) << f.name;
                // The texture cache returns the texture it already holds for a file, so the same
                // pointer means the same image file.
                EXPECT_EQ(frame->getTexture(),
                          CCTextureCache::sharedTextureCache()->addImage(format < 0 ? "sheet0.png" : "sheet.png"));
            }
            // The name w1 is an alias of white.png, and aliases exist in format 3 alone; the other
            // formats must not know it.
            EXPECT_EQ(cache()->spriteFrameByName("w1"), format == 3 ? cache()->spriteFrameByName("white.png") : nullptr);
            // Without this the next round would find the old frames: the first definition of a
            // name wins, and the same sheet names come back under the second scale.
            cache()->removeSpriteFrames();
        }
    }
}

TEST_F(CCSpriteFrameCacheTest, FormatThreeTakesTheSpriteSizeAndAliasesResolve)
{
    SheetFrame odd = frameNamed("odd.png", 4, 8, 10, 12);
    odd.aliases = {"first", "second"};
    // The fixture writes the texture rect's size as 99 x 99; only its origin counts.
    cache()->addSpriteFramesWithFile(writeSheet("odd.plist", 3, {odd}).c_str());
    CCSpriteFrame* frame = cache()->spriteFrameByName("odd.png");
    ASSERT_NE(frame, nullptr);
    // The origin (4, 8) comes from the texture rect and the size 10 x 12 from the sprite size;
    // taking both from the texture rect would give 99 x 99.
    EXPECT_TRUE(frame->getRectInPixels().equals(CCRectMake(4, 8, 10, 12)));
    EXPECT_EQ(cache()->spriteFrameByName("first"), frame);
    EXPECT_EQ(cache()->spriteFrameByName("second"), frame);
    EXPECT_EQ(cache()->spriteFrameByName("neither"), nullptr);

    // A second sheet naming an alias again moves it, with a warning.
    SheetFrame other = frameNamed("other.png", 0, 0, 2, 2);
    other.aliases = {"second"};
    const std::string log = logOf([&] { cache()->addSpriteFramesWithFile(writeSheet("other.plist", 3, {other}).c_str()); });
    EXPECT_THAT(log, HasSubstr("addSpriteFramesWithDictionary : fennec: WARNING: an alias with name second already exists"));
    // The alias now leads to the newer sheet's frame, although a second definition of a frame name
    // would have been ignored.
    EXPECT_EQ(cache()->spriteFrameByName("second"), cache()->spriteFrameByName("other.png"));

    // Removing through an alias takes the frame and that alias; the other alias dangles.
    cache()->removeSpriteFrameByName("first");
    EXPECT_EQ(cache()->spriteFrameByName("odd.png"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("first"), nullptr);
    CCSpriteFrame* dangling = nullptr;
    // No message is expected, because this alias was moved to other.png above and that frame is
    // still in the cache.
    EXPECT_EQ(logOf([&] { dangling = cache()->spriteFrameByName("second"); }), "");
    EXPECT_NE(dangling, nullptr); // "second" now names other.png
    SheetFrame third = frameNamed("third.png", 0, 0, 2, 2);
    third.aliases = {"third-alias"};
    cache()->addSpriteFramesWithFile(writeSheet("third.plist", 3, {third}).c_str());
    // Removed by its own name, the frame leaves its alias behind. The lookup below follows the
    // alias to a frame that is gone, logs that and returns null.
    cache()->removeSpriteFrameByName("third.png");
    EXPECT_EQ(logOf([&] { dangling = cache()->spriteFrameByName("third-alias"); }),
              "Fennec: fennec: CCSpriteFrameCache: Frame 'third-alias' not found\n");
    EXPECT_EQ(dangling, nullptr);
}

TEST_F(CCSpriteFrameCacheTest, ASheetIsReadOnceAndTheFirstToDefineANameKeepsIt)
{
    const std::string a = writeSheet("a.plist", 1, {frameNamed("shared.png", 0, 0, 4, 4)});
    // The two sheets put shared.png at different origins, (0, 0) and (8, 8), so its rect tells
    // which sheet defined it.
    writeSheet("b.plist", 1, {frameNamed("shared.png", 8, 8, 4, 4), frameNamed("only-b.png", 1, 1, 1, 1)});
    cache()->addSpriteFramesWithFile("a.plist");
    cache()->addSpriteFramesWithFile("b.plist");
    EXPECT_TRUE(cache()->spriteFrameByName("shared.png")->getRectInPixels().equals(CCRectMake(0, 0, 4, 4)));
    EXPECT_NE(cache()->spriteFrameByName("only-b.png"), nullptr);

    // Loaded by the same name, the sheet is not read again, even when it changed on disk.
    writeSheet("a.plist", 1, {frameNamed("shared.png", 0, 0, 4, 4), frameNamed("late.png", 2, 2, 2, 2)});
    cache()->addSpriteFramesWithFile("a.plist");
    EXPECT_EQ(cache()->spriteFrameByName("late.png"), nullptr);
    EXPECT_TRUE(cache()->isSheetLoaded("a.plist"));

    // After a frame is removed any sheet may be incomplete: loading it again restores it.
    cache()->removeSpriteFrameByName("shared.png");
    // Removing one frame clears the loaded mark of the sheets, not just of the one that supplied
    // the frame: b.plist is read again below as well.
    EXPECT_FALSE(cache()->isSheetLoaded("a.plist"));
    // Now b.plist comes first, so its rect at (8, 8) becomes the definition of shared.png.
    cache()->addSpriteFramesWithFile("b.plist");
    EXPECT_TRUE(cache()->spriteFrameByName("shared.png")->getRectInPixels().equals(CCRectMake(8, 8, 4, 4)));
    cache()->addSpriteFramesWithFile("a.plist");
    EXPECT_NE(cache()->spriteFrameByName("late.png"), nullptr);
    // Reading a.plist again added late.png but left the existing shared.png alone.
    EXPECT_TRUE(cache()->spriteFrameByName("shared.png")->getRectInPixels().equals(CCRectMake(8, 8, 4, 4)));
}

TEST_F(CCSpriteFrameCacheTest, FormatZeroTakesAbsoluteOriginalSizesAndWarnsWithoutThem)
{
    SheetFrame negative = frameNamed("negative.png", 0, 0, 4, 4);
    negative.originalW = -20;
    cache()->addSpriteFramesWithFile(writeSheet("negative.plist", 0, {negative}).c_str());
    // The width -20 is read as 20; the height of 4 was positive and stays.
    EXPECT_TRUE(cache()->spriteFrameByName("negative.png")->getOriginalSizeInPixels().equals(CCSizeMake(20, 4)));
    // The most negative int has no positive int; it is held to the largest one.
    SheetFrame extreme = frameNamed("extreme.png", 0, 0, 4, 4);
    extreme.originalW = INT32_MIN;
    cache()->addSpriteFramesWithFile(writeSheet("extreme.plist", 0, {extreme}).c_str());
    // A float cannot hold 2147483647 exactly; both sides round to 2147483648, so they compare
    // equal.
    EXPECT_EQ(cache()->spriteFrameByName("extreme.png")->getOriginalSizeInPixels().width, float(INT32_MAX));

    // The sheet without "originalWidth": the property-list text is cut around it.
    std::string text = sheetPlist(0, {frameNamed("missing.png", 0, 0, 4, 4)}, "sheet.png");
    const size_t at = text.find("<key>originalWidth</key>");
    // Cuts from the width key up to the height key, which takes the width's value along and keeps
    // the property list well formed.
    text.erase(at, text.find("<key>originalHeight</key>") - at);
    game.write("missing.plist", text);
    const std::string log = logOf([&] { cache()->addSpriteFramesWithFile("missing.plist"); });
    EXPECT_EQ(log, "Fennec: addSpriteFramesWithDictionary : fennec: WARNING: originalWidth/Height not found on the "
                   "CCSpriteFrame. AnchorPoint won't work as expected. Regenrate the .plist\n");
    // The frame is still added after the warning, with the missing width read as 0.
    EXPECT_EQ(cache()->spriteFrameByName("missing.png")->getOriginalSizeInPixels().width, 0.0f);
}

TEST_F(CCSpriteFrameCacheTest, TheTextureIsFoundBesideTheSheet)
{
    game.makeDirectory("ui");
    writeFileBytes(game.path() + "ui/icons.png", sheetImagePng(standardSheetFrames()));
    // Made 128 pixels wide so that the width check below can tell that this image was the one
    // loaded.
    writeFileBytes(game.path() + "ui/atlas.png", sheetImagePng(standardSheetFrames(), 128, 32));
    // An empty texture name makes the cache fall back on the sheet's own path with its extension
    // changed to .png.
    game.write("ui/icons.plist", sheetPlist(1, {frameNamed("icon.png", 0, 0, 4, 4)}, ""));
    game.write("ui/named.plist", sheetPlist(1, {frameNamed("named.png", 0, 0, 4, 4)}, "atlas.png"));

    EXPECT_EQ(logOf([] { cache()->addSpriteFramesWithFile("ui/icons.plist"); }),
              "Fennec: fennec: CCSpriteFrameCache: Trying to use file ui/icons.png as texture\n");
    EXPECT_EQ(cache()->spriteFrameByName("icon.png")->getTexture(),
              CCTextureCache::sharedTextureCache()->addImage("ui/icons.png"));
    // A texture named in the metadata is looked for in the sheet's directory, as ui/atlas.png, and
    // needs no message because nothing is guessed.
    EXPECT_EQ(logOf([] { cache()->addSpriteFramesWithFile("ui/named.plist"); }), "");
    EXPECT_EQ(cache()->spriteFrameByName("named.png")->getTexture()->getPixelsWide(), 128u);

    // A name without an extension takes ".png" after the whole name.
    writeFileBytes(game.path() + "bare.png", sheetImagePng(standardSheetFrames()));
    game.write("bare", sheetPlist(1, {frameNamed("bare-frame.png", 0, 0, 4, 4)}, ""));
    EXPECT_EQ(logOf([] { cache()->addSpriteFramesWithFile("bare"); }),
              "Fennec: fennec: CCSpriteFrameCache: Trying to use file bare.png as texture\n");
    EXPECT_NE(cache()->spriteFrameByName("bare-frame.png"), nullptr);

    // With an explicit texture name that does not load, nothing is added.
    EXPECT_THAT(logOf([] { cache()->addSpriteFramesWithFile("ui/icons.plist", "nowhere.png"); }),
                HasSubstr("Fennec: fennec: CCSpriteFrameCache: couldn't load texture file. File not found nowhere.png\n"));
    // A sheet whose texture does not load is not recorded as loaded.
    game.write("lost.plist", sheetPlist(1, {frameNamed("lost.png", 0, 0, 4, 4)}, "gone.png"));
    EXPECT_THAT(logOf([] { cache()->addSpriteFramesWithFile("lost.plist"); }),
                HasSubstr("Fennec: fennec: CCSpriteFrameCache: Couldn't load texture\n"));
    // Leaving the sheet unmarked means that a later load reads it again, for instance once its
    // texture exists.
    EXPECT_FALSE(cache()->isSheetLoaded("lost.plist"));
    EXPECT_EQ(cache()->spriteFrameByName("lost.png"), nullptr);
}

TEST_F(CCSpriteFrameCacheTest, FramesAreRemovedBySheetTextureAndDisuse)
{
    writeFileBytes(game.path() + "other.png", sheetImagePng(standardSheetFrames()));
    cache()->addSpriteFramesWithFile(writeSheet("sheet.plist", 1, standardSheetFrames()).c_str());
    cache()->addSpriteFramesWithFile(writeSheet("other.plist", 1, {frameNamed("elsewhere.png", 0, 0, 2, 2)}, "other.png").c_str());

    // Matches frames by their texture, so those on sheet.png stay.
    cache()->removeSpriteFramesFromTexture(CCTextureCache::sharedTextureCache()->addImage("other.png"));
    EXPECT_EQ(cache()->spriteFrameByName("elsewhere.png"), nullptr);
    EXPECT_NE(cache()->spriteFrameByName("red.png"), nullptr);

    // A frame held elsewhere stays; one only the cache holds goes, even when a sprite shows it.
    CCSpriteFrame* held = cache()->spriteFrameByName("green.png");
    // This extra reference is what marks the frame as in use; a pointer alone would not keep it.
    held->retain();
    CCSprite* showing = CCSprite::createWithSpriteFrameName("red.png");
    ASSERT_NE(showing, nullptr);
    // Naming a sheet that does not exist removes nothing: red.png must still be there for the next
    // call to report.
    cache()->removeSpriteFramesFromFile("no-such-sheet.plist");
    const std::string log = logOf([] { cache()->removeUnusedSpriteFrames(); });
    EXPECT_THAT(log, HasSubstr("fennec: CCSpriteFrameCache: removing unused frame: red.png\n"));
    EXPECT_THAT(log, Not(HasSubstr("green.png")));
    EXPECT_EQ(cache()->spriteFrameByName("red.png"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("green.png"), held);
    // With some of its frames gone the sheet no longer counts as loaded, which lets the load below
    // bring them back.
    EXPECT_FALSE(cache()->isSheetLoaded("sheet.plist"));
    // Balances the retain above; the cache still holds its own reference to the frame.
    held->release();

    cache()->addSpriteFramesWithFile("sheet.plist");
    cache()->removeSpriteFramesFromFile("sheet.plist");
    for (const SheetFrame& f : standardSheetFrames()) {
        EXPECT_EQ(cache()->spriteFrameByName(f.name.c_str()), nullptr) << f.name;
    }
    EXPECT_FALSE(cache()->isSheetLoaded("sheet.plist"));
    EXPECT_MISUSE(CCSprite::createWithSpriteFrameName("red.png"), "Invalid spriteFrameName: red.png");
}

TEST_F(CCSpriteFrameCacheTest, DamagedSheetsChangeNothing)
{
    // A sound sheet loaded first, to show at the end that the failed loads leave existing frames
    // alone.
    cache()->addSpriteFramesWithFile(writeSheet("good.plist", 1, {frameNamed("good.png", 0, 0, 2, 2)}).c_str());
    using namespace plist;
    // Each text breaks a different level: no property list at all, a string in place of a frame,
    // an array in place of the frames dictionary, a string in place of the metadata, and a
    // dictionary in place of an alias name.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"unreadable.plist", "this is not a property list"},
        {"string-frame.plist", document(key("frames") + dict(key("a.png") + str("oops") + key("b.png") +
                                                              dict(key("x") + real(1))))},
        {"frames-array.plist", document(key("frames") + array({str("a")}))},
        {"metadata-string.plist", document(key("frames") + dict("") + key("metadata") + str("3"))},
        {"alias-dict.plist",
         document(key("frames") + dict(key("c.png") + dict(key("aliases") + array({dict("")}))) + key("metadata") +
                  dict(key("format") + integer(3) + key("textureFileName") + str("sheet.png")))},
    };
    for (const auto& c : cases) {
        game.write(c.name, c.text);
        const std::string log = logOf([&] { cache()->addSpriteFramesWithFile(c.name); });
        EXPECT_THAT(log, HasSubstr("fennec: CCSpriteFrameCache:")) << c.name;
        EXPECT_FALSE(cache()->isSheetLoaded(c.name)) << c.name;
        // Removing by a damaged sheet must cope with the same bad text; its log is captured only
        // to keep it out of the test output.
        logOf([&] { cache()->removeSpriteFramesFromFile(c.name); });
    }
    EXPECT_EQ(logOf([] { cache()->addSpriteFramesWithFile("absent.plist"); }),
              "Fennec: fennec: CCSpriteFrameCache: could not read the sprite sheet absent.plist\n");
    // One bad frame rejects its whole sheet: b.png is a dictionary but stands beside the broken
    // a.png, so it must not appear either.
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        EXPECT_EQ(cache()->spriteFrameByName(name), nullptr) << name;
    }
    EXPECT_NE(cache()->spriteFrameByName("good.png"), nullptr);

    writeSheet("format4.plist", 4, {frameNamed("four.png", 0, 0, 2, 2)});
    // An unsupported format number is treated as misuse, whereas the damaged sheets above are
    // logged and skipped.
    EXPECT_MISUSE(cache()->addSpriteFramesWithFile("format4.plist"),
                  "format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:");
}
