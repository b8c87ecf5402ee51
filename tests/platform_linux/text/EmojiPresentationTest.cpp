// Emoji drawn as a browser draws them: the presentation each character and sequence asks for
// (colour picture or one-colour text glyph), keycaps, joiner and flag sequences as one
// picture, in the text's bitmap and in labels on screen, and one log line for each sequence
// that cannot be drawn as asked. The machine has DejaVu Sans as the system font (with some
// emoji of its own, in one colour), Noto Color Emoji and WenQuanYi Micro Hei (see
// tools/install-deps.sh).
#include "platform_linux/text/TextRasterizer.h"

#include "label_nodes/CCLabelTTF.h"
#include "platform_linux/text/ColourBitmapFont.h"
#include "platform_linux/text/EmojiPresentation.h"
#include "platform_linux/text/TextProblemLines.h"
#include "sprite_nodes/SpriteTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ios>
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

// The decision the itemizer draws each character by, colour picture or not, for the character
// and the one after it, against the Emoji_Presentation property of the Unicode Character
// Database's emoji-data.txt (Unicode 16.0), whose lines the comments quote: the ends of ranges
// and their neighbours, ranges of one character, characters that are emoji but text by
// default, keycap bases, selectors, skin tones and joiners.
TEST(EmojiPresentation, TheDecisionFollowsTheUnicodeEmojiData)
{
    struct Row {
        uint32_t cp;
        uint32_t following;  // 0 at the end of the text
        bool colour;
    };
    const Row rows[] = {
        // 231A..231B ; Emoji_Presentation # watch..hourglass done (the first range)
        {0x2319, 0, false}, {0x231A, 0, true}, {0x231B, 0, true}, {0x231C, 0, false},
        // 23E9..23EC ; fast-forward button..fast down button; 23ED next track: Emoji only
        {0x23E9, 0, true}, {0x23EC, 0, true}, {0x23ED, 0, false},
        // 23F0 ; alarm clock, 23F3 ; hourglass not done; 23EF, 23F1, 23F2: Emoji only
        {0x23EF, 0, false}, {0x23F0, 0, true}, {0x23F1, 0, false}, {0x23F2, 0, false}, {0x23F3, 0, true},
        // 2648..2653 ; Aries..Pisces
        {0x2647, 0, false}, {0x2648, 0, true}, {0x2653, 0, true}, {0x2654, 0, false},
        // 267F ; wheelchair symbol; 267E infinity: Emoji only
        {0x267E, 0, false}, {0x267F, 0, true}, {0x2680, 0, false},
        // 26A1 ; high voltage; 26A0 warning: Emoji only
        {0x26A0, 0, false}, {0x26A1, 0, true}, {0x26A2, 0, false},
        // 27BF ; double curly loop; 2B55 ; hollow red circle
        {0x27BE, 0, false}, {0x27BF, 0, true}, {0x27C0, 0, false}, {0x2B55, 0, true}, {0x2B56, 0, false},
        // 1F004 ; mahjong red dragon, 1F0CF ; joker
        {0x1F003, 0, false}, {0x1F004, 0, true}, {0x1F005, 0, false}, {0x1F0CF, 0, true},
        // 1F1E6..1F1FF ; regional indicator symbol letter a..z
        {0x1F1E5, 0, false}, {0x1F1E6, 0, true}, {0x1F1FF, 0, true}, {0x1F200, 0, false},
        // 1F300..1F320 ; cyclone..shooting star; 1F321 thermometer: Emoji only
        {0x1F320, 0, true}, {0x1F321, 0, false},
        // 1F3F4 ; black flag; 1F3F3 white flag and 1F3F5 rosette: Emoji only
        {0x1F3F3, 0, false}, {0x1F3F4, 0, true}, {0x1F3F5, 0, false},
        // 1F3FB..1F3FF ; light skin tone..dark skin tone (within 1F3F8..1F43E)
        {0x1F3FB, 0, true}, {0x1F3FF, 0, true},
        // 1F6C5 ; left luggage; 1F6C6 is not an emoji
        {0x1F6C5, 0, true}, {0x1F6C6, 0, false},
        // 1F90C..1F93A, 1F93C..1F945, 1F947..1F9FF: 1F93B and 1F946 are not emoji
        {0x1F90B, 0, false}, {0x1F90C, 0, true}, {0x1F93A, 0, true}, {0x1F93B, 0, false}, {0x1F93C, 0, true},
        {0x1F946, 0, false}, {0x1F947, 0, true},
        // 1FAF0..1FAF8 ; hand with index finger and thumb crossed..rightwards pushing hand (the last)
        {0x1FAF0, 0, true}, {0x1FAF8, 0, true}, {0x1FAF9, 0, false},
        // Emoji text by default: copyright, red heart, smiling face, left-right arrow
        {0x00A9, 0, false}, {0x2764, 0, false}, {0x263A, 0, false}, {0x2194, 0, false},
        // Keycaps: digits, '#' and '*' before U+20E3, and nothing else
        {'0', 0x20E3, true}, {'9', 0x20E3, true}, {'#', 0x20E3, true}, {'*', 0x20E3, true},
        {'/', 0x20E3, false}, {':', 0x20E3, false}, {'A', 0x20E3, false}, {'1', 0, false},
        // U+FE0F asks for emoji, U+FE0E for text, whatever the character's default
        {0x263A, 0xFE0F, true}, {'A', 0xFE0F, true}, {0x1F600, 0xFE0E, false}, {0x231A, 0xFE0E, false},
        // 1F3FB..1F3FF after a character ask for emoji; 1F3FA (amphora) and 1F400 (rat) do not
        {0x261D, 0x1F3FB, true}, {0x261D, 0x1F3FF, true}, {0x261D, 0x1F3FA, false}, {0x261D, 0x1F400, false},
        // A joiner after a character asks for nothing: the character keeps its default
        {0x2764, 0x200D, false}, {0x1F600, 0x200D, true}, {'A', 0x200D, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(wantsColour(row.cp, presentationOf(row.cp, row.following)), row.colour)
            << std::hex << "U+" << row.cp << " before U+" << row.following;
    }
}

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
        {"U+26A1, a range of one character, in the text font too", "\xE2\x9A\xA1", true, 1},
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

    // After a joiner, a character the colour font lacks is drawn by the text font, as if the
    // joiner were not there.
    EXPECT_TRUE(samePixels(drawn("\xF0\x9F\x98\x80\xE2\x80\x8D" "A"), drawn("\xF0\x9F\x98\x80" "A")));
}

class EmojiLabels : public fennec_test::SpriteFixture
{
protected:
    static constexpr int kFrameSize = 96;

    // The label drawn in the middle of a cleared frame: the frame's pixels.
    std::vector<uint8_t> onScreen(fennec::CCLabelTTF* label)
    {
        fennec_test::ScratchFramebuffer framebuffer(kFrameSize, kFrameSize);
        EXPECT_TRUE(framebuffer.complete());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        project2D(kFrameSize);
        label->setPosition(fennec::ccp(kFrameSize / 2, kFrameSize / 2));
        label->visit();
        fennec::ccGLFlushPendingDraws();
        return framebuffer.read();
    }

    // Opaque pixels in colours of their own: none in text drawn in red or black.
    static int colourful(const std::vector<uint8_t>& frame)
    {
        int count = 0;
        for (size_t i = 0; i < frame.size(); i += 4) {
            count += frame[i + 3] > 128 && (frame[i + 1] > 8 || frame[i + 2] > 8);
        }
        return count;
    }
};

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
    for (const Row& row : rows) {
        fennec::CCLabelTTF* label = fennec::CCLabelTTF::create(row.text, "Helvetica", 24);
        label->setFontFillColor(fennec::ccRED);
        const std::vector<uint8_t> frame = onScreen(label);
        int red = 0;
        for (size_t i = 0; i < frame.size(); i += 4) {
            red += frame[i] > 128 && frame[i + 1] == 0 && frame[i + 2] == 0;
        }
        if (row.colour) {
            EXPECT_GT(colourful(frame), 50) << row.text;
        } else {
            EXPECT_EQ(colourful(frame), 0) << row.text;
            EXPECT_GT(red, 20) << row.text;
        }
    }
}

// The font's fill colour is the text's alone; the node's colour tints all the label draws,
// emoji with the text.
TEST_F(EmojiLabels, TheNodeColourTintsEmojiAndTheFillColourDoesNot)
{
    for (const bool nodeColour : {false, true}) {
        fennec::CCLabelTTF* label = fennec::CCLabelTTF::create("a\xF0\x9F\x98\x80", "Helvetica", 24);
        if (nodeColour) {
            label->setColor(fennec::ccBLACK);
        } else {
            label->setFontFillColor(fennec::ccBLACK);
        }
        const std::vector<uint8_t> frame = onScreen(label);
        int black = 0;
        for (size_t i = 0; i < frame.size(); i += 4) {
            black += frame[i + 3] > 128 && frame[i] < 8 && frame[i + 1] < 8 && frame[i + 2] < 8;
        }
        if (nodeColour) {
            EXPECT_EQ(colourful(frame), 0);
            EXPECT_GT(black, 150);  // the letter and the face
        } else {
            EXPECT_GT(colourful(frame), 50);
            EXPECT_GT(black, 20);  // the letter
        }
    }
}

namespace {

void drawAll(std::initializer_list<const char*> texts)
{
    for (const char* text : texts) {
        drawn(text);
    }
}

} // namespace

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
            "A\xE2\x83\xA3",                              // U+20E3 on a letter asks for nothing
            "\xF0\x9F\x98\x80\xE2\x80\x8D" "A",         // a letter after a joiner: text
        }),
        ::testing::ElementsAre(
            "emoji U+0041 U+FE0F U+20E3 is drawn in one colour: no colour emoji font has it",
            "emoji U+1F600 U+200D U+1F600 is drawn as 2 pictures: Noto Color Emoji has no picture of the whole "
            "sequence",
            "emoji U+1F600 U+0301 is drawn with a missing glyph: Noto Color Emoji has no picture of part of it",
            "text-style U+231A U+FE0E is drawn in colour: no text font has it",
            "emoji U+10FFFD U+FE0F is drawn as a missing-glyph box: no installed font has it"));
}

// A sequence is logged once for each reason it cannot be drawn as asked, whatever the label's
// font: a picture no installed font has, then in the font the game ships it in, which has the
// pictures but no picture of them joined, is two problems; the same problem in other fonts is
// one.
TEST(EmojiPresentation, EachReasonASequenceCannotBeDrawnIsLoggedOnceWhateverTheFont)
{
    fennec_test::TemporaryDirectory game;
    const fennec_test::Bytes pictures = fennec_test::gamePicturesFont();
    const std::string shipped = game.write("fonts/Pictures.ttf", std::string(pictures.begin(), pictures.end()));
    // The game's picture, as emoji, joined to another.
    const std::string picture = std::string(fennec_test::kGamePicture) + "\xEF\xB8\x8F";
    const std::string joined = picture + "\xE2\x80\x8D" + picture;
    const std::string marked = "\xF0\x9F\x98\x80\xCC\x81";  // U+1F600 and a combining acute
    struct Drawn {
        std::string text;
        std::string font;  // a name, or the file of a font the game ships
    };
    struct Row {
        const char* name;
        std::vector<Drawn> drawn;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"the game's pictures joined, before and after its font is loaded",
         {{joined, "Helvetica"}, {joined, shipped}, {joined, "Helvetica"}, {joined, shipped}},
         {"emoji U+1FC00 U+FE0F U+200D U+1FC00 U+FE0F is drawn as a missing-glyph box: no installed font has it",
          "emoji U+1FC00 U+FE0F U+200D U+1FC00 U+FE0F is drawn as 2 pictures: Game Pictures has no picture of "
          "the whole sequence"}},
        {"an emoji with a mark no font draws on it, in three label fonts",
         {{marked, "Helvetica"}, {marked, "Noto Color Emoji"}, {marked, "WenQuanYi Micro Hei"}},
         {"emoji U+1F600 U+0301 is drawn with a missing glyph: Noto Color Emoji has no picture of part of it"}},
    };
    for (const Row& row : rows) {
        auto drawAll = [&] {
            for (const Drawn& d : row.drawn) {
                TextStyle style;
                style.fontName = d.font;
                style.fontFile = d.font == shipped ? shipped : "";
                style.fontSize = kSize;
                TextBitmap bitmap;
                rasterizeText(d.text.c_str(), style, bitmap);
            }
        };
        EXPECT_PROBLEMS_LOGGED(drawAll(), ::testing::ElementsAreArray(row.lines)) << row.name;
    }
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
