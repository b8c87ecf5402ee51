// Colour bitmap fonts written table by table: the few tables FreeType and fontconfig read from
// a font without outlines (head, hhea, hmtx, maxp, cmap, name, post) and the colour bitmap
// tables, one PNG picture per glyph and strike.
#include "platform_linux/text/ColourBitmapFont.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

namespace fennec_test {

namespace {

// Builds a complete font file in memory from rectangles measured in sixteenths of the em. One
// function per table appends big-endian fields to a Writer and returns the bytes; colourBitmapFont
// checks the strike sizes, gathers the tables and puts the directory in front of them. The tables
// agree through the order of the glyph vector: element i is glyph i + 1 in the metrics, the
// character map and the bitmap index, after a missing glyph 0. Changing that numbering or the
// glyph count in one table means changing it in the others.
constexpr int kUnitsPerEm = 1024;
// 64 font units, so a box 12 sixteenths wide measures 768 units.
constexpr int kUnitsPerSixteenth = kUnitsPerEm / 16;

// Append-only byte buffer in the big-endian order font files use. Values are cut to the field's
// width without a check, so callers keep them in range.
class Writer
{
public:
    void u8(int v) { m_bytes.push_back(static_cast<unsigned char>(v)); }
    void u16(int v)
    {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v)
    {
        u16(int(v >> 16));
        u16(int(v & 0xFFFF));
    }
    // Copies exactly four characters, so the tag must have at least that many.
    void tag(const char* t) { m_bytes.insert(m_bytes.end(), t, t + 4); }
    void bytes(const Bytes& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    size_t size() const { return m_bytes.size(); }
    const Bytes& data() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// One strike's line metrics, horizontal and vertical alike: a line is the strike's size, three
// quarters of it above the baseline.
void lineMetrics(Writer& w, int ppem, int widest)
{
    // Two blocks of 12 bytes, which make up 24 of the 48 bytes that colourBitmapTables counts for
    // a strike record.
    for (int direction = 0; direction < 2; ++direction) {
        w.u8(ppem * 3 / 4);          // ascender
        // Below the baseline is negative, stored as a two's complement byte: at 64 pixels, -16
        // becomes 0xF0.
        w.u8((-ppem / 4) & 0xFF);    // descender
        w.u8(widest);                // widthMax
        w.u8(direction == 0 ? 1 : 0);  // caret slope numerator
        w.zeros(8);                  // denominator, offset, side bearings, pads
    }
}

// Giving the four quadrants the same colour makes a plain rectangle. A box 12 sixteenths wide is
// 48 pixels wide at 64 pixels.
Bytes glyphPicture(const ColourGlyphBox& glyph, int ppem)
{
    const uint32_t width = uint32_t(glyph.width * ppem / 16);
    const uint32_t height = uint32_t(glyph.height * ppem / 16);
    const uint32_t colour[4] = {glyph.rgba, glyph.rgba, glyph.rgba, glyph.rgba};
    return encodePng(quadrantPixels(width, height, 4, colour), width, height, 4);
}

// Returns the CBDT bytes and hands the CBLC bytes back through `cblc`. Both are built in one pass
// because the index records where in CBDT each picture landed.
Bytes colourBitmapTables(const std::vector<int>& ppems, const std::vector<ColourGlyphBox>& glyphs, Bytes& cblc)
{
    // Glyph 0 (the missing glyph) has no picture: the index covers glyphs 1 to n.
    const int count = int(glyphs.size());
    Writer cbdt;
    cbdt.u16(3);
    cbdt.u16(0);
    Writer index;
    index.u16(3);
    index.u16(0);
    index.u32(uint32_t(ppems.size()));
    // An 8-byte subtable header and one offset more than there are glyphs: the last offset marks
    // the end of the last picture.
    const size_t subtableBytes = 8 + 4 * size_t(count + 1);
    // The strike records all come before the subtables, so offsets can be computed while `arrays`
    // still grows apart. With two strikes and two glyphs the arrays start at 104, and the second
    // strike's 28 bytes start at 132.
    const size_t arraysStart = 8 + 48 * ppems.size();
    Writer arrays;
    for (size_t s = 0; s < ppems.size(); ++s) {
        const int ppem = ppems[s];
        int widest = 0;
        for (const ColourGlyphBox& g : glyphs) {
            widest = std::max(widest, g.width * ppem / 16);
        }
        index.u32(uint32_t(arraysStart + arrays.size()));  // indexSubTableArrayOffset
        index.u32(uint32_t(8 + subtableBytes));           // indexTablesSize
        index.u32(1);                                     // numberOfIndexSubTables
        index.u32(0);                                     // colorRef
        lineMetrics(index, ppem, widest);
        index.u16(1);
        index.u16(count);
        index.u8(ppem);
        index.u8(ppem);
        index.u8(32);  // bit depth: colour
        index.u8(1);   // horizontal metrics
        // The strike's one subtable: format 1 (an offset per glyph), pictures in format 17
        // (small metrics, then a PNG).
        arrays.u16(1);
        arrays.u16(count);
        // The subtable follows the array's single 8-byte entry.
        arrays.u32(8);
        arrays.u16(1);
        arrays.u16(17);
        // Offsets in the subtable count from here, not from the start of CBDT, so this must be
        // read before the strike's first picture is written.
        const size_t imageStart = cbdt.size();
        arrays.u32(uint32_t(imageStart));
        arrays.u32(0);
        for (const ColourGlyphBox& g : glyphs) {
            // Exact, since colourBitmapFont admits multiples of 16 alone; the metrics therefore
            // match the size of the picture.
            const int px = ppem / 16;
            cbdt.u8(g.height * px);
            cbdt.u8(g.width * px);
            cbdt.u8((g.left * px) & 0xFF);
            // Distance from the baseline up to the top edge, not the bottom one the box is
            // described by.
            cbdt.u8(((g.bottom + g.height) * px) & 0xFF);
            cbdt.u8(g.advance * px);
            const Bytes png = glyphPicture(g, ppem);
            cbdt.u32(uint32_t(png.size()));
            cbdt.bytes(png);
            // Written after the picture: it ends this glyph and starts the next, and a reader gets
            // the length from the difference.
            arrays.u32(uint32_t(cbdt.size() - imageStart));
        }
    }
    index.bytes(arrays.data());
    cblc = index.data();
    return cbdt.data();
}

Bytes headTable(const std::vector<ColourGlyphBox>& glyphs)
{
    // Starting from zero keeps the origin inside the bounds, even when all boxes lie to one side
    // of it.
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (const ColourGlyphBox& g : glyphs) {
        xMin = std::min(xMin, g.left * kUnitsPerSixteenth);
        yMin = std::min(yMin, g.bottom * kUnitsPerSixteenth);
        xMax = std::max(xMax, (g.left + g.width) * kUnitsPerSixteenth);
        yMax = std::max(yMax, (g.bottom + g.height) * kUnitsPerSixteenth);
    }
    Writer w;
    w.u32(0x00010000);
    w.u32(0x00010000);  // font revision
    w.u32(0);           // checksum adjustment
    w.u32(0x5F0F3CF5);
    w.u16(0x000B);
    w.u16(kUnitsPerEm);
    w.zeros(16);  // created, modified
    w.u16(xMin & 0xFFFF);
    w.u16(yMin & 0xFFFF);
    w.u16(xMax);
    w.u16(yMax);
    w.u16(0);  // macStyle
    w.u16(8);  // lowestRecPPEM
    w.u16(2);  // fontDirectionHint
    w.u16(0);  // indexToLocFormat
    w.u16(0);  // glyphDataFormat
    return w.data();
}

Bytes hheaTable(const std::vector<ColourGlyphBox>& glyphs)
{
    int widest = 0;
    for (const ColourGlyphBox& g : glyphs) {
        widest = std::max(widest, g.advance * kUnitsPerSixteenth);
    }
    Writer w;
    w.u32(0x00010000);
    w.u16(kUnitsPerEm * 3 / 4);
    w.u16((-kUnitsPerEm / 4) & 0xFFFF);
    w.u16(0);  // line gap
    // At least one em, because hmtxTable gives the missing glyph that advance.
    w.u16(std::max(widest, kUnitsPerEm));
    w.zeros(6);  // side bearings and extent
    w.u16(1);    // caret slope rise
    w.zeros(14);
    // Number of full advance and bearing pairs in hmtx, the missing glyph's included; it must
    // match what hmtxTable writes.
    w.u16(int(glyphs.size()) + 1);
    return w.data();
}

Bytes hmtxTable(const std::vector<ColourGlyphBox>& glyphs)
{
    Writer w;
    w.u16(kUnitsPerEm);
    w.u16(0);
    for (const ColourGlyphBox& g : glyphs) {
        w.u16(g.advance * kUnitsPerSixteenth);
        w.u16((g.left * kUnitsPerSixteenth) & 0xFFFF);
    }
    return w.data();
}

Bytes maxpTable(const std::vector<ColourGlyphBox>& glyphs)
{
    Writer w;
    w.u32(0x00010000);
    // Counts the missing glyph too.
    w.u16(int(glyphs.size()) + 1);
    w.zeros(8);
    w.u16(2);  // maxZones
    w.zeros(16);
    return w.data();
}

Bytes cmapTable(const std::vector<ColourGlyphBox>& glyphs)
{
    // Format 12 (any code point), one group per character, in code point order.
    std::map<uint32_t, int> glyphOf;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // If a code point is listed twice, the later glyph takes it; the earlier one keeps its
        // number but no character leads to it.
        glyphOf[glyphs[i].codepoint] = int(i) + 1;
    }
    Writer w;
    w.u16(0);
    w.u16(1);
    w.u16(3);
    w.u16(10);
    w.u32(12);
    w.u16(12);
    w.u16(0);
    // A 16-byte header and 12 bytes per group: 40 for two characters.
    w.u32(uint32_t(16 + 12 * glyphOf.size()));
    w.u32(0);
    w.u32(uint32_t(glyphOf.size()));
    for (const auto& [codepoint, glyph] : glyphOf) {
        w.u32(codepoint);
        w.u32(codepoint);
        w.u32(uint32_t(glyph));
    }
    return w.data();
}

Bytes nameTable(const std::string& family)
{
    std::string postScript;
    // PostScript names may not contain spaces: "Game Pictures" becomes "GamePictures".
    std::copy_if(family.begin(), family.end(), std::back_inserter(postScript), [](char c) { return c != ' '; });
    const std::pair<int, std::string> names[] = {{1, family}, {2, "Regular"}, {4, family}, {6, postScript}};
    Writer records;
    Writer strings;
    for (const auto& [id, text] : names) {
        records.u16(3);
        records.u16(1);
        records.u16(0x0409);
        records.u16(id);
        records.u16(int(text.size() * 2));
        // Counts from the start of the string storage, so it is taken before this text is
        // appended. For "Game Pictures", the second name starts at 26.
        records.u16(int(strings.size()));
        for (char c : text) {
            strings.u16(static_cast<unsigned char>(c));  // UTF-16BE of ASCII
        }
    }
    Writer w;
    w.u16(0);
    w.u16(int(std::size(names)));
    w.u16(int(6 + records.size()));
    w.bytes(records.data());
    w.bytes(strings.data());
    return w.data();
}

Bytes postTable()
{
    Writer w;
    // Version 3 carries no glyph names.
    w.u32(0x00030000);
    w.zeros(28);
    return w.data();
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zeros, as the padding in the file does: 01 02 03 04 05 gives 0x01020304 + 0x05000000 =
// 0x06020304.
uint32_t checksum(const Bytes& table)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) {
            word = (word << 8) | (i + k < table.size() ? table[i + k] : 0);
        }
        sum += word;
    }
    return sum;
}

} // namespace

Bytes colourBitmapFont(const std::string& family, const std::vector<int>& ppems,
                       const std::vector<ColourGlyphBox>& glyphs)
{
    for (int ppem : ppems) {
        // Metrics are stored in single bytes, some signed: at 112 pixels a top edge of 16
        // sixteenths is 112, while at 128 it would pass the limit of 127.
        if (ppem % 16 != 0 || ppem <= 0 || ppem > 112) {
            throw std::invalid_argument("strike sizes are multiples of 16 up to 112");
        }
    }
    Bytes cblc;
    // Must run before the list below is built, which copies the `cblc` it fills.
    const Bytes cbdt = colourBitmapTables(ppems, glyphs, cblc);
    // In tag order, as the table directory lists them.
    const std::pair<const char*, Bytes> tables[] = {
        {"CBDT", cbdt},
        {"CBLC", cblc},
        {"cmap", cmapTable(glyphs)},
        {"head", headTable(glyphs)},
        {"hhea", hheaTable(glyphs)},
        {"hmtx", hmtxTable(glyphs)},
        {"maxp", maxpTable(glyphs)},
        {"name", nameTable(family)},
        {"post", postTable()},
    };
    const int count = int(std::size(tables));
    int power = 1;
    int log2 = 0;
    // Largest power of two not above the table count, for the directory's binary search fields:
    // nine tables give 8 and 3, then 128 and 16 below.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    Writer font;
    font.u32(0x00010000);
    font.u16(count);
    font.u16(power * 16);
    font.u16(log2);
    font.u16(count * 16 - power * 16);
    // The first table follows the 12-byte header and 16 bytes per directory entry: 156 for nine
    // tables.
    size_t offset = 12 + 16 * size_t(count);
    for (const auto& [tag, table] : tables) {
        font.tag(tag);
        font.u32(checksum(table));
        font.u32(uint32_t(offset));
        font.u32(uint32_t(table.size()));
        // Tables start on multiples of four. The directory keeps the unpadded length, and the loop
        // below must pad by the same rule or the offsets go wrong.
        offset += (table.size() + 3) & ~size_t(3);
    }
    for (const auto& table : tables) {
        font.bytes(table.second);
        font.zeros(((table.second.size() + 3) & ~size_t(3)) - table.second.size());
    }
    return font.data();
}

// Must stay the character of the first glyph in gamePicturesFont.
const char* const kGamePicture = "\xF0\x9F\xB0\x80";

Bytes gamePicturesFont(bool markFirst)
{
    // The square spans 2 to 14 of its 16 sixteenths. The mark has no advance and starts 10 left of
    // the pen, so after the square it covers 6 to 10, the middle.
    std::vector<ColourGlyphBox> glyphs = {{0x1FC00, 0xFF0000FF, 2, 0, 12, 12, 16},
                                          {0x0301, 0x00FF00FF, -10, 0, 4, 2, 0}};
    if (markFirst) {
        std::reverse(glyphs.begin(), glyphs.end());
    }
    return colourBitmapFont("Game Pictures", {16, 64}, glyphs);
}

} // namespace fennec_test
