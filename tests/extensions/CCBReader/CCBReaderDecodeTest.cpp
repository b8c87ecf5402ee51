// Decoding of scene files: primitives, header, string cache, sequences, keyframes, and
// damaged input, which must fail without reading outside the data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "SceneFileWriter.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCString.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"

using namespace fennec;
using namespace fennec::extension;
using fennec_test::SceneBytes;
using fennec_test::SceneFile;
using fennec_test::SceneKeyframe;
using fennec_test::SceneSequence;

namespace {

// Fixture that owns what the tests create. Each test runs inside its own autorelease pool, and
// readers made by readerOver live until TearDown, so a test can use one inline and never release
// it.
class CCBReaderDecodeTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override
    {
        // Readers go before the pool is popped, so anything autoreleased while they are destroyed
        // still lands in this test's pool.
        for (CCBReader* r : m_readers)
            r->release();
        CCPoolManager::sharedPoolManager()->pop();
    }

    // A reader positioned at the start of exactly these bytes (a heap copy, so the
    // sanitizer sees any read past the end).
    CCBReader* readerOver(const std::vector<unsigned char>& bytes)
    {
        CCData* data = new CCData(bytes.data(), bytes.size());
        CCBReader* reader = new CCBReader();
        reader->setData(data);
        // The reader keeps its own reference to the data, so dropping this one leaves the data to
        // live as long as the reader.
        data->release();
        m_readers.push_back(reader);
        return reader;
    }

    // Header, strings and sequences, the way a whole read begins.
    static bool readFront(CCBReader* r) { return r->readHeader() && r->readStringCache() && r->readSequences(); }

    // Holds one owned reference per reader, released in TearDown.
    std::vector<CCBReader*> m_readers;
};

// One encoded integer, the signedness to read it with, and the value expected.
struct IntCase
{
    std::vector<unsigned char> bytes;
    bool isSigned;
    int value;
};

TEST_F(CCBReaderDecodeTest, IntegersDecodeAndEndOnAByteBoundary)
{
    // Integers are Elias gamma codes read from the lowest bit of each byte: n zeros, then n + 1
    // bits of value, highest first. Unsigned values are stored plus one, so 0x0C gives the bits 0
    // 0 1 1 0, that is 6, and decodes to 5. Signed values use odd codes for zero and up, even
    // codes for negatives: 0x14 gives 5, which is 2, and 0x04 gives 4, which is -2. The code for
    // 27 takes nine bits and so fills two bytes.
    const IntCase cases[] = {
        {{0x01}, false, 0},           {{0x02}, false, 1},       {{0x0C}, false, 5},
        {{0x70, 0x00}, false, 27},    {{0x00, 0x69, 0x01}, false, 300},
        {{0x01}, true, 0},            {{0x06}, true, 1},        {{0x02}, true, -1},
        {{0x14}, true, 2},            {{0x04}, true, -2},
    };
    for (const IntCase& c : cases)
    {
        std::vector<unsigned char> bytes = c.bytes;
        bytes.push_back(0x7E); // the next field starts right after the integer's last byte
        CCBReader* r = readerOver(bytes);
        EXPECT_EQ(r->readInt(c.isSigned), c.value) << c.value;
        EXPECT_EQ(r->readByte(), 0x7E) << c.value;
        EXPECT_FALSE(r->isFailed());
    }

    // The writer's encoder agrees over the extremes of both ranges.
    for (int64_t v : {0LL, 1LL, 1000LL, 2147483647LL, -2147483648LL, -1000LL})
    {
        SceneBytes b;
        // The lowest value is the hardest case: -2147483648 is stored as code 4294967296, which
        // needs 33 bits, so a 32-bit accumulator would lose it.
        b.sint(static_cast<int32_t>(v));
        // Negative values have no unsigned form. For the others both codes sit back to back,
        // signed first, and the reads below must follow that order.
        if (v >= 0)
            b.uint(static_cast<uint32_t>(v));
        CCBReader* r = readerOver(b.bytes);
        EXPECT_EQ(r->readInt(true), v);
        if (v >= 0)
        {
            EXPECT_EQ(r->readInt(false), v);
        }
        EXPECT_FALSE(r->isFailed());
    }
}

TEST_F(CCBReaderDecodeTest, FloatsAndStrings)
{
    // Each float starts with a type byte. Types 0 to 3 stand for 0, 1, -1 and 0.5 with nothing
    // after them, and type 4 is followed by a signed integer, here 0x14 for 2. Type 5 is followed
    // by a little-endian IEEE float: 00 00 80 3F is 0x3F800000, or 1.0. A string has a two-byte
    // length, high byte first, so 00 03 announces three bytes.
    CCBReader* r = readerOver({0x00, 0x01, 0x02, 0x03, 0x04, 0x14, 0x05, 0x00, 0x00, 0x80, 0x3F, 0x06, 0x00, 0x00,
                               0x20, 0xC1, 0x00, 0x03, 0x61, 0x00, 0x62, 0x00, 0x00, 0x7E});
    EXPECT_FLOAT_EQ(r->readFloat(), 0.0f);
    EXPECT_FLOAT_EQ(r->readFloat(), 1.0f);
    EXPECT_FLOAT_EQ(r->readFloat(), -1.0f);
    EXPECT_FLOAT_EQ(r->readFloat(), 0.5f);
    EXPECT_FLOAT_EQ(r->readFloat(), 2.0f);
    EXPECT_FLOAT_EQ(r->readFloat(), 1.0f);
    EXPECT_FLOAT_EQ(r->readFloat(), -10.0f); // type 6 also carries four bytes
    EXPECT_EQ(r->readUTF8(), "a");           // cut at the zero byte, all 5 bytes consumed
    EXPECT_EQ(r->readUTF8(), "");
    // Reaching this marker shows that the reads before it consumed exactly their own bytes.
    EXPECT_EQ(r->readByte(), 0x7E);
    EXPECT_FALSE(r->isFailed());
}

TEST_F(CCBReaderDecodeTest, Header)
{
    // Four magic bytes, then the version as an unsigned integer (0x0C is 5), then the script flag.
    CCBReader* ok = readerOver({0x69, 0x62, 0x63, 0x63, 0x0C, 0x00});
    EXPECT_TRUE(ok->readHeader());
    EXPECT_FALSE(ok->isJSControlled());

    CCBReader* scripted = readerOver({0x69, 0x62, 0x63, 0x63, 0x0C, 0x01});
    EXPECT_TRUE(scripted->readHeader());
    EXPECT_TRUE(scripted->isJSControlled());
    // The flag has to reach the animation manager as well as the reader.
    EXPECT_TRUE(scripted->getAnimationManager()->isJSControlled());

    // The same magic with 0x14, which is 4 when read as unsigned, so the version alone is refused.
    CCBReader* old = readerOver({0x69, 0x62, 0x63, 0x63, 0x14, 0x00});
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(old->readHeader());
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                ::testing::HasSubstr("WARNING! Incompatible ccbi file version (file: 4 reader: 5)\n"));

    // Only the last magic byte differs, which catches a comparison that stops early.
    EXPECT_FALSE(readerOver({0x69, 0x62, 0x63, 0x64, 0x0C, 0x00})->readHeader());
    EXPECT_FALSE(readerOver({})->readHeader());
}

// Writes two sequences, one with both channels and one with neither, and checks what the animation
// manager holds after the front of the file is read.
TEST_F(CCBReaderDecodeTest, SequencesWithTheirChannels)
{
    SceneFile f;
    f.scriptControlled = true;
    SceneSequence intro;
    intro.duration = 2.0f;
    intro.name = "intro";
    // The ids 3 and 4 differ from the positions 0 and 1, so a lookup by position in place of id
    // would fail.
    intro.id = 3;
    intro.chainedId = 4;
    intro.callbacks = {{0.0f, "onStart", 1}, {1.5f, "onMiddle", 2}};
    intro.sounds = {{0.25f, "ding.wav", 1.0f, -0.5f, 0.75f}};
    SceneSequence idle;
    idle.name = "idle";
    idle.id = 4;
    f.sequences = {intro, idle};
    f.autoPlayId = 3;

    CCBReader* r = readerOver(f.bytes());
    ASSERT_TRUE(readFront(r));
    CCBAnimationManager* m = r->getAnimationManager();
    EXPECT_EQ(m->getAutoPlaySequenceId(), 3);
    ASSERT_EQ(m->getSequences()->count(), 2u);

    CCBSequence* s = m->getSequence(3);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getName(), "intro");
    EXPECT_FLOAT_EQ(s->getDuration(), 2.0f);
    EXPECT_EQ(s->getChainedSequenceId(), 4);
    EXPECT_EQ(m->getSequenceId("idle"), 4);

    CCArray* callbacks = s->getCallbackChannel()->getKeyframes();
    ASSERT_EQ(callbacks->count(), 2u);
    CCBKeyframe* second = static_cast<CCBKeyframe*>(callbacks->objectAtIndex(1));
    EXPECT_FLOAT_EQ(second->getTime(), 1.5f);
    // A callback keyframe's value is an array of strings, the name and then the type number as
    // text.
    CCArray* value = static_cast<CCArray*>(second->getValue());
    EXPECT_STREQ(static_cast<CCString*>(value->objectAtIndex(0))->getCString(), "onMiddle");
    EXPECT_STREQ(static_cast<CCString*>(value->objectAtIndex(1))->getCString(), "2");

    CCArray* sound = static_cast<CCArray*>(
        static_cast<CCBKeyframe*>(s->getSoundChannel()->getKeyframes()->objectAtIndex(0))->getValue());
    // The sound's numbers are also kept as text with six decimals, so 0.75 becomes 0.750000. The
    // order is that of the written fields after the time.
    const char* expected[] = {"ding.wav", "1.000000", "-0.500000", "0.750000"};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_STREQ(static_cast<CCString*>(sound->objectAtIndex(i))->getCString(), expected[i]);

    // The manager also lists the callbacks as type, colon, name, in keyframe order: type 1 with
    // onStart gives 1:onStart.
    CCArray* keyed = m->getKeyframeCallbacks();
    ASSERT_EQ(keyed->count(), 2u);
    EXPECT_STREQ(static_cast<CCString*>(keyed->objectAtIndex(0))->getCString(), "1:onStart");
    EXPECT_STREQ(static_cast<CCString*>(keyed->objectAtIndex(1))->getCString(), "2:onMiddle");

    // A sequence written without callbacks or sounds has null channels, not empty ones, so callers
    // must check before using them. No successor reads back as -1.
    CCBSequence* plain = m->getSequence(4);
    EXPECT_EQ(plain->getCallbackChannel(), nullptr);
    EXPECT_EQ(plain->getSoundChannel(), nullptr);
    EXPECT_EQ(plain->getChainedSequenceId(), -1);
}

// Each keyframe with its bytes; the easing option is present only for eases 2 to 7.
static const int kKeyframeTypes[] = {kCCBPropTypePosition, kCCBPropTypeDegrees, kCCBPropTypeCheck,
                                     kCCBPropTypeByte, kCCBPropTypeColor3, kCCBPropTypeText};

// Builds six keyframes in the order of kKeyframeTypes, each as time, easing, option if the easing
// has one, and value. Nothing in the bytes names the property type, so reading one with the wrong
// type shifts all that follow. Keep the two lists in step.
static std::vector<unsigned char> keyframeBytes()
{
    SceneBytes b;
    b.float32(0.5f); b.uint(0); b.float32(10.0f); b.float32(20.0f);           // position, instant
    b.float32(1.0f); b.uint(2); b.float32(3.0f); b.float32(90.0f);            // degrees, ease in rate 3
    b.float32(1.0f); b.uint(8); b.boolean(true);                              // check, bounce in
    b.float32(1.0f); b.uint(7); b.float32(0.3f); b.byte(200);                 // byte, elastic in-out
    b.float32(1.0f); b.uint(1); b.byte(1); b.byte(2); b.byte(3);              // colour
    // Easing 13 lies above the range with an option, so the keyframe ends right after it. The last
    // byte belongs to no keyframe and marks where reading must stop.
    b.float32(2.0f); b.uint(13); b.byte(0x7E);                                // type without value
    return b.bytes;
}

// Reads the keyframes one after another from a single reader. A value or option of the wrong size
// therefore also spoils the later checks, down to the marker byte at the end.
TEST_F(CCBReaderDecodeTest, KeyframesCarryTheValueOfTheirPropertyType)
{
    CCBReader* r = readerOver(keyframeBytes());

    CCBKeyframe* pos = r->readKeyframe(kCCBPropTypePosition);
    EXPECT_FLOAT_EQ(pos->getTime(), 0.5f);
    CCArray* xy = static_cast<CCArray*>(pos->getValue());
    ASSERT_EQ(xy->count(), 2u);
    EXPECT_FLOAT_EQ(static_cast<CCBValue*>(xy->objectAtIndex(1))->getFloatValue(), 20.0f);

    CCBKeyframe* deg = r->readKeyframe(kCCBPropTypeDegrees);
    EXPECT_EQ(deg->getEasingType(), 2);
    EXPECT_FLOAT_EQ(deg->getEasingOpt(), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<CCBValue*>(deg->getValue())->getFloatValue(), 90.0f);

    CCBKeyframe* check = r->readKeyframe(kCCBPropTypeCheck);
    // Easing 8 has no option, so it stays 0. Trying to read one here would swallow the boolean
    // that follows.
    EXPECT_FLOAT_EQ(check->getEasingOpt(), 0.0f);
    EXPECT_TRUE(static_cast<CCBValue*>(check->getValue())->getBoolValue());

    CCBKeyframe* byte = r->readKeyframe(kCCBPropTypeByte);
    EXPECT_FLOAT_EQ(byte->getEasingOpt(), 0.3f);
    EXPECT_EQ(static_cast<CCBValue*>(byte->getValue())->getByteValue(), 200);

    CCBKeyframe* colour = r->readKeyframe(kCCBPropTypeColor3);
    EXPECT_EQ(static_cast<ccColor3BWapper*>(colour->getValue())->getColor().g, 2);

    // A type with no keyframe value still yields a keyframe, with a null value. That differs from
    // a failed read, which returns no keyframe at all.
    CCBKeyframe* none = r->readKeyframe(kCCBPropTypeText);
    EXPECT_EQ(none->getValue(), nullptr);
    EXPECT_EQ(r->readByte(), 0x7E);
    EXPECT_FALSE(r->isFailed());
}

// A file with every front section in use; the basis of the damaged-input cases.
static std::vector<unsigned char> richFront()
{
    // One sequence with a callback and a sound is enough to give each optional part of the front
    // some bytes, so the cuts made later fall inside all of them.
    SceneFile f;
    f.scriptControlled = true;
    SceneSequence s;
    s.duration = 1.25f;
    s.name = "intro";
    s.id = 0;
    s.chainedId = 0;
    s.callbacks = {{0.5f, "tick", 1}};
    s.sounds = {{0.0f, "pop.wav", 1.0f, 0.0f, 1.0f}};
    f.sequences = {s};
    f.autoPlayId = 0;
    std::vector<unsigned char> bytes = f.bytes();
    return bytes;
}

// Tries each shorter prefix of a valid file. Every one must be refused, and because each reader
// gets a buffer of exactly the cut length, a sanitizer build also reports a read beyond it.
TEST_F(CCBReaderDecodeTest, AFileCutAtAnyByteFailsInsideTheData)
{
    std::vector<unsigned char> whole = richFront();
    CCBReader* full = readerOver(whole);
    ASSERT_TRUE(readFront(full));
    // The position after a full read marks the end of the front. Cuts from here on would leave the
    // header, strings and sequences whole, so readFront would rightly succeed and they are not
    // tried.
    int frontEnd = full->getCurrentByte();

    ::testing::internal::CaptureStdout();
    for (int cut = 0; cut < frontEnd; ++cut)
    {
        CCBReader* r = readerOver(std::vector<unsigned char>(whole.begin(), whole.begin() + cut));
        EXPECT_FALSE(readFront(r)) << "cut at " << cut;
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(CCBReaderDecodeTest, KeyframesCutAtAnyByteFail)
{
    std::vector<unsigned char> whole = keyframeBytes();
    ::testing::internal::CaptureStdout();
    // The largest cut is size - 2, which takes one byte off the last keyframe. A cut of size - 1
    // would drop just the marker, and all the keyframes would still read.
    for (size_t cut = 0; cut + 1 < whole.size(); ++cut) // the last byte is not part of a keyframe
    {
        CCBReader* r = readerOver(std::vector<unsigned char>(whole.begin(), whole.begin() + cut));
        bool allRead = true;
        // The read stands on the left of && so that it runs even after an earlier one failed. This
        // also checks that a failed reader can be asked for more keyframes without harm.
        for (int type : kKeyframeTypes)
            allRead = r->readKeyframe(type) != NULL && allRead;
        EXPECT_FALSE(allRead) << "cut at " << cut;
        EXPECT_TRUE(r->isFailed()) << "cut at " << cut;
    }
    ::testing::internal::GetCapturedStdout();
}

// Gives the reader well-formed bytes with impossible values, and expects failure through the
// reader's own state instead of a crash or a huge allocation.
TEST_F(CCBReaderDecodeTest, HostileFieldsFail)
{
    // A cache index past the cache.
    {
        SceneBytes b;
        for (unsigned char c : {0x69, 0x62, 0x63, 0x63, 0x0C, 0x00})
            b.byte(c);
        b.uint(0); // empty cache
        // One sequence with duration 1 follows. Its name index is the first field that cannot be
        // resolved.
        b.uint(1);
        b.float32(1.0f);
        b.uint(5); // name index 5
        CCBReader* r = readerOver(b.bytes);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(readFront(r));
        EXPECT_THAT(::testing::internal::GetCapturedStdout(), ::testing::HasSubstr("string cache index out of range"));
        // The sequence that failed halfway must not be left in the manager.
        EXPECT_EQ(r->getAnimationManager()->getSequences()->count(), 0u);
    }
    // A gamma code with more leading zeros than 64 bits hold, though the data goes on.
    {
        // Nine zero bytes are 72 leading zeros. The set bits after them mean that the end of the
        // data is not what stops the read, so the limit on the length has to.
        std::vector<unsigned char> bytes(9, 0x00);
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
        CCBReader* r = readerOver(bytes);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(r->readInt(false), 0);
        EXPECT_THAT(::testing::internal::GetCapturedStdout(), ::testing::HasSubstr("longer than 64 bits"));
        // A failed readInt returns 0, which is also a valid value, so only this flag tells the two
        // apart.
        EXPECT_TRUE(r->isFailed());
    }
    // The longest code that fits decodes (cut to 32 bits) instead of failing.
    {
        SceneBytes b;
        // The code is 63 zeros and then 64 ones. Taking one off for the unsigned form leaves
        // 0xFFFFFFFFFFFFFFFE, whose low 32 bits are -2 as an int.
        b.gamma(0xFFFFFFFFFFFFFFFFull);
        CCBReader* r = readerOver(b.bytes);
        EXPECT_EQ(r->readInt(false), -2);
        EXPECT_FALSE(r->isFailed());
    }
    // A count that is negative once cut to 32 bits, and a huge one with nothing behind it.
    for (uint64_t count : {0x100000000ull, 0x7FFFFFFFull + 1})
    {
        SceneBytes b;
        // Less the one added by the unsigned form, the first count is 0xFFFFFFFF, or -1 as an int,
        // and the second is 2147483647. Neither may be used to size the cache or enter any string.
        b.gamma(count);
        CCBReader* r = readerOver(b.bytes);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(r->readStringCache());
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r->getStringCache().empty());
    }
    // A string longer than the data.
    {
        // The length field says 65535 but one byte follows. The result is the same empty string
        // that a zero length gives, so the failure flag has to be checked too.
        CCBReader* r = readerOver({0xFF, 0xFF, 0x61});
        testing::internal::CaptureStdout();
        EXPECT_EQ(r->readUTF8(), "");
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r->isFailed());
    }
}

} // namespace
