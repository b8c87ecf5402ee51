// The XML armature reader: which paths are read and how often, the format version, the exporter's
// conventions converted on reading, tracks paired with their parent's frames, and damaged files.
#include "extensions/CCArmature/utils/CCDataReaderHelper.h"

#include <gmock/gmock.h>

#include <cmath>

#include "extensions/CCArmature/ArmatureTestSupport.h"

using namespace fennec;
using namespace fennec::extension;
using namespace fennec_test;
using ::testing::HasSubstr;

namespace {

// Fixture for the XML reader. Its helpers build a small document and look the result up in the
// shared registry, where records are stored by name, so a later file with the same names replaces
// those of an earlier one. The reader also keeps state of its own, the paths already read and the
// version in force, and several tests have to manage both.
class CCDataReaderHelperTest : public ArmatureDataFixture
{
protected:
    void TearDown() override
    {
        // The version in force outlives a file; later tests start from the usual one.
        CCDataReaderHelper::addDataFromCache("<skeleton version=\"2.0\"/>");
        ArmatureDataFixture::TearDown();
    }

    static std::string armatureNamed(const std::string& name)
    {
        // The rest of the document is constant, so the armature name found in the registry tells
        // which version of a file was read.
        return "<skeleton version=\"2.0\"><armatures><armature name=\"" + name +
               "\"><b name=\"root\"/></armature></armatures></skeleton>";
    }

    // A file with one armature "a" of a top bone "root", and one movement "m" whose track for
    // "root" holds the given frame elements.
    static std::string movementWithFrames(const std::string& frames, const std::string& version = "2.0",
                                          const std::string& trackAttributes = "")
    {
        // The bone "root" has no parent, so its frames are not moved into another bone's space and
        // a test sees the plain conversion of the attributes. The track attributes go inside the
        // opening tag of the track.
        return "<skeleton version=\"" + version + "\"><armatures><armature name=\"a\"><b name=\"root\"/></armature>"
               "</armatures><animations><animation name=\"a\"><mov name=\"m\" dr=\"10\"><b name=\"root\" " +
               trackAttributes + ">" + frames + "</b></mov></animation></animations></skeleton>";
    }

    static CCMovementBoneData* trackOf(const char* movement, const char* bone, const char* animation = "a")
    {
        CCAnimationData* animationData = armatureManager()->getAnimationData(animation);
        // An absent animation or movement gives null instead of a crash, so a test can assert on
        // the result before using it.
        if (animationData == nullptr || animationData->getMovement(movement) == nullptr)
            return nullptr;
        return animationData->getMovement(movement)->getMovementBoneData(bone);
    }
};

} // namespace

TEST_F(CCDataReaderHelperTest, APathIsReadOnceUntilClear)
{
    // The three contents differ in the armature name, so each lookup below shows whether that
    // particular content was read.
    readFile("once.xml", armatureNamed("first"));
    ASSERT_NE(armatureManager()->getArmatureData("first"), nullptr);

    // The same path text is skipped, whatever the file holds now.
    readFile("once.xml", armatureNamed("second"));
    EXPECT_EQ(armatureManager()->getArmatureData("second"), nullptr);

    // The same file under another path text is read again.
    CCDataReaderHelper::addDataFromFile((game.path() + "once.xml").c_str());
    EXPECT_NE(armatureManager()->getArmatureData("second"), nullptr);

    // By now both spellings of the path are recorded, and only clear makes the reader open the
    // file again.
    game.write("once.xml", armatureNamed("third"));
    CCDataReaderHelper::clear();
    CCDataReaderHelper::addDataFromFile("once.xml");
    EXPECT_NE(armatureManager()->getArmatureData("third"), nullptr);
}

TEST_F(CCDataReaderHelperTest, OnlyKnownExtensionsAreReadButEveryPathIsRecorded)
{
    // A missing file is recorded too: it is not looked for again until clear.
    const std::string missing = loggedBy([] { CCDataReaderHelper::addDataFromFile("later.xml"); });
    EXPECT_THAT(missing, HasSubstr("Get data from file(later.xml) failed!"));
    game.write("later.xml", armatureNamed("later"));
    // The file exists by this time, but the failed attempt before it already recorded the path, so
    // nothing is read.
    CCDataReaderHelper::addDataFromFile("later.xml");
    EXPECT_EQ(armatureManager()->getArmatureData("later"), nullptr);

    // The extension is compared with its case, so .XML is as unknown as .txt or no extension at
    // all.
    for (const char* name : { "caps.XML", "plain.txt", "noextension" }) {
        // Naming the armature after its file keeps the three lookups apart.
        readFile(name, armatureNamed(name));
        EXPECT_EQ(armatureManager()->getArmatureData(name), nullptr) << name;
    }
    // Recorded, so the same path is not read even under its right extension's reader later.
    game.write("caps.xml", armatureNamed("lower"));
    // The call repeats a path from the loop above; the readable lower-case file written just now
    // is not taken in its place.
    CCDataReaderHelper::addDataFromFile("caps.XML");
    EXPECT_EQ(armatureManager()->getArmatureData("lower"), nullptr);
}

TEST_F(CCDataReaderHelperTest, VersionChoosesTheKeysAndStaysForFilesThatDoNotSay)
{
    // Both sets of keys stand in one frame with values ten times apart, so the number that comes
    // out, 3 or 30, tells which set was read.
    const std::string oldKeys = "<f x=\"3\" y=\"4\" fennec_x=\"30\" fennec_y=\"40\"/>";
    // With a size of 100 by 50 the plain keys give the pivot (25/100, (50 - 10)/50) = (0.25, 0.8),
    // and the prefixed keys give (50/100, (50 - 25)/50) = (0.5, 0.5).
    const std::string atlasOldKeys =
        "<TextureAtlas><SubTexture name=\"t\" width=\"100\" height=\"50\" pX=\"25\" pY=\"10\" fennec_pX=\"50\" "
        "fennec_pY=\"25\"/></TextureAtlas>";
    auto withAtlas = [&](const std::string& version) {
        std::string text = movementWithFrames(oldKeys, version);
        // The atlas has to sit inside the root element, so it is inserted before the last closing
        // tag of the finished text.
        return text.insert(text.rfind("</skeleton>"), atlasOldKeys);
    };

    // The three texts go into files of different names because a path is read once; the records
    // "a" and "t" inside them replace each other.
    readFile("v15.xml", withAtlas("1.5"));
    EXPECT_FLOAT_EQ(CCDataReaderHelper::getFlashToolVersion(), 1.5f);
    EXPECT_FLOAT_EQ(trackOf("m", "root")->getFrameData(0)->x, 3.0f);
    // The old version changes the names of the keys but not the conversion: y is negated here as
    // well.
    EXPECT_FLOAT_EQ(trackOf("m", "root")->getFrameData(0)->y, -4.0f);
    EXPECT_FLOAT_EQ(armatureManager()->getTextureData("t")->pivotX, 0.25f);

    std::string unversioned = withAtlas("");
    // The eleven characters are the space, the word version, the equals sign and the two quotes.
    // Removing them leaves a root with no version attribute, not one with an empty value.
    unversioned.replace(unversioned.find(" version=\"\""), 11, "");
    readFile("unversioned.xml", unversioned);
    // The 1.5 of the previous file is still in force, so the plain keys are read again. Had the
    // version gone back to 2.0, x would be 30.
    EXPECT_FLOAT_EQ(trackOf("m", "root")->getFrameData(0)->x, 3.0f);
    EXPECT_FLOAT_EQ(armatureManager()->getTextureData("t")->pivotY, 0.8f);

    readFile("v20.xml", withAtlas("2.0"));
    // A file that names its version overrides the one in force, and the prefixed keys apply from
    // here on.
    EXPECT_FLOAT_EQ(trackOf("m", "root")->getFrameData(0)->x, 30.0f);
    EXPECT_FLOAT_EQ(trackOf("m", "root")->getFrameData(0)->y, -40.0f);
    EXPECT_FLOAT_EQ(armatureManager()->getTextureData("t")->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(armatureManager()->getTextureData("t")->pivotY, 0.5f);
}

TEST_F(CCDataReaderHelperTest, FramesAndTracksConvertTheExportersConventions)
{
    // The first frame sets nearly all the attributes, the second just an easing, the third none,
    // so the third shows the defaults.
    readFile("frames.xml",
             movementWithFrames("<f fennec_x=\"7\" fennec_y=\"10\" kX=\"90\" kY=\"90\" cX=\"2\" cY=\"0.5\" dr=\"3\" "
                                "dI=\"-1\" z=\"4\" twE=\"NaN\" mov=\"wave\" evt=\"step\" sd=\"s\" sdE=\"e\"/>"
                                "<f twE=\"3\"/><f/>",
                                "2.0", "dl=\"0.5\" sc=\"2\""));
    CCMovementBoneData* track = trackOf("m", "root");
    ASSERT_NE(track, nullptr);
    // A delay above zero is stored less 1, which makes 0.5 into -0.5. The table at the end of the
    // test covers the other ranges.
    EXPECT_FLOAT_EQ(track->delay, -0.5f);
    EXPECT_FLOAT_EQ(track->scale, 2.0f);
    // The durations of the three frames add up to 3 + 1 + 1 = 5; the dr of 10 on the movement does
    // not enter into it.
    EXPECT_FLOAT_EQ(track->duration, 5.0f);

    CCFrameData* frame = track->getFrameData(0);
    EXPECT_FLOAT_EQ(frame->x, 7.0f);
    // The file counts y downwards and the records count it upwards, hence the changed sign.
    EXPECT_FLOAT_EQ(frame->y, -10.0f);
    // Angles arrive in degrees and are stored in radians, and the second skew also changes sign.
    // Equal angles of 90 therefore end up as a quarter turn with opposite signs.
    EXPECT_FLOAT_EQ(frame->skewX, 1.5707964f);
    EXPECT_FLOAT_EQ(frame->skewY, -1.5707964f);
    EXPECT_FLOAT_EQ(frame->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(frame->scaleY, 0.5f);
    EXPECT_EQ(frame->duration, 3);
    EXPECT_EQ(frame->displayIndex, -1);
    EXPECT_EQ(frame->zOrder, 4);
    // The text "NaN" is the file's way of asking for no easing and gets a value of its own. It
    // differs from an absent attribute, which means linear.
    EXPECT_EQ(frame->tweenEasing, NO_TWEEN_EASING);
    EXPECT_EQ(frame->m_strMovement, "wave");
    EXPECT_EQ(frame->m_strEvent, "step");
    EXPECT_EQ(frame->m_strSound, "s");
    EXPECT_EQ(frame->m_strSoundEffect, "e");
    // Without a colorTransform child the frame is marked as carrying no colour, whatever its
    // channels hold.
    EXPECT_FALSE(frame->isUseColorInfo);
    EXPECT_EQ(track->getFrameData(1)->tweenEasing, 3);
    EXPECT_EQ(track->getFrameData(2)->tweenEasing, TWEEN_EASING_LINEAR);
    EXPECT_EQ(track->getFrameData(2)->duration, 1);

    // Values above zero lose 1, so 3 becomes 2 and 0.5 becomes -0.5, while 0 and -2 pass
    // unchanged. Zero is the border case that must stay on the unchanged side.
    const struct
    {
        const char* delay;
        float expected;
    } delays[] = { { "0.5", -0.5f }, { "0", 0.0f }, { "-2", -2.0f }, { "3", 2.0f } };
    for (const auto& c : delays) {
        // All four passes use the path frames.xml, which was already read above, so without clear
        // the old track would be checked again.
        CCDataReaderHelper::clear();
        readFile("frames.xml", movementWithFrames("<f/>", "2.0", std::string("dl=\"") + c.delay + "\""));
        EXPECT_FLOAT_EQ(trackOf("m", "root")->delay, c.expected) << c.delay;
    }
}

TEST_F(CCDataReaderHelperTest, ColourTransformsAreMultipliersInPercentPlusOffsets)
{
    // A multiplier of 100 percent is worth 254, not 255, and the offset is added to it: 50 gives
    // 127, 100 with offset 1 gives 255, and 100 with offset -10 gives 244.
    const struct
    {
        const char* attributes;
        int a, r, g, b;
    } cases[] = {
        { "a=\"0\" r=\"0\" g=\"0\" b=\"0\" aM=\"50\" rM=\"100\" gM=\"100\" bM=\"100\"", 127, 254, 254, 254 },
        { "a=\"1\" r=\"1\" g=\"1\" b=\"1\" aM=\"100\" rM=\"100\" gM=\"100\" bM=\"100\"", 255, 255, 255, 255 },
        // Absent offsets count as 0 and absent multipliers as 100.
        { "", 254, 254, 254, 254 },
        { "r=\"-10\" gM=\"0\"", 254, 244, 0, 254 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        CCDataReaderHelper::clear();
        readFile("colour.xml",
                 movementWithFrames(std::string("<f><colorTransform ") + c.attributes + "/></f>"));
        // The flag is expected even for a colorTransform with no attributes: the presence of the
        // element sets it, not its content.
        expectColour(trackOf("m", "root")->getFrameData(0), true, c.a, c.r, c.g, c.b);
    }
}

TEST_F(CCDataReaderHelperTest, ArmaturesDisplaysAndMovements)
{
    // The armature and the animation share the name "hero" but sit in separate tables. "walk" sets
    // its attributes and "run" leaves them out to show a default.
    readFile("armature.xml",
             "<skeleton version=\"2.0\"><armatures><armature name=\"hero\">"
             "<b name=\"body\"><d name=\"body.png\"/><d name=\"rider\" isArmature=\"1\"/><d/></b>"
             "<b name=\"arm\" parent=\"body\"/></armature></armatures>"
             "<animations><animation name=\"hero\"><mov name=\"walk\" dr=\"20\" to=\"5\" drTW=\"30\" lp=\"0\" twE=\"NaN\"/>"
             "<mov name=\"run\"/></animation></animations></skeleton>");
    CCArmatureData* armature = armatureManager()->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    ASSERT_EQ(armature->boneList.count(), 2u);
    CCBoneData* body = armature->getBoneData("body");
    // A bone without a parent attribute gets an empty parent name, which is how a top bone is
    // recorded.
    EXPECT_EQ(body->parentName, "");
    EXPECT_EQ(armature->getBoneData("arm")->parentName, "body");
    // The display without a name counts too, with an empty name, so the indices of its neighbours
    // do not shift.
    ASSERT_EQ(body->displayDataList.count(), 3u);
    EXPECT_EQ(static_cast<CCSpriteDisplayData*>(body->getDisplayData(0))->displayName, "body.png");
    // The attribute isArmature makes the second entry an armature display; the other two become
    // sprite displays without having to say so.
    EXPECT_EQ(body->getDisplayData(1)->displayType, unsigned(CS_DISPLAY_ARMATURE));
    EXPECT_EQ(static_cast<CCArmatureDisplayData*>(body->getDisplayData(1))->displayName, "rider");
    EXPECT_EQ(static_cast<CCSpriteDisplayData*>(body->getDisplayData(2))->displayName, "");
    // Bones take no transform from XML.
    EXPECT_FLOAT_EQ(body->scaleX, 1.0f);

    CCAnimationData* animation = armatureManager()->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    // The names keep the order of the file, so a movement can also be reached by its position.
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{ "walk", "run" }));
    CCMovementData* walk = animation->getMovement("walk");
    EXPECT_EQ(walk->duration, 20);
    EXPECT_EQ(walk->durationTo, 5);
    EXPECT_EQ(walk->durationTween, 30);
    EXPECT_FALSE(walk->loop);
    EXPECT_EQ(walk->tweenEasing, NO_TWEEN_EASING);
    // Looping is on unless the file turns it off, as lp="0" does for "walk".
    EXPECT_TRUE(animation->getMovement("run")->loop);
}

TEST_F(CCDataReaderHelperTest, SubTexturesGetFractionPivotsAndFlippedContours)
{
    // The three textures have the same pivot numbers and differ in their size: a usable one, none
    // at all, and one of zero.
    readFile("atlas.xml",
             "<skeleton version=\"2.0\"><TextureAtlas>"
             "<SubTexture name=\"hand\" width=\"100\" height=\"50\" fennec_pX=\"25\" fennec_pY=\"10\">"
             "<con><con_vt x=\"0\" y=\"0\"/><con_vt x=\"10\" y=\"0\"/><con_vt x=\"10\" y=\"5\"/></con></SubTexture>"
             "<SubTexture name=\"sizeless\" fennec_pX=\"25\" fennec_pY=\"10\"/>"
             "<SubTexture name=\"flat\" width=\"0\" height=\"0\" fennec_pX=\"25\" fennec_pY=\"10\"/>"
             "</TextureAtlas></skeleton>");
    CCTextureData* hand = armatureManager()->getTextureData("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_FLOAT_EQ(hand->pivotX, 0.25f);
    // The file measures the pivot from the top edge and the record from the bottom: (50 - 10) / 50
    // = 0.8.
    EXPECT_FLOAT_EQ(hand->pivotY, 0.8f);
    // The size serves for working out the pivot but is not stored in the record, which is
    // different from the JSON reader.
    EXPECT_FLOAT_EQ(hand->width, 0.0f);
    ASSERT_EQ(hand->contourDataList.count(), 1u);
    CCArray& vertices = static_cast<CCContourData*>(hand->contourDataList.objectAtIndex(0))->vertexList;
    ASSERT_EQ(vertices.count(), 3u);
    // The vertices keep their order and y is negated, so (10, 5) becomes (10, -5). The JSON reader
    // does the opposite, reversing the order and keeping the sign.
    const float expected[3][2] = { { 0, 0 }, { 10, 0 }, { 10, -5 } };
    for (unsigned int i = 0; i < 3; ++i) {
        CCContourVertex2* vertex = static_cast<CCContourVertex2*>(vertices.objectAtIndex(i));
        EXPECT_FLOAT_EQ(vertex->x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(vertex->y, expected[i][1]) << i;
    }
    // Without a size to measure by, the pivot stays centred instead of becoming not a number.
    for (const char* name : { "sizeless", "flat" }) {
        EXPECT_FLOAT_EQ(armatureManager()->getTextureData(name)->pivotX, 0.5f) << name;
        EXPECT_FLOAT_EQ(armatureManager()->getTextureData(name)->pivotY, 0.5f) << name;
    }
}

TEST_F(CCDataReaderHelperTest, ChildFramesPairWithTheParentFrameTheyStartInAndMoveIntoItsSpace)
{
    // The parent's frames last 4 and 6: at x 10, then at x 100 turned a quarter clockwise. Every
    // child frame sits at (100, 10) in armature space (y down in the file).
    readFile("pairs.xml",
             "<skeleton version=\"2.0\"><armatures><armature name=\"a\">"
             "<b name=\"parent\"/><b name=\"child\" parent=\"parent\"/></armature></armatures>"
             "<animations><animation name=\"a\"><mov name=\"m\">"
             "<b name=\"child\"><f fennec_x=\"100\" fennec_y=\"-10\" dr=\"2\"/><f fennec_x=\"100\" fennec_y=\"-10\" dr=\"2\"/>"
             "<f fennec_x=\"100\" fennec_y=\"-10\" dr=\"2\"/><f fennec_x=\"100\" fennec_y=\"-10\" dr=\"4\"/></b>"
             "<b name=\"parent\"><f fennec_x=\"10\" fennec_y=\"0\" cX=\"5\" dr=\"4\"/>"
             "<f fennec_x=\"100\" fennec_y=\"0\" kX=\"90\" kY=\"90\" dr=\"6\"/></b>"
             "<b name=\"child\"><f fennec_x=\"1\"/></b>"
             "</mov></animation></animations></skeleton>");
    // The child's track comes before the parent's in the file, so the reader has to find the
    // parent's frames by name and cannot rely on having passed them already.
    CCMovementBoneData* child = trackOf("m", "child");
    ASSERT_NE(child, nullptr);
    // Four frames and not five: the later track, also named "child", is neither added to the first
    // nor put in its place.
    ASSERT_EQ(child->frameList.count(), 4u);
    struct Expected
    {
        float x, y, skewX, skewY;
    };
    const float quarter = static_cast<float>(M_PI / 2);
    // The parent's scale is not part of its pose.
    const Expected expected[] = {
        { 90, 10, 0, 0 },
        { 90, 10, 0, 0 },
        { -10, 0, -quarter, quarter },
        { -10, 0, -quarter, quarter },
    };
    for (unsigned int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CCFrameData* frame = child->getFrameData(static_cast<int>(i));
        // The values pass through sines and cosines, so they are compared with a tolerance. An
        // exact comparison would fail on results such as a tiny number in place of 0.
        EXPECT_NEAR(frame->x, expected[i].x, 1e-4);
        EXPECT_NEAR(frame->y, expected[i].y, 1e-4);
        // The decomposition may name an angle a whole turn away.
        EXPECT_NEAR(std::remainder(frame->skewX - expected[i].skewX, 2 * M_PI), 0.0, 1e-5);
        EXPECT_NEAR(std::remainder(frame->skewY - expected[i].skewY, 2 * M_PI), 0.0, 1e-5);
        // The parent's first frame has cX 5; the child's scale staying at 1 shows that this factor
        // was not divided out.
        EXPECT_NEAR(frame->scaleX, 1.0f, 1e-5);
    }
    // The top bone is stored as read; the second track of a name is skipped.
    CCFrameData* parentFrame = trackOf("m", "parent")->getFrameData(1);
    // Having no parent, this bone keeps x at 100 and the full quarter turn, although its frames
    // were used to place the child's.
    EXPECT_FLOAT_EQ(parentFrame->x, 100.0f);
    EXPECT_FLOAT_EQ(parentFrame->skewX, 1.5707964f);
}

TEST_F(CCDataReaderHelperTest, AnimationWithoutItsArmatureKeepsFramesInArmatureSpace)
{
    // The parent link is stated in the armature, not in the animation. With no armature "nobody"
    // registered, a track that happens to be called "parent" has no effect.
    readFile("alone.xml",
             "<skeleton version=\"2.0\"><animations><animation name=\"nobody\"><mov name=\"m\">"
             "<b name=\"child\"><f fennec_x=\"100\" fennec_y=\"-10\"/></b>"
             "<b name=\"parent\"><f fennec_x=\"10\"/></b></mov></animation></animations></skeleton>");
    CCFrameData* frame = trackOf("m", "child", "nobody")->getFrameData(0);
    // If the two tracks had been paired, x would be 100 - 10 = 90. The change of sign on y still
    // takes place.
    EXPECT_FLOAT_EQ(frame->x, 100.0f);
    EXPECT_FLOAT_EQ(frame->y, 10.0f);
}

TEST_F(CCDataReaderHelperTest, DamagedFilesAreRefusedWithoutStoppingTheProgram)
{
    // Half of this text ends inside an open element, which makes it a damaged file of otherwise
    // sound content.
    const std::string good = armatureNamed("good");
    // The first three rows are not well-formed XML and are refused as a whole. The others parse,
    // and the reading stops at the record that lacks its name.
    const struct
    {
        const char* name;
        std::string text;
        const char* logged;
    } cases[] = {
        { "empty.xml", "", "XML error  or  XML is empty." },
        { "garbage.xml", std::string("\x01\xff<<>>\0\x7f", 9), "XML error  or  XML is empty." },
        { "truncated.xml", good.substr(0, good.size() / 2), "XML error  or  XML is empty." },
        { "nameless.xml",
          "<skeleton version=\"2.0\"><armatures><armature name=\"x\"><b/></armature></armatures></skeleton>",
          "a bone needs a non-empty name" },
        { "namelessArmature.xml", "<skeleton><armatures><armature><b name=\"r\"/></armature></armatures></skeleton>",
          "Invalid Argument!" },
        { "namelessMovement.xml",
          "<skeleton><animations><animation name=\"n\"><mov/></animation></animations></skeleton>",
          "Invalid Argument!" },
        { "namelessTexture.xml", "<skeleton><TextureAtlas><SubTexture/></TextureAtlas></skeleton>",
          "Invalid Argument!" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows use different file names, so none of them is skipped as a path already read.
        const std::string log = loggedBy([&] { readFile(c.name, c.text); });
        EXPECT_THAT(log, HasSubstr(c.logged));
        // This holds for nameless.xml too, where the armature "x" has a name and just its bone has
        // none: the armature is not registered half filled.
        EXPECT_EQ(armatureManager()->getArmarureDatas()->count(), 0u);
        EXPECT_EQ(armatureManager()->getAnimationDatas()->count(), 0u);
        EXPECT_EQ(armatureManager()->getTextureDatas()->count(), 0u);
    }
    // Every cut of a good file is read or refused, never read past its end.
    for (size_t length = 0; length <= good.size(); length += 3)
        CCDataReaderHelper::addDataFromCache(good.data(), length);
}

// A bone whose parents lead back to it, in either format, stops the reading of its file with one
// line naming the bone and the file; the armatures before it stay registered, and a long chain
// without a loop, with parents the file never describes or a bone naming itself, is no loop.
TEST_F(CCDataReaderHelperTest, BoneParentLoopsStopTheFileAndNameIt)
{
    // The XML loop has two bones and the JSON loop three, a to c to b and back to a. The expected
    // text begins after the bone's name, so the test does not fix which bone of the loop is
    // reported.
    const struct {
        const char* file;
        std::string text;
        const char* refusal;
    } cases[] = {
        {"loop.xml",
         "<skeleton version=\"2.0\"><armatures><armature name=\"fine\"><b name=\"x\" parent=\"x\"/>"
         "<b name=\"y\" parent=\"ghost\"/></armature>"
         "<armature name=\"knot\"><b name=\"a\" parent=\"b\"/><b name=\"b\" parent=\"a\"/></armature>"
         "</armatures></skeleton>",
         "of armature 'knot' is its own ancestor in loop.xml (the XML armature data read no further)"},
        {"loop.json",
         "{\"armature_data\": [{\"name\": \"fine\", \"bone_data\": [{\"name\": \"x\", \"parent\": \"x\"},"
         " {\"name\": \"y\", \"parent\": \"ghost\"}]},"
         " {\"name\": \"knot\", \"bone_data\": [{\"name\": \"a\", \"parent\": \"c\"}, {\"name\": \"b\", \"parent\": "
         "\"a\"}, {\"name\": \"c\", \"parent\": \"b\"}]}]}",
         "of armature 'knot' is its own ancestor in loop.json (the JSON armature data read no further)"},
    };
    for (const auto& c : cases) {
        // Both rows describe an armature "fine", so without the purge the one from the XML file
        // would satisfy the check for the JSON file.
        CCArmatureDataManager::purgeArmatureSystem();
        const std::string log = loggedBy([&] { readFile(c.file, c.text); });
        EXPECT_THAT(log, HasSubstr(c.refusal)) << c.file;
        // "fine" holds a bone that is its own parent and one whose parent is not described, and
        // its presence shows that neither counts as a loop.
        EXPECT_NE(armatureManager()->getArmatureData("fine"), nullptr) << c.file;
        // The armature with the loop is left out entirely, so later code that climbs from a bone
        // to its parents does not meet it.
        EXPECT_EQ(armatureManager()->getArmatureData("knot"), nullptr) << c.file;
    }

    // A chain of 20000 bones, each the child of the one before. Climbing from the last to b0 takes
    // 19999 steps, so the loop check must neither take mere depth for a loop nor run out of stack.
    std::string chain = "<skeleton version=\"2.0\"><armatures><armature name=\"long\"><b name=\"b0\"/>";
    for (int i = 1; i < 20000; i++)
        chain += "<b name=\"b" + std::to_string(i) + "\" parent=\"b" + std::to_string(i - 1) + "\"/>";
    const std::string log = loggedBy([&] { readFile("long.xml", chain + "</armature></armatures></skeleton>"); });
    // The phrase is common to the refusals of both formats, so its absence shows that the long
    // chain was not taken for a loop.
    EXPECT_EQ(log.find("read no further"), std::string::npos) << log;
    EXPECT_NE(armatureManager()->getArmatureData("long"), nullptr);
}
