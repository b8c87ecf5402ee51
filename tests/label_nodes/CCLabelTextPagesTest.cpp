// The shared label pages: slots taken, moved, given back and taken over, checked by the pages'
// texels (each text where its slot says, nothing else in any slot) and by the slots and
// pages counted.
#include "label_nodes/CCLabelTextPages.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "label_nodes/CCLabelGlyphs.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "textures/CCTexture2D.h"
#include "textures/TextureTestSupport.h"

using namespace fennec;

namespace {

class CCLabelTextPagesTest : public fennec_test::SpriteFixture
{
protected:
    // Every test starts and ends with no page and no glyph.
    void SetUp() override
    {
        fennec_test::SpriteFixture::SetUp();
        CCLabelGlyphs::purge();
    }
    void TearDown() override
    {
        CCLabelGlyphs::purge();
        fennec_test::SpriteFixture::TearDown();
    }
};

// Opaque premultiplied texels, different for every text and every place in it.
std::vector<unsigned char> textPixels(int seed, unsigned int width, unsigned int height)
{
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    for (unsigned int y = 0; y < height; ++y) {
        for (unsigned int x = 0; x < width; ++x) {
            unsigned char* texel = &rgba[(size_t(y) * width + x) * 4];
            texel[0] = static_cast<unsigned char>(seed * 37 + x);
            texel[1] = static_cast<unsigned char>(seed * 11 + y * 3);
            texel[2] = static_cast<unsigned char>(1 + (x + y) % 200);
            texel[3] = 255;
        }
    }
    return rgba;
}

// A slot operation: text of this size stored into slot `id` (width 0: the slot is given up).
struct Op {
    int id;
    unsigned int width;
    unsigned int height;
};

struct Step {
    std::string what;
    std::vector<Op> ops;
    unsigned int slots;
    unsigned int pages;
    // Where the slot last stored into lies, in its page's pixels.
    unsigned int x;
    unsigned int y;
};

// What each slot holds now: its text's seed and size.
struct Held {
    CCLabelTextSlot slot;
    int seed = 0;
};

// "" when every held text lies a pixel in from its slot's edge with its texels where the slot
// says, and everything else in its slot (the gutter, room left for growth) is transparent.
std::string checkTexels(const std::map<int, Held>& held)
{
    std::set<CCTexture2D*> pages;
    for (const auto& entry : held) {
        pages.insert(entry.second.slot.page);
    }
    const int side = int(CCLabelTextPages::kPageSide);
    for (CCTexture2D* page : pages) {
        const std::vector<uint8_t> texels = fennec_test::readTexture(page->getName(), side, side);
        if (texels.empty()) {
            return "a page could not be read";
        }
        for (const auto& entry : held) {
            const Held& h = entry.second;
            if (h.slot.page != page) {
                continue;
            }
            const std::string name = "slot " + std::to_string(entry.first);
            const CCRect text = CCLabelTextPages::textRect(h.slot);
            const unsigned int left = unsigned(text.origin.x);
            const unsigned int top = unsigned(text.origin.y);
            if (left < h.slot.x + 1 || top < h.slot.y + 1 || left + h.slot.textWidth + 1 > h.slot.x + h.slot.width ||
                top + h.slot.textHeight + 1 > h.slot.y + h.slot.height) {
                return name + ": its text reaches the gutter";
            }
            const std::vector<unsigned char> expected = textPixels(h.seed, h.slot.textWidth, h.slot.textHeight);
            for (unsigned int y = h.slot.y; y < h.slot.y + h.slot.height; ++y) {
                for (unsigned int x = h.slot.x; x < h.slot.x + h.slot.width; ++x) {
                    const uint8_t* got = &texels[(size_t(y) * side + x) * 4];
                    const bool inText = x >= left && x < left + h.slot.textWidth && y >= top &&
                                        y < top + h.slot.textHeight;
                    const unsigned char* want =
                        inText ? &expected[(size_t(y - top) * h.slot.textWidth + (x - left)) * 4] : nullptr;
                    for (int c = 0; c < 4; ++c) {
                        if (got[c] != (want ? want[c] : 0)) {
                            return name + ": texel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                                   (inText ? "not its text" : "not transparent");
                        }
                    }
                }
            }
        }
    }
    return "";
}

// Slots of 512 x 256 pixels, four to a shelf, eight shelves: a full page.
const unsigned int kQuarterWide = 453;
const unsigned int kEighthHigh = 254;
// A slot of 1024 x 256 pixels: two of those above side by side.
const unsigned int kHalfWide = 908;

std::vector<Op> fillPage(int firstId)
{
    std::vector<Op> ops;
    for (int i = 0; i < 32; ++i) {
        ops.push_back({firstId + i, kQuarterWide, kEighthHigh});
    }
    return ops;
}

} // namespace

TEST_F(CCLabelTextPagesTest, SlotsAreClearedMovedAndMergedAsTheyAreTakenAndGivenBack)
{
    const unsigned int kGiveUp = 0;
    // Slot ids of the full page: 100 + 4 * shelf + place on the shelf.
    std::vector<Op> full = fillPage(100);
    const Step steps[] = {
        {"a slot taken over where a larger text was is cleared first",
         {{1, 100, 20}, {1, kGiveUp, 0}, {2, 50, 10}}, 1, 1, 0, 0},
        {"small texts: two on a shelf of 8 rows, one on a shelf of 16 below",
         {{2, kGiveUp, 0}, {3, 14, 6}, {4, 14, 6}, {5, 14, 10}}, 3, 1, 0, 8},
        // Eight rows fit it, but not with its gutter: it moves to the shelf below, beside 5.
        {"a text as tall as its slot moves, and its slot is given back", {{3, 14, 8}}, 3, 1, 32, 8},
        {"a neighbour to the right of 3", {{6, 14, 10}}, 4, 1, 64, 8},
        {"a text as wide as its slot moves, and its slot is given back", {{3, 32, 8}}, 4, 1, 96, 8},
        {"a text that fits with its gutter stays", {{3, 40, 14}}, 4, 1, 96, 8},
        {"every slot given back", {{3, kGiveUp, 0}, {4, kGiveUp, 0}, {5, kGiveUp, 0}, {6, kGiveUp, 0}}, 0, 1, 0, 0},
        {"a page full of slots", full, 32, 1, 1536, 1792},
        // The first two of the top shelf given back right to left, then left to right on the
        // next shelf: the span given back joins the free one after it, then the one before it.
        {"a span given back joins the free span after it",
         {{101, kGiveUp, 0}, {100, kGiveUp, 0}, {7, kHalfWide, kEighthHigh}}, 31, 1, 0, 0},
        {"a span given back joins the free span before it",
         {{105, kGiveUp, 0}, {106, kGiveUp, 0}, {8, kHalfWide, kEighthHigh}}, 30, 1, 512, 256},
    };

    CCLabelTextPages& pages = CCLabelTextPages::shared();
    std::map<int, Held> held;
    int seed = 0;
    for (const Step& step : steps) {
        int last = -1;
        for (const Op& op : step.ops) {
            Held& h = held[op.id];
            if (op.width == kGiveUp) {
                pages.release(h.slot);
                held.erase(op.id);
                continue;
            }
            h.seed = ++seed;
            const std::vector<unsigned char> rgba = textPixels(h.seed, op.width, op.height);
            ASSERT_TRUE(pages.store(h.slot, rgba.data(), op.width, op.height)) << step.what;
            last = op.id;
        }
        EXPECT_EQ(pages.slotCount(), step.slots) << step.what;
        EXPECT_EQ(pages.pageCount(), step.pages) << step.what;
        if (last >= 0) {
            EXPECT_EQ(held[last].slot.x, step.x) << step.what;
            EXPECT_EQ(held[last].slot.y, step.y) << step.what;
        }
        EXPECT_EQ(checkTexels(held), "") << step.what;
    }
    for (auto& entry : held) {
        pages.release(entry.second.slot);
    }
    EXPECT_EQ(pages.slotCount(), 0u);
    EXPECT_EQ(pages.pageCount(), 1u);
}
