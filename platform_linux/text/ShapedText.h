// Text on its way from the itemizer through shaping to the painter: runs of one face and one
// script, and the glyphs shaping gives them.
#ifndef PLATFORM_LINUX_TEXT_SHAPEDTEXT_H
#define PLATFORM_LINUX_TEXT_SHAPEDTEXT_H

#include "platform_linux/text/FontLibrary.h"

#include <cstddef>

namespace fennec {
namespace platform_text {

// One glyph as shaped, positions in 26.6 pixels at the text's size.
struct ShapedGlyph {
    unsigned glyph;
    unsigned cluster;  // byte offset in the paragraph
    FT_Pos xAdvance;
    FT_Pos xOffset;
    FT_Pos yOffset;
};

// Bytes [start, end) of the text drawn with one face, in one script.
struct Run {
    size_t start = 0;
    size_t end = 0;
    size_t face = 0;  // index in the FaceSet
    // The run's glyphs shaped whole, in the layout's glyph list.
    size_t firstGlyph = 0;
    size_t glyphCount = 0;
};

} // namespace platform_text
} // namespace fennec

#endif
