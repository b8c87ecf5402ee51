// The JSON armature reader: values stored as written, the defaults of absent or mistyped members,
// display kinds, colours, reversed contours, and damaged files.
#include "extensions/CCArmature/utils/CCDataReaderHelper.h"

#include <gmock/gmock.h>

#include <climits>

#include "extensions/CCArmature/ArmatureTestSupport.h"

using namespace fennec;
using namespace fennec::extension;
using namespace fennec_test;
using ::testing::HasSubstr;

namespace {

// Fixture whose helpers wrap a fragment of JSON in the smallest complete document around it, so
// that a test spells out just the members it is about. The results are then fetched from the
// shared registry by the fixed names "a", "m", "t" and "b".
class CCDataReaderHelperJsonTest : public ArmatureDataFixture
{
protected:
    // One movement "m" of animation "a" with one track "t" holding the frames.
    static std::string movementJson(const std::string& movementMembers, const std::string& trackMembers,
                                    const std::string& frames)
    {
        // The extra members land directly behind a name, so a non-empty fragment has to begin with
        // its own comma. The frames fill a whole array and take no leading comma.
        return "{\"animation_data\": [{\"name\": \"a\", \"mov_data\": [{\"name\": \"m\"" + movementMembers +
               ", \"mov_bone_data\": [{\"name\": \"t\"" + trackMembers + ", \"frame_data\": [" + frames + "]}]}]}]}";
    }

    // The chain of lookups is followed without null checks, so it may be used only after a read
    // that registered animation "a" with movement "m".
    static CCMovementData* movement() { return armatureManager()->getAnimationData("a")->getMovement("m"); }
    static CCFrameData* frame(int index) { return movement()->getMovementBoneData("t")->getFrameData(index); }

    // A bone "b" of armature "a" with the given members.
    static CCBoneData* readBone(const std::string& members)
    {
        // The joined text is a temporary that lives until the end of this statement, long enough
        // for the call that receives its pointer.
        CCDataReaderHelper::addDataFromJsonCache(
            ("{\"armature_data\": [{\"name\": \"a\", \"bone_data\": [{\"name\": \"b\"" + members + "}]}]}").c_str());
        // The bone comes from the registry, not from the reader, so armature "a" must have been
        // stored by the call above.
        return armatureManager()->getArmatureData("a")->getBoneData("b");
    }
};

} // namespace

TEST_F(CCDataReaderHelperJsonTest, FramesKeepTheirValuesAsWritten)
{
    // Five elements stand in the frame array: three objects, a number and a string. The second
    // object gives its duration as a boolean, to test a member of the wrong type.
    readFile("frames.json",
             movementJson("", ", \"dl\": 0.5, \"sc\": 2",
                          "{\"x\": 4, \"y\": 10, \"z\": 3, \"kX\": 1.5, \"kY\": -0.5, \"cX\": 2, \"cY\": 0.5, "
                          "\"dr\": 2.7, \"twE\": 5, \"dI\": -1, \"evt\": \"step\", \"mov\": \"ignored\"},"
                          "{\"dr\": true}, {}, 7, \"skipped\""));
    CCMovementBoneData* track = movement()->getMovementBoneData("t");
    // The delay is stored as 0.5 unchanged; the XML reader would turn the same value into -0.5.
    EXPECT_FLOAT_EQ(track->delay, 0.5f);
    EXPECT_FLOAT_EQ(track->scale, 2.0f);
    // The 7 and the "skipped" are passed over without ending the reading, which leaves the three
    // objects, the empty one included.
    ASSERT_EQ(track->frameList.count(), 3u);
    CCFrameData* first = frame(0);
    EXPECT_FLOAT_EQ(first->x, 4.0f);
    // No sign change on y and no conversion of the skews: this format already holds the values in
    // the form the records use.
    EXPECT_FLOAT_EQ(first->y, 10.0f);
    EXPECT_EQ(first->zOrder, 3);
    EXPECT_FLOAT_EQ(first->skewX, 1.5f);
    EXPECT_FLOAT_EQ(first->skewY, -0.5f);
    EXPECT_FLOAT_EQ(first->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(first->scaleY, 0.5f);
    // A fraction is cut off rather than rounded, so 2.7 becomes 2.
    EXPECT_EQ(first->duration, 2);
    EXPECT_EQ(first->tweenEasing, 5);
    EXPECT_EQ(first->displayIndex, -1);
    EXPECT_EQ(first->m_strEvent, "step");
    // The "mov" member stands in the file but is not taken over by this reader, unlike the "mov"
    // attribute in XML.
    EXPECT_EQ(first->m_strMovement, "");
    // A boolean is not accepted as a number, so the duration falls back to 1, just as it does for
    // the empty object after it.
    EXPECT_EQ(frame(1)->duration, 1);
    EXPECT_EQ(frame(2)->duration, 1);
    // The track's length is the sum of its frames after conversion and defaults: 2 + 1 + 1 = 4.
    EXPECT_FLOAT_EQ(track->duration, 4.0f);
}

TEST_F(CCDataReaderHelperJsonTest, MovementMembersAndTheirDefaults)
{
    // The first row leaves out all the members to show the defaults: looping on and the four
    // numbers at 0. In the last row the text "5" is not converted to a number, so that member
    // gives 0 as well.
    const struct
    {
        const char* members;
        bool loop;
        int duration, durationTo, durationTween, easing;
    } cases[] = {
        { "", true, 0, 0, 0, 0 },
        { ", \"lp\": false, \"dr\": 30, \"to\": 4, \"drTW\": 60, \"twE\": 10000", false, 30, 4, 60, 10000 },
        // Only a boolean counts for "lp"; numbers that no int holds saturate.
        { ", \"lp\": 0, \"dr\": 1e300, \"to\": -1e300, \"drTW\": \"5\"", true, INT_MAX, INT_MIN, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        // All rows reuse the names "a" and "m", so the registry is emptied first; otherwise a row
        // that registered nothing would be checked against the record of the row before.
        armatureManager()->removeAll();
        CCDataReaderHelper::addDataFromJsonCache(movementJson(c.members, "", "").c_str());
        EXPECT_EQ(movement()->loop, c.loop);
        EXPECT_EQ(movement()->duration, c.duration);
        EXPECT_EQ(movement()->durationTo, c.durationTo);
        EXPECT_EQ(movement()->durationTween, c.durationTween);
        EXPECT_EQ(movement()->tweenEasing, c.easing);
    }
}

TEST_F(CCDataReaderHelperJsonTest, DisplayKindChoosesTheRecordAndIsKeptAsRead)
{
    // Six displays cover an absent kind, the kinds 1 to 3, a shader with one of its two members,
    // and a kind the reader does not know.
    CCBoneData* bone = readBone(
        ", \"parent\": \"root\", \"display_data\": ["
        "{\"name\": \"hand.png\"}, {\"displayType\": 1, \"name\": \"rider\"}, {\"displayType\": 2, \"plist\": \"fire.plist\"},"
        "{\"displayType\": 3, \"vert\": \"a\", \"frag\": \"b\"}, {\"displayType\": 3, \"frag\": \"only\"},"
        "{\"displayType\": 7, \"name\": \"lost\"}]");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->parentName, "root");
    // The unknown kind keeps its place in the list, so the display indices used by frames still
    // point at the entries they were written for.
    ASSERT_EQ(bone->displayDataList.count(), 6u);
    // An entry without a displayType becomes a sprite display. The casts are dynamic so that a
    // record of the wrong class gives null instead of being read as something else.
    EXPECT_EQ(dynamic_cast<CCSpriteDisplayData*>(bone->getDisplayData(0))->displayName, "hand.png");
    EXPECT_EQ(dynamic_cast<CCArmatureDisplayData*>(bone->getDisplayData(1))->displayName, "rider");
    EXPECT_EQ(dynamic_cast<CCParticleDisplayData*>(bone->getDisplayData(2))->plist, "fire.plist");
    CCShaderDisplayData* shader = dynamic_cast<CCShaderDisplayData*>(bone->getDisplayData(3));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->vert, "a");
    EXPECT_EQ(shader->frag, "b");
    CCShaderDisplayData* fragmentOnly = dynamic_cast<CCShaderDisplayData*>(bone->getDisplayData(4));
    // An absent "vert" leaves an empty string and does not keep "frag" from being read.
    EXPECT_EQ(fragmentOnly->vert, "");
    EXPECT_EQ(fragmentOnly->frag, "only");
    CCSpriteDisplayData* unknown = dynamic_cast<CCSpriteDisplayData*>(bone->getDisplayData(5));
    ASSERT_NE(unknown, nullptr);
    // The record is a sprite display, yet it keeps the number 7 from the file. Its name stays
    // empty, because "lost" is not read for an unknown kind.
    EXPECT_EQ(unknown->displayType, 7u);
    EXPECT_EQ(unknown->displayName, "");
}

TEST_F(CCDataReaderHelperJsonTest, ColourComesFromTheFirstObjectOfTheArray)
{
    // A colour counts when the member is an array with an object in it. An empty array, an array
    // holding just a number and a bare object leave the white default and the flag unset.
    const struct
    {
        const char* members;
        bool used;
        int a, r, g, b;
    } cases[] = {
        { "", false, 255, 255, 255, 255 },
        { ", \"color\": []", false, 255, 255, 255, 255 },
        { ", \"color\": [5]", false, 255, 255, 255, 255 },
        { ", \"color\": {\"a\": 1}", false, 255, 255, 255, 255 },
        { ", \"color\": [{\"a\": 128}]", true, 128, 255, 255, 255 },
        { ", \"color\": [{\"a\": 1, \"r\": 2, \"g\": 3, \"b\": 4}, {\"a\": 9}]", true, 1, 2, 3, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        armatureManager()->removeAll();
        // The position and z order go along in each row to show that an unusable colour does not
        // disturb the other members of the bone.
        CCBoneData* bone = readBone(std::string(", \"x\": 3, \"z\": 2") + c.members);
        EXPECT_FLOAT_EQ(bone->x, 3.0f);
        EXPECT_EQ(bone->zOrder, 2);
        // Channels that the object leaves out stay at 255, as in the row with "a" alone, and a
        // second object in the array has no effect.
        expectColour(bone, c.used, c.a, c.r, c.g, c.b);
    }
}

TEST_F(CCDataReaderHelperJsonTest, TexturesKeepFractionPivotsAndReverseContours)
{
    // The pivots are already fractions here and are stored as they stand, without the division by
    // the size that the XML reader does. The .ExportJson ending goes to this same reader.
    readFile("textures.ExportJson",
             "{\"texture_data\": [{\"name\": \"hand\", \"width\": 100, \"height\": 50, \"pX\": 0.25, \"pY\": 0.8,"
             "\"contour_data\": [{\"vertex\": [{\"x\": 0, \"y\": 0}, {\"x\": 10, \"y\": 0}, {\"x\": 10, \"y\": 5}]}]},"
             "{\"name\": \"bare\"}]}");
    CCTextureData* hand = armatureManager()->getTextureData("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_FLOAT_EQ(hand->width, 100.0f);
    EXPECT_FLOAT_EQ(hand->height, 50.0f);
    EXPECT_FLOAT_EQ(hand->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(hand->pivotY, 0.8f);
    CCArray& vertices = static_cast<CCContourData*>(hand->contourDataList.objectAtIndex(0))->vertexList;
    ASSERT_EQ(vertices.count(), 3u);
    // The file lists (0, 0), (10, 0), (10, 5). The vertices come back last first, and the sign of
    // y is kept.
    const float expected[3][2] = { { 10, 5 }, { 10, 0 }, { 0, 0 } };
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(static_cast<CCContourVertex2*>(vertices.objectAtIndex(i))->x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(static_cast<CCContourVertex2*>(vertices.objectAtIndex(i))->y, expected[i][1]) << i;
    }
    // No pivot in the file: 0, not the record's centred default.
    EXPECT_FLOAT_EQ(armatureManager()->getTextureData("bare")->pivotX, 0.0f);
    EXPECT_FLOAT_EQ(armatureManager()->getTextureData("bare")->pivotY, 0.0f);
}

TEST_F(CCDataReaderHelperJsonTest, DamagedTextRegistersNothing)
{
    // A complete document that would register animation "a", so that a count of 0 below is due to
    // the damage and not to an empty input.
    const std::string good = movementJson("", "", "{\"x\": 1}");
    // The rows cover a cut end, a comment, a leading null byte that makes the text empty for a
    // reader of C strings, roots that are not objects, members of the wrong type, and 5000 nested
    // arrays, which must not exhaust the stack.
    const std::string cases[] = {
        good.substr(0, good.size() - 3),
        "{\"animation_data\": [ // a comment\n]}",
        std::string("\x00\xff{", 3),
        "[1, 2, 3]",
        "\"just a string\"",
        "{\"armature_data\": {\"name\": \"object, not array\"}, \"texture_data\": [[], 5, null]}",
        std::string(5000, '[') + std::string(5000, ']'),
    };
    for (const std::string& text : cases) {
        // The trace takes the first 40 characters, or the row with 10000 brackets would flood a
        // failure message.
        SCOPED_TRACE(text.substr(0, 40));
        loggedBy([&] { CCDataReaderHelper::addDataFromJsonCache(text.c_str()); });
        EXPECT_EQ(armatureManager()->getArmarureDatas()->count(), 0u);
        EXPECT_EQ(armatureManager()->getAnimationDatas()->count(), 0u);
        EXPECT_EQ(armatureManager()->getTextureDatas()->count(), 0u);
    }
    // Any cut short of the full size lacks at least the last closing brace, so none of these texts
    // is a whole document. Length 0 adds the empty text.
    for (size_t length = 0; length < good.size(); length += 2)
        loggedBy([&] { CCDataReaderHelper::addDataFromJsonCache(good.substr(0, length).c_str()); });
    // One check after the loop is enough, as nothing empties the registry in between: a single cut
    // that registered an animation would still show here.
    EXPECT_EQ(armatureManager()->getAnimationDatas()->count(), 0u);

    // A missing file reads as an empty document.
    EXPECT_THAT(loggedBy([] { CCDataReaderHelper::addDataFromFile("missing.json"); }),
                HasSubstr("Get data from file(missing.json) failed!"));
}

TEST_F(CCDataReaderHelperJsonTest, NamelessRecordsStopTheReadingOutsideAScriptWithoutStoppingTheProgram)
{
    // One row for each place where a name is required: armature, bone, movement, track and
    // texture.
    const struct
    {
        const char* text;
    } cases[] = {
        { "{\"armature_data\": [{\"bone_data\": []}]}" },
        { "{\"armature_data\": [{\"name\": \"a\", \"bone_data\": [{\"parent\": \"x\"}]}]}" },
        { "{\"animation_data\": [{\"name\": \"a\", \"mov_data\": [{\"dr\": 3}]}]}" },
        { "{\"animation_data\": [{\"name\": \"a\", \"mov_data\": [{\"name\": \"m\", \"mov_bone_data\": [{}]}]}]}" },
        { "{\"texture_data\": [{\"width\": 3}]}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(loggedBy([&] { CCDataReaderHelper::addDataFromJsonCache(c.text); }),
                    HasSubstr("Invalid Argument!"));
        // In the second row the armature itself is named and only its bone is not, and still
        // nothing is stored. A parent record therefore enters the registry after its children have
        // been read, not before.
        EXPECT_EQ(armatureManager()->getArmarureDatas()->count(), 0u);
        EXPECT_EQ(armatureManager()->getAnimationDatas()->count(), 0u);
        EXPECT_EQ(armatureManager()->getTextureDatas()->count(), 0u);
    }
}
