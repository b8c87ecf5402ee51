// Data values as the reader hands them to a handler: nothing made for a handler that does not
// ask, and a binary object's bytes and text made once however many places refer to it.
#include "platform_linux/plist/PropertyListReader.h"

#include "support/PropertyListFixture.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace fennec::platform;
using fennec_test::BinaryPlistWriter;
using fennec_test::countedMarker;

namespace {

// Keeps, for each data value in the file's order, its object, size, text and bytes, and where
// the reader held the text and the bytes.
class DataRecorder : public PropertyListHandler
{
public:
    struct Seen
    {
        uint64_t object;
        uint64_t size;
        std::string text;
        bool decodes;
        std::string bytes;
        const void* textAt;
        const void* bytesAt;
    };

    bool beginDictionary(uint64_t) override { return true; }
    bool key(const std::string&) override { return true; }
    bool endDictionary() override { return true; }
    bool beginArray(uint64_t) override { return true; }
    bool endArray() override { return true; }
    bool string(const PropertyListString&, uint64_t) override { return true; }
    bool boolean(bool, uint64_t) override { return true; }
    bool scalar(const PropertyListScalar&, uint64_t) override { return true; }
    bool data(const PropertyListData& value, uint64_t object) override
    {
        const std::string* bytes = value.bytes();
        const std::string& text = value.text();
        seen.push_back(Seen{ object, value.size(), text, bytes != nullptr, bytes ? *bytes : std::string(), &text,
                             static_cast<const void*>(bytes) });
        return true;
    }

    std::vector<Seen> seen;
};

// A handler that keeps no data: the default leaves it out.
class Silent : public DataRecorder
{
public:
    bool data(const PropertyListData& value, uint64_t object) override
    {
        return PropertyListHandler::data(value, object);
    }
};

TEST(PropertyListDataTest, EveryPlaceOfABinaryObjectIsGivenItsOneTextAndBytes)
{
    BinaryPlistWriter writer;
    const std::string bytes("\x00\x01\xfe\xff\x7f", 5);
    const uint64_t data = writer.add(countedMarker(0x40, bytes.size()) + bytes);
    const uint64_t fill = writer.add(std::string(1, '\x0f'));
    const uint64_t top = writer.add(writer.array({ data, fill, data, data }));
    const std::string list = writer.bytes(top);

    DataRecorder recorder;
    ASSERT_EQ(PropertyListOutcome::kRead, readPropertyList(list.data(), list.size(), recorder).result);
    ASSERT_EQ(4u, recorder.seen.size());
    for (size_t i : { 0, 2, 3 }) {
        const DataRecorder::Seen& seen = recorder.seen[i];
        EXPECT_EQ(data, seen.object);
        EXPECT_EQ(5u, seen.size);
        EXPECT_EQ("AAH+/38=", seen.text);
        EXPECT_TRUE(seen.decodes);
        EXPECT_EQ(bytes, seen.bytes);
        // The same text and bytes, where the first place was given them.
        EXPECT_EQ(recorder.seen[0].textAt, seen.textAt);
        EXPECT_EQ(recorder.seen[0].bytesAt, seen.bytesAt);
    }
    // Fill reads as empty data.
    EXPECT_EQ(fill, recorder.seen[1].object);
    EXPECT_EQ(0u, recorder.seen[1].size);
    EXPECT_EQ("", recorder.seen[1].text);
    EXPECT_EQ("", recorder.seen[1].bytes);

    Silent silent;
    EXPECT_EQ(PropertyListOutcome::kRead, readPropertyList(list.data(), list.size(), silent).result);
}

// Asks for a data value's text or bytes at every place, or at the first place alone.
class Asker : public DataRecorder
{
public:
    Asker(bool text, bool everyPlace)
        : m_text(text)
        , m_everyPlace(everyPlace)
    {
    }

    bool data(const PropertyListData& value, uint64_t) override
    {
        if (m_everyPlace || m_places++ == 0) {
            m_length += m_text ? value.text().size() : value.bytes()->size();
        }
        return true;
    }

    size_t length() const { return m_length; }

private:
    const bool m_text;
    const bool m_everyPlace;
    size_t m_places = 0;
    size_t m_length = 0;
};

double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Made once is what keeps a small list that refers to one large object many times cheap: asked
// at each of 20,000 places, the text and the bytes cost about what they cost asked at one.
// Measured in the thread's CPU time (a busy machine does not lengthen it), interleaved, the
// best of three rounds.
TEST(PropertyListDataTest, ABinaryObjectAskedForAtEveryPlaceIsMadeOnce)
{
    BinaryPlistWriter writer(2, 4);
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 + 7);
    }
    const uint64_t data = writer.add(countedMarker(0x40, bytes.size(), 4) + bytes);
    const std::string list = writer.bytes(writer.add(writer.array(std::vector<uint64_t>(20000, data), 2)));

    for (bool text : { true, false }) {
        SCOPED_TRACE(text ? "text" : "bytes");
        double everyPlace = 1e9;
        double firstPlace = 1e9;
        for (int round = 0; round < 3; ++round) {
            for (bool every : { true, false }) {
                Asker asker(text, every);
                const double start = threadSeconds();
                ASSERT_EQ(PropertyListOutcome::kRead, readPropertyList(list.data(), list.size(), asker).result);
                const double seconds = threadSeconds() - start;
                ASSERT_EQ(size_t(every ? 20000 : 1) * (text ? 266668 : 200000), asker.length());
                (every ? everyPlace : firstPlace) = std::min(every ? everyPlace : firstPlace, seconds);
            }
        }
        // Made at each place, the text takes thousands of times as long, the bytes hundreds of times.
        EXPECT_LT(everyPlace, 5 * firstPlace + 0.0005) << "asked at the first place alone: " << firstPlace << " s";
    }
}

TEST(PropertyListDataTest, XmlTextIsTakenWithoutItsBlanksAndDecodedWhenAsked)
{
    struct Case
    {
        const char* element;
        const char* text;
        uint64_t size;
        bool decodes;
        std::string bytes;
    };
    const Case cases[] = {
        { "<data>\n\tAAH+\n  /38=\n</data>", "AAH+/38=", 5, true, std::string("\x00\x01\xfe\xff\x7f", 5) },
        { "<data>aGk=</data>", "aGk=", 2, true, "hi" },
        { "<data>aGVsbG8</data>", "aGVsbG8", 5, true, "hello" },
        { "<data></data>", "", 0, true, "" },
        { "<data/>", "", 0, true, "" },
        // A lone digit makes no byte: the text is kept as written, its bytes do not read.
        { "<data>aGVsb=</data>", "aGVsb=", 3, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string list = std::string("<plist><array>") + c.element + "</array></plist>";
        DataRecorder recorder;
        ASSERT_EQ(PropertyListOutcome::kRead, readPropertyList(list.data(), list.size(), recorder).result);
        ASSERT_EQ(1u, recorder.seen.size());
        EXPECT_EQ(kUnsharedObject, recorder.seen[0].object);
        EXPECT_EQ(c.text, recorder.seen[0].text);
        EXPECT_EQ(c.size, recorder.seen[0].size);
        EXPECT_EQ(c.decodes, recorder.seen[0].decodes);
        EXPECT_EQ(c.bytes, recorder.seen[0].bytes);
    }
}

} // namespace
