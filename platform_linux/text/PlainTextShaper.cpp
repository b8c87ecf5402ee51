// The plain-text shaper: which characters of a sized face shape alone as they would in any
// text, found on first use by shaping each alone, and text placed from them.
#include "platform_linux/text/PlainTextShaper.h"

#include "platform_linux/text/TextItemizer.h"

#include <hb-aat.h>
#include <hb-ot.h>

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>
#include <iterator>
#include <new>

namespace fennec {
namespace platform_text {

namespace {

constexpr uint32_t kChars = PlainTextShaper::kChars;

// The code point at `i` when it takes one or two bytes, else kChars; moves `i` past it.
uint32_t plainCodepoint(const char* text, size_t length, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    if (c >= 0xC2 && c <= 0xDF && i + 1 < length) {
        const uint32_t cp = (uint32_t(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
        i += 2;
        return cp;
    }
    i = length;
    return kChars;
}

hb_script_t scriptOf(uint32_t cp)
{
    static const std::array<hb_script_t, kChars> scripts = [] {
        std::array<hb_script_t, kChars> made{};
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        for (uint32_t c = 0; c < kChars; ++c) {
            made[c] = hb_unicode_script(unicode, c);
        }
        return made;
    }();
    return scripts[cp];
}

hb_segment_properties_t propertiesFor(hb_script_t script)
{
    // As HarfBuzz guesses them for text in the script.
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.script = script;
    props.direction = hb_script_get_horizontal_direction(script);
    if (props.direction == HB_DIRECTION_INVALID) {
        props.direction = HB_DIRECTION_LTR;
    }
    props.language = hb_language_get_default();
    return props;
}

// Characters that shape on their own: no control, format character (HarfBuzz hides the
// default ignorables), mark or line break, nothing unassigned.
bool plainCategory(uint32_t cp)
{
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
    case HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE:
    case HB_UNICODE_GENERAL_CATEGORY_SURROGATE:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
        return false;
    default:
        return true;
    }
}

bool hasTable(hb_face_t* face, const char* tag)
{
    hb_blob_t* blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
    const bool has = hb_blob_get_length(blob) != 0;
    hb_blob_destroy(blob);
    return has;
}

bool hasFeature(hb_face_t* face, hb_tag_t table, hb_tag_t feature)
{
    hb_tag_t tags[64];
    for (unsigned start = 0;;) {
        unsigned count = 64;
        const unsigned total = hb_ot_layout_table_get_feature_tags(face, table, start, &count, tags);
        if (std::find(tags, tags + count, feature) != tags + count) {
            return true;
        }
        start += count;
        if (count == 0 || start >= total) {
            return false;
        }
    }
}

// Whether HarfBuzz shapes the face by its glyphs' own rules alone: no font variations, no
// Apple layout tables, and kerning only from the positioning table (a face with a kerning
// table whose positioning table has no kerning is kerned from the former).
bool shapesByRulesAlone(hb_face_t* face)
{
    if (hb_ot_var_has_data(face) || hb_aat_layout_has_substitution(face) ||
        hb_aat_layout_has_positioning(face) || hb_aat_layout_has_tracking(face)) {
        return false;
    }
    return !hasTable(face, "kern") || hasFeature(face, HB_OT_TAG_GPOS, HB_TAG('k', 'e', 'r', 'n'));
}

// Every glyph a substitution or positioning rule of the face's plan for the script may
// read, change or make; null when the face shapes by more than these rules.
hb_set_t* ruledGlyphs(hb_face_t* face, hb_script_t script)
{
    const hb_segment_properties_t props = propertiesFor(script);
    // Text placed from the left, glyph after glyph.
    if (props.direction != HB_DIRECTION_LTR || !shapesByRulesAlone(face)) {
        return nullptr;
    }
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(face, &props, nullptr, 0, nullptr);
    hb_set_t* lookups = hb_set_create();
    hb_set_t* ruled = hb_set_create();
    for (const hb_tag_t layoutTable : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_set_clear(lookups);
        hb_ot_shape_plan_collect_lookups(plan, layoutTable, lookups);
        for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);) {
            hb_ot_layout_lookup_collect_glyphs(face, layoutTable, lookup, ruled, ruled, ruled, ruled);
        }
    }
    const bool complete = hb_set_allocation_successful(lookups) && hb_set_allocation_successful(ruled);
    hb_set_destroy(lookups);
    hb_shape_plan_destroy(plan);
    if (!complete) {
        hb_set_destroy(ruled);
        return nullptr;
    }
    return ruled;
}

} // namespace

PlainTextShaper::~PlainTextShaper()
{
    for (Rules& rules : m_rules) {
        hb_set_destroy(rules.ruled);
    }
}

bool PlainTextShaper::shape(FontLibrary& fonts, SizedFace& face, const char* text, size_t length, hb_buffer_t* buffer,
                            std::vector<SizedFace*>& faces, std::vector<Run>& runs, std::vector<ShapedGlyph>& glyphs,
                            FT_Pos& width)
{
    if (face.colourBitmap || length == 0) {
        return false;
    }
    // HarfBuzz shapes with the script of the first character that has one; itemizing
    // splits text where the script changes.
    hb_script_t script = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < length;) {
        const uint32_t cp = plainCodepoint(text, length, i);
        if (cp >= kChars) {
            return false;
        }
        const hb_script_t of = scriptOf(cp);
        if (!isNeutralScript(of)) {
            if (script != HB_SCRIPT_INVALID && of != script) {
                return false;
            }
            script = of;
        }
    }
    Table* table = tableFor(face, script);
    if (table == nullptr) {
        return false;
    }
    for (size_t i = 0; i < length;) {
        const size_t at = i;
        const uint32_t cp = plainCodepoint(text, length, i);
        Glyph& g = table->chars[cp];
        if (g.glyph == kUnknown) {
            g = lookUpChar(fonts, face, script, cp, buffer, faces, runs);
        }
        if (g.glyph == kNotPlain) {
            return false;
        }
        glyphs.push_back(ShapedGlyph{g.glyph, unsigned(at), g.xAdvance, g.xOffset, g.yOffset});
        width += g.xAdvance;
    }
    return true;
}

const PlainTextShaper::Rules& PlainTextShaper::rulesFor(SizedFace& face, hb_script_t script)
{
    ++m_nUse;
    for (Rules& rules : m_rules) {
        if (rules.face == face.face && rules.script == script) {
            rules.lastUse = m_nUse;
            return rules;
        }
    }
    if (m_rules.size() >= kMaxRules) {
        auto oldest = std::min_element(m_rules.begin(), m_rules.end(),
                                       [](const Rules& a, const Rules& b) { return a.lastUse < b.lastUse; });
        hb_set_destroy(oldest->ruled);
        m_rules.erase(oldest);
    }
    m_rules.push_back(Rules{face.face, script, m_nUse, ruledGlyphs(hb_font_get_face(face.font), script)});
    return m_rules.back();
}

PlainTextShaper::Table* PlainTextShaper::tableFor(const SizedFace& face, hb_script_t script)
{
    if (m_tables == nullptr) {
        m_tables.reset(new (std::nothrow) Table[kTables]());
        if (m_tables == nullptr) {
            return nullptr;
        }
    }
    ++m_nUse;
    Table* oldest = &m_tables[0];
    for (size_t i = 0; i < kTables; ++i) {
        Table& table = m_tables[i];
        if (table.face == face.serial && table.script == script) {
            table.lastUse = m_nUse;
            return &table;
        }
        if (table.lastUse < oldest->lastUse) {
            oldest = &table;
        }
    }
    oldest->face = face.serial;
    oldest->script = script;
    oldest->lastUse = m_nUse;
    std::fill(std::begin(oldest->chars), std::end(oldest->chars), Glyph{kUnknown, 0, 0, 0});
    return oldest;
}

PlainTextShaper::Glyph PlainTextShaper::lookUpChar(FontLibrary& fonts, SizedFace& face, hb_script_t script, uint32_t cp,
                                                   hb_buffer_t* buffer, std::vector<SizedFace*>& faces,
                                                   std::vector<Run>& runs)
{
    const Glyph notPlain{kNotPlain, 0, 0, 0};
    const hb_set_t* ruled = rulesFor(face, script).ruled;
    const FT_UInt glyph = FT_Get_Char_Index(face.face, cp);
    hb_face_t* hbFace = hb_font_get_face(face.font);
    if (ruled == nullptr || glyph == 0 || !plainCategory(cp) || hb_set_has(ruled, glyph) ||
        hb_ot_layout_get_glyph_class(hbFace, glyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK) {
        return notPlain;
    }
    char utf8[2];
    const size_t bytes = cp < 0x80 ? 1 : 2;
    if (bytes == 1) {
        utf8[0] = char(cp);
    } else {
        utf8[0] = char(0xC0 | (cp >> 6));
        utf8[1] = char(0x80 | (cp & 0x3F));
    }
    // Itemized alone, the character stays in the face (itemizing may give a character
    // another face although this one has it).
    FaceSet alone(fonts, &face, faces);
    runs.clear();
    itemize(utf8, 0, bytes, alone, runs);
    if (runs.size() != 1 || runs[0].face != 0) {
        return notPlain;
    }
    const hb_segment_properties_t props = propertiesFor(script);
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, utf8, int(bytes), 0, int(bytes));
    hb_buffer_set_segment_properties(buffer, &props);
    hb_shape(face.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    // Advances that never go back keep every stretch of a text within the text's width.
    if (count != 1 || info[0].codepoint != glyph || position[0].x_advance < 0) {
        return notPlain;
    }
    return Glyph{glyph, position[0].x_advance, position[0].x_offset, position[0].y_offset};
}

} // namespace platform_text
} // namespace fennec
