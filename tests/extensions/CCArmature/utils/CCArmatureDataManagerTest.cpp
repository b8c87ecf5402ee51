// The armature registry and the skins' sprite-sheet loader: data files read once and sheets on
// every call, emptying and purging, frames that stay first while their image is recorded last,
// and one atlas per image.
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"

#include <gmock/gmock.h>

#include "extensions/CCArmature/ArmatureTestSupport.h"
#include "extensions/CCArmature/utils/CCSpriteFrameCacheHelper.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/MisuseCheck.h"
#include "support/SpriteSheetFixtures.h"

using namespace fennec;
using namespace fennec::extension;
using namespace fennec_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Compared letter for letter, spelling included. The format 0 test puts a further "Fennec: " in
// front and a newline behind, so the logged line carries both prefixes.
const char* const kOriginalSizeWarning =
    "fennec: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work as expected. "
    "Regenrate the .plist";

// Fixture that gives a test a purged registry and the same four files on disk: two images, one
// format 2 sheet and one armature file. The registry, the sheet loader and the sprite frame cache
// are shared objects that outlive a test, which is why both ends of the fixture purge.
class CCArmatureDataManagerTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // Purging here as well as in TearDown keeps out records that a test under another fixture
        // may have left in the shared registry.
        CCArmatureDataManager::purgeArmatureSystem();
        // Both images are made from the same frames, so a test can tell them apart by path but not
        // by their pixels.
        writeFileBytes(game.path() + "sheet.png", sheetImagePng(standardSheetFrames()));
        writeFileBytes(game.path() + "other.png", sheetImagePng(standardSheetFrames()));
        // The sheet names ignored.png as its own image, while the tests hand the image path to the
        // loader. Expecting "sheet.png" back later shows that the argument wins over the name
        // inside the file.
        game.write("sheet.plist", sheetPlist(2, standardSheetFrames(), "ignored.png"));
        game.write("hero.xml", armatureXml("hero"));
    }

    void TearDown() override
    {
        // The two purges are separate because purging the armature system leaves the sprite frames
        // cached. Without the second one a red.png from this test would still be found by the
        // next, and the damaged sheet test expects none.
        CCArmatureDataManager::purgeArmatureSystem();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        SpriteFixture::TearDown();
    }

    // One armature whose bone "root" shows red.png, plus the texture record "red". Just the
    // armature name varies, so finding a given name in the registry tells which version of the
    // text was read.
    static std::string armatureXml(const std::string& name)
    {
        return "<skeleton version=\"2.0\"><armatures><armature name=\"" + name +
               "\"><b name=\"root\"><d name=\"red.png\"/></b></armature></armatures>"
               "<TextureAtlas><SubTexture name=\"red\" width=\"16\" height=\"16\" fennec_pX=\"8\" fennec_pY=\"8\"/>"
               "</TextureAtlas></skeleton>";
    }

    // Both accessors ask for the shared object at each use instead of keeping a pointer, because a
    // purge in the middle of a test would leave a kept pointer dangling.
    static CCSpriteFrameCache* frames() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }
    static CCSpriteFrameCacheHelper* helper() { return CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper(); }
};

} // namespace

TEST_F(CCArmatureDataManagerTest, FileInfoReadsTheDataOnceAndTheSheetEveryTime)
{
    armatureManager()->addArmatureFileInfo("sheet.png", "sheet.plist", "hero.xml");
    ASSERT_NE(armatureManager()->getArmatureData("hero"), nullptr);
    ASSERT_NE(armatureManager()->getTextureData("red"), nullptr);
    CCSpriteFrame* red = frames()->spriteFrameByName("red.png");
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->getRect().equals(CCRectMake(0, 0, 16, 16)));
    EXPECT_TRUE(frames()->spriteFrameByName("blue.png")->isRotated());
    EXPECT_STREQ(helper()->getDisplayImagePath("red.png"), "sheet.png");

    // New content under the same path: if the second call read the file again, an armature
    // "changed" would appear.
    game.write("hero.xml", armatureXml("changed"));
    // With green.png taken out of the cache, it can come back below only if the second call loads
    // the sheet again.
    frames()->removeSpriteFrameByName("green.png");
    armatureManager()->addArmatureFileInfo("sheet.png", "sheet.plist", "hero.xml");
    EXPECT_EQ(armatureManager()->getArmatureData("changed"), nullptr);
    EXPECT_NE(frames()->spriteFrameByName("green.png"), nullptr);
    // Frames already cached stay the same objects.
    EXPECT_EQ(frames()->spriteFrameByName("red.png"), red);
}

TEST_F(CCArmatureDataManagerTest, RemoveAllDropsTheRecordsButNotFramesOrAtlases)
{
    armatureManager()->addArmatureFileInfo("sheet.png", "sheet.plist", "hero.xml");
    CCTextureAtlas* atlas = helper()->getTextureAtlas("red.png");
    ASSERT_NE(atlas, nullptr);

    // Emptying the registry reaches the data records alone. The atlas compared below has to be the
    // same object as before, not an equal one made anew.
    armatureManager()->removeAll();
    EXPECT_EQ(armatureManager()->getArmatureData("hero"), nullptr);
    EXPECT_EQ(armatureManager()->getTextureData("red"), nullptr);
    EXPECT_NE(frames()->spriteFrameByName("red.png"), nullptr);
    EXPECT_EQ(helper()->getTextureAtlas("red.png"), atlas);

    // The same path is read a second time here, so emptying must also have forgotten which files
    // were read. Otherwise "hero" would stay absent.
    armatureManager()->addArmatureFileInfo("sheet.png", "sheet.plist", "hero.xml");
    EXPECT_NE(armatureManager()->getArmatureData("hero"), nullptr);
}

TEST_F(CCArmatureDataManagerTest, PurgeGivesAFreshRegistryThatReadsTheFilesAgain)
{
    armatureManager()->addArmatureFileInfo("sheet.png", "sheet.plist", "hero.xml");
    CCArmatureDataManager::purgeArmatureSystem();
    // Asking for the manager after a purge makes a new one, so no pointer taken before the purge
    // may be used from here on.
    EXPECT_EQ(armatureManager()->getArmarureDatas()->count(), 0u);
    EXPECT_EQ(armatureManager()->getTextureDatas()->count(), 0u);
    // The loader went too; the sprite frames it added stay in the engine's cache.
    EXPECT_STREQ(helper()->getDisplayImagePath("red.png"), "");
    EXPECT_NE(frames()->spriteFrameByName("red.png"), nullptr);

    // The list of files already read does not survive the purge either, or this call would skip
    // hero.xml.
    armatureManager()->addArmatureFileInfo("sheet.png", "sheet.plist", "hero.xml");
    EXPECT_NE(armatureManager()->getArmatureData("hero"), nullptr);
}

TEST_F(CCArmatureDataManagerTest, RecordsAreStoredByNameAndReplaced)
{
    CCArmatureData* first = CCArmatureData::create();
    CCArmatureData* second = CCArmatureData::create();
    armatureManager()->addArmatureData("a", first);
    // A second record under the same name takes the place of the first: the lookup gives the new
    // object and the count stays at 1.
    armatureManager()->addArmatureData("a", second);
    EXPECT_EQ(armatureManager()->getArmatureData("a"), second);
    EXPECT_EQ(armatureManager()->getArmarureDatas()->count(), 1u);
    CCAnimationData* animation = CCAnimationData::create();
    // Armatures and animations are kept in separate tables, so the name "a" can serve both without
    // one hiding the other.
    armatureManager()->addAnimationData("a", animation);
    EXPECT_EQ(armatureManager()->getAnimationData("a"), animation);
    EXPECT_EQ(armatureManager()->getAnimationData("b"), nullptr);
    // Looking up an empty name is allowed and finds nothing, whereas storing under an empty name,
    // or storing null, is reported as misuse.
    EXPECT_EQ(armatureManager()->getArmatureData(""), nullptr);

    EXPECT_MISUSE(armatureManager()->addArmatureData("", first), "Invalid Argument!");
    EXPECT_MISUSE(armatureManager()->addTextureData("t", nullptr), "Invalid Argument!");
}

TEST_F(CCArmatureDataManagerTest, FormatZeroTakesAbsoluteOriginalSizesAndWarnsAboutMissingOnes)
{
    // The original sizes are -40 by 30 and 40 by 0. The first tests the dropped sign, the second a
    // side that counts as not given.
    SheetFrame negative{ "negative.png", 0, 0, 16, 16, false, 0, 0, -40, 30, 0, {} };
    SheetFrame zero{ "zero.png", 16, 0, 16, 16, false, 0, 0, 40, 0, 0, {} };
    game.write("negative.plist", sheetPlist(0, { negative }));
    game.write("zero.plist", sheetPlist(0, { zero }));

    // The minus sign alone is no reason to warn: -40 becomes 40, and both sides are then non-zero.
    EXPECT_THAT(loggedBy([] { armatureManager()->addSpriteFrameFromFile("negative.plist", "sheet.png"); }),
                Not(HasSubstr("originalWidth/Height")));
    EXPECT_TRUE(frames()->spriteFrameByName("negative.png")->getOriginalSizeInPixels().equals(CCSizeMake(40, 30)));

    EXPECT_THAT(loggedBy([] { armatureManager()->addSpriteFrameFromFile("zero.plist", "sheet.png"); }),
                HasSubstr(std::string("Fennec: ") + kOriginalSizeWarning + "\n"));
    // The warning does not stop the loading; the frame is still added, with its height left at 0.
    EXPECT_TRUE(frames()->spriteFrameByName("zero.png")->getOriginalSizeInPixels().equals(CCSizeMake(40, 0)));
}

TEST_F(CCArmatureDataManagerTest, AFrameInTwoSheetsStaysFirstButRecordsTheLastImage)
{
    // The same frame name with another place and size, (16, 16) and 8 by 8, so that a replaced
    // frame would show in its rectangle.
    game.write("other.plist", sheetPlist(1, { SheetFrame{ "red.png", 16, 16, 8, 8, false, 0, 0, 8, 8, 0, {} } }));
    armatureManager()->addSpriteFrameFromFile("sheet.plist", "sheet.png");
    CCSpriteFrame* first = frames()->spriteFrameByName("red.png");
    armatureManager()->addSpriteFrameFromFile("other.plist", "other.png");
    // The two stores follow opposite rules: the frame cache keeps the first entry for a name,
    // while the name's image path is overwritten by the later sheet.
    EXPECT_EQ(frames()->spriteFrameByName("red.png"), first);
    EXPECT_TRUE(first->getRect().equals(CCRectMake(0, 0, 16, 16)));
    EXPECT_STREQ(helper()->getDisplayImagePath("red.png"), "other.png");
    // A name that no sheet brought gives an empty string, not null, so the result can be compared
    // as text.
    EXPECT_STREQ(helper()->getDisplayImagePath("never.png"), "");
}

TEST_F(CCArmatureDataManagerTest, FramesOfOneImageShareOneAtlasOfFourQuads)
{
    armatureManager()->addSpriteFrameFromFile("sheet.plist", "sheet.png");
    CCTextureAtlas* atlas = helper()->getTextureAtlas("red.png");
    ASSERT_NE(atlas, nullptr);
    // The atlas belongs to the image and not to the frame name, so two names recorded with
    // sheet.png lead to one object.
    EXPECT_EQ(helper()->getTextureAtlas("green.png"), atlas);
    EXPECT_EQ(atlas->getCapacity(), 4u);
    EXPECT_EQ(atlas->getTexture(), frames()->spriteFrameByName("red.png")->getTexture());
    EXPECT_EQ(helper()->getTextureAtlas("unknown.png"), nullptr);
}

TEST_F(CCArmatureDataManagerTest, DamagedOrMissingSheetsAddNothing)
{
    game.write("format5.plist", sheetPlist(5, standardSheetFrames()));
    // The explicit length 8 covers the two control bytes and the six characters of "<plist".
    game.write("garbage.plist", std::string("\x01\x02<plist", 8));
    game.write("framesNotDict.plist", plist::document(plist::key("frames") + plist::str("oops")));
    game.write("entryNotDict.plist",
               plist::document(plist::key("frames") + plist::dict(plist::key("odd.png") + plist::integer(3))));
    // An empty logged text is contained in any log, so the last two rows check just that no frame
    // was added.
    const struct
    {
        const char* plist;
        const char* logged;
    } cases[] = {
        { "format5.plist", "format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:" },
        { "garbage.plist", "could not read the sprite sheet garbage.plist" },
        { "missing.plist", "could not read the sprite sheet missing.plist" },
        { "framesNotDict.plist", "" },
        { "entryNotDict.plist", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plist);
        EXPECT_THAT(loggedBy([&] { armatureManager()->addSpriteFrameFromFile(c.plist, "sheet.png"); }),
                    HasSubstr(c.logged));
        EXPECT_EQ(frames()->spriteFrameByName("red.png"), nullptr);
    }
    EXPECT_EQ(frames()->spriteFrameByName("odd.png"), nullptr);
    // The missing image gives no texture: names are recorded, no frame is made.
    game.write("sheet2.plist", sheetPlist(2, standardSheetFrames()));
    // The sheet itself is sound and only the image is absent, which separates the two records: the
    // path of red.png is stored although no frame could be built from it.
    loggedBy([] { armatureManager()->addSpriteFrameFromFile("sheet2.plist", "noimage.png"); });
    EXPECT_EQ(frames()->spriteFrameByName("red.png"), nullptr);
    EXPECT_STREQ(helper()->getDisplayImagePath("red.png"), "noimage.png");
    loggedBy([] { EXPECT_EQ(helper()->getTextureAtlas("red.png"), nullptr); });
}
