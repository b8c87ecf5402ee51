// The boxed values and timeline records a scene file decodes into.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCString.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Each test runs inside an autorelease pool of its own, pushed in SetUp and popped in TearDown, so
// values taken from create() need no release. Objects a test makes with new still have to be
// released by that test.
class CCBRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(CCBRecordsTest, ValuesAnswerForTheirOwnKind)
{
    EXPECT_EQ(CCBValue::create(-7)->getIntValue(), -7);
    EXPECT_EQ(CCBValue::create(-7)->getType(), kIntValue);
    EXPECT_FLOAT_EQ(CCBValue::create(2.5f)->getFloatValue(), 2.5f);
    EXPECT_EQ(CCBValue::create(2.5f)->getType(), kFloatValue);
    EXPECT_TRUE(CCBValue::create(true)->getBoolValue());
    EXPECT_FALSE(CCBValue::create(false)->getBoolValue());
    // 255 is the largest byte, and it must come back as 255 rather than as a negative number
    // through a signed char.
    EXPECT_EQ(CCBValue::create(static_cast<unsigned char>(255))->getByteValue(), 255);
    CCBValue* text = CCBValue::create("");
    EXPECT_EQ(text->getType(), kStringValue);
    EXPECT_STREQ(text->getStringValue(), "");
    EXPECT_STREQ(CCBValue::create("hello")->getStringValue(), "hello");
}

TEST_F(CCBRecordsTest, AGetterOfAnotherKindAnswersZeroAndLogs)
{
    CCBValue* f = CCBValue::create(3.0f);
    CCBValue* b = CCBValue::create(true);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(f->getIntValue(), 0); // the float's bits are not reinterpreted
    EXPECT_EQ(f->getByteValue(), 0);
    EXPECT_FALSE(f->getBoolValue());
    EXPECT_FLOAT_EQ(b->getFloatValue(), 0.0f);
    std::string out = ::testing::internal::GetCapturedStdout();
    // The log quotes the kind the getter wanted, not the kind the value has: asking the float
    // value for an int logs kIntValue.
    EXPECT_THAT(out, ::testing::HasSubstr("mType == kIntValue"));
    EXPECT_THAT(out, ::testing::HasSubstr("mType == kFloatValue"));
}

TEST_F(CCBRecordsTest, ColourWrapperKeepsACopy)
{
    ccColor3B c = {1, 2, 3};
    ccColor3BWapper* w = ccColor3BWapper::create(c);
    // Changing the local colour after create() shows that the wrapper has its own copy, as red
    // stays 1.
    c.r = 9;
    EXPECT_EQ(w->getColor().r, 1);
    EXPECT_EQ(w->getColor().b, 3);
}

TEST_F(CCBRecordsTest, KeyframeAndSequenceKeepWhatTheyHoldAlive)
{
    CCBKeyframe* key = new CCBKeyframe();
    EXPECT_EQ(key->getValue(), nullptr);
    EXPECT_EQ(key->getEasingType(), 0);
    CCString* v = new CCString("v");
    key->setValue(v);
    v->release(); // the keyframe now holds the only reference
    // The count is 1 here, so a setter that released the old value before retaining the new one
    // would destroy v in between.
    key->setValue(v); // the same object again must survive
    EXPECT_EQ(v->retainCount(), 1u);
    EXPECT_STREQ(static_cast<CCString*>(key->getValue())->getCString(), "v");
    key->release();

    CCBSequence* seq = new CCBSequence();
    EXPECT_EQ(seq->getChainedSequenceId(), 0);
    EXPECT_STREQ(seq->getName(), "");
    CCBSequenceProperty* channel = new CCBSequenceProperty();
    EXPECT_EQ(channel->getKeyframes()->count(), 0u);
    seq->setCallbackChannel(channel);
    seq->setCallbackChannel(channel);
    // One reference comes from new and one from the callback channel, because setting the same
    // channel twice adds nothing. The sound channel then makes it 3, clearing the callback channel
    // brings it back to 2, and releasing the sequence leaves 1.
    EXPECT_EQ(channel->retainCount(), 2u);
    seq->setSoundChannel(channel);
    EXPECT_EQ(channel->retainCount(), 3u);
    seq->setCallbackChannel(NULL);
    EXPECT_EQ(seq->getCallbackChannel(), nullptr);
    EXPECT_EQ(channel->retainCount(), 2u);
    seq->release();
    EXPECT_EQ(channel->retainCount(), 1u);
    channel->release();
}

TEST_F(CCBRecordsTest, DataCopiesTheBytes)
{
    unsigned char bytes[] = {1, 2, 3};
    CCData* data = new CCData(bytes, 3);
    bytes[0] = 9;
    EXPECT_EQ(data->getSize(), 3u);
    EXPECT_EQ(data->getBytes()[0], 1);
    data->release();

    CCData* empty = new CCData(NULL, 0);
    EXPECT_EQ(empty->getSize(), 0u);
    // Even without bytes the buffer pointer is expected to be non-null, so emptiness has to be
    // told from getSize().
    EXPECT_NE(empty->getBytes(), nullptr);
    empty->release();
}

} // namespace
