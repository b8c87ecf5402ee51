// Placing plain text (a score, a clock) from advances kept per character, without itemizing
// or shaping it: the same glyphs and positions as shaping gives.
#ifndef PLATFORM_LINUX_TEXT_PLAINTEXTSHAPER_H
#define PLATFORM_LINUX_TEXT_PLAINTEXTSHAPER_H

#include "platform_linux/text/FontLibrary.h"
#include "platform_linux/text/ShapedText.h"

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fennec {
namespace platform_text {

// Text of characters whose glyphs take part in no substitution or positioning rule that
// HarfBuzz applies to the text's script in the face: HarfBuzz shapes it as each glyph shaped
// alone, one after another, so it is shaped from advances kept per character without being
// itemized or shaped. A score or a clock is such text in most fonts (in DejaVu Sans, digits
// and punctuation outside Latin words are; Latin letters take part in kerning). Every match
// of a rule starts at a glyph the rule covers, so text of glyphs that no rule covers matches
// none. Covers the characters below U+0250 (ASCII, Latin-1, the Latin extensions), for the
// fonts that have none of what makes shaping depend on more than the glyphs' own rules (font
// variations, Apple's layout tables, kerning outside the positioning table). What the rules
// touch is kept per face and script, the characters per sized face and script, each found on
// first use. Used with the font library's lock held.
class PlainTextShaper
{
public:
    static constexpr uint32_t kChars = 0x250;

    PlainTextShaper() = default;
    PlainTextShaper(const PlainTextShaper&) = delete;
    PlainTextShaper& operator=(const PlainTextShaper&) = delete;
    ~PlainTextShaper();

    // Appends the glyphs of `text` (valid UTF-8 of `length` bytes) to `glyphs` and the sum of
    // their advances to `width`; false (with `glyphs` as it may be) when a character is not
    // plain in the face. `buffer`, `faces` and `runs` are working storage, for the characters
    // not yet known.
    bool shape(FontLibrary& fonts, SizedFace& face, const char* text, size_t length, hb_buffer_t* buffer,
               std::vector<SizedFace*>& faces, std::vector<Run>& runs, std::vector<ShapedGlyph>& glyphs,
               FT_Pos& width);

private:
    static constexpr uint32_t kNotPlain = 0;
    static constexpr uint32_t kUnknown = UINT32_MAX;
    static constexpr size_t kTables = 16;
    static constexpr size_t kMaxRules = 16;

    struct Glyph {
        uint32_t glyph;
        int32_t xAdvance;
        int32_t xOffset;
        int32_t yOffset;
    };

    struct Table {
        uint64_t face;  // the sized face's serial; 0 for a table in no use yet
        hb_script_t script;
        uint64_t lastUse;
        Glyph chars[kChars];
    };

    // The glyphs the face's shaping plan for a script touches.
    struct Rules {
        FT_Face face = nullptr;
        hb_script_t script = HB_SCRIPT_INVALID;
        uint64_t lastUse = 0;
        hb_set_t* ruled = nullptr;  // null: the face shapes by more than its glyphs' rules
    };

    const Rules& rulesFor(SizedFace& face, hb_script_t script);

    // The table of the sized face and script, made over the least recently used one when
    // there is none; null without memory for tables.
    Table* tableFor(const SizedFace& face, hb_script_t script);

    // The character shaped alone as text in the script, when it is plain.
    Glyph lookUpChar(FontLibrary& fonts, SizedFace& face, hb_script_t script, uint32_t cp, hb_buffer_t* buffer,
                     std::vector<SizedFace*>& faces, std::vector<Run>& runs);

    std::unique_ptr<Table[]> m_tables;
    std::vector<Rules> m_rules;
    uint64_t m_nUse = 0;
};

} // namespace platform_text
} // namespace fennec

#endif
