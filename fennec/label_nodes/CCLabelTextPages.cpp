// Label text pages: shelves of slots in shared RGBA8888 textures.
#include "label_nodes/CCLabelTextPages.h"

#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

NS_FN_BEGIN

namespace {

unsigned int roundUp(unsigned int value, unsigned int step)
{
    return (value + step - 1) / step * step;
}

// A slot's size for text of this size: a pixel of gutter on every side, and room for text
// that grows a little (a score gaining a digit) so that it stays where it is.
unsigned int slotWidth(unsigned int width)
{
    return std::min(roundUp(width + width / 8 + 2, 16), CCLabelTextPages::kPageSide);
}

unsigned int slotHeight(unsigned int height)
{
    return std::min(roundUp(height + 2, 8), CCLabelTextPages::kPageSide);
}

} // namespace

CCLabelTextPages& CCLabelTextPages::shared()
{
    // Never destroyed: labels a script still holds may give their slots up during exit.
    static CCLabelTextPages* instance = new CCLabelTextPages();
    return *instance;
}

bool CCLabelTextPages::takes(unsigned int width, unsigned int height)
{
    return width != 0 && height != 0 && width <= kMaxTextWidth && height <= kMaxTextHeight &&
           CCTexture2D::defaultAlphaPixelFormat() == kCCTexture2DPixelFormat_RGBA8888;
}

bool CCLabelTextPages::store(CCLabelTextSlot& slot, const unsigned char* rgba, unsigned int width,
                             unsigned int height)
{
    if (!takes(width, height)) {
        release(slot);
        return false;
    }
    // A slot in a page let go of (by purge) is no slot.
    if (slot.page != nullptr &&
        std::none_of(m_pages.begin(), m_pages.end(), [&](const Page& page) { return page.texture == slot.page; })) {
        slot = CCLabelTextSlot();
    }
    if (slot.page == nullptr || width + 2 > slot.width || height + 2 > slot.height) {
        CCLabelTextSlot moved;
        if (!allocate(width, height, slot.page, moved)) {
            release(slot);
            return false;
        }
        release(slot);
        slot = moved;
    }
    upload(slot, rgba, width, height);
    return true;
}

void CCLabelTextPages::release(CCLabelTextSlot& slot)
{
    if (slot.page == nullptr) {
        return;
    }
    for (size_t p = 0; p < m_pages.size(); ++p) {
        Page& page = m_pages[p];
        if (page.texture != slot.page) {
            continue;
        }
        for (size_t s = 0; s < page.shelves.size(); ++s) {
            Shelf& shelf = page.shelves[s];
            if (shelf.y != slot.y) {
                continue;
            }
            // Back into the free spans, merged with those it touches.
            auto at = std::lower_bound(shelf.free.begin(), shelf.free.end(), slot.x,
                                       [](const Span& span, unsigned int x) { return span.x < x; });
            at = shelf.free.insert(at, Span{slot.x, slot.width});
            auto next = at + 1;
            if (next != shelf.free.end() && at->x + at->width == next->x) {
                at->width += next->width;
                shelf.free.erase(next);
            }
            if (at != shelf.free.begin()) {
                auto before = at - 1;
                if (before->x + before->width == at->x) {
                    before->width += at->width;
                    shelf.free.erase(at);
                }
            }
            --shelf.slots;
            break;
        }
        --page.slots;
        // Empty shelves at the bottom give their rows back to the page.
        while (!page.shelves.empty() && page.shelves.back().slots == 0) {
            page.nextY = page.shelves.back().y;
            page.shelves.pop_back();
        }
        if (page.slots == 0 && m_pages.size() > 1) {
            page.texture->release();
            m_pages.erase(m_pages.begin() + std::ptrdiff_t(p));
        }
        break;
    }
    slot = CCLabelTextSlot();
}

CCRect CCLabelTextPages::textRect(const CCLabelTextSlot& slot)
{
    return CCRectMake(float(slot.x + 1), float(slot.y + 1), float(slot.textWidth), float(slot.textHeight));
}

unsigned int CCLabelTextPages::slotCount() const
{
    unsigned int count = 0;
    for (const Page& page : m_pages) {
        count += page.slots;
    }
    return count;
}

void CCLabelTextPages::purge()
{
    CCLabelTextPages& pages = shared();
    for (Page& page : pages.m_pages) {
        page.texture->release();
    }
    pages.m_pages.clear();
    std::vector<unsigned char>().swap(pages.m_zeros);
}

bool CCLabelTextPages::allocate(unsigned int width, unsigned int height, CCTexture2D* preferred,
                                CCLabelTextSlot& slot)
{
    const unsigned int w = slotWidth(width);
    const unsigned int h = slotHeight(height);
    // The page the text is in now first: labels that are drawn together stay together.
    for (Page& page : m_pages) {
        if (page.texture == preferred && allocateIn(page, w, h, slot)) {
            return true;
        }
    }
    for (Page& page : m_pages) {
        if (page.texture != preferred && allocateIn(page, w, h, slot)) {
            return true;
        }
    }
    Page* page = newPage();
    return page != nullptr && allocateIn(*page, w, h, slot);
}

bool CCLabelTextPages::allocateIn(Page& page, unsigned int w, unsigned int h, CCLabelTextSlot& slot)
{
    Shelf* chosen = nullptr;
    size_t span = 0;
    for (Shelf& shelf : page.shelves) {
        // A shelf of this height, or an empty one tall enough.
        if (shelf.height != h && !(shelf.slots == 0 && shelf.height >= h)) {
            continue;
        }
        for (size_t i = 0; i < shelf.free.size(); ++i) {
            if (shelf.free[i].width >= w) {
                chosen = &shelf;
                span = i;
                break;
            }
        }
        if (chosen != nullptr) {
            break;
        }
    }
    if (chosen == nullptr) {
        if (page.nextY + h > kPageSide) {
            return false;
        }
        page.shelves.push_back(Shelf{page.nextY, h, 0, {Span{0, kPageSide}}});
        page.nextY += h;
        chosen = &page.shelves.back();
        span = 0;
    }
    Span& room = chosen->free[span];
    slot.page = page.texture;
    slot.x = room.x;
    slot.y = chosen->y;
    slot.width = w;
    slot.height = chosen->height;
    room.x += w;
    room.width -= w;
    if (room.width == 0) {
        chosen->free.erase(chosen->free.begin() + std::ptrdiff_t(span));
    }
    ++chosen->slots;
    ++page.slots;
    // What the slot held before, gutter included, is cleared with the first text.
    slot.fresh = true;
    slot.textWidth = 0;
    slot.textHeight = 0;
    return true;
}

CCLabelTextPages::Page* CCLabelTextPages::newPage()
{
    CCTexture2D* texture = new CCTexture2D();
    // Transparent from the start (zeroed pages from the system, not written by hand).
    std::unique_ptr<unsigned char, void (*)(void*)> clear(
        static_cast<unsigned char*>(calloc(size_t(kPageSide) * kPageSide * 4, 1)), free);
    if (!clear || !texture->initPremultipliedATextureWithPixels(clear.get(), kPageSide, kPageSide, true, 8, true)) {
        CCLog("CCLabelTTF: no %u x %u texture for label text; labels draw from textures of their own", kPageSide,
              kPageSide);
        texture->release();
        return nullptr;
    }
    m_pages.push_back(Page{texture, 0, 0, {}});
    return &m_pages.back();
}

void CCLabelTextPages::upload(CCLabelTextSlot& slot, const unsigned char* rgba, unsigned int width,
                              unsigned int height)
{
    // Draws held back may read the slot: they are made with what it holds now.
    ccGLFlushPendingDraws();
    ccGLBindTexture2D(slot.page->getName());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    auto clear = [&](unsigned int x, unsigned int y, unsigned int w, unsigned int h) {
        if (w == 0 || h == 0) {
            return;
        }
        if (m_zeros.size() < size_t(w) * h * 4) {
            m_zeros.assign(size_t(w) * h * 4, 0);
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE,
                        m_zeros.data());
    };
    if (slot.fresh) {
        clear(slot.x, slot.y, slot.width, slot.height);
        slot.fresh = false;
    }
    // The text lies a pixel in from the slot's corner.
    const unsigned int left = slot.x + 1;
    const unsigned int top = slot.y + 1;
    glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(left), GLint(top), GLsizei(width), GLsizei(height), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba);
    // Clear what the earlier text left beyond the new one.
    if (slot.textWidth > width) {
        clear(left + width, top, slot.textWidth - width, slot.textHeight);
    }
    if (slot.textHeight > height) {
        clear(left, top + height, std::min(width, slot.textWidth), slot.textHeight - height);
    }
    slot.textWidth = width;
    slot.textHeight = height;
}

NS_FN_END
