// Sprite sheets, animation files and bitmap fonts made by the tests: property-list text built
// from small pieces, a packed sheet image with one flat colour per frame, and font
// descriptions with a page image of coloured glyph cells.
#ifndef TESTS_SUPPORT_SPRITESHEETFIXTURES_H
#define TESTS_SUPPORT_SPRITESHEETFIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/ImageFixtures.h"

namespace fennec_test {

// Property-list text.
namespace plist {
std::string document(const std::string& topLevelDictBody);
std::string key(const std::string& k);
std::string str(const std::string& v);
std::string integer(long v);
std::string real(double v);
std::string boolean(bool v);
std::string dict(const std::string& body);
std::string array(const std::vector<std::string>& items);
std::string strings(const std::vector<std::string>& items);
} // namespace plist

// One image of a sheet, in pixels of the sheet image. A rotated frame is stored turned: it
// covers (x, y, h, w) of the image.
struct SheetFrame
{
    std::string name;
    int x, y, w, h;
    bool rotated;
    float offsetX, offsetY;
    int originalW, originalH;
    uint32_t colour; // RGBA
    std::vector<std::string> aliases;
};

// Four frames packed into a 64 x 32 image: red, green, a rotated blue one and a trimmed
// white one; the white one has the aliases "w1" and "w2".
std::vector<SheetFrame> standardSheetFrames();
// The sheet image: every frame's area in its colour, the rest transparent.
Bytes sheetImagePng(const std::vector<SheetFrame>& frames, int width = 64, int height = 32);
// The sheet property list in format 0 to 3; textureFileName "" leaves the key out, and
// format -1 leaves "metadata" out altogether.
std::string sheetPlist(int format, const std::vector<SheetFrame>& frames, const std::string& textureFileName = "");

// A bitmap font: glyph cells of 8 x 10 pixels in a 64 x 32 page image, one colour per glyph.
struct FontGlyph
{
    unsigned int id;
    int x, y, w, h, xoffset, yoffset, xadvance;
    uint32_t colour;
};
// Glyphs for 'A' to 'E' and ' ' (advance 8, width 8; the space has no pixels), 'A' red,
// 'B' green, 'C' blue.
std::vector<FontGlyph> standardGlyphs();
Bytes fontPagePng(const std::vector<FontGlyph>& glyphs, int width = 64, int height = 32);
// The description: info (padding 1,2,3,4), common (lineHeight 12), the page line naming
// `pageFile`, the count line, one line per glyph and one per kerning pair; lines end with
// `eol`.
struct KerningPair
{
    unsigned int first, second;
    int amount;
};
std::string fntText(const std::vector<FontGlyph>& glyphs, const std::vector<KerningPair>& kernings,
                    const std::string& pageFile, const std::string& eol = "\n");

} // namespace fennec_test

#endif
