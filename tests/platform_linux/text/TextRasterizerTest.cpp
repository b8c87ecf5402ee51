// The text rasteriser against the sizing, alignment and padding rules the engine relies on,
// with the installed system font.
#include "platform_linux/text/TextRasterizer.h"

#include <gtest/gtest.h>

#include "platform_linux/text/ColourBitmapFont.h"
#include "support/NotRegularFiles.h"
#include "support/PipeWatch.h"
#include "support/TemporaryDirectory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace fennec::platform_text;

namespace {

struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};

// Bounding box of the pixels whose channel `c` is above the threshold.
Ink inkOf(const TextBitmap& b, int c = 3, int threshold = 0)
{
    Ink ink;
    for (uint32_t y = 0; y < b.height; ++y) {
        for (uint32_t x = 0; x < b.width; ++x) {
            if (b.pixels[(size_t(y) * b.width + x) * 4 + c] > threshold) {
                ink.left = std::min(ink.left, int(x));
                ink.right = std::max(ink.right, int(x));
                ink.top = std::min(ink.top, int(y));
                ink.bottom = std::max(ink.bottom, int(y));
            }
        }
    }
    return ink;
}

TextBitmap render(const char* text, const TextStyle& style)
{
    TextBitmap b;
    EXPECT_TRUE(rasterizeText(text, style, b)) << text;
    return b;
}

TextStyle styleOf(int size, int boxW = 0, int boxH = 0, unsigned align = 0x11)
{
    TextStyle s;
    s.fontName = "Helvetica";
    s.fontSize = size;
    s.boxWidth = boxW;
    s.boxHeight = boxH;
    s.alignment = align;
    return s;
}

} // namespace

TEST(TextRasterizer, BitmapSizeFollowsBoxTextAndPadding)
{
    struct Row {
        const char* name;
        int boxW, boxH;
        bool stroke;
        float strokeSize;
        bool shadow;
        float offX, offY;
        uint32_t width, height;
    } rows[] = {
        {"box only", 100, 50, false, 0, false, 0, 0, 102, 52},
        {"odd box", 101, 49, false, 0, false, 0, 0, 102, 50},
        {"stroke 1.5", 100, 50, true, 1.5f, false, 0, 0, 104, 54},
        {"shadow -3,-4", 100, 50, false, 0, true, -3, -4, 105, 56},
        {"shadow 3,4", 100, 50, false, 0, true, 3, 4, 105, 56},
        {"stroke beats small shadow", 100, 50, true, 4, true, 1.7f, -2.9f, 106, 56},
    };
    for (const Row& r : rows) {
        TextStyle s = styleOf(12, r.boxW, r.boxH);
        s.stroke = r.stroke;
        s.strokeSize = r.strokeSize;
        s.shadow = r.shadow;
        s.shadowOffsetX = r.offX;
        s.shadowOffsetY = r.offY;
        TextBitmap b = render("Hi", s);
        EXPECT_EQ(b.width, r.width) << r.name;
        EXPECT_EQ(b.height, r.height) << r.name;
    }
}

TEST(TextRasterizer, WithoutABoxTheBitmapIsTheTextMadeEvenPlusTwo)
{
    TextBitmap b = render("Hello", styleOf(20));
    ASSERT_GT(b.textWidth, 0);
    EXPECT_EQ(b.textHeight, b.lineHeight);
    EXPECT_EQ(int(b.width), b.textWidth / 2 * 2 + 2);
    EXPECT_EQ(int(b.height), b.textHeight / 2 * 2 + 2);
    EXPECT_EQ(b.family, kSystemFontFamily);
}

TEST(TextRasterizer, VerticalNibbleMovesTheTextDown)
{
    const int boxH = 100;
    TextBitmap top = render("Hi", styleOf(20, 200, boxH, 0x11));
    TextBitmap centre = render("Hi", styleOf(20, 200, boxH, 0x31));
    TextBitmap bottom = render("Hi", styleOf(20, 200, boxH, 0x21));
    TextBitmap other = render("Hi", styleOf(20, 200, boxH, 0x01));  // anything else is bottom
    const int spare = boxH - top.textHeight;
    EXPECT_EQ(top.verticalStart, 0);
    EXPECT_EQ(centre.verticalStart, spare / 2);
    EXPECT_EQ(bottom.verticalStart, spare);
    EXPECT_EQ(other.verticalStart, spare);
    EXPECT_EQ(inkOf(centre).top - inkOf(top).top, spare / 2);
    EXPECT_EQ(inkOf(bottom).top - inkOf(top).top, spare);
}

TEST(TextRasterizer, TextTallerThanTheBoxStartsAtTheTop)
{
    for (unsigned align : {0x11u, 0x33u, 0x22u}) {
        TextBitmap b = render("Hi", styleOf(30, 100, 10, align));
        EXPECT_EQ(b.verticalStart, 0) << std::hex << align;
        EXPECT_GE(int(b.height), b.textHeight);
    }
}

TEST(TextRasterizer, HorizontalNibbleAlignsEachLineInTheBox)
{
    TextBitmap left = render("Hi", styleOf(20, 200, 40, 0x11));
    TextBitmap right = render("Hi", styleOf(20, 200, 40, 0x12));
    TextBitmap centre = render("Hi", styleOf(20, 200, 40, 0x13));
    const Ink l = inkOf(left), r = inkOf(right), c = inkOf(centre);
    ASSERT_TRUE(l.any() && r.any() && c.any());
    EXPECT_LT(l.left, 4);
    EXPECT_GT(r.right, int(right.width) - 5);
    const int middle = (c.left + c.right) / 2;
    EXPECT_NEAR(middle, int(centre.width) / 2, 3);
    // The same glyphs, only moved.
    EXPECT_EQ(r.right - r.left, l.right - l.left);
}

TEST(TextRasterizer, EveryPixelIsPremultiplied)
{
    TextStyle s = styleOf(24, 160, 80, 0x33);
    s.fillColor[0] = 1.0f;
    s.fillColor[1] = 0.5f;
    s.fillColor[2] = 0.2f;
    s.stroke = true;
    s.strokeSize = 2.0f;
    s.strokeColor[2] = 1.0f;
    s.shadow = true;
    s.shadowOffsetX = 3;
    s.shadowOffsetY = -2;
    s.shadowBlur = 3;
    TextBitmap b = render("Premultiplied text, wrapped", s);
    size_t inked = 0;
    for (size_t i = 0; i < size_t(b.width) * b.height; ++i) {
        const unsigned char* p = &b.pixels[i * 4];
        ASSERT_LE(p[0], p[3]) << "pixel " << i;
        ASSERT_LE(p[1], p[3]) << "pixel " << i;
        ASSERT_LE(p[2], p[3]) << "pixel " << i;
        inked += p[3] != 0;
    }
    EXPECT_GT(inked, 100u);
}

TEST(TextRasterizer, UnknownFontRendersLikeTheSystemFont)
{
    TextStyle unknown = styleOf(18);
    unknown.fontName = "No Such Font Anywhere";
    TextStyle system = styleOf(18);
    system.fontName = kSystemFontFamily;
    TextBitmap a = render("Fallback", unknown);
    TextBitmap b = render("Fallback", system);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    EXPECT_EQ(0, memcmp(a.pixels.get(), b.pixels.get(), size_t(a.width) * a.height * 4));
    EXPECT_EQ(resolveFontFamily("No Such Font Anywhere"), kSystemFontFamily);
}

TEST(TextRasterizer, InstalledFontsAreFoundByFamilyFullNameOrPath)
{
    EXPECT_EQ(resolveFontFamily("DejaVu Serif"), "DejaVu Serif");
    EXPECT_EQ(resolveFontFamily("dejavu serif"), "DejaVu Serif");
    EXPECT_EQ(resolveFontFamily("DejaVu Sans Mono Bold"), "DejaVu Sans Mono");
    // A font given as a path names the font of its bare file name.
    EXPECT_EQ(resolveFontFamily("fonts/DejaVu Serif.ttf"), "DejaVu Serif");
}

// A font file the game ships is read from the descriptor opened and checked once: once used,
// its family is found by name. A pipe, a link to a device or a folder named as a font file
// draws as the system font, without waiting on the pipe.
TEST(TextRasterizer, ShippedFontFilesAreReadOnceCheckedAndFoundByFamilyAfterwards)
{
    fennec_test::TemporaryDirectory game;
    const std::string family = "Shipped Squares";
    const fennec_test::Bytes font =
        fennec_test::colourBitmapFont(family, { 16 }, { { 'A', 0xFF0000FF, 1, 0, 14, 14, 16 } });
    const std::string shipped = game.write("fonts/Squares.ttf", std::string(font.begin(), font.end()));
    const fennec_test::NotRegularFiles others = fennec_test::makeNotRegularFiles(game.path(), ".ttf");
    const auto draw = [](const std::string& fontFile) {
        TextStyle style = styleOf(16);
        style.fontName = fontFile;
        style.fontFile = fontFile;
        return render("AA", style);
    };
    const auto pixels = [](const TextBitmap& b) {
        return std::vector<unsigned char>(b.pixels.get(), b.pixels.get() + size_t(b.width) * b.height * 4);
    };
    const std::vector<unsigned char> system = pixels(render("AA", styleOf(16)));

    EXPECT_EQ(resolveFontFamily(family), kSystemFontFamily) << "before the file was used";
    fennec_test::PipeWatch watch({ others.pipe }, game.path() + "watch");
    for (const std::string& path : others.all()) {
        const std::vector<unsigned char> drawn = pixels(draw(path));
        watch.step();
        EXPECT_EQ(drawn, system) << path;
    }
    EXPECT_FALSE(watch.waited()) << "a font was waited on";
    // The shipped font's squares are red; the system font draws white.
    const TextBitmap squares = draw(shipped);
    EXPECT_GT(inkOf(squares, 0, 200).right, inkOf(squares, 1, 200).right) << "not drawn in the shipped font";
    EXPECT_EQ(resolveFontFamily(family), family) << "after the file was used";
}

TEST(TextRasterizer, ShadowOffsetMovesTheTextAwayFromItsShadow)
{
    TextStyle plain = styleOf(20);
    plain.fillColor[1] = plain.fillColor[2] = 0.0f;  // red text over a black shadow
    TextStyle downLeft = plain;
    downLeft.shadow = true;
    downLeft.shadowOffsetX = -3;
    downLeft.shadowOffsetY = -4;
    TextStyle upRight = downLeft;
    upRight.shadowOffsetX = 3;
    upRight.shadowOffsetY = 4;

    const Ink base = inkOf(render("Shadow", plain), 0, 64);
    const Ink moved = inkOf(render("Shadow", downLeft), 0, 64);
    const Ink lowered = inkOf(render("Shadow", upRight), 0, 64);
    EXPECT_EQ(moved.left, base.left + 3);
    EXPECT_EQ(moved.top, base.top);
    EXPECT_EQ(lowered.left, base.left);
    EXPECT_EQ(lowered.top, base.top + 4);

    // The shadow itself: alpha without red where the offset points.
    TextBitmap b = render("Shadow", downLeft);
    const Ink all = inkOf(b);
    EXPECT_LT(all.left, moved.left);
    EXPECT_GT(all.bottom, moved.bottom);
}

TEST(TextRasterizer, StrokeDrawsItsColourAroundTheGlyphs)
{
    TextStyle s = styleOf(30);
    s.fillColor[0] = s.fillColor[1] = s.fillColor[2] = 0.0f;
    s.stroke = true;
    s.strokeSize = 2.0f;
    s.strokeColor[0] = s.strokeColor[1] = 0.0f;
    s.strokeColor[2] = 1.0f;
    TextBitmap stroked = render("O", s);
    const Ink blue = inkOf(stroked, 2, 200);
    ASSERT_TRUE(blue.any());
    s.stroke = false;
    TextBitmap plain = render("O", s);
    EXPECT_EQ(plain.width + 2, stroked.width);
    const Ink bare = inkOf(plain);
    EXPECT_GT(blue.right - blue.left, bare.right - bare.left);
}

TEST(TextRasterizer, WrapsAtSpacesAndBreaksLongWords)
{
    TextBitmap one = render("aaa bbb ccc", styleOf(16));
    TextBitmap wrapped = render("aaa bbb ccc", styleOf(16, one.textWidth / 2));
    EXPECT_EQ(wrapped.textHeight, 3 * wrapped.lineHeight);
    EXPECT_LE(wrapped.textWidth, one.textWidth / 2);

    TextBitmap word = render("WWWWWWWWWWWW", styleOf(16, 40));
    EXPECT_GT(word.textHeight, word.lineHeight);
    EXPECT_LE(word.textWidth, 40);

    TextBitmap lines = render("one\ntwo\n\nfour", styleOf(16));
    EXPECT_EQ(lines.textHeight, 4 * lines.lineHeight);
    // The box height keeps only the whole lines that fit (at least one).
    TextBitmap clipped = render("aaa bbb ccc", styleOf(16, one.textWidth / 2, wrapped.lineHeight * 2 + 1));
    EXPECT_EQ(clipped.textHeight, 2 * clipped.lineHeight);
}

TEST(TextRasterizer, ShapingAppliesKerningAndCombiningMarks)
{
    const int a = render("A", styleOf(40)).textWidth;
    const int v = render("V", styleOf(40)).textWidth;
    EXPECT_LT(render("AV", styleOf(40)).textWidth, a + v);
    // e + COMBINING ACUTE ACCENT is one cluster as wide as the e.
    EXPECT_EQ(render("e\xcc\x81", styleOf(40)).textWidth, render("e", styleOf(40)).textWidth);
    // Right-to-left Arabic draws ink.
    EXPECT_TRUE(inkOf(render("\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", styleOf(24))).any());
}

TEST(TextRasterizer, BadTextAndHugeBoxes)
{
    // Not UTF-8: measured as nothing, a transparent 2 x 2 bitmap.
    TextBitmap bad = render("\xff\xfe broken", styleOf(20));
    EXPECT_EQ(bad.width, 2u);
    EXPECT_EQ(bad.height, 2u);
    EXPECT_FALSE(inkOf(bad).any());

    TextBitmap out;
    EXPECT_FALSE(rasterizeText(nullptr, styleOf(12), out));
    EXPECT_FALSE(rasterizeText("Hi", styleOf(12, 100000, 100000), out));
    EXPECT_FALSE(rasterizeText("Hi", styleOf(12, 16000, 16000), out));  // 1 GiB of pixels
    EXPECT_EQ(out.pixels, nullptr);
}

namespace {

bool samePixels(const TextBitmap& a, const TextBitmap& b)
{
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels.get(), a.pixels.get() + size_t(a.width) * a.height * 4, b.pixels.get());
}

} // namespace

// The system font (the one "Arial" resolves to here) has no CJK; the test machine has a CJK
// font (fonts-wqy-microhei, see tools/install-deps.sh). A character no font has draws as
// the chosen face's missing-glyph box.
TEST(TextRasterizer, CharactersTheFaceLacksComeFromAFontThatHasThem)
{
    const TextBitmap box = render("\xF4\x8F\xBF\xBD", styleOf(20));  // U+10FFFD, in no font
    ASSERT_TRUE(inkOf(box).any()) << "the missing glyph draws a box";

    const char* const drawn[] = {
        "\xE6\x97\xA5",  // 日
        "\xE8\xAA\x9E",  // 語
        "\xE3\x83\x86",  // テ
        "\xD8\xB9",      // ع, which the system font has itself
    };
    for (const char* text : drawn) {
        const TextBitmap glyph = render(text, styleOf(20));
        EXPECT_TRUE(inkOf(glyph).any()) << text;
        EXPECT_FALSE(samePixels(glyph, box)) << text << " drew as the missing-glyph box";
    }

    // The whole label: seven characters in the fallback font measure as seven of its
    // ideographs (about one em each), not as seven boxes of the system font.
    const TextBitmap label = render("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
                                    "\xE3\x83\x88",
                                    styleOf(20));
    const TextBitmap boxes = render("\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD"
                                    "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD",
                                    styleOf(20));
    EXPECT_FALSE(samePixels(label, boxes));
    EXPECT_NEAR(label.textWidth, 7 * 20, 7);
    EXPECT_EQ(label.family, box.family) << "the label still names the face it asked for";
}

TEST(TextRasterizer, MixedScriptsKeepTheirOrderAndTheLineHoldsEveryFace)
{
    const TextStyle style = styleOf(20);
    const TextBitmap latin = render("Ab", style);
    const TextBitmap cjk = render("\xE6\x97\xA5", style);
    const TextBitmap arabic = render("\xD8\xB9\xD8\xB1\xD8\xA8", style);
    const TextBitmap mixed = render("Ab\xE6\x97\xA5\xD8\xB9\xD8\xB1\xD8\xA8", style);
    // Each run keeps its own advance: the whole is the sum of its parts.
    EXPECT_NEAR(mixed.textWidth, latin.textWidth + cjk.textWidth + arabic.textWidth, 3);
    EXPECT_GE(mixed.lineHeight, std::max(latin.lineHeight, cjk.lineHeight));
    EXPECT_EQ(latin.lineHeight, render("Ab", style).lineHeight);

    // The ideograph's ink lies between the Latin and the Arabic ink.
    const Ink latinInk = inkOf(latin);
    const Ink mixedInk = inkOf(mixed);
    EXPECT_EQ(mixedInk.left, latinInk.left);
    EXPECT_GT(mixedInk.right, latin.textWidth + cjk.textWidth);

    // Punctuation after right-to-left text, with nothing right-to-left after it, follows it
    // to the right: the Arabic word draws exactly as it does alone.
    const TextBitmap word = render("\xD8\xA8\xD8\xA8", style);
    const TextBitmap exclaimed = render("\xD8\xA8\xD8\xA8 !", style);
    int differing = 0;
    for (uint32_t y = 0; y < word.height; ++y) {
        for (int x = 0; x < word.textWidth; ++x) {
            differing += word.pixels[(size_t(y) * word.width + x) * 4 + 3] !=
                         exclaimed.pixels[(size_t(y) * exclaimed.width + x) * 4 + 3];
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(TextRasterizer, CaretStopsFollowTheDrawnAdvances)
{
    const TextStyle style = styleOf(20);
    std::vector<float> stops;
    struct Row {
        const char* text;
        size_t count;
    };
    const Row rows[] = {
        { "", 1 },
        { "\xFF" "ab", 1 },                                // not UTF-8: nothing measured
        { "ab", 3 },
        { "e\xCC\x81x", 4 },                               // e + combining acute: one cluster
        { "a\xE6\x97\xA5\xD8\xB9\xD8\xB1", 5 },           // Latin, fallback CJK, Arabic
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(measureCaretStops(row.text, style, stops)) << row.text;
        ASSERT_EQ(stops.size(), row.count) << row.text;
        EXPECT_EQ(stops.front(), 0.0f) << row.text;
        EXPECT_TRUE(std::is_sorted(stops.begin(), stops.end())) << row.text;
        if (row.count > 1) {
            EXPECT_EQ(static_cast<int>(std::ceil(stops.back())), render(row.text, style).textWidth) << row.text;
        }
    }
    ASSERT_TRUE(measureCaretStops("e\xCC\x81x", style, stops));
    EXPECT_EQ(stops[1], stops[0]) << "the mark stands with its base";
    EXPECT_GT(stops[2], stops[1]);
}

namespace {

// The machine has a colour emoji font (fonts-noto-color-emoji, see tools/install-deps.sh): a
// bitmap font with one fixed size, drawn scaled to the text's size.
const char* const kPartyPopper = "\xF0\x9F\x8E\x89";  // U+1F389

// Inked pixels in columns [fromX, toX) that no shade of the fill colour gives: a premultiplied
// shade is the fill colour times its alpha.
int untintedPixels(const TextBitmap& b, const TextStyle& style, int fromX, int toX)
{
    int untinted = 0;
    for (uint32_t y = 0; y < b.height; ++y) {
        for (int x = std::max(fromX, 0); x < std::min(toX, int(b.width)); ++x) {
            const unsigned char* p = &b.pixels[(size_t(y) * b.width + x) * 4];
            bool shade = true;
            for (int c = 0; c < 3; ++c) {
                shade = shade && std::abs(p[c] - style.fillColor[c] * p[3]) <= 2.0f;
            }
            untinted += p[3] > 128 && !shade;
        }
    }
    return untinted;
}

TextStyle tinted(int size, float r, float g, float b)
{
    TextStyle s = styleOf(size);
    s.fillColor[0] = r;
    s.fillColor[1] = g;
    s.fillColor[2] = b;
    return s;
}

} // namespace

TEST(TextRasterizer, ColourEmojiKeepTheirColoursBesideTintedText)
{
    const std::string text = std::string("Go ") + kPartyPopper;
    std::vector<float> stops;
    ASSERT_TRUE(measureCaretStops(text.c_str(), styleOf(24), stops));
    ASSERT_EQ(stops.size(), 5u);
    const int emojiLeft = int(stops[3]);

    const TextStyle redStyle = tinted(24, 1, 0, 0);
    const TextBitmap red = render(text.c_str(), redStyle);
    const TextBitmap blue = render(text.c_str(), tinted(24, 0, 0, 1));
    // The Latin letters take the fill colour and nothing else.
    for (uint32_t y = 0; y < red.height; ++y) {
        for (int x = 0; x < emojiLeft; ++x) {
            const unsigned char* p = &red.pixels[(size_t(y) * red.width + x) * 4];
            ASSERT_EQ(p[1], 0) << x << "," << y;
            ASSERT_EQ(p[2], 0) << x << "," << y;
        }
    }
    // The emoji is a picture of its own colours, not the tint and not a missing-glyph box
    // (which would be drawn in the tint).
    EXPECT_GT(untintedPixels(red, redStyle, emojiLeft, int(red.width)), 100);
    int colourful = 0;
    for (uint32_t y = 0; y < red.height; ++y) {
        for (int x = emojiLeft; x < int(red.width); ++x) {
            const unsigned char* p = &red.pixels[(size_t(y) * red.width + x) * 4];
            colourful += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
        }
    }
    EXPECT_GT(colourful, 50) << "the emoji lost its colours";
    int sameInBoth = 0;
    int inked = 0;
    for (uint32_t y = 0; y < red.height; ++y) {
        for (int x = emojiLeft + 1; x < int(red.width); ++x) {
            const size_t i = (size_t(y) * red.width + x) * 4;
            inked += red.pixels[i + 3] > 0;
            sameInBoth += red.pixels[i + 3] > 0 && std::equal(&red.pixels[i], &red.pixels[i + 4], &blue.pixels[i]);
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(sameInBoth, inked) << "the fill colour tinted the emoji";
    for (size_t i = 0; i < size_t(red.width) * red.height; ++i) {
        const unsigned char* p = &red.pixels[i * 4];
        ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) << "pixel " << i << " is not premultiplied";
    }

    // Drawn at the text's size: about an em tall, twice as tall at twice the size.
    const Ink at20 = inkOf(render(kPartyPopper, styleOf(20)));
    const Ink at40 = inkOf(render(kPartyPopper, styleOf(40)));
    const int height20 = at20.bottom - at20.top + 1;
    const int height40 = at40.bottom - at40.top + 1;
    EXPECT_GE(height20, 16);
    EXPECT_LE(height20, 26);
    EXPECT_NEAR(height40, 2 * height20, 3);
}

// Skin tones belong to the emoji before them: one picture, one cluster. U+261D is in the
// system font as well, which lacks the tones: the pair goes to the emoji font together.
TEST(TextRasterizer, SkinTonesMakeOnePictureWithTheirEmoji)
{
    const char* const bases[] = {"\xF0\x9F\x91\x8D", "\xE2\x98\x9D"};  // U+1F44D, U+261D
    const char* const tones[] = {"\xF0\x9F\x8F\xBB", "\xF0\x9F\x8F\xBC", "\xF0\x9F\x8F\xBD", "\xF0\x9F\x8F\xBE",
                                 "\xF0\x9F\x8F\xBF"};  // U+1F3FB ... U+1F3FF
    const TextStyle style = styleOf(20);
    const int emojiWidth = render(kPartyPopper, style).textWidth;
    for (const char* base : bases) {
        for (const char* tone : tones) {
            const std::string pair = std::string(base) + tone;
            const TextBitmap drawn = render(pair.c_str(), style);
            EXPECT_EQ(drawn.textWidth, emojiWidth) << "U+" << std::hex << int(base[0] & 0xFF) << " " << pair;
            EXPECT_GT(untintedPixels(drawn, style, 0, int(drawn.width)), 100) << pair;
            std::vector<float> stops;
            ASSERT_TRUE(measureCaretStops(pair.c_str(), style, stops));
            ASSERT_EQ(stops.size(), 3u) << pair;
            EXPECT_EQ(stops[1], 0.0f) << pair << ": the tone stands apart from its emoji";
        }
    }
}

// Each character the system font lacks comes from a font that has it, however many different
// fallback fonts one process (or one text) needs.
TEST(TextRasterizer, EachFallbackFontDrawsWhatItHas)
{
    const TextStyle style = styleOf(20);
    const TextBitmap box = render("\xF4\x8F\xBF\xBD", style);  // U+10FFFD, in no font
    const char* const ideograph = "\xE6\x97\xA5";               // 日, from the CJK font
    for (int round = 0; round < 2; ++round) {
        const TextBitmap cjk = render(ideograph, style);
        EXPECT_FALSE(samePixels(cjk, box)) << "round " << round;
        EXPECT_NEAR(cjk.textWidth, 20, 1) << "round " << round;
        const TextBitmap emoji = render(kPartyPopper, style);
        EXPECT_GT(untintedPixels(emoji, style, 0, int(emoji.width)), 100) << "round " << round;
    }
    const std::string mixed = std::string(ideograph) + kPartyPopper + ideograph;
    const TextBitmap both = render(mixed.c_str(), style);
    EXPECT_EQ(both.textWidth, 2 * render(ideograph, style).textWidth + render(kPartyPopper, style).textWidth);
    EXPECT_GT(untintedPixels(both, style, 0, int(both.width)), 100);
}

// A symbol after fallback text stays with the fallback font only when that font has it.
// U+2318 is in the system font and not in the CJK font.
TEST(TextRasterizer, SymbolsAfterFallbackTextComeFromAFaceThatHasThem)
{
    const TextStyle style = styleOf(20);
    const TextBitmap ideograph = render("\xE6\x97\xA5", style);
    const TextBitmap symbol = render("\xE2\x8C\x98", style);
    const TextBitmap both = render("\xE6\x97\xA5\xE2\x8C\x98", style);
    ASSERT_EQ(both.height, symbol.height);
    ASSERT_EQ(both.textWidth, ideograph.textWidth + symbol.textWidth);
    // The symbol's pixels are those it has alone, not the CJK font's missing-glyph box.
    int differing = 0;
    for (uint32_t y = 0; y < symbol.height; ++y) {
        for (int x = 0; x < symbol.textWidth; ++x) {
            differing += symbol.pixels[(size_t(y) * symbol.width + x) * 4 + 3] !=
                         both.pixels[(size_t(y) * both.width + ideograph.textWidth + x) * 4 + 3];
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(TextRasterizer, TextTooLargeIsRefusedWithTheSizeItNeeds)
{
    TextBitmap out;
    const std::string longText(100000, 'x');
    EXPECT_FALSE(rasterizeText(longText.c_str(), styleOf(12), out));
    EXPECT_GT(out.refusedWidth, uint64_t(kMaxTextBitmapSide));
    EXPECT_GT(out.refusedHeight, 12u);
    EXPECT_LT(out.refusedHeight, 40u);
    EXPECT_EQ(out.pixels, nullptr);

    // A font too large for any bitmap is refused before it is measured or drawn.
    EXPECT_FALSE(rasterizeText("Hi", styleOf(1000000000), out));
    EXPECT_EQ(out.refusedWidth, 0u);
    EXPECT_EQ(out.refusedHeight, 1000000000u);

    // The limit a style sets holds, and a text within it is drawn.
    TextStyle small = styleOf(12);
    small.maxSide = 32;
    EXPECT_FALSE(rasterizeText("A line wider than 32 pixels", small, out));
    EXPECT_GT(out.refusedWidth, 32u);
    EXPECT_TRUE(rasterizeText("ok", small, out));
    EXPECT_EQ(out.refusedWidth, 0u);
    EXPECT_LE(out.width, 32u);
}

// Faces at their sizes and drawn glyphs are kept between texts, a face at several sizes at
// once, and dropped when many sizes pass: each size draws at its own size, and what is drawn
// stays the same. (Sizes no other test uses: nothing of theirs is kept yet.)
TEST(TextRasterizer, EachSizeDrawsAtItsOwnSizeAndTheSameAfterOthers)
{
    const char* const text = "Wq% \xE6\x97\xA5";
    render("a", styleOf(23));  // the face at 23 first, then at 37
    const TextBitmap large = render(text, styleOf(37));
    const TextBitmap small = render(text, styleOf(23));
    EXPECT_NEAR(small.textWidth * 37.0, large.textWidth * 23.0, 2 * 37.0);
    const Ink smallInk = inkOf(small);
    const Ink largeInk = inkOf(large);
    EXPECT_NEAR((smallInk.bottom - smallInk.top + 1) * 37.0, (largeInk.bottom - largeInk.top + 1) * 23.0, 3 * 37.0);

    TextStyle stroked = styleOf(23);
    stroked.stroke = true;
    stroked.strokeSize = 1.0f;
    const TextBitmap smallStroked = render(text, stroked);
    for (int size = 5; size < 60; ++size) {
        TextStyle other = styleOf(size);
        other.fontName = size % 3 == 0 ? "DejaVu Serif" : size % 3 == 1 ? "DejaVu Sans Mono" : "DejaVu Sans";
        render(text, other);
    }
    EXPECT_TRUE(samePixels(render(text, styleOf(23)), small));
    EXPECT_TRUE(samePixels(render(text, stroked), smallStroked));
}

// Short text shaped once is shaped the same when it comes back, at its own face and size:
// the same stops as the same text shaped where it can't have been kept (with 30 spaces after
// it, too long to keep), whatever was shaped between.
TEST(TextRasterizer, TextThatComesBackIsShapedAsTheFirstTime)
{
    auto spacedText = [](const char* text) { return std::string(text) + std::string(30, ' '); };
    const char* const texts[] = {"AVAWAY", "office", "To, Ty.", "x\xCC\x81q\xCC\xA3", "7",
                                 "0123456789012345678901"};
    const char* const fonts[] = {"DejaVu Sans", "DejaVu Serif"};
    std::vector<float> kept;
    std::vector<float> whole;
    std::vector<float> small;
    for (int round = 0; round < 2; ++round) {
        for (const char* font : fonts) {
            for (int size : {12, 19}) {
                for (const char* text : texts) {
                    TextStyle style = styleOf(size);
                    style.fontName = font;
                    ASSERT_TRUE(measureCaretStops(text, style, kept));
                    ASSERT_TRUE(measureCaretStops(spacedText(text).c_str(), style, whole));
                    ASSERT_LE(kept.size(), whole.size());
                    for (size_t i = 0; i < kept.size(); ++i) {
                        EXPECT_EQ(kept[i], whole[i]) << text << " in " << font << " at " << size << ", stop " << i;
                    }
                    // Trailing spaces take no room: the same picture, marks where they were.
                    EXPECT_TRUE(samePixels(render(text, style), render(spacedText(text).c_str(), style)))
                        << text << " in " << font << " at " << size;
                    if (size == 19) {
                        style.fontSize = 12;
                        ASSERT_TRUE(measureCaretStops(text, style, small));
                        EXPECT_NEAR(kept.back() * 12.0f, small.back() * 19.0f, 19.0f * 1.5f) << text;
                    }
                }
            }
        }
    }
    TextStyle sans = styleOf(19);
    sans.fontName = fonts[0];
    TextStyle serif = styleOf(19);
    serif.fontName = fonts[1];
    ASSERT_TRUE(measureCaretStops("office", sans, kept));
    ASSERT_TRUE(measureCaretStops("office", serif, whole));
    EXPECT_NE(kept, whole) << "each face shapes its own text";
}
