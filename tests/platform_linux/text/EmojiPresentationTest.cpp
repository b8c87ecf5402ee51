// Emoji drawn as a browser draws them: the presentation each character and sequence asks for
// (colour picture or one-colour text glyph), keycaps, joiner and flag sequences as one
// picture, in the text's bitmap and in labels on screen, and one log line for each sequence
// that cannot be drawn as asked. The machine has DejaVu Sans as the system font (with some
// emoji of its own, in one colour), Noto Color Emoji and WenQuanYi Micro Hei (see
// tools/install-deps.sh).
#include "platform_linux/text/TextRasterizer.h"

#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/MisuseCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace fennec::platform_text;

namespace {

constexpr int kSize = 32;

TextBitmap drawn(const std::string& text, const char* font = "Helvetica")  // the system font
{
    TextStyle style;
    style.fontName = font;
    style.fontSize = kSize;
    // Pure red: text drawn in one colour has no green or blue at all, while every picture of
    // the colour font, even a grey one (the family, U+00A9), has some.
    style.fillColor[1] = style.fillColor[2] = 0.0f;
    TextBitmap bitmap;
    EXPECT_TRUE(rasterizeText(text.c_str(), style, bitmap)) << text;
    return bitmap;
}

const unsigned char* pixel(const TextBitmap& b, uint32_t x, uint32_t y)
{
    return &b.pixels[(size_t(y) * b.width + x) * 4];
}

// Inked pixels in colours of their own: none in text drawn in the red fill.
int colourfulPixels(const TextBitmap& b)
{
    int colourful = 0;
    for (uint32_t y = 0; y < b.height; ++y) {
        for (uint32_t x = 0; x < b.width; ++x) {
            const unsigned char* p = pixel(b, x, y);
            colourful += p[3] > 128 && (p[1] > 8 || p[2] > 8);
        }
    }
    return colourful;
}

bool samePixels(const TextBitmap& a, const TextBitmap& b)
{
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels.get(), a.pixels.get() + size_t(a.width) * a.height * 4, b.pixels.get());
}

// Separate pictures: runs of columns with ink, split by columns without.
int pictures(const TextBitmap& b)
{
    int count = 0;
    bool inPicture = false;
    for (uint32_t x = 0; x < b.width; ++x) {
        bool inked = false;
        for (uint32_t y = 0; y < b.height && !inked; ++y) {
            inked = pixel(b, x, y)[3] > 32;
        }
        count += inked && !inPicture;
        inPicture = inked;
    }
    return count;
}

} // namespace

TEST(EmojiPresentation, EachCharacterAndSequenceIsDrawnAsItAsks)
{
    struct Row {
        const char* name;
        const char* text;
        bool colour;
        int pictures;
    };
    const Row rows[] = {
        {"letter", "A", false, 1},
        {"U+1F600, emoji by default, in the text font too", "\xF0\x9F\x98\x80", true, 1},
        {"U+1F602, emoji by default, in the text font too", "\xF0\x9F\x98\x82", true, 1},
        {"U+2764 U+FE0F", "\xE2\x9D\xA4\xEF\xB8\x8F", true, 1},
        {"U+263A U+FE0F", "\xE2\x98\xBA\xEF\xB8\x8F", true, 1},
        {"U+00A9 U+FE0F", "\xC2\xA9\xEF\xB8\x8F", true, 1},
        {"U+2764, text by default", "\xE2\x9D\xA4", false, 1},
        {"U+263A, text by default", "\xE2\x98\xBA", false, 1},
        {"U+00A9, text by default", "\xC2\xA9", false, 1},
        {"U+2194, text by default", "\xE2\x86\x94", false, 1},
        {"digit alone", "1", false, 1},
        {"'#' alone", "#", false, 1},
        {"'*' alone", "*", false, 1},
        {"U+263A U+FE0E", "\xE2\x98\xBA\xEF\xB8\x8E", false, 1},
        {"U+1F600 U+FE0E", "\xF0\x9F\x98\x80\xEF\xB8\x8E", false, 1},
        {"keycap 1", "1\xEF\xB8\x8F\xE2\x83\xA3", true, 1},
        {"keycap #", "#\xEF\xB8\x8F\xE2\x83\xA3", true, 1},
        {"keycap *", "*\xEF\xB8\x8F\xE2\x83\xA3", true, 1},
        {"keycap 1 without U+FE0F", "1\xE2\x83\xA3", true, 1},
        {"two keycaps", "1\xEF\xB8\x8F\xE2\x83\xA3" "2\xEF\xB8\x8F\xE2\x83\xA3", true, 2},
        {"skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF", true, 1},
        {"family", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", true, 1},
        {"rainbow flag: U+1F3F3 U+FE0F U+200D U+1F308", "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88",
         true, 1},
        {"regional indicator pair", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", true, 1},
        {"tag sequence (Scotland)",
         "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4"
         "\xF3\xA0\x81\xBF",
         true, 1},
        {"joiner sequence without U+FE0F: U+1F9D1 U+200D U+2695", "\xF0\x9F\xA7\x91\xE2\x80\x8D\xE2\x9A\x95", true,
         1},
        {"joiner sequence the font doesn't know", "\xF0\x9F\x98\x80\xE2\x80\x8D\xF0\x9F\x98\x80", true, 2},
    };
    const int emojiWidth = drawn("\xF0\x9F\x8E\x89").textWidth;  // U+1F389, in the colour font only
    ASSERT_GT(emojiWidth, kSize / 2);
    for (const Row& row : rows) {
        const TextBitmap b = drawn(row.text);
        if (row.colour) {
            EXPECT_GT(colourfulPixels(b), 50) << row.name << ": drawn in one colour";
            // Each picture takes one emoji's advance: nothing of the sequence is drawn beside it.
            EXPECT_EQ(b.textWidth, row.pictures * emojiWidth) << row.name;
        } else {
            EXPECT_EQ(colourfulPixels(b), 0) << row.name << ": drawn in colour";
        }
        EXPECT_EQ(pictures(b), row.pictures) << row.name;
    }
}

// One-colour glyphs stay one colour beside emoji, and U+FE0E finds one whatever the label's
// font: the system font's when the label's font lacks the character or is the colour font.
TEST(EmojiPresentation, TextGlyphsStayTextBesideEmojiAndInAnyLabelFont)
{
    // U+263A U+FE0E: the same pixels as U+263A, text by default.
    const TextBitmap plain = drawn("\xE2\x98\xBA");
    EXPECT_TRUE(samePixels(drawn("\xE2\x98\xBA\xEF\xB8\x8E"), plain));

    // Text, an emoji by default, text: three pictures, whose advances add up.
    const TextBitmap letters = drawn("ab");
    const TextBitmap mixed = drawn("a\xF0\x9F\x98\x80" "b");
    const TextBitmap emoji = drawn("\xF0\x9F\x98\x80");
    EXPECT_EQ(mixed.textWidth, letters.textWidth + emoji.textWidth);
    EXPECT_EQ(pictures(mixed), 3);
    EXPECT_GT(colourfulPixels(mixed), 50);

    // A label font without U+2600, which the system font has in one colour and the colour
    // font as a picture: U+FE0E takes the one-colour glyph, alone and after an emoji.
    const char* const cjk = "WenQuanYi Micro Hei";
    const TextBitmap sun = drawn("\xE2\x98\x80\xEF\xB8\x8E", cjk);
    EXPECT_EQ(pictures(sun), 1);
    EXPECT_EQ(colourfulPixels(sun), 0);
    const TextBitmap emojiThenSun = drawn("\xF0\x9F\x98\x80\xE2\x98\x80\xEF\xB8\x8E", cjk);
    EXPECT_EQ(emojiThenSun.textWidth, emoji.textWidth + sun.textWidth);
    EXPECT_EQ(colourfulPixels(emojiThenSun), colourfulPixels(emoji));

    // A label in the colour font itself: emoji are its pictures, U+FE0E still the text glyph.
    const char* const colourFont = "Noto Color Emoji";
    EXPECT_GT(colourfulPixels(drawn("\xE2\x98\xBA\xEF\xB8\x8F", colourFont)), 50);
    const TextBitmap textInColourFont = drawn("\xE2\x98\xBA\xEF\xB8\x8E", colourFont);
    EXPECT_EQ(colourfulPixels(textInColourFont), 0);
    EXPECT_EQ(textInColourFont.textWidth, plain.textWidth);
}

using EmojiLabels = fennec_test::SpriteFixture;

// Labels draw glyph by glyph where they can: text with a colour picture in it still shows it,
// and text asking for one-colour glyphs shows none, on screen.
TEST_F(EmojiLabels, ShowThePresentationTheirTextAsksFor)
{
    struct Row {
        const char* text;
        bool colour;
    };
    const Row rows[] = {
        {"a\xF0\x9F\x98\x80" "b", true},            // U+1F600 between letters
        {"1\xEF\xB8\x8F\xE2\x83\xA3", true},        // keycap 1
        {"\xE2\x9D\xA4\xEF\xB8\x8F", true},         // U+2764 U+FE0F
        {"a\xE2\x98\xBA" "b", false},               // U+263A, text by default
        {"\xF0\x9F\x98\x80\xEF\xB8\x8E", false},   // U+1F600 U+FE0E
    };
    const int size = 96;
    for (const Row& row : rows) {
        fennec::CCLabelTTF* label = fennec::CCLabelTTF::create(row.text, "Helvetica", 24);
        label->setFontFillColor(fennec::ccRED);
        fennec_test::ScratchFramebuffer framebuffer(size, size);
        ASSERT_TRUE(framebuffer.complete());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        project2D(size);
        label->setPosition(fennec::ccp(size / 2, size / 2));
        label->visit();
        fennec::ccGLFlushPendingDraws();
        const std::vector<uint8_t> frame = framebuffer.read();
        int red = 0;
        int colourful = 0;
        for (size_t i = 0; i < frame.size(); i += 4) {
            red += frame[i] > 128 && frame[i + 1] == 0 && frame[i + 2] == 0;
            colourful += frame[i + 3] > 128 && (frame[i + 1] > 8 || frame[i + 2] > 8);
        }
        if (row.colour) {
            EXPECT_GT(colourful, 50) << row.text;
        } else {
            EXPECT_EQ(colourful, 0) << row.text;
            EXPECT_GT(red, 20) << row.text;
        }
    }
}

namespace {

// The engine's log lines in `output`, without their prefixes.
std::vector<std::string> problemLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    const std::string prefix = "Fennec: fennec: ";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

void drawAll(std::initializer_list<const char*> texts)
{
    for (const char* text : texts) {
        drawn(text);
    }
}

} // namespace

// The statement runs in a process of its own (each problem is logged once per process); the
// emoji problems it logs, one a line, must match.
#define EXPECT_PROBLEMS_LOGGED(statement, matcher)                                                               \
    EXPECT_EXIT(                                                                                                 \
        {                                                                                                        \
            ::fennec_test::routeStdoutToStderr();                                                                \
            statement;                                                                                           \
            fflush(stdout);                                                                                      \
            _exit(0);                                                                                            \
        },                                                                                                       \
        ::testing::ExitedWithCode(0), ::testing::ResultOf(problemLines, matcher))

TEST(EmojiPresentation, EachSequenceThatCannotBeDrawnAsAskedIsLoggedOnceWithItsReason)
{
    EXPECT_PROBLEMS_LOGGED(
        drawAll({
            "A\xEF\xB8\x8F\xE2\x83\xA3",                     // a keycap on a letter
            "A\xEF\xB8\x8F\xE2\x83\xA3",                     // again: no new line
            "x A\xEF\xB8\x8F\xE2\x83\xA3 y",                 // in other text: no new line
            "\xF0\x9F\x98\x80\xE2\x80\x8D\xF0\x9F\x98\x80",  // U+1F600 U+200D U+1F600
            "\xF0\x9F\x98\x80\xCC\x81",                      // U+1F600 and a combining acute
            "\xE2\x8C\x9A\xEF\xB8\x8E",                      // U+231A U+FE0E: no text font has it
            "\xF4\x8F\xBF\xBD\xEF\xB8\x8F",                  // U+10FFFD U+FE0F: no font has it
            "Plain text, \xF0\x9F\x98\x80, 1\xEF\xB8\x8F\xE2\x83\xA3 and \xC2\xA9",  // all as asked
            "\xF0\x9F\x98\x80\xE2\x80\x8D\xF0\x9F\x98\x80",  // again: no new line
        }),
        ::testing::ElementsAre(
            "emoji U+0041 U+FE0F U+20E3 is drawn in one colour: no colour emoji font has it",
            "emoji U+1F600 U+200D U+1F600 is drawn as 2 pictures: Noto Color Emoji has no picture of the whole "
            "sequence",
            "emoji U+1F600 U+0301 is drawn with a missing glyph: Noto Color Emoji has no picture of part of it",
            "text-style U+231A U+FE0E is drawn in colour: no text font has it",
            "emoji U+10FFFD U+FE0F is drawn as a missing-glyph box: no installed font has it"));
}

// Hostile text may hold any number of distinct problems: the log of them ends in one line.
TEST(EmojiPresentation, ManyDistinctProblemsEndInOneLastLine)
{
    auto drawMany = [] {
        for (uint32_t cp = 0xF0000; cp < 0xF0000 + 300; ++cp) {
            // A code point no font has, asking for emoji presentation.
            const char text[] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                                 char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F)), '\xEF', '\xB8', '\x8F', 0};
            drawn(text);
        }
    };
    EXPECT_PROBLEMS_LOGGED(
        drawMany(),
        ::testing::AllOf(::testing::SizeIs(257),
                         ::testing::Contains("emoji U+F00FF U+FE0F is drawn as a missing-glyph box: no installed font "
                                             "has it"),
                         ::testing::Not(::testing::Contains(::testing::HasSubstr("U+F0100"))),
                         ::testing::Contains("more emoji cannot be drawn as asked; no more of them are logged")));
}
