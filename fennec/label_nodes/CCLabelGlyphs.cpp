// Label glyphs: coverage kept as premultiplied white in slots of the label text pages.
#include "label_nodes/CCLabelGlyphs.h"

// Copies glyph coverage into page slots and remembers each glyph by name, so a later lookup finds
// it without drawing it again. Slot area adds up until the budget marks the store full; keep then
// refuses new glyphs, while find still serves old ones, until makeRoom empties everything.
NS_FN_BEGIN

CCLabelGlyphs& CCLabelGlyphs::shared()
{
    // Never destroyed, like the pages its glyphs lie in.
    static CCLabelGlyphs* instance = new CCLabelGlyphs();
    return *instance;
}

const platform_text::StoredGlyph* CCLabelGlyphs::find(const platform_text::GlyphName& name)
{
    const auto it = m_glyphs.find(name);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

const platform_text::StoredGlyph* CCLabelGlyphs::keep(const platform_text::GlyphName& name,
                                                      const unsigned char* coverage, ptrdiff_t pitch, int left,
                                                      int top, unsigned width, unsigned rows)
{
    if (width > kMaxGlyphSide || rows > kMaxGlyphSide || m_bFull) {
        return nullptr;
    }
    Glyph glyph;
    glyph.left = left;
    glyph.top = top;
    glyph.width = width;
    glyph.rows = rows;
    // A glyph with no pixels, such as a space, takes no slot but is still remembered, so find
    // succeeds for it.
    if (width != 0 && rows != 0) {
        m_rgba.resize(size_t(width) * rows * 4);
        unsigned char* out = m_rgba.data();
        for (unsigned y = 0; y < rows; ++y) {
            const unsigned char* row = coverage + ptrdiff_t(y) * pitch;
            for (unsigned x = 0; x < width; ++x, out += 4) {
                // Coverage 128 becomes 128, 128, 128, 128: white already multiplied by its alpha.
                out[0] = out[1] = out[2] = out[3] = row[x];
            }
        }
        if (!CCLabelTextPages::shared().store(glyph.slot, m_rgba.data(), width, rows)) {
            return nullptr;
        }
        m_uSlotArea += size_t(glyph.slot.width) * glyph.slot.height;
        m_bFull = m_uSlotArea >= kSlotAreaBudget;
    }
    // Map elements don't move on rehash, so this pointer holds until the glyphs are let go.
    return &(m_glyphs[name] = glyph);
}

void CCLabelGlyphs::makeRoom()
{
    if (m_bFull) {
        clear();
    }
}

void CCLabelGlyphs::clear()
{
    CCLabelTextPages& pages = CCLabelTextPages::shared();
    // Slots go back first, because forget drops the records of them.
    for (auto& entry : m_glyphs) {
        pages.release(entry.second.slot);
    }
    forget();
}

void CCLabelGlyphs::forget()
{
    m_glyphs.clear();
    m_uSlotArea = 0;
    m_bFull = false;
    ++m_uGeneration;
}

void CCLabelGlyphs::setEnabled(bool enabled)
{
    shared().m_bEnabled = enabled;
}

bool CCLabelGlyphs::isEnabled()
{
    return shared().m_bEnabled;
}

void CCLabelGlyphs::purge()
{
    shared().forget();
    CCLabelTextPages::purge();
}

NS_FN_END
