// XML events in document order: starts with attributes, texts, ends; entities decoded;
// malformed text and missing files reported as failures.
#include "platform/CCSAXParser.h"

#include "platform/FileServiceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Feeds XML to the parser from memory and from files, and compares the callbacks it makes with an
// expected list. A recorder set as the parser's delegator turns each callback into one line of
// text, so order, attributes and decoded text are checked in a single comparison. The recorder
// must be told beforehand which context pointer to expect, and its list must be emptied between
// parses whose events are compared separately.
USING_NS_FN;

namespace {

class EventRecorder : public CCSAXDelegator
{
public:
    void startElement(void* ctx, const char* name, const char** atts) override
    {
        std::string event = "start " + std::string(name);
        // Names and values alternate in one array that ends with a null pointer, so x="1" is
        // recorded as " [x] [1]".
        for (const char** a = atts; *a != nullptr; ++a) {
            event += " [" + std::string(*a) + "]";
        }
        record(ctx, event);
    }
    void endElement(void* ctx, const char* name) override { record(ctx, "end " + std::string(name)); }
    void textHandler(void* ctx, const char* s, int len) override
    {
        // The text must be zero-terminated as well as counted. A pointer into the middle of the
        // document would make strlen run on past `len`.
        EXPECT_EQ(static_cast<int>(strlen(s)), len);
        record(ctx, "text [" + std::string(s, len) + "]");
    }

    void record(void* ctx, const std::string& event)
    {
        EXPECT_EQ(expectedContext, ctx);
        events.push_back(event);
    }

    void* expectedContext = nullptr;
    std::vector<std::string> events;
};

class CCSAXParserTest : public fennec_test::FileServiceFixture
{
protected:
    bool parseText(const std::string& xml)
    {
        recorder.events.clear();
        // The parser passes itself as the context of each callback, and record() checks that.
        recorder.expectedContext = &parser;
        parser.init("UTF-8");
        parser.setDelegator(&recorder);
        return parser.parse(xml.data(), static_cast<unsigned int>(xml.size()));
    }

    CCSAXParser parser;
    EventRecorder recorder;
};

TEST_F(CCSAXParserTest, DeliversEventsInDocumentOrder)
{
    ASSERT_TRUE(parseText("<?xml version=\"1.0\"?>\n<!-- a comment -->"
                          "<a x=\"1\" y=\"&amp;&lt;\">hi<b/>mid &quot;q&quot;<![CDATA[<raw>]]><!DOCTYPE nope></a>"));
    // The comment and the stray DOCTYPE leave no event, and <b/> gives both a start and an end.
    // The CDATA section arrives as a text of its own, with its angle brackets kept.
    const std::vector<std::string> expected = {
        "start a [x] [1] [y] [&<]",
        "text [hi]",
        "start b",
        "end b",
        "text [mid \"q\"]",
        "text [<raw>]",
        "end a",
    };
    EXPECT_EQ(expected, recorder.events);
}

TEST_F(CCSAXParserTest, MalformedXmlIsAFailureWithoutEvents)
{
    const char* malformed[] = {"<a><b></a>", "<a x=1/>", "<a>", "no xml at all <", ""};
    for (const char* xml : malformed) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(parseText(xml)) << xml;
        testing::internal::GetCapturedStdout();
        // "<a><b></a>" begins with two valid start tags, yet neither is delivered: a failed parse
        // reports nothing, not even the part before the error.
        EXPECT_TRUE(recorder.events.empty()) << xml;
    }
}

TEST_F(CCSAXParserTest, ParsesFilesThroughTheFileService)
{
    game.write("maps/level.tmx", "<map w=\"2\"><layer/></map>");
    game.write("maps/empty.tmx", "");
    // parseText is not used here, so the context and the delegator are set by hand, and the list
    // is cleared by hand further down.
    recorder.expectedContext = &parser;
    parser.setDelegator(&recorder);

    EXPECT_TRUE(parser.parse("maps/level.tmx"));
    EXPECT_EQ((std::vector<std::string>{"start map [w] [2]", "start layer", "end layer", "end map"}), recorder.events);

    recorder.events.clear();
    testing::internal::CaptureStdout();
    // An empty file can be read, but it fails as XML, just like the empty string above.
    EXPECT_FALSE(parser.parse("maps/empty.tmx"));
    EXPECT_FALSE(parser.parse("maps/missing.tmx"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Get data from file(maps/missing.tmx) failed!"));
    EXPECT_TRUE(recorder.events.empty());
}

} // namespace
