// The Linux stand-in for the system's string drawing: UTF-8 text shaped with HarfBuzz, drawn
// with FreeType (fonts found through fontconfig), wrapped and aligned in an optional box, with
// an optional stroke and shadow, into premultiplied 8-bit RGBA with the top row first.
#ifndef PLATFORM_LINUX_TEXT_TEXTRASTERIZER_H
#define PLATFORM_LINUX_TEXT_TEXTRASTERIZER_H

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
