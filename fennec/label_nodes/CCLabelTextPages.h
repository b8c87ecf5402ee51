// Shared textures for the rendered text of system-font labels. Each label's text takes a slot
// in a page, so labels drawn one after another draw from one texture, in one GL draw, where a
// texture each would cost a draw (and, on a software rasteriser, a copy of the sampler state)
// per label. A label whose new text fits its slot is uploaded into the slot; otherwise it
// takes a slot of the new size. Text keeps a transparent pixel on every side, so filtering
// at a label's edge never reads its neighbour. Main thread only (GL).
#ifndef FENNEC_LABEL_NODES_CCLABELTEXTPAGES_H
#define FENNEC_LABEL_NODES_CCLABELTEXTPAGES_H

#include "cocoa/CCGeometry.h"
#include "platform/CCPlatformMacros.h"

#include <vector>

NS_FN_BEGIN

class CCTexture2D;

// Where a label's text lies in a page. `page` is null while the label has no slot.
struct CCLabelTextSlot {
    CCTexture2D* page = nullptr;
    // The slot, in the page's pixels, gutter included.
    unsigned int x = 0;
    unsigned int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    // The size of the text the slot holds now; it lies a pixel in from the slot's corner.
    unsigned int textWidth = 0;
    unsigned int textHeight = 0;
    // Not written to yet: what an earlier slot left there is cleared first.
    bool fresh = false;
};

class CCLabelTextPages
{
public:
    // The side of a page in pixels.
    static constexpr unsigned int kPageSide = 2048;
    // The largest text a page takes; larger text keeps a texture of its own.
    static constexpr unsigned int kMaxTextWidth = 1023;
    static constexpr unsigned int kMaxTextHeight = 255;

    static CCLabelTextPages& shared();

    // Whether text of this size goes into a page.
    static bool takes(unsigned int width, unsigned int height);
    // Puts premultiplied RGBA8888 pixels (width x height, as takes() allows) into the slot,
    // moving the slot when they do not fit it. False, with the slot given up, when no page
    // could be made.
    bool store(CCLabelTextSlot& slot, const unsigned char* rgba, unsigned int width, unsigned int height);
    // Gives the slot up; a page that holds no slot any more is let go (the first is kept).
    void release(CCLabelTextSlot& slot);
    // Lets every page go, as the director's end does with the other caches (the GL context
    // goes with it). Labels still showing a page keep it; their next text takes a new slot.
    static void purge();
    // The text's rectangle in the page, in pixels.
    static CCRect textRect(const CCLabelTextSlot& slot);

    // For tests and the benchmark: pages in use and slots taken.
    unsigned int pageCount() const { return static_cast<unsigned int>(m_pages.size()); }
    unsigned int slotCount() const;

private:
    CCLabelTextPages() = default;
    CCLabelTextPages(const CCLabelTextPages&) = delete;
    CCLabelTextPages& operator=(const CCLabelTextPages&) = delete;

    struct Span {
        unsigned int x;
        unsigned int width;
    };
    struct Shelf {
        unsigned int y;
        unsigned int height;
        unsigned int slots;
        // Free spans, in x order, merged where they touch.
        std::vector<Span> free;
    };
    struct Page {
        CCTexture2D* texture;
        unsigned int nextY;
        unsigned int slots;
        std::vector<Shelf> shelves;
    };

    bool allocate(unsigned int width, unsigned int height, CCTexture2D* preferred, CCLabelTextSlot& slot);
    bool allocateIn(Page& page, unsigned int width, unsigned int height, CCLabelTextSlot& slot);
    Page* newPage();
    void upload(CCLabelTextSlot& slot, const unsigned char* rgba, unsigned int width, unsigned int height);

    std::vector<Page> m_pages;
    std::vector<unsigned char> m_zeros;
};

NS_FN_END

#endif
