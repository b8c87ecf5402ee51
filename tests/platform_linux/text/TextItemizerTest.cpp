// Hostile text, as a game's chat may show it, laid out in time linear in its length: a
// character under thousands of marks, joiners or selectors keeps the first 30; emoji joined
// past any emoji's length are drawn in parts; each such text is drawn with one log line, and
// the rest of the text as it would be.
#include "platform_linux/text/TextRasterizer.h"

#include "platform_linux/text/TextProblemLines.h"
#include "support/SpeedComparison.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace fennec::platform_text;
using fennec_test::compareSpeeds;
using fennec_test::SpeedBound;
using fennec_test::SpeedComparison;

namespace {

const std::string kAcute = "\xCC\x81";                  // U+0301, a combining mark
const std::string kJoiner = "\xE2\x80\x8D";             // U+200D
const std::string kEmojiSelector = "\xEF\xB8\x8F";      // U+FE0F
const std::string kNoFontHasIt = "\xF0\x9F\xAB\xBF";    // U+1FAFF, a picture no font has
const std::string kGrinning = "\xF0\x9F\x98\x80";       // U+1F600
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

std::string repeated(const std::string& unit, size_t times)
{
    std::string text;
    text.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

size_t characters(const std::string& utf8)
{
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A chat window's line: wrapped in a box as wide as a phone's screen, in small type, so that
// filling the long texts' bitmaps takes little of the time.
TextStyle chatStyle()
{
    TextStyle style;
    style.fontName = "Helvetica";  // the system font
    style.fontSize = 8;
    style.boxWidth = 960;
    return style;
}

bool samePixels(const TextBitmap& a, const TextBitmap& b)
{
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels.get(), a.pixels.get() + size_t(a.width) * a.height * 4, b.pixels.get());
}

// Plain prose (a chat line) of the given number of characters.
std::string plainText(size_t characters)
{
    const std::string sentence = "The fox jumps over 12,345 lazy dogs at 01:23. ";
    std::string text = repeated(sentence, characters / sentence.size());
    return text + sentence.substr(0, characters - text.size());
}

struct Hostile {
    const char* name;
    std::string text;
    // Text as long that is not hostile: the same units apart, where the hostile text joins
    // them, else plain text.
    std::string control;
};

// What used to hold a label and a text field for seconds (the time of both on the development
// machine, before), or was refused for a size its parts do not have.
std::vector<Hostile> hostileTexts()
{
    auto joinedAndApart = [](const char* name, const std::string& start, const std::string& unit, size_t units) {
        return Hostile{name, start + repeated(unit, units), start + repeated(unit + " ", units)};
    };
    auto withPlain = [](const char* name, const std::string& text) {
        return Hostile{name, text, plainText(characters(text))};
    };
    return {
        joinedAndApart("16,000 units of U+1FAFF U+FE0F U+200D, joined (2.6 s)", "Hi ",
                       kNoFontHasIt + kEmojiSelector + kJoiner, 16000),
        joinedAndApart("16,000 units of 'a' U+FE0F U+200D (2.1 s)", "", "a" + kEmojiSelector + kJoiner, 16000),
        withPlain("one letter under 50,000 combining marks (8.3 s)", "a" + repeated(kAcute, 50000) + " b"),
        withPlain("U+1F600 and 50,000 joiners (6.1 s)", kGrinning + repeated(kJoiner, 50000)),
        withPlain("U+1F600 and 50,000 U+FE0F (6.1 s)", kGrinning + repeated(kEmojiSelector, 50000)),
        joinedAndApart("6,000 families joined (refused for its size)", "", kFamily + kJoiner, 6000),
        joinedAndApart("16,000 units of U+1F600 U+FE0F U+200D, joined (3.0 s)", "",
                       kGrinning + kEmojiSelector + kJoiner, 16000),
    };
}

// What a label and a text field do with the text: draw it, and measure it for the caret.
void layOut(const std::string& text, const TextStyle& style)
{
    TextBitmap bitmap;
    std::vector<float> stops;
    rasterizeText(text.c_str(), style, bitmap);
    measureCaretStops(text.c_str(), style, stops);
}

} // namespace

// A freeze is the fault here: each text took seconds to lay out. Each is timed against text as
// long that is not hostile, in interleaved rounds of the same run, by the processor time of the
// thread that lays it out (a busy machine slows both alike, and waiting for a core counts for
// neither), and must take no more than five times as long, with 50 ms to spare for texts that
// take almost nothing. How long either takes is the benchmark's to tell
// (fennec_bench_text_layout).
TEST(TextItemizer, HostileTextIsLaidOutAsFastAsTextThatIsNot)
{
    const TextStyle style = chatStyle();
    for (const Hostile& hostile : hostileTexts()) {
        TextBitmap bitmap;
        // Nothing else is lost: the text is drawn, not refused for a size it does not have.
        EXPECT_TRUE(rasterizeText(hostile.text.c_str(), style, bitmap)) << hostile.name;
        EXPECT_GT(bitmap.textHeight, 0) << hostile.name;
        // A text field measures the same text, with a caret stop before every character.
        std::vector<float> stops;
        EXPECT_TRUE(measureCaretStops(hostile.text.c_str(), style, stops)) << hostile.name;
        EXPECT_EQ(stops.size(), characters(hostile.text) + 1) << hostile.name;

        SpeedBound bound;
        bound.ratio = 5;
        bound.slackSeconds = 0.05;
        const SpeedComparison timed = compareSpeeds([&] { layOut(hostile.control, style); },
                                                    [&] { layOut(hostile.text, style); }, bound);
        EXPECT_TRUE(timed.held()) << hostile.name << ": " << timed;
    }
}

TEST(TextItemizer, EachHostileTextIsLoggedInOneLine)
{
    auto drawAll = [] {
        TextBitmap bitmap;
        for (const Hostile& hostile : hostileTexts()) {
            rasterizeText(hostile.text.c_str(), chatStyle(), bitmap);
        }
    };
    // A line names at most 16 code points.
    const std::string joinedUnknown = "U+1FAFF U+FE0F U+200D U+1FAFF U+FE0F U+200D U+1FAFF U+FE0F U+200D U+1FAFF "
                                      "U+FE0F U+200D U+1FAFF U+FE0F U+200D U+1FAFF ...";
    const std::string joinedLetters = "U+0061 U+FE0F U+200D U+0061 U+FE0F U+200D U+0061 U+FE0F U+200D U+0061 U+FE0F "
                                      "U+200D U+0061 U+FE0F U+200D U+0061 ...";
    const std::string families = "U+1F468 U+200D U+1F469 U+200D U+1F467 U+200D U+1F468 U+200D U+1F469 U+200D U+1F467 "
                                 "U+200D U+1F468 U+200D U+1F469 U+200D ...";
    const std::string joinedGrinning = "U+1F600 U+FE0F U+200D U+1F600 U+FE0F U+200D U+1F600 U+FE0F U+200D U+1F600 "
                                       "U+FE0F U+200D U+1F600 U+FE0F U+200D U+1F600 ...";
    auto under = [](const char* base, const char* mark) {
        std::string named = base;
        for (int i = 0; i < 15; ++i) {
            named += std::string(" ") + mark;
        }
        return named + " ...";
    };
    const std::string tooMany = "is drawn without 49970 marks: a character carries at most 30";
    EXPECT_PROBLEMS_LOGGED(
        drawAll(),
        ::testing::ElementsAre(
            "emoji " + joinedUnknown + " is drawn as a missing-glyph box: no installed font has it",
            "emoji " + joinedLetters + " is drawn in one colour: no colour emoji font has it",
            "text " + under("U+0061", "U+0301") + " " + tooMany, "text " + under("U+1F600", "U+200D") + " " + tooMany,
            "text " + under("U+1F600", "U+FE0F") + " " + tooMany,
            "emoji " + families + " is drawn as 6 pictures: Noto Color Emoji has no picture of the whole sequence",
            "emoji " + joinedGrinning +
                " is drawn as 16 pictures: Noto Color Emoji has no picture of the whole sequence"));
}

// Unicode's stream-safe limit: a character carries at most 30 combining marks, and so no more
// joiners, selectors, skin tones or tags either; those past the 30th are not drawn.
TEST(TextItemizer, ACharacterCarriesAtMostThirtyMarks)
{
    // At the foot of a tall box, the marks stacked over the letter stay in the bitmap.
    TextStyle style = chatStyle();
    style.fontSize = 24;
    style.boxWidth = 64;
    style.boxHeight = 1200;
    style.alignment = 0x21;
    auto drawnUnder = [&](size_t marks) {
        TextBitmap bitmap;
        EXPECT_TRUE(rasterizeText(("a" + repeated(kAcute, marks) + "b").c_str(), style, bitmap)) << marks;
        return bitmap;
    };
    const TextBitmap thirty = drawnUnder(30);
    EXPECT_FALSE(samePixels(drawnUnder(29), thirty));
    EXPECT_TRUE(samePixels(drawnUnder(31), thirty));
    EXPECT_TRUE(samePixels(drawnUnder(1000), thirty));

    // A mark left out stands where the one before it does: the caret steps over it.
    std::vector<float> kept;
    std::vector<float> withDropped;
    ASSERT_TRUE(measureCaretStops(("a" + repeated(kAcute, 30) + "b").c_str(), style, kept));
    ASSERT_TRUE(measureCaretStops(("a" + repeated(kAcute, 32) + "b").c_str(), style, withDropped));
    ASSERT_EQ(kept.size(), 33u);
    ASSERT_EQ(withDropped.size(), 35u);
    std::vector<float> expected(kept.begin(), kept.begin() + 31);
    expected.insert(expected.end(), {kept[30], kept[30]});
    expected.insert(expected.end(), kept.begin() + 31, kept.end());
    EXPECT_EQ(withDropped, expected);
}
