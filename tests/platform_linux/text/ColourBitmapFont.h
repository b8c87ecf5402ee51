// Colour bitmap fonts made from a description, as a game may ship its own emoji: each glyph a
// rectangle of one colour, drawn at every strike in proportion to the strike's size.
#ifndef TESTS_PLATFORM_LINUX_TEXT_COLOURBITMAPFONT_H
#define TESTS_PLATFORM_LINUX_TEXT_COLOURBITMAPFONT_H

#include "support/ImageFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fennec_test {

// One glyph, in sixteenths of the strike's size: its rectangle from the pen on the baseline
// (y up) and the advance.
struct ColourGlyphBox {
    uint32_t codepoint;
    uint32_t rgba;  // 0xRRGGBBAA
    int left;
    int bottom;
    int width;
    int height;
    int advance;
};

// The bytes of a font file with no outlines, only colour bitmaps (PNG pictures in CBDT and
// CBLC tables), one strike for each size (in pixels, multiples of 16) in `ppems`.
Bytes colourBitmapFont(const std::string& family, const std::vector<int>& ppems,
                       const std::vector<ColourGlyphBox>& glyphs);

// A picture of the game's own, at a code point no installed font has (an emoji that may come
// one day): U+1FC00, UTF-8.
extern const char* const kGamePicture;

// "Game Pictures", the font a game ships its picture in, with strikes of 16 and 64 pixels: the
// picture a red square (glyph 1), and U+0301 (combining acute) a green bar laid on what it
// follows (glyph 2). With `markFirst`, the same font with the two glyphs numbered the other
// way round: it draws the same, and no glyph number means the same glyph in both.
Bytes gamePicturesFont(bool markFirst = false);

} // namespace fennec_test

#endif
