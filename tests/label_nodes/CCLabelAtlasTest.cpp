// Character-map labels: cells and quads of a text, growing, description files, one draw call
// read back from GL, and the item sizes that would divide by zero.
#include "label_nodes/CCLabelAtlas.h"

#include "sprite_nodes/SpriteTestSupport.h"
#include "support/ImageFixtures.h"
#include "textures/TextureTestSupport.h"
#include "support/MisuseCheck.h"
#include "textures/CCTextureAtlas.h"

using namespace fennec;

namespace {

// Cell k of the digits map (16 x 32 pixels each) is filled with a colour of its own.
uint32_t cellColour(unsigned k)
{
    // The bytes run red, green, blue, alpha from the top: cell 1 gives 25, 230, 128, 255. Keep k
    // at 10 or below: 10 * 25 = 250 still fits a byte, while 11 gives 275, which loses its top bit
    // in the red shift and makes the green term wrap into the red bits.
    return uint32_t(k * 25) << 24 | uint32_t(255 - k * 25) << 16 | 0x80u << 8 | 0xFFu;
}

class CCLabelAtlasTest : public fennec_test::SpriteFixture
{
protected:
    // A width x height map of cells cellW wide, written into the game folder.
    void writeDigits(const std::string& name, unsigned width, unsigned height, unsigned cellW)
    {
        fennec_test::Bytes pixels(size_t(width) * height * 4);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                // Integer division makes the cells: with cellW 16, x 0 to 15 give cell 0 and x 16
                // starts cell 1.
                const uint32_t c = cellColour(x / cellW);
                for (int i = 0; i < 4; ++i) {
                    // Shifts of 24, 16, 8 and 0 store red first whatever the byte order of the
                    // machine.
                    pixels[(size_t(y) * width + x) * 4 + i] = static_cast<unsigned char>(c >> (24 - 8 * i));
                }
            }
        }
        const fennec_test::Bytes png = fennec_test::encodePng(pixels, width, height, 4);
        game.write(name, std::string(png.begin(), png.end()));
    }

    // Only builds the text; the caller writes it to a file. The sizes are signed so that a test
    // can describe negative cells, and firstChar goes in as a number, '0' as 48.
    static std::string plist(const char* texture, int itemWidth, int itemHeight, int firstChar, int version = 1)
    {
        // snprintf cuts the text at 1023 characters, so a very long texture name would leave the
        // XML unclosed.
        char text[1024];
        snprintf(text, sizeof(text),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>version</key><integer>%d</integer>"
                 "<key>textureFilename</key><string>%s</string>"
                 "<key>itemWidth</key><integer>%d</integer><key>itemHeight</key><integer>%d</integer>"
                 "<key>firstChar</key><integer>%d</integer></dict></plist>\n",
                 version, texture, itemWidth, itemHeight, firstChar);
        return text;
    }
};

} // namespace

TEST_F(CCLabelAtlasTest, TextBecomesOneQuadPerCharacter)
{
    writeDigits("digits.png", 160, 32, 16);
    CCLabelAtlas* label = CCLabelAtlas::create("12", "digits.png", 16, 32, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemsPerRow(), 10u);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(32, 32)));
    EXPECT_STREQ(label->getString(), "12");

    // This pointer is used only before the text grows, because growing may move the quads; the
    // last check asks the atlas for them again.
    const ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    // '1' is cell 1 of a map 160 wide, so it spans 16 / 160 = 0.1 to 32 / 160 = 0.2. v is 0 at the
    // top of the image, while vertex y is 0 at the bottom of the label.
    EXPECT_NEAR(quads[0].tl.texCoords.u, 0.1f, 1e-6);
    EXPECT_NEAR(quads[0].tr.texCoords.u, 0.2f, 1e-6);
    EXPECT_NEAR(quads[0].tl.texCoords.v, 0.0f, 1e-6);
    EXPECT_NEAR(quads[0].bl.texCoords.v, 1.0f, 1e-6);
    EXPECT_EQ(quads[0].bl.vertices.x, 0.0f);
    EXPECT_EQ(quads[0].br.vertices.x, 16.0f);
    EXPECT_EQ(quads[0].tl.vertices.y, 32.0f);
    EXPECT_EQ(quads[1].bl.vertices.x, 16.0f);
    EXPECT_EQ(quads[1].br.vertices.x, 32.0f);

    // Without characters the width falls to 0, but the height stays that of one row.
    label->setString("");
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(0, 32)));
    EXPECT_EQ(label->getQuadsToDraw(), 0u);

    // A longer text than the atlas holds grows it.
    label->setString("0123456789");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 10u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 10u);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(160, 32)));
    // Codes below the first character wrap around within a byte.
    label->setString("/");
    // '/' is 47, one below '0', so the offset -1 becomes 255 as a byte. With 10 cells in a row
    // that is row 25, and v is 25 * 32 / 32 = 25, far below the map's single row.
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[0].tl.texCoords.v, float(255 / 10) * 32 / 32.0f);
}

TEST_F(CCLabelAtlasTest, DrawsInOneCallWithTheRightCells)
{
    writeDigits("digits.png", 160, 32, 16);
    CCLabelAtlas* label = CCLabelAtlas::create("12", "digits.png", 16, 32, '0');
    ASSERT_NE(label, nullptr);
    // Nearest-texel sampling keeps neighbouring cells from blending into the colours probed below.
    label->getTexture()->setAliasTexParameters();
    label->setPosition(ccp(0, 0));

    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    ASSERT_TRUE(framebuffer.complete());
    project2D(64);
    // The draw counter is global and keeps running, so only its difference across the visit
    // counts.
    const unsigned int draws = g_uNumberOfDraws;
    label->visit();
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    const std::vector<uint8_t> read = framebuffer.read();
    const uint32_t one = cellColour(1), two = cellColour(2);
    const uint8_t first[4] = {uint8_t(one >> 24), uint8_t(one >> 16), uint8_t(one >> 8), 255};
    const uint8_t second[4] = {uint8_t(two >> 24), uint8_t(two >> 16), uint8_t(two >> 8), 255};
    const uint8_t clear[4] = {0, 0, 0, 0};
    // Row 63 is the bottom of the frame: the label occupies rows 32 to 63, x 0 to 31.
    EXPECT_EQ(fennec_test::probePixel(read, 64, 8, 48, first, 1), "");
    EXPECT_EQ(fennec_test::probePixel(read, 64, 24, 48, second, 1), "");
    EXPECT_EQ(fennec_test::probePixel(read, 64, 40, 48, clear, 0), "");
    EXPECT_EQ(fennec_test::probePixel(read, 64, 8, 16, clear, 0), "");
}

TEST_F(CCLabelAtlasTest, DescriptionFileNamesTheImageBesideIt)
{
    setContentScale(2.0f);
    writeDigits("fonts/digits.png", 320, 64, 32);
    // The description says just "digits.png" while the map lies in fonts/, so the label loads only
    // if the name is resolved against the description's own folder.
    game.write("fonts/digits.plist", plist("digits.png", 32, 64, '0'));
    CCLabelAtlas* label = CCLabelAtlas::create("12", "fonts/digits.plist");
    ASSERT_NE(label, nullptr);
    // 32 x 64 pixels are 16 x 32 points at content scale 2.
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(32, 32)));
    // '2' is cell 2, at 2 * 32 / 320 = 0.2; the content scale cancels out of texture coordinates.
    EXPECT_NEAR(label->getTextureAtlas()->getQuads()[1].tl.texCoords.u, 0.2f, 1e-6);

    // The version is a supported one, so it is the absent texture and cell entries that make this
    // description fail.
    game.write("fonts/partial.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                      "<key>version</key><integer>1</integer></dict></plist>");
    fennec_test::CapturedLog log;
    EXPECT_EQ(CCLabelAtlas::create("1", "fonts/partial.plist"), nullptr);
    EXPECT_EQ(CCLabelAtlas::create("1", "fonts/absent.plist"), nullptr);
    // Damaged cell sizes fail the label instead of turning into huge unsigned cells.
    for (const auto& size : {std::make_pair(-16, 64), std::make_pair(32, -64), std::make_pair(0, 64)}) {
        // Each round overwrites the same file, so its sizes must be read anew. Taken as a 32-bit
        // unsigned value, -16 would be 4294967280.
        game.write("fonts/damaged.plist", plist("digits.png", size.first, size.second, '0'));
        EXPECT_EQ(CCLabelAtlas::create("1", "fonts/damaged.plist"), nullptr) << size.first << "x" << size.second;
    }
}

TEST_F(CCLabelAtlasTest, BadItemSizesAndMisuse)
{
    writeDigits("digits.png", 160, 32, 16);
    fennec_test::CapturedLog log;
    EXPECT_EQ(CCLabelAtlas::create("12", "digits.png", 0, 32, '0'), nullptr);
    // A cell wider than the map leaves 160 / 200 = 0 items per row, a divisor when a character's
    // cell is looked up; the next case likewise leaves 32 / 40 = 0 rows.
    EXPECT_EQ(CCLabelAtlas::create("12", "digits.png", 200, 32, '0'), nullptr);
    EXPECT_EQ(CCLabelAtlas::create("12", "digits.png", 16, 40, '0'), nullptr);
    EXPECT_EQ(CCLabelAtlas::create("12", "missing.png", 16, 32, '0'), nullptr);

    // Everything but the version 2 is valid here, so the version alone triggers the message.
    game.write("old.plist", plist("digits.png", 16, 32, '0', 2));
    EXPECT_MISUSE(CCLabelAtlas::create("1", "old.plist"), "Unsupported version. Upgrade fennec version");
    CCLabelAtlas* label = CCLabelAtlas::create("12", "digits.png", 16, 32, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_MISUSE(label->setString(NULL), "Invalid string");
}
