// The glyphs system-font labels draw their text from, one quad a glyph, where the text needs
// nothing a bitmap alone has (a stroke, a shadow, colour glyphs): each glyph's coverage is
// drawn once, as premultiplied white, into a slot of the label text pages, and a label with
// new text only places its glyphs again. Glyphs stay until their slots take more than a
// budget; then they are all let go at once and the generation moves on, which tells every
// label drawing glyphs to place its text again. Main thread only (GL).
#ifndef FENNEC_LABEL_NODES_CCLABELGLYPHS_H
#define FENNEC_LABEL_NODES_CCLABELGLYPHS_H

#include "label_nodes/CCLabelTextPages.h"
#include "platform/CCPlatformMacros.h"
#include "platform_linux/text/TextRasterizer.h"

#include <unordered_map>
#include <vector>

NS_FN_BEGIN

class CCLabelGlyphs : public platform_text::GlyphStore
{
public:
    // The largest glyph kept, in pixels a side; text with a larger one is drawn as a bitmap.
    static constexpr unsigned int kMaxGlyphSide = 128;
    // The slot area glyphs may take before they are let go, in pixels: half a page.
    static constexpr size_t kSlotAreaBudget = size_t(CCLabelTextPages::kPageSide) * CCLabelTextPages::kPageSide / 2;

    struct Glyph : platform_text::StoredGlyph {
        CCLabelTextSlot slot;
    };

    static CCLabelGlyphs& shared();

    const platform_text::StoredGlyph* find(const platform_text::GlyphName& name) override;
    const platform_text::StoredGlyph* keep(const platform_text::GlyphName& name, const unsigned char* coverage,
                                           ptrdiff_t pitch, int left, int top, unsigned width,
                                           unsigned rows) override;

    // Lets every glyph go when they have taken their budget (never while text is being
    // placed: placed glyphs stay where they are until the text is drawn).
    void makeRoom();
    // Changes whenever glyphs are let go: a label placed in an earlier generation places its
    // text again before it draws.
    unsigned int generation() const override { return m_uGeneration; }
    // Lets every glyph go (their slots back to the pages).
    void clear();
    // Forgets every glyph without touching the pages, for the pages' own purge at the
    // director's end; then purges the pages.
    static void purge();

    // Labels draw glyphs unless switched off (tests compare both ways of drawing); a label
    // takes the change with its next text.
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // For tests: glyphs kept.
    size_t glyphCount() const { return m_glyphs.size(); }

private:
    CCLabelGlyphs() = default;
    CCLabelGlyphs(const CCLabelGlyphs&) = delete;
    CCLabelGlyphs& operator=(const CCLabelGlyphs&) = delete;

    void forget();

    std::unordered_map<platform_text::GlyphName, Glyph, platform_text::GlyphNameHash> m_glyphs;
    size_t m_uSlotArea = 0;
    bool m_bFull = false;
    bool m_bEnabled = true;
    unsigned int m_uGeneration = 0;
    std::vector<unsigned char> m_rgba;
};

NS_FN_END

#endif
