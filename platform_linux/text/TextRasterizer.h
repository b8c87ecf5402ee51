// The Linux stand-in for the system's string drawing: UTF-8 text shaped with HarfBuzz, drawn
// with FreeType (fonts found through fontconfig), wrapped and aligned in an optional box, with
// an optional stroke and shadow, into premultiplied 8-bit RGBA with the top row first.
#ifndef PLATFORM_LINUX_TEXT_TEXTRASTERIZER_H
#define PLATFORM_LINUX_TEXT_TEXTRASTERIZER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fennec {
namespace platform_text {

// The largest bitmap text may produce. Texture sides stop at 16384 on every driver we run
// on, and a box as large as that would still ask for a gigabyte: cap the area as well. A
// style may ask for a smaller side (the GL texture limit of the driver in use).
constexpr uint32_t kMaxTextBitmapSide = 16384;
constexpr uint64_t kMaxTextBitmapPixels = uint64_t(8192) * 4096;

// The font every unknown name falls back to, at the size asked for.
extern const char* const kSystemFontFamily;

struct TextStyle {
    // A family, full or PostScript name; a path is reduced to its bare file name first.
    std::string fontName;
    // A font file the game ships (already resolved); used, and registered with fontconfig,
    // when it loads.
    std::string fontFile;
    int fontSize = 12;  // pixels
    // The box in pixels; 0 (or less) in a direction means no limit there.
    int boxWidth = 0;
    int boxHeight = 0;
    // High nibble vertical (1 top, 3 centre, anything else bottom), low nibble horizontal
    // (2 right, 3 centre, anything else left).
    unsigned alignment = 0x11;
    float fillColor[3] = {1.0f, 1.0f, 1.0f};
    bool shadow = false;
    float shadowOffsetX = 0.0f;  // pixels; positive y casts the shadow upward
    float shadowOffsetY = 0.0f;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;  // accepted; the shadow is black at one-third opacity
    bool stroke = false;
    float strokeColor[3] = {0.0f, 0.0f, 0.0f};
    float strokeSize = 0.0f;  // line width centred on the glyph outlines
    // The largest side the bitmap may have; never more than kMaxTextBitmapSide.
    uint32_t maxSide = kMaxTextBitmapSide;
};

struct TextBitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<unsigned char[]> pixels;  // width x height x 4, premultiplied RGBA
    // The bytes `pixels` holds: a bitmap rasterised into again reuses them when they suffice.
    // Whoever takes `pixels` away sets it to 0.
    size_t pixelCapacity = 0;

    // How the text was laid out, in pixels: the measured text, one line's height, how far
    // below the box's top the text starts, and the family of the face that drew it.
    int textWidth = 0;
    int textHeight = 0;
    int lineHeight = 0;
    int verticalStart = 0;
    std::string family;

    // After text refused for its size: the bitmap it would need, in pixels. A font size beyond
    // the limit is refused before measuring: the width is 0 then and the height the font size.
    uint64_t refusedWidth = 0;
    uint64_t refusedHeight = 0;
};

// Rasterises `utf8`. Text that is not valid UTF-8 measures as empty (a transparent bitmap).
// False when no font at all can be found or the bitmap would exceed the limits above; only
// the refused size is set then (see TextBitmap).
bool rasterizeText(const char* utf8, const TextStyle& style, TextBitmap& out);

// Which glyph of which sized face, drawn at which fraction of a pixel (26.6): the glyph's
// picture is the same wherever it is drawn with the same name.
struct GlyphName {
    uint64_t face = 0;
    uint32_t glyph = 0;
    int64_t originX = 0;
    int64_t originY = 0;

    bool operator==(const GlyphName& other) const
    {
        return face == other.face && glyph == other.glyph && originX == other.originX && originY == other.originY;
    }
};

struct GlyphNameHash {
    size_t operator()(const GlyphName& name) const;
};

// A glyph picture kept by a GlyphStore: where its top-left corner lies from the pen on the
// baseline (y up), and its size in pixels. Zero-sized for glyphs that draw nothing (spaces).
struct StoredGlyph {
    int left = 0;
    int top = 0;
    unsigned width = 0;
    unsigned rows = 0;
};

// Where the caller keeps glyph pictures (a texture, say), so that text can be drawn glyph by
// glyph from them.
class GlyphStore
{
public:
    GlyphStore();
    virtual ~GlyphStore() = default;
    GlyphStore(const GlyphStore&) = delete;
    GlyphStore& operator=(const GlyphStore&) = delete;
    // Tells this store from every other, even one made later at the same address.
    uint64_t serial() const { return m_nSerial; }
    // Changes whenever kept glyphs are let go: glyphs found before may be gone.
    virtual unsigned int generation() const = 0;
    // The glyph kept under this name, or null.
    virtual const StoredGlyph* find(const GlyphName& name) = 0;
    // Keeps the glyph's 8-bit coverage (width x rows, rows `pitch` bytes apart); null when it
    // can't (the text is then drawn as a bitmap).
    virtual const StoredGlyph* keep(const GlyphName& name, const unsigned char* coverage, ptrdiff_t pitch, int left,
                                    int top, unsigned width, unsigned rows) = 0;

private:
    const uint64_t m_nSerial;
};

// A glyph of laid-out text: its picture's top-left corner in the text's bitmap, in pixels.
struct PlacedGlyph {
    const StoredGlyph* glyph = nullptr;
    int x = 0;
    int y = 0;
};

// Text laid out glyph by glyph: the bitmap rasterizeText would draw (width x height) is the
// placed glyphs' coverage, each in the fill colour, laid over one another.
struct GlyphLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<PlacedGlyph> glyphs;  // drawing nothing left out
};

// Lays `utf8` out as rasterizeText would draw it, keeping every glyph's picture in `store`.
// False where the text needs the bitmap: a stroke or shadow, a colour glyph, a glyph the store
// doesn't keep, no font, or a bitmap beyond the limits (rasterizeText then says which).
bool placeGlyphs(const char* utf8, const TextStyle& style, GlyphStore& store, GlyphLayout& out);

// One line of text whose glyphs take part in none of its font's substitution or positioning
// rules (digits and punctuation in most fonts: a score, a clock) is placed from its
// characters' advances, kept per sized face, without being itemized, shaped or wrapped: the
// same placement as shaping gives. On unless switched off (tests compare both ways); the
// count is of the texts placed that way.
void setPlainTextPlacement(bool enabled);
uint64_t plainTextsPlaced();

// The text with every byte that starts no valid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(const std::string& text);

// Where a caret stands in `utf8` laid out as one line in the style's font and size, as
// rasterizeText draws it: before each character (code point) and after the last, in pixels
// from the text's left edge, so `stops` gets one more entry than there are characters. A
// character inside a cluster (a ligature, a base and its marks) stands at its cluster's left
// edge. Text that is not valid UTF-8 measures as empty ({0}). False when no font at all can
// be found.
bool measureCaretStops(const char* utf8, const TextStyle& style, std::vector<float>& stops);

// The family a font name resolves to (the system font when nothing installed has it).
std::string resolveFontFamily(const std::string& fontName);

} // namespace platform_text
} // namespace fennec

#endif
