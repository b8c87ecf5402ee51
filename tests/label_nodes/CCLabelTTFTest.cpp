// System-font labels: when a new texture is rendered and when new text goes into the texture
// the label has, sizes under content scale 2, shadow and stroke padding, text too large for a
// texture, headless pictures (ink inside the label's box, emoji in their own colours), the
// textures labels share: one draw for many, new text that leaves nothing behind, crops; and
// text drawn glyph by glyph, which must show what the text's bitmap shows, plain text placed
// without shaping exactly what shaped text shows; and text that shows the same whatever sizes
// and texts were drawn before it.
#include "label_nodes/CCLabelTTF.h"

#include "CCDirector.h"
#include "label_nodes/CCLabelGlyphs.h"
#include "platform_linux/text/ColourBitmapFont.h"
#include "platform_linux/text/TextRasterizer.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

#include "sprite_nodes/SpriteTestSupport.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "textures/TextureTestSupport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace fennec;

namespace {

class CCLabelTTFTest : public fennec_test::SpriteFixture
{
protected:
    void TearDown() override
    {
        CCLabelGlyphs::setEnabled(true);
        platform_text::setPlainTextPlacement(true);
        fennec_test::SpriteFixture::TearDown();
    }

    // Labels made while it lives draw glyph by glyph, or not.
    struct Glyphs {
        explicit Glyphs(bool on) { CCLabelGlyphs::setEnabled(on); }
        ~Glyphs() { CCLabelGlyphs::setEnabled(true); }
    };

    static CCSize pixels(CCLabelTTF* label) { return label->getTexture()->getContentSizeInPixels(); }

    // The label alone, centred in a cleared size x size frame: RGBA, top row first.
    std::vector<uint8_t> drawn(CCLabelTTF* label, int size)
    {
        fennec_test::ScratchFramebuffer framebuffer(size, size);
        EXPECT_TRUE(framebuffer.complete());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        project2D(size);
        label->setPosition(ccp(size / 2, size / 2));
        label->visit();
        return framebuffer.read();
    }

    // Labels at whole-pixel corners in a cleared frame, with the draws they took.
    struct Picture {
        std::vector<uint8_t> pixels;
        unsigned int draws = 0;
    };

    static Picture drawAll(const std::vector<CCLabelTTF*>& labels, int size)
    {
        fennec_test::ScratchFramebuffer framebuffer(size, size);
        EXPECT_TRUE(framebuffer.complete());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        project2D(size);
        Picture picture;
        const unsigned int before = g_uNumberOfDraws;
        for (CCLabelTTF* label : labels) {
            label->visit();
        }
        ccGLFlushPendingDraws();
        picture.draws = g_uNumberOfDraws - before;
        picture.pixels = framebuffer.read();
        return picture;
    }

    static std::vector<CCLabelTTF*> grid(const std::vector<std::string>& texts, float fontSize)
    {
        std::vector<CCLabelTTF*> labels;
        for (size_t i = 0; i < texts.size(); ++i) {
            CCLabelTTF* label = CCLabelTTF::create(texts[i].c_str(), "DejaVu Sans", fontSize);
            label->setAnchorPoint(CCPointZero);
            label->setPosition(ccp(float(i % 4) * 64, float(i / 4) * 32));
            labels.push_back(label);
        }
        return labels;
    }

    // Texels around the label's text in its shared texture, which filtering reads, that are
    // not transparent (or lie beyond the texture's edge, which filtering stretches the text to).
    static int inkAround(CCLabelTTF* label)
    {
        CCTexture2D* page = label->CCSprite::getTexture();
        const int side = int(page->getPixelsWide());
        const std::vector<uint8_t> texels = fennec_test::readTexture(page->getName(), side, side);
        const CCRect text = label->CCSprite::getTextureRect();
        const int left = int(text.origin.x) - 1;
        const int top = int(text.origin.y) - 1;
        const int right = int(text.origin.x + text.size.width);
        const int bottom = int(text.origin.y + text.size.height);
        int inked = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                if (y != top && y != bottom && x != left && x != right) {
                    continue;
                }
                const bool inside = x >= 0 && y >= 0 && x < side && y < side;
                inked += !inside || texels[(size_t(y) * side + x) * 4 + 3] != 0;
            }
        }
        return inked;
    }
};

} // namespace

TEST_F(CCLabelTTFTest, EmptyTextRendersNothingUntilTheFirstText)
{
    CCLabelTTF* label = CCLabelTTF::create("", "Helvetica", 12);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));
    CCTexture2D* white = label->getTexture();

    label->setFontSize(20);  // stored, no rendering
    EXPECT_EQ(label->getTexture(), white);
    label->setString("Hi");
    CCTexture2D* first = label->getTexture();
    EXPECT_NE(first, white);
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_TRUE(label->getContentSize().equals(first->getContentSize()));

    // Held here as well, the texture is no longer the label's alone: a rendering makes a new
    // one, so the texture tells whether the label rendered.
    first->retain();
    // The same text again, or an unchanged setting, makes no new texture.
    label->setString("Hi");
    label->setFontSize(20);
    label->setFontName("Helvetica");
    label->setHorizontalAlignment(kCCTextAlignmentCenter);
    label->setFontFillColor(ccWHITE);
    EXPECT_EQ(label->getTexture(), first);
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_NE(label->getTexture(), first);
    first->release();
}

TEST_F(CCLabelTTFTest, SizesAreInPointsUnderContentScaleTwo)
{
    CCLabelTTF* one = CCLabelTTF::create("Scaled", "Helvetica", 25);
    const CCSize atOne = pixels(one);
    setContentScale(2.0f);
    CCLabelTTF* two = CCLabelTTF::create("Scaled", "Helvetica", 12.5f);
    // 12.5 points render at 25 pixels, shown at half size in points.
    EXPECT_TRUE(pixels(two).equals(atOne));
    EXPECT_TRUE(two->getContentSize().equals(CCSizeMake(atOne.width / 2, atOne.height / 2)));
    std::unique_ptr<ccFontDefinition> def(two->getTextDefinition());
    EXPECT_EQ(def->m_fontSize, 12);
}

TEST_F(CCLabelTTFTest, ShadowAndStrokePadTheTexture)
{
    CCLabelTTF* label = CCLabelTTF::create("Pad", "Helvetica", 20, CCSizeMake(100, 50), kCCTextAlignmentCenter);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(102, 52)));
    label->enableStroke(ccRED, 1.5f);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(104, 54)));
    label->enableShadow(CCSizeMake(-3, -4), 1.0f, 0.0f);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(105, 56)));
    CCTexture2D* shadowed = label->getTexture();
    shadowed->retain();  // a rendering would make a new texture
    label->disableShadow(false);  // stored, not rendered
    EXPECT_EQ(label->getTexture(), shadowed);
    shadowed->release();
    label->disableStroke();
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(102, 52)));

    // A definition with the shadow off keeps an enabled shadow on.
    label->enableShadow(CCSizeMake(2, 2), 1.0f, 0.0f);
    ccFontDefinition def;
    def.m_fontName = "Helvetica";
    def.m_fontSize = 20;
    def.m_dimensions = CCSizeMake(100, 50);
    label->setTextDefinition(&def);
    std::unique_ptr<ccFontDefinition> now(label->getTextDefinition());
    EXPECT_TRUE(now->m_shadow.m_shadowEnabled);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(104, 54)));
}

TEST_F(CCLabelTTFTest, CreateCentresWhileInitialiserAlignsLeft)
{
    CCLabelTTF* created = CCLabelTTF::create("a\nlonger line", "Helvetica", 12);
    EXPECT_EQ(created->getHorizontalAlignment(), kCCTextAlignmentCenter);
    CCLabelTTF* initialised = new CCLabelTTF();
    ASSERT_TRUE(initialised->initWithString("a\nlonger line", "Helvetica", 12));
    EXPECT_EQ(initialised->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_EQ(initialised->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    initialised->release();
    CCLabelTTF* plain = CCLabelTTF::create();
    EXPECT_STREQ(plain->getFontName(), "Helvetica");
    EXPECT_EQ(plain->getFontSize(), 12.0f);
}

TEST_F(CCLabelTTFTest, HelloDrawsInkOnlyInsideItsBox)
{
    CCLabelTTF* label = CCLabelTTF::create("Hello", "Helvetica", 14);
    ASSERT_NE(label, nullptr);
    label->setPosition(ccp(32, 32));
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    ASSERT_TRUE(framebuffer.complete());
    project2D(64);
    label->visit();
    const std::vector<uint8_t> read = framebuffer.read();

    const CCSize size = label->getContentSize();
    // The box in framebuffer rows (top row first), widened by a pixel for filtering.
    const int left = int(32 - size.width / 2) - 1, right = int(32 + size.width / 2) + 1;
    const int top = int(32 - size.height / 2) - 1, bottom = int(32 + size.height / 2) + 1;
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = &read[(size_t(y) * 64 + x) * 4];
            const bool ink = p[3] > 0;
            const bool inBox = x >= left && x <= right && y >= top && y <= bottom;
            inside += ink && inBox;
            outside += ink && !inBox;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(CCLabelTTFTest, HugeBoxIsRefusedAndNullTextIsMisuse)
{
    CCLabelTTF* label = CCLabelTTF::create("x", "Helvetica", 12, CCSizeMake(100000, 100000), kCCTextAlignmentLeft);
    ASSERT_NE(label, nullptr);
    // Nothing was rendered: the texture the call made is empty.
    EXPECT_TRUE(pixels(label).equals(CCSizeZero));
    // A box beyond the int range stays huge instead of wrapping into "no limit".
    label->setDimensions(CCSizeMake(1e12f, 1e12f));
    EXPECT_TRUE(pixels(label).equals(CCSizeZero));
    // Font sizes beyond the int range render at the largest size or are refused, never undefined.
    label->setDimensions(CCSizeZero);
    label->setFontSize(1e12f);
    EXPECT_TRUE(pixels(label).equals(CCSizeZero));
    label->setFontSize(12);
    EXPECT_GT(pixels(label).width, 0);
    EXPECT_MISUSE(label->setString(NULL), "Invalid string");
}

namespace {

using CCLabelTTFScreenTest = fennec_test::HeadlessViewTest;

} // namespace

TEST_F(CCLabelTTFScreenTest, HelloInARunningSceneInksOnlyItsBox)
{
    CCScene* scene = CCScene::create();
    CCLabelTTF* label = CCLabelTTF::create("Hello", "Helvetica", 16);
    ASSERT_NE(label, nullptr);
    label->setPosition(ccp(30, 20));
    label->setColor(ccc3(255, 255, 0));
    scene->addChild(label);
    director()->runWithScene(scene);
    frames.tick();

    const std::vector<uint8_t> pixels = readFrame();
    const CCRect box = label->boundingBox();
    int inside = 0, outside = 0;
    for (int y = 0; y < kPixels; ++y) {      // GL rows, bottom first
        for (int x = 0; x < kPixels; ++x) {
            const uint8_t* p = &pixels[(size_t(kPixels - 1 - y) * kPixels + x) * 4];
            const bool ink = p[0] > 0 || p[1] > 0;
            const bool inBox = x >= box.getMinX() - 1 && x <= box.getMaxX() && y >= box.getMinY() - 1 &&
                               y <= box.getMaxY();
            inside += ink && inBox;
            outside += ink && !inBox;
            if (ink) {
                EXPECT_EQ(p[2], 0) << "yellow ink has no blue at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
}

TEST_F(CCLabelTTFTest, NewTextGoesIntoTheTextureTheLabelHas)
{
    CCLabelTTF* label = CCLabelTTF::create("Longer text", "Helvetica", 20);
    CCTexture2D* own = label->getTexture();
    const GLuint name = own->getName();
    label->setString("Short");
    EXPECT_EQ(label->getTexture(), own);
    EXPECT_EQ(own->getName(), name);
    // Shown exactly as a label made with the new text.
    CCLabelTTF* fresh = CCLabelTTF::create("Short", "Helvetica", 20);
    EXPECT_TRUE(label->getContentSize().equals(fresh->getContentSize()));
    EXPECT_TRUE(drawn(label, 128) == drawn(fresh, 128));

    // A texture someone else holds keeps showing what it showed.
    own->retain();
    const unsigned wide = own->getPixelsWide();
    const unsigned high = own->getPixelsHigh();
    const std::vector<uint8_t> before = fennec_test::readTexture(own->getName(), int(wide), int(high));
    label->setString("Other");
    EXPECT_NE(label->getTexture(), own);
    EXPECT_TRUE(fennec_test::readTexture(own->getName(), int(wide), int(high)) == before);
    EXPECT_TRUE(drawn(label, 128) == drawn(CCLabelTTF::create("Other", "Helvetica", 20), 128));
    own->release();
}

// An emoji from the colour emoji font (fonts-noto-color-emoji) keeps its own colours: the
// label's fill colour tints the letters only.
TEST_F(CCLabelTTFTest, EmojiBesideTextDrawInTheirOwnColours)
{
    CCLabelTTF* label = CCLabelTTF::create("Go \xF0\x9F\x8E\x89", "Helvetica", 24);  // U+1F389
    label->setFontFillColor(ccRED);
    CCLabelTTF* letters = CCLabelTTF::create("Go ", "Helvetica", 24);
    const int size = 128;
    const std::vector<uint8_t> frame = drawn(label, size);
    const CCSize box = label->getContentSize();
    const int left = int(size / 2 - box.width / 2);
    const int emojiLeft = left + int(letters->getContentSize().width) - 2;
    int tinted = 0;
    int colourful = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &frame[(size_t(y) * size + x) * 4];
            if (p[3] == 0) {
                continue;
            }
            if (x < emojiLeft) {
                EXPECT_TRUE(p[1] == 0 && p[2] == 0) << "letters in the fill colour only, at " << x << "," << y;
                tinted += p[0] > 128;
            } else {
                colourful += p[3] > 128 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60 &&
                             (p[1] > 100 || p[2] > 100);
            }
        }
    }
    EXPECT_GT(tinted, 20);
    EXPECT_GT(colourful, 30) << "the emoji is a box or in the fill colour";
}

// A label too large for any texture comes out empty, with one line that says why.
TEST_F(CCLabelTTFTest, TextTooLargeForATextureIsRefusedWithOneLogLine)
{
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const unsigned limit = std::min(unsigned(maxTextureSize), 16384u);
    char limitText[64];
    snprintf(limitText, sizeof(limitText), "beyond the supported %u x %u", limit, limit);
    struct Row {
        const char* name;
        std::string text;
        float fontSize;
        const char* says;
    } rows[] = {
        {"100,000 characters", std::string(100000, 'x'), 12, "text of 100000 bytes needs "},
        {"font size 1e9", "Hi", 1e9f, "text of 2 bytes at font size 1000000000 is beyond"},
    };
    for (const Row& row : rows) {
        fennec_test::CapturedLog log;
        CCLabelTTF* label = CCLabelTTF::create(row.text.c_str(), "Helvetica", row.fontSize);
        const std::string text = log.text();
        ASSERT_NE(label, nullptr) << row.name;
        EXPECT_TRUE(pixels(label).equals(CCSizeZero)) << row.name;
        EXPECT_TRUE(label->getContentSize().equals(CCSizeZero)) << row.name;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << row.name << ": " << text;
        EXPECT_NE(text.find(row.says), std::string::npos) << row.name << ": " << text;
        EXPECT_NE(text.find(limitText), std::string::npos) << row.name << ": " << text;
        // Text that fits again is drawn again.
        label->setFontSize(12);
        label->setString("fits");
        EXPECT_GT(pixels(label).width, 0) << row.name;
    }
}

// Labels keep their text in a texture they share, so a run of labels is one draw; each shows
// exactly what it shows from a texture of its own (which asking for its texture gives it).
TEST_F(CCLabelTTFTest, LabelsShareATextureAndDrawAsOneDraw)
{
    for (bool glyphs : {true, false}) {
        SCOPED_TRACE(glyphs ? "glyph by glyph" : "text in slots");
        Glyphs drawing(glyphs);
        const std::vector<std::string> texts = {"1", "22", "333", "4444", "55555", "Wg|", "two\nlines", "A", "!?",
                                                "Quite wide", "7", "x y z", "  pad ", "0123", "HELLO", "end"};
        std::vector<CCLabelTTF*> labels = grid(texts, 13);
    const Picture shared = drawAll(labels, 256);
    EXPECT_EQ(shared.draws, 1u);

    for (CCLabelTTF* label : labels) {
        CCTexture2D* own = label->getTexture();
        // The texture handed out holds this label's text alone.
        EXPECT_TRUE(own->getContentSize().equals(label->getContentSize()));
        EXPECT_TRUE(label->getTextureRect().origin.equals(CCPointZero));
    }
    const Picture apart = drawAll(labels, 256);
    EXPECT_EQ(apart.draws, texts.size());
    int ink = 0;
    for (size_t i = 3; i < shared.pixels.size(); i += 4) {
        ink += shared.pixels[i] != 0;
    }
    EXPECT_GT(ink, 500);
    EXPECT_TRUE(shared.pixels == apart.pixels);
    }
}

// New text in a shared texture, shorter, longer (it moves to a larger slot) or taken into
// what another label gave up, shows exactly as fresh labels with that text; and filtering
// (a label scaled or between pixels) finds nothing of an old text around it.
TEST_F(CCLabelTTFTest, NewTextInASharedTextureLeavesNothingOfTheOld)
{
    Glyphs inSlots(false);
    std::vector<CCLabelTTF*> labels = grid({"88888888", "1", "WWW", "mm"}, 15);
    drawAll(labels, 256);
    const std::vector<std::string> steps[] = {
        {"1", "1", "WWW", "mm"},                       // shorter, in place
        {"1", "1234567890123", "WWW", "mm"},           // longer: a new slot
        {"1", "1234567890123", "i", "WWWWWWWWWWWWW"},  // one grows into what another gave up
        {"||\n||", "2", "ab", "W"},                    // taller, and all shorter again
        {"1", "2", "ab", "W"},                         // lower, in place
    };
    for (const std::vector<std::string>& step : steps) {
        for (size_t i = 0; i < labels.size(); ++i) {
            labels[i]->setString(step[i].c_str());
        }
        std::vector<CCLabelTTF*> fresh = grid(step, 15);
        EXPECT_TRUE(drawAll(labels, 256).pixels == drawAll(fresh, 256).pixels) << step[1] << " " << step[3];

        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(inkAround(labels[i]), 0) << step[i];
        }
    }
    // Smaller text in place: what the larger left below and beside it is gone too.
    CCLabelTTF* shrunk = grid({"HHHH"}, 30)[0];
    shrunk->setFontSize(15);
    EXPECT_EQ(inkAround(shrunk), 0);
}

// A label given a new text as large as its last keeps its rectangle as it is; a size set on
// it by hand since, or a flip, must still end as a fresh label of the new text shows them.
TEST_F(CCLabelTTFTest, ANewTextAsLargeAsTheLastDrawsAsAFreshLabelOfIt)
{
    Glyphs glyphByGlyph(true);
    std::vector<CCLabelTTF*> labels = grid({"12", "12", "12"}, 15);
    drawAll(labels, 256);
    const CCSize textSize = labels[0]->getContentSize();
    labels[1]->setContentSize(CCSizeMake(5, 5));
    labels[2]->setFlipX(true);
    for (CCLabelTTF* label : labels) {
        label->setString("34");  // as wide as "12" in this font
    }
    std::vector<CCLabelTTF*> fresh = grid({"34", "34", "34"}, 15);
    fresh[2]->setFlipX(true);
    ASSERT_TRUE(fresh[0]->getContentSize().equals(textSize));
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(labels[i]->getContentSize().equals(textSize)) << i;
    }
    EXPECT_TRUE(drawAll(labels, 256).pixels == drawAll(fresh, 256).pixels);
}

// A rectangle set from outside (a crop of the text) is one of the text alone, as it was
// when every label had a texture of its own; flipping keeps the shared texture.
TEST_F(CCLabelTTFTest, ACropOrAFlipOfASharedLabelShowsItsOwnText)
{
    for (bool glyphs : {true, false}) {
    SCOPED_TRACE(glyphs ? "glyph by glyph" : "text in slots");
    Glyphs drawing(glyphs);
    std::vector<CCLabelTTF*> cropped = grid({"Cropped text"}, 15);
    std::vector<CCLabelTTF*> reference = grid({"Cropped text"}, 15);
    reference[0]->getTexture();
    const CCSize size = reference[0]->getContentSize();
    const CCRect half = CCRectMake(0, 0, size.width / 2, size.height);
    cropped[0]->setTextureRect(half);
    reference[0]->setTextureRect(half);
    EXPECT_TRUE(drawAll(cropped, 128).pixels == drawAll(reference, 128).pixels);

    std::vector<CCLabelTTF*> flipped = grid({"Flip", "Flop"}, 15);
    std::vector<CCLabelTTF*> flippedApart = grid({"Flip", "Flop"}, 15);
    for (size_t i = 0; i < 2; ++i) {
        flipped[i]->setFlipX(true);
        flippedApart[i]->getTexture();
        flippedApart[i]->setFlipX(true);
    }
    const Picture shared = drawAll(flipped, 128);
    EXPECT_EQ(shared.draws, 1u);
    EXPECT_TRUE(shared.pixels == drawAll(flippedApart, 128).pixels);
    }
}

// Thousands of labels spread over more than one shared texture; when they are gone, the
// slots are free and only the first texture is kept.
TEST_F(CCLabelTTFTest, SharedTexturesAreLetGoWhenTheirLabelsAre)
{
    Glyphs inSlots(false);
    CCLabelTextPages& pages = CCLabelTextPages::shared();
    const unsigned int slotsBefore = pages.slotCount();
    std::vector<CCLabelTTF*> labels;
    char text[32];
    for (int i = 0; i < 3000; ++i) {
        snprintf(text, sizeof(text), "label number %d", i);
        CCLabelTTF* label = new CCLabelTTF();
        label->initWithString(text, "DejaVu Sans", 24);
        labels.push_back(label);
    }
    EXPECT_EQ(pages.slotCount(), slotsBefore + 3000);
    EXPECT_GT(pages.pageCount(), 1u);
    for (CCLabelTTF* label : labels) {
        label->release();
    }
    EXPECT_EQ(pages.slotCount(), slotsBefore);
    if (slotsBefore == 0) {
        EXPECT_EQ(pages.pageCount(), 1u);
    }
}

// Text drawn glyph by glyph shows what its bitmap shows, however the label is tinted, scaled,
// turned, boxed or blended; where glyphs can't (another blend, a program of the game's), the
// label draws its bitmap. A colour byte may be 1 off (the fill colour is applied to the vertex
// instead of the texels). Where the label is filtered, a pixel between two glyphs that touch
// may be lighter than the bitmap's: each glyph is filtered on its own, then laid over the
// other, as every renderer drawing glyph quads does (a hundredth of the inked pixels, where
// glyphs drawn without the transparent pixel around them would differ in a tenth).
TEST_F(CCLabelTTFTest, GlyphByGlyphShowsWhatTheTextsBitmapShows)
{
    const bool filtered = true;
    const bool exact = false;
    struct Row {
        const char* name;
        std::function<void(CCLabelTTF*)> set;
        bool filtered;  // 1 % of the inked pixels may be more than 1 off (where glyphs touch)
    } rows[] = {
        {"as made", [](CCLabelTTF*) {}, exact},
        {"fill colour", [](CCLabelTTF* l) { l->setFontFillColor(ccc3(200, 120, 40)); }, exact},
        {"colour and opacity",
         [](CCLabelTTF* l) {
             l->setColor(ccc3(90, 255, 160));
             l->setOpacity(140);
         },
         exact},
        {"scaled up", [](CCLabelTTF* l) { l->setScale(2.6f); }, filtered},
        {"scaled up and turned",
         [](CCLabelTTF* l) {
             l->setScale(3.3f);
             l->setRotation(-21);
         },
         filtered},
        {"between pixels", [](CCLabelTTF* l) { l->setPosition(l->getPosition() + ccp(0.37f, 0.61f)); },
         filtered},
        {"between pixels across only", [](CCLabelTTF* l) { l->setPosition(l->getPosition() + ccp(0.37f, 0)); },
         filtered},
        {"between pixels down only", [](CCLabelTTF* l) { l->setPosition(l->getPosition() + ccp(0, 0.61f)); },
         filtered},
        {"scaled down and turned",
         [](CCLabelTTF* l) {
             l->setScale(0.7f);
             l->setRotation(33);
         },
         filtered},
        {"box, centred, wrapped",
         [](CCLabelTTF* l) {
             l->setDimensions(CCSizeMake(60, 40));
             l->setHorizontalAlignment(kCCTextAlignmentCenter);
             l->setVerticalAlignment(kCCVerticalTextAlignmentCenter);
         },
         exact},
        {"flipped both ways",
         [](CCLabelTTF* l) {
             l->setFlipX(true);
             l->setFlipY(true);
         },
         exact},
        {"added light", [](CCLabelTTF* l) { l->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE}); }, exact},
        {"a program of its own",
         [](CCLabelTTF* l) {
             l->setShaderProgram(
                 CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
         },
         exact},
    };
    const std::vector<std::string> texts = {"Wave fjord", "AVAT.", "g|y\nTwo", "0,9876", "x y  z", "ffi"};
    for (const Row& row : rows) {
        Picture pictures[2];
        for (bool glyphs : {true, false}) {
            Glyphs drawing(glyphs);
            std::vector<CCLabelTTF*> labels = grid(texts, 17);
            for (CCLabelTTF* label : labels) {
                label->setAnchorPoint(ccp(0.5f, 0.5f));
                label->setPosition(label->getPosition() + ccp(32, 16));
                row.set(label);
            }
            pictures[glyphs ? 0 : 1] = drawAll(labels, 256);
        }
        int ink = 0;
        int differing = 0;
        for (size_t i = 0; i < pictures[0].pixels.size(); i += 4) {
            int difference = 0;
            for (size_t c = 0; c < 4; ++c) {
                difference =
                    std::max(difference, std::abs(int(pictures[0].pixels[i + c]) - int(pictures[1].pixels[i + c])));
            }
            differing += difference > 1;
            ink += pictures[1].pixels[i + 3] != 0;
        }
        EXPECT_LE(differing, row.filtered ? ink / 100 : 0) << row.name;
        EXPECT_GT(ink, 400) << row.name;
    }
}

// Plain text (one line whose glyphs take part in none of the font's rules: digits, a clock, a
// score) is placed from its characters' kept advances: it draws exactly what the same text
// shaped draws, in each face, size, alignment and box. Text that is not plain in the face
// (kerned letters, punctuation a face kerns), or that is not one line holding all of it
// (spaces at an end, a box too narrow, a line break), is shaped as before.
TEST_F(CCLabelTTFTest, PlainTextDrawsExactlyAsShapedText)
{
    struct Row {
        const char* font;
        float size;
        CCSize box;
        CCTextAlignment horizontal;
        CCVerticalTextAlignment vertical;
        uint64_t plain;  // labels of the row whose text is placed plain
    } rows[] = {
        {"DejaVu Sans", 12, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop, 10},
        {"DejaVu Sans", 17, CCSizeMake(70, 30), kCCTextAlignmentRight, kCCVerticalTextAlignmentCenter, 5},
        {"DejaVu Sans Mono", 15, CCSizeMake(90, 0), kCCTextAlignmentLeft, kCCVerticalTextAlignmentBottom, 9},
        {"DejaVu Serif", 23, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop, 7},
    };
    const std::vector<std::string> texts = {"0",
                                            "12345",
                                            "3:59.07",
                                            "-1,024%",
                                            "(7/8) +9",
                                            "#42 @ $3",
                                            "1 2  3",
                                            " 12",
                                            "12 ",
                                            "99999 88888",
                                            "AVAT",
                                            "To 77",
                                            "Wave fjord",
                                            "\xC2\xA3" "5 \xC3\x97" "3 \xC2\xBD\xC2\xB0",
                                            "\xC5\xA6\xC4\x99\xC5\xA1\xC5\xA5",
                                            "7.5",
                                            "12\n34",
                                            "\xE2\x82\xAC" "1"};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.font) + " at " + std::to_string(int(row.size)));
        Picture pictures[2];
        for (bool plain : {true, false}) {
            platform_text::setPlainTextPlacement(plain);
            const uint64_t placedBefore = platform_text::plainTextsPlaced();
            std::vector<CCLabelTTF*> labels;
            for (size_t i = 0; i < texts.size(); ++i) {
                CCLabelTTF* label = CCLabelTTF::create(texts[i].c_str(), row.font, row.size, row.box,
                                                       row.horizontal, row.vertical);
                label->setAnchorPoint(CCPointZero);
                label->setPosition(ccp(float(i % 3) * 170, float(i / 3) * 42));
                labels.push_back(label);
            }
            pictures[plain ? 0 : 1] = drawAll(labels, 512);
            const uint64_t placed = platform_text::plainTextsPlaced() - placedBefore;
            if (plain) {
                EXPECT_EQ(placed, row.plain);
            } else {
                EXPECT_EQ(placed, 0u);
            }
        }
        platform_text::setPlainTextPlacement(true);
        EXPECT_EQ(pictures[0].draws, 1u);
        EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels);
        int ink = 0;
        for (size_t i = 3; i < pictures[1].pixels.size(); i += 4) {
            ink += pictures[1].pixels[i] != 0;
        }
        EXPECT_GT(ink, 1000);
    }
}

// What a label shows does not depend on what was drawn before it: other sizes of its font,
// the parts an emoji sequence too long to shape whole is cut into, the lines a long word is
// wrapped into. Each label is compared with a reference drawn from its text's bitmap where
// nothing drawn before can change it (first, in a face loaded afresh, or in a text that holds
// the same pictures otherwise): where the reference lies, a colour byte may be 1 off.
TEST_F(CCLabelTTFTest, TextShowsTheSameWhateverWasDrawnBefore)
{
    const std::string grinning = "\xF0\x9F\x98\x80";  // U+1F600
    const std::string joiner = "\xE2\x80\x8D";        // U+200D
    const std::string family = "\xF0\x9F\x91\xA8" + joiner + "\xF0\x9F\x91\xA9" + joiner + "\xF0\x9F\x91\xA7";
    // Sixteen faces joined, the most one part takes: the family after them is a part of its
    // own, the same pictures as sixteen faces side by side and the family after them.
    std::string sixteenJoined;
    std::string sixteenApart;
    for (int i = 0; i < 16; ++i) {
        sixteenJoined += grinning + joiner;
        sixteenApart += grinning;
    }
    // A mark on the game's own picture, in its font shipped twice: the second copy is a face
    // no size has been drawn with, its glyphs numbered the other way round, so that what is
    // kept of one face's glyphs cannot stand in for the other's.
    const std::string marked = std::string(fennec_test::kGamePicture) + "\xCC\x81";
    const fennec_test::Bytes pictures = fennec_test::gamePicturesFont();
    const fennec_test::Bytes renumbered = fennec_test::gamePicturesFont(true);
    game.write("fonts/Pictures.ttf", std::string(pictures.begin(), pictures.end()));
    game.write("fonts/PicturesAgain.ttf", std::string(renumbered.begin(), renumbered.end()));
    // Ten Arabic behs make one word, wrapped in a box as wide as its first five: the fifth
    // joins the sixth on the next line (a medial form), which the five alone do not (a final
    // form). A leading space is not drawn, and gives the five a paragraph of their own.
    std::string fiveBehs;
    for (int i = 0; i < 5; ++i) {
        fiveBehs += "\xD8\xA8";
    }
    platform_text::TextStyle arabic;
    arabic.fontName = "DejaVu Sans";
    arabic.fontSize = 20;
    std::vector<float> stops;
    ASSERT_TRUE(platform_text::measureCaretStops((fiveBehs + fiveBehs).c_str(), arabic, stops));
    const float firstFive = std::ceil(stops[5]);
    ASSERT_LT(firstFive, stops[6]);

    struct Label {
        std::string text;
        const char* font;
        float size;
        float boxWidth;
    };
    struct Row {
        const char* name;
        Label reference;
        std::vector<Label> before;
        Label shown;
    } rows[] = {
        {"a character of three bytes, again once a second size is placed as plain text",
         {"\xE2\x82\xAC" "1", "DejaVu Sans", 21, 0},
         {{"\xE2\x82\xAC" "1", "DejaVu Sans", 21, 0}, {"34", "DejaVu Sans", 29, 0}},
         {"\xE2\x82\xAC" "1", "DejaVu Sans", 21, 0}},
        {"a family after 16 joined pictures, drawn in the part after the cut",
         {sixteenApart + family, "Helvetica", 16, 0},
         {},
         {sixteenJoined + family, "Helvetica", 16, 0}},
        {"a mark on a colour picture at a second size",
         {marked, "fonts/PicturesAgain.ttf", 64, 0},
         {{marked, "fonts/Pictures.ttf", 16, 0}},
         {marked, "fonts/Pictures.ttf", 64, 0}},
        {"the first line of a wrapped Arabic word, then its letters alone",
         {" " + fiveBehs, "DejaVu Sans", 20, 0},
         {{fiveBehs + fiveBehs, "DejaVu Sans", 20, firstFive}},
         {fiveBehs, "DejaVu Sans", 20, 0}},
    };
    const int frame = 384;
    auto make = [](const Label& l) {
        CCLabelTTF* label = CCLabelTTF::create(l.text.c_str(), l.font, l.size, CCSizeMake(l.boxWidth, 0),
                                               kCCTextAlignmentLeft);
        label->setAnchorPoint(ccp(1, 0.5f));
        label->setPosition(ccp(frame - 4, frame / 2));
        return label;
    };
    for (const Row& row : rows) {
        CCLabelTTF* reference = nullptr;
        Picture expected;
        {
            Glyphs bitmap(false);
            reference = make(row.reference);
            expected = drawAll({reference}, frame);
        }
        for (const Label& label : row.before) {
            drawAll({make(label)}, frame);
        }
        const Picture shown = drawAll({make(row.shown)}, frame);
        const CCSize box = reference->getContentSize();
        int ink = 0;
        int differing = 0;
        for (int y = frame / 2 - int(box.height) / 2; y < frame / 2 + int(box.height) / 2; ++y) {
            for (int x = frame - 4 - int(box.width); x < frame - 4; ++x) {
                const size_t i = (size_t(y) * frame + x) * 4;
                int difference = 0;
                for (size_t c = 0; c < 4; ++c) {
                    difference = std::max(difference, std::abs(int(shown.pixels[i + c]) - int(expected.pixels[i + c])));
                }
                differing += difference > 1;
                ink += expected.pixels[i + 3] != 0;
            }
        }
        EXPECT_GT(ink, 40) << row.name;
        EXPECT_EQ(differing, 0) << row.name;
    }
}

// Glyphs let go (their budget taken, or the director's end) are placed again before the
// labels that showed them draw; labels changing text every frame make no texture and keep
// reusing the glyphs they have.
TEST_F(CCLabelTTFTest, GlyphsLetGoArePlacedAgainBeforeTheirLabelsDraw)
{
    CCLabelGlyphs& glyphs = CCLabelGlyphs::shared();
    std::vector<CCLabelTTF*> labels = grid({"Score 120", "Lives 3", "Time 9:59"}, 15);
    const Picture first = drawAll(labels, 256);
    EXPECT_EQ(first.draws, 1u);

    // New texts from the same glyphs add none.
    const size_t kept = glyphs.glyphCount();
    for (int frame = 0; frame < 30; ++frame) {
        labels[0]->setString(("Score " + std::to_string(120 + frame % 7)).c_str());
        drawAll(labels, 256);
    }
    labels[0]->setString("Score 120");
    EXPECT_LE(glyphs.glyphCount(), kept + 8);
    EXPECT_TRUE(drawAll(labels, 256).pixels == first.pixels);

    // Once let go, what the slots held may be anything (other glyphs take them): here the
    // whole page is emptied, and the labels still show their text.
    const unsigned int generation = glyphs.generation();
    glyphs.clear();
    EXPECT_EQ(glyphs.glyphCount(), 0u);
    CCTexture2D* page = labels[0]->CCSprite::getTexture();
    const std::vector<uint8_t> zeros(size_t(page->getPixelsWide()) * page->getPixelsHigh() * 4, 0);
    ccGLBindTexture2D(page->getName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(page->getPixelsWide()), GLsizei(page->getPixelsHigh()), GL_RGBA,
                    GL_UNSIGNED_BYTE, zeros.data());
    EXPECT_TRUE(drawAll(labels, 256).pixels == first.pixels);
    CCLabelGlyphs::purge();
    EXPECT_TRUE(drawAll(labels, 256).pixels == first.pixels);

    // Large glyphs of many sizes take the budget: the glyphs go, and every label still shows
    // its text.
    std::vector<CCLabelTTF*> large;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int size = 90; size < 120 && glyphs.generation() < generation + 3; size += 3) {
        CCLabelTTF* label = CCLabelTTF::create(alphabet, "DejaVu Sans", float(size));
        drawAll({label}, 64);
        large.push_back(label);
    }
    EXPECT_GE(glyphs.generation(), generation + 3) << "the budget was never reached";
    EXPECT_TRUE(drawAll(labels, 256).pixels == first.pixels);
}
