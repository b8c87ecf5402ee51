// Builders of sprite-sheet, animation-file and bitmap-font fixtures.
#include "support/SpriteSheetFixtures.h"

#include <cstdio>

namespace fennec_test {

namespace plist {

// The body must already be a run of key and value elements, since it goes between the dict tags as
// it stands. No piece builder here escapes text, so a name holding an ampersand or angle bracket
// must come already written as XML.
std::string document(const std::string& topLevelDictBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           topLevelDictBody + "</dict>\n</plist>\n";
}

// Ends without a newline, unlike the value builders, so a key and the value appended after it
// share one line.
std::string key(const std::string& k)
{
    return "<key>" + k + "</key>";
}

std::string str(const std::string& v)
{
    return "<string>" + v + "</string>\n";
}

std::string integer(long v)
{
    return "<integer>" + std::to_string(v) + "</integer>\n";
}

std::string real(double v)
{
    char text[64];
    // %g drops trailing zeros and keeps six significant digits: 16.0 becomes "16" and 0.5 stays
    // "0.5", but 1234567 would come out as 1.23457e+06.
    snprintf(text, sizeof(text), "%g", v);
    return std::string("<real>") + text + "</real>\n";
}

std::string boolean(bool v)
{
    return v ? "<true/>\n" : "<false/>\n";
}

std::string dict(const std::string& body)
{
    return "<dict>\n" + body + "</dict>\n";
}

// Items are joined untouched, so each must already be a whole element; strings() wraps plain text
// first and then comes here.
std::string array(const std::vector<std::string>& items)
{
    std::string body;
    for (const std::string& item : items) {
        body += item;
    }
    return "<array>\n" + body + "</array>\n";
}

std::string strings(const std::vector<std::string>& items)
{
    std::vector<std::string> values;
    for (const std::string& item : items) {
        values.push_back(str(item));
    }
    return array(values);
}

} // namespace plist

namespace {

std::string pointText(double a, double b)
{
    char text[64];
    snprintf(text, sizeof(text), "{%g,%g}", a, b);
    return text;
}

// Nests two points, so the white frame's 48, 0, 10, 12 gives "{{48,0},{10,12}}".
std::string rectText(int x, int y, int w, int h)
{
    return "{" + pointText(x, y) + "," + pointText(w, h) + "}";
}

// Writes straight into a row-major buffer of four bytes a pixel without clipping, so the caller
// must keep the rectangle inside the image.
void fillRect(Bytes* pixels, int width, int x0, int y0, int w, int h, uint32_t colour)
{
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            // The cast makes the index arithmetic size_t before it multiplies. In a 64-wide image,
            // pixel (16, 1) starts at byte (64 + 16) * 4 = 320.
            unsigned char* p = &(*pixels)[(size_t(y) * width + x) * 4];
            // Shifting from the top byte down stores red, green, blue, alpha on any host byte
            // order: 0xFF0000FF becomes 255, 0, 0, 255.
            p[0] = (colour >> 24) & 0xFF;
            p[1] = (colour >> 16) & 0xFF;
            p[2] = (colour >> 8) & 0xFF;
            p[3] = colour & 0xFF;
        }
    }
}

} // namespace

std::vector<SheetFrame> standardSheetFrames()
{
    return {
        {"red.png", 0, 0, 16, 16, false, 0, 0, 16, 16, 0xFF0000FF, {}},
        {"green.png", 16, 0, 16, 16, false, 0, 0, 16, 16, 0x00FF00FF, {}},
        // Stored turned: it covers 8 x 16 pixels of the image.
        {"blue.png", 32, 0, 16, 8, true, 0, 0, 16, 8, 0x0000FFFF, {}},
        {"white.png", 48, 0, 10, 12, false, 2, -3, 20, 30, 0xFFFFFFFF, {"w1", "w2"}},
    };
}

Bytes sheetImagePng(const std::vector<SheetFrame>& frames, int width, int height)
{
    Bytes pixels(size_t(width) * height * 4, 0);
    for (const SheetFrame& f : frames) {
        // Width and height swap only here; sheetPlist writes them unswapped. Blue, 16 x 8 and
        // rotated, fills x 32 to 39 and y 0 to 15.
        fillRect(&pixels, width, f.x, f.y, f.rotated ? f.h : f.w, f.rotated ? f.w : f.h, f.colour);
    }
    return encodePng(pixels, uint32_t(width), uint32_t(height), 4);
}

std::string sheetPlist(int format, const std::vector<SheetFrame>& frames, const std::string& textureFileName)
{
    using namespace plist;
    std::string framesBody;
    for (const SheetFrame& f : frames) {
        std::string body;
        // Formats -1 and 0 share one body and differ only in the metadata added below. Rotation is
        // written from format 2 on, aliases only by the default branch, so those fields of a frame
        // are silently dropped in lower formats.
        switch (format) {
        case -1:
        case 0:
            body = key("x") + real(f.x) + key("y") + real(f.y) + key("width") + real(f.w) + key("height") +
                   real(f.h) + key("offsetX") + real(f.offsetX) + key("offsetY") + real(f.offsetY) +
                   key("originalWidth") + integer(f.originalW) + key("originalHeight") + integer(f.originalH);
            break;
        case 1:
        case 2:
            body = key("frame") + str(rectText(f.x, f.y, f.w, f.h)) + key("offset") +
                   str(pointText(f.offsetX, f.offsetY)) + key("sourceSize") +
                   str(pointText(f.originalW, f.originalH));
            if (format == 2) {
                body += key("rotated") + boolean(f.rotated);
            }
            break;
        default:
            // The texture rect's own size is not read; a wrong one shows if it were.
            body = key("spriteSize") + str(pointText(f.w, f.h)) + key("spriteOffset") +
                   str(pointText(f.offsetX, f.offsetY)) + key("spriteSourceSize") +
                   str(pointText(f.originalW, f.originalH)) + key("textureRect") +
                   str(rectText(f.x, f.y, 99, 99)) + key("textureRotated") + boolean(f.rotated) + key("aliases") +
                   strings(f.aliases);
            break;
        }
        framesBody += key(f.name) + dict(body);
    }
    std::string top = key("frames") + dict(framesBody);
    // With format -1 the texture file name is ignored too, because it lives inside the metadata.
    if (format >= 0) {
        std::string metadata = key("format") + integer(format);
        if (!textureFileName.empty()) {
            metadata += key("textureFileName") + str(textureFileName);
        }
        top += key("metadata") + dict(metadata);
    }
    return document(top);
}

std::vector<FontGlyph> standardGlyphs()
{
    // The cells sit side by side, ending at x = 48, within the default page. The space's colour
    // has zero alpha, so filling its cell leaves it transparent.
    return {
        {'A', 0, 0, 8, 10, 0, 1, 8, 0xFF0000FF},  {'B', 8, 0, 8, 10, 0, 1, 8, 0x00FF00FF},
        {'C', 16, 0, 8, 10, 0, 1, 8, 0x0000FFFF}, {'D', 24, 0, 8, 10, 0, 1, 8, 0xFFFF00FF},
        {'E', 32, 0, 8, 10, 0, 1, 8, 0xFF00FFFF}, {' ', 40, 0, 8, 10, 0, 1, 8, 0x00000000},
    };
}

Bytes fontPagePng(const std::vector<FontGlyph>& glyphs, int width, int height)
{
    Bytes pixels(size_t(width) * height * 4, 0);
    for (const FontGlyph& g : glyphs) {
        // A glyph that does not fit wholly on the page is left unpainted, as fillRect would write
        // outside its row or the buffer: x = 60 with width 8 reaches 68 on a 64-wide page. fntText
        // still describes such a glyph.
        if (g.x >= 0 && g.y >= 0 && g.x + g.w <= width && g.y + g.h <= height) {
            fillRect(&pixels, width, g.x, g.y, g.w, g.h, g.colour);
        }
    }
    return encodePng(pixels, uint32_t(width), uint32_t(height), 4);
}

std::string fntText(const std::vector<FontGlyph>& glyphs, const std::vector<KerningPair>& kernings,
                    const std::string& pageFile, const std::string& eol)
{
    std::string text = "info face=\"Fixture\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
                       "aa=1 padding=1,2,3,4 spacing=1,1" +
                       eol;
    // The page size is fixed text matching fontPagePng's defaults; a page built at another size is
    // still described as 64 x 32.
    text += "common lineHeight=12 base=10 scaleW=64 scaleH=32 pages=1 packed=0" + eol;
    text += "page id=0 file=\"" + pageFile + "\"" + eol;
    text += "chars count=" + std::to_string(glyphs.size()) + eol;
    for (const FontGlyph& g : glyphs) {
        // The fixed text is about 100 characters and the eight numbers take at most 11 each, so a
        // line fits without being cut.
        char line[256];
        snprintf(line, sizeof(line),
                 "char id=%u   x=%d     y=%d     width=%d     height=%d     xoffset=%d     yoffset=%d    "
                 "xadvance=%d     page=0  chnl=0 ",
                 g.id, g.x, g.y, g.w, g.h, g.xoffset, g.yoffset, g.xadvance);
        text += line + eol;
    }
    // Written even when there are no pairs, giving "kernings count=0".
    text += "kernings count=" + std::to_string(kernings.size()) + eol;
    for (const KerningPair& k : kernings) {
        text += "kerning first=" + std::to_string(k.first) + "  second=" + std::to_string(k.second) +
                "  amount=" + std::to_string(k.amount) + eol;
    }
    return text;
}

} // namespace fennec_test
