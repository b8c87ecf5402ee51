// Bitmap fonts: the description parser (line ends, glyph, kerning and padding values), the
// shared configurations, damaged files, and the label's glyph layout, wrapping, alignment,
// scale, texts the plain walk would lose step with, and the glyphs read back from GL.
#include "label_nodes/CCLabelBMFont.h"

#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/GLTestContext.h"
#include "support/MisuseCheck.h"
#include "support/SpriteSheetFixtures.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

using namespace fennec;
using namespace fennec_test;
using ::testing::HasSubstr;

namespace {

class CCLabelBMFontTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        writeFileBytes(game.path() + "page.png", fontPagePng(standardGlyphs()));
        game.write("font.fnt", fntText(standardGlyphs(), {}, "page.png"));
        game.write("kerned.fnt", fntText(standardGlyphs(), {{'A', 'B', -3}}, "page.png"));
    }

    void TearDown() override
    {
        CCLabelBMFont::purgeCachedData();
        SpriteFixture::TearDown();
    }

    template <typename F>
    static std::string logOf(F code)
    {
        ::testing::internal::CaptureStdout();
        code();
        return ::testing::internal::GetCapturedStdout();
    }

    // Visible glyphs by line (their y position), left to right, as the characters they show.
    static std::vector<std::string> lines(CCLabelBMFont* label, const std::string& text)
    {
        std::map<float, std::map<float, char>, std::greater<float>> byLine;
        for (unsigned int i = 0; i < 256; ++i) {
            if (CCSprite* glyph = label->glyphAt(i)) {
                const unsigned int column = static_cast<unsigned int>(glyph->getTextureRect().origin.x / 8);
                byLine[glyph->getPosition().y][glyph->getPosition().x] = "ABCDE "[column];
            }
        }
        (void)text;
        std::vector<std::string> result;
        for (const auto& line : byLine) {
            std::string chars;
            for (const auto& glyph : line.second) {
                chars += glyph.second;
            }
            result.push_back(chars);
        }
        return result;
    }

    static float rightEdge(CCSprite* glyph) { return glyph->getPosition().x + glyph->getContentSize().width / 2; }
};

} // namespace

TEST_F(CCLabelBMFontTest, TheDescriptionParsesTheSameWithEitherLineEnd)
{
    const std::vector<FontGlyph> glyphs = {{65, 10, 20, 30, 40, -2, 5, 28, 0}, {86, 0, 0, 4, 4, 0, 0, 4, 0}};
    game.write("lf.fnt", fntText(glyphs, {{65, 86, -3}}, "page.png"));
    game.write("crlf.fnt", fntText(glyphs, {{65, 86, -3}}, "page.png", "\r\n"));
    for (const char* file : {"lf.fnt", "crlf.fnt"}) {
        SCOPED_TRACE(file);
        CCBMFontConfiguration* config = NULL;
        EXPECT_EQ(logOf([&] { config = FNTConfigLoadFile(file); }), "Fennec: fennec: padding: 4,1,2,3\n");
        ASSERT_NE(config, nullptr);
        const ccBMFontDef* a = config->fontDefForCharacter(65);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->charID, 65u);
        EXPECT_TRUE(a->rect.equals(CCRectMake(10, 20, 30, 40)));
        EXPECT_EQ(a->xOffset, -2);
        EXPECT_EQ(a->yOffset, 5);
        EXPECT_EQ(a->xAdvance, 28);
        EXPECT_EQ(config->kerningAmount(65, 86), -3);
        EXPECT_EQ(config->kerningAmount(86, 65), 0);
        ASSERT_NE(config->m_pKerningDictionary, nullptr);
        EXPECT_EQ(config->m_pKerningDictionary->key, 65 * 65536 + 86);
        EXPECT_EQ(config->getCommonHeight(), 12);
        EXPECT_EQ(config->getPadding().top, 1);
        EXPECT_EQ(config->getPadding().right, 2);
        EXPECT_EQ(config->getPadding().bottom, 3);
        EXPECT_EQ(config->getPadding().left, 4);
        // Beside the font file, which the caller named without a folder.
        EXPECT_EQ(std::string(config->getAtlasName()), "page.png");
        // The count lines add nothing: two glyphs, one kerning pair.
        EXPECT_EQ(config->getCharacterSet()->size(), 2u);
        EXPECT_EQ(HASH_COUNT(config->m_pKerningDictionary), 1u);
    }
}

TEST_F(CCLabelBMFontTest, OneFileNameGivesOneConfigurationUntilTheCacheIsEmptied)
{
    CCBMFontConfiguration* first = FNTConfigLoadFile("font.fnt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile("font.fnt"), first);
    EXPECT_NE(FNTConfigLoadFile((game.path() + "font.fnt").c_str()), first);

    CCLabelBMFont* earlier = CCLabelBMFont::create("AB", "font.fnt");
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->getConfiguration(), first);
    FNTConfigRemoveCache();
    CCBMFontConfiguration* second = FNTConfigLoadFile("font.fnt");
    EXPECT_NE(second, first);
    EXPECT_EQ(earlier->getConfiguration(), first);
    EXPECT_EQ(first->getCommonHeight(), 12);
}

TEST_F(CCLabelBMFontTest, DamagedFontsGiveNoLabel)
{
    game.write("truncated.fnt", "info face=\"Fixture\" size=10 padding=0,0,0,0\ncommon lineHe");
    game.write("nopage.fnt", fntText(standardGlyphs(), {}, "missing.png"));
    game.write("twopages.fnt", "common lineHeight=12 pages=2\npage id=0 file=\"page.png\"\n");
    for (const char* file : {"absent.fnt", "truncated.fnt", "nopage.fnt", "twopages.fnt"}) {
        CCLabelBMFont* label = reinterpret_cast<CCLabelBMFont*>(1);
        const std::string log = logOf([&] { label = CCLabelBMFont::create("AB", file); });
        EXPECT_EQ(label, nullptr) << file;
        EXPECT_THAT(log, HasSubstr("fennec:")) << file;
    }
    EXPECT_THAT(logOf([] { CCLabelBMFont::create("AB", "absent.fnt"); }),
                HasSubstr("fennec: WARNING. CCLabelBMFont: Impossible to create font. Please check file: 'absent.fnt'"));

    // A glyph beyond the page and an absurd count line cost nothing special.
    std::vector<FontGlyph> glyphs = standardGlyphs();
    glyphs[0].x = 100000;
    std::string text = fntText(glyphs, {}, "page.png");
    text.replace(text.find("chars count="), 13, "chars count=4294967295");
    game.write("odd.fnt", text);
    CCLabelBMFont* odd = CCLabelBMFont::create("AB", "odd.fnt");
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd->glyphAt(0), nullptr);
    EXPECT_MISUSE(CCLabelBMFont::create("AB", NULL), "Invalid params for CCLabelBMFont");
}

TEST_F(CCLabelBMFontTest, GlyphsCarryTheirIndexAndLineFeedsLeaveGaps)
{
    CCLabelBMFont* label = CCLabelBMFont::create("AB\nC", "font.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getChildrenCount(), 3u);
    for (int tag : {0, 1, 3}) {
        CCNode* glyph = label->getChildByTag(tag);
        ASSERT_NE(glyph, nullptr) << tag;
        EXPECT_EQ(glyph->getZOrder(), tag);
        EXPECT_EQ(glyph, label->glyphAt(tag));
    }
    EXPECT_EQ(label->getChildByTag(2), nullptr);
    // Two lines of 12; the widest line is two advances.
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(16, 24)));
    // 'A' centred in its cell on the upper line: x 0 + 4, y 12 + (12 - 1) - 5.
    EXPECT_TRUE(label->glyphAt(0)->getPosition().equals(ccp(4, 18)));
    EXPECT_TRUE(label->glyphAt(3)->getPosition().equals(ccp(4, 6)));
    EXPECT_EQ(std::string(label->getString()), "AB\nC");

    // The empty text hides every glyph and keeps the size.
    label->setString("");
    for (int tag : {0, 1, 3}) {
        EXPECT_FALSE(label->getChildByTag(tag)->isVisible()) << tag;
    }
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(16, 24)));
    // Glyphs are reused by index: a new text makes no new sprite for an index that had one.
    CCNode* first = label->getChildByTag(0);
    label->setString("C");
    EXPECT_EQ(label->getChildByTag(0), first);
    EXPECT_TRUE(first->isVisible());

    // The flag false shows a text without changing what getString returns.
    label->setString("DE", false);
    EXPECT_EQ(std::string(label->getString()), "C");
    EXPECT_NE(label->glyphAt(1), nullptr);
}

TEST_F(CCLabelBMFontTest, KerningMovesTheRestOfTheLine)
{
    CCLabelBMFont* plain = CCLabelBMFont::create("ABC", "font.fnt");
    CCLabelBMFont* kerned = CCLabelBMFont::create("ABC", "kerned.fnt");
    EXPECT_EQ(kerned->kerningAmountForFirst('A', 'B'), -3);
    EXPECT_FLOAT_EQ(kerned->glyphAt(0)->getPosition().x, plain->glyphAt(0)->getPosition().x);
    EXPECT_FLOAT_EQ(kerned->glyphAt(1)->getPosition().x, plain->glyphAt(1)->getPosition().x - 3);
    EXPECT_FLOAT_EQ(kerned->glyphAt(2)->getPosition().x, plain->glyphAt(2)->getPosition().x - 3);
}

TEST_F(CCLabelBMFontTest, ExtremeKerningAndLineHeightAreHeldToTheGlyphMetricRange)
{
    std::string text = fntText(standardGlyphs(), {{'A', 'A', INT32_MIN}, {'B', 'B', INT32_MAX}}, "page.png");
    text.replace(text.find("lineHeight=12"), 13, "lineHeight=2147483647");
    game.write("extreme.fnt", text);
    CCLabelBMFont* plain = CCLabelBMFont::create("AAABBB", "font.fnt");
    CCLabelBMFont* extreme = CCLabelBMFont::create("AAABBB\nA\nA", "extreme.fnt");
    ASSERT_NE(extreme, nullptr);
    EXPECT_EQ(extreme->kerningAmountForFirst('A', 'A'), -32768);
    EXPECT_EQ(extreme->kerningAmountForFirst('B', 'B'), 32767);
    // Each kerned pair moves the rest of the line by the held amount, never by a wrapped sum.
    const float shifts[] = {0, -32768, -65536, -65536, -65536 + 32767, -65536 + 2 * 32767};
    for (unsigned int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(extreme->glyphAt(i)->getPosition().x, plain->glyphAt(i)->getPosition().x + shifts[i]) << i;
    }
    EXPECT_FLOAT_EQ(extreme->getContentSize().height, 3 * 32767.0f);
}

TEST_F(CCLabelBMFontTest, AnXmlDescriptionIsNamedAsUnsupported)
{
    game.write("xml.fnt", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<font>\n  <common lineHeight=\"12\" pages=\"1\"/>\n"
                          "  <pages>\n    <page id=\"0\" file=\"page.png\"/>\n  </pages>\n</font>\n");
    CCLabelBMFont* label = reinterpret_cast<CCLabelBMFont*>(1);
    const std::string log = logOf([&] { label = CCLabelBMFont::create("AB", "xml.fnt"); });
    EXPECT_EQ(label, nullptr);
    EXPECT_THAT(log, HasSubstr("fennec: CCLabelBMFont: xml.fnt is an XML bitmap font, which is not supported"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("page image")));
}

TEST_F(CCLabelBMFontTest, AWidthWrapsAtSpacesOrInsideWords)
{
    // Seven glyphs of 8 make 56 points; the second word ends at 120, past 100.
    CCLabelBMFont* label = CCLabelBMFont::create("AAAAAAA BBBBBBB", "font.fnt", 100);
    EXPECT_EQ(lines(label, ""), (std::vector<std::string>{"AAAAAAA", "BBBBBBB"}));
    EXPECT_FLOAT_EQ(label->getContentSize().height, 24);
    EXPECT_EQ(std::string(label->getString()), "AAAAAAA BBBBBBB");

    // Breaking inside words: before the first glyph whose right edge passes 100.
    label->setLineBreakWithoutSpace(true);
    EXPECT_EQ(lines(label, ""), (std::vector<std::string>{"AAAAAAA BBBB", "BBB"}));

    // Doubled glyphs measure twice as wide: a line that fitted wraps.
    CCLabelBMFont* scaled = CCLabelBMFont::create("AAAA BBBB", "font.fnt", 100);
    EXPECT_EQ(lines(scaled, "").size(), 1u);
    scaled->setScale(2);
    EXPECT_EQ(lines(scaled, ""), (std::vector<std::string>{"AAAA", "BBBB"}));

    // A single glyph wider than the width stays, and the walk ends.
    CCLabelBMFont* narrow = CCLabelBMFont::create("AB", "font.fnt", 4);
    narrow->setLineBreakWithoutSpace(true);
    EXPECT_EQ(lines(narrow, ""), (std::vector<std::string>{"A", "B"}));
}

TEST_F(CCLabelBMFontTest, RightAlignmentEndsEveryLineAtTheContentWidth)
{
    CCLabelBMFont* label = CCLabelBMFont::create("AAAAA\nBB\nCCC", "font.fnt", kCCLabelAutomaticWidth,
                                                 kCCTextAlignmentRight);
    const float width = label->getContentSize().width;
    EXPECT_FLOAT_EQ(width, 40);
    for (int last : {4, 7, 11}) {
        EXPECT_FLOAT_EQ(rightEdge(label->glyphAt(last)), width) << last;
    }
    label->setAlignment(kCCTextAlignmentCenter);
    // The 16-point line moves right by half of what it lacks of 40.
    EXPECT_FLOAT_EQ(label->glyphAt(6)->getPosition().x, 16);
}

TEST_F(CCLabelBMFontTest, EveryGlyphStaysVisibleAndEveryLineFeedABreak)
{
    // Line feeds in a row, a character the font lacks, and a child of the script's own.
    CCLabelBMFont* label = NULL;
    const std::string log = logOf([&] { label = CCLabelBMFont::create("A\n\n\nB?C", "font.fnt", 100,
                                                                      kCCTextAlignmentRight); });
    ASSERT_NE(label, nullptr);
    EXPECT_THAT(log, HasSubstr("createFontChars : fennec::CCLabelBMFont: Attempted to use character not defined in "
                               "this bitmap: 63"));
    EXPECT_EQ(lines(label, ""), (std::vector<std::string>{"A", "BC"}));
    EXPECT_FLOAT_EQ(label->getContentSize().height, 48);
    EXPECT_FLOAT_EQ(label->glyphAt(0)->getPosition().y - label->glyphAt(4)->getPosition().y, 36);

    CCSprite* extra = CCSprite::createWithTexture(label->getTexture(), CCRectMake(0, 0, 8, 10));
    label->addChild(extra, 0, 1);
    label->setString("AB AB\n\nC");
    EXPECT_TRUE(extra->isVisible());
    EXPECT_EQ(lines(label, ""), (std::vector<std::string>{"AB AB", "C"}));
    for (unsigned int i : {0u, 1u, 3u, 4u, 7u}) {
        ASSERT_NE(label->glyphAt(i), nullptr) << i;
        EXPECT_TRUE(label->glyphAt(i)->isVisible()) << i;
    }
    EXPECT_FLOAT_EQ(rightEdge(label->glyphAt(7)), label->getContentSize().width);
}

TEST_F(CCLabelBMFontTest, TheGlyphsAreDrawnWhereTheLayoutPutsThem)
{
    ScratchFramebuffer framebuffer(64, 64);
    project2D(64);
    CCLabelBMFont* label = CCLabelBMFont::create("AB\nC", "font.fnt");
    label->setAnchorPoint(ccp(0, 0));
    label->setPosition(ccp(10, 20));
    label->visit();
    const auto pixel = [](int x, int y) {
        unsigned char p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return rgbaAt(p, 1, 0, 0);
    };
    // 'A' covers x 10..18, y 20 + 13..23; 'B' the next cell; 'C' a line lower.
    EXPECT_EQ(pixel(14, 38), 0xFF0000FFu);
    EXPECT_EQ(pixel(22, 38), 0x00FF00FFu);
    EXPECT_EQ(pixel(14, 26), 0x0000FFFFu);
    EXPECT_EQ(pixel(22, 26), 0x00000000u);
}
