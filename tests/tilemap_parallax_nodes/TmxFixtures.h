// TMX maps, TSX tilesets and tile images written by the tests from small descriptions: tile
// ids become little-endian bytes, optionally gzip or zlib compressed, then base64 text.
#ifndef TESTS_TILEMAP_PARALLAX_NODES_TMXFIXTURES_H
#define TESTS_TILEMAP_PARALLAX_NODES_TMXFIXTURES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/ImageFixtures.h"
#include "support/ZipFixture.h"

namespace fennec_test {

// Tile colours as 0xRRGGBBAA.
constexpr uint32_t kTileRed = 0xFF0000FF;
constexpr uint32_t kTileGreen = 0x00FF00FF;
constexpr uint32_t kTileBlue = 0x0000FFFF;
constexpr uint32_t kTileWhite = 0xFFFFFFFF;

// The resource path that map text gives for images in a folder path ending in "/".
inline std::string resourcePathOf(const std::string& folder)
{
    // Cuts off the last character without looking at it, so the folder must end in "/": "maps/"
    // gives "maps".
    return folder.substr(0, folder.size() - 1);
}

// Packs each three bytes into a 24-bit group and reads it back as four 6-bit indices, highest
// first. The bytes 77, 97, 110 form 0x4D616E, whose indices 19, 22, 5 and 46 give "TWFu".
inline std::string base64Text(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size, since size - 2 is unsigned and would wrap to a huge value for
    // inputs under two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t come first because char may be signed: a byte such as 0xFF would
        // otherwise widen to a negative value and set bits belonging to its neighbours.
        const uint32_t group = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) {
            out += kAlphabet[(group >> shift) & 63];
        }
    }
    // Zero, one or two bytes are left here. Zero, which includes empty input, adds no padding.
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) {
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        }
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        // Two left-over bytes (16 bits) need three characters and one "="; a single byte (8 bits)
        // needs two characters and two "=". The single byte 0x01 becomes "AQ==".
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Writes four bytes for each gid, lowest first, by shifting, so the result does not depend on the
// host's byte order. Gid 258 (0x102) becomes 02 01 00 00, and flags in the top bits are kept.
inline std::string gidBytes(const std::vector<uint32_t>& gids)
{
    std::string bytes;
    for (uint32_t gid : gids) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += char((gid >> shift) & 0xFF);
        }
    }
    return bytes;
}

enum class TmxCompression { None, Gzip, Zlib };

// The empty name for None is what makes tmxDataOfBytes leave out the "compression" attribute.
inline std::string compressionName(TmxCompression compression)
{
    return compression == TmxCompression::Gzip ? "gzip" : (compression == TmxCompression::Zlib ? "zlib" : "");
}

inline std::string compressedBytes(const std::string& bytes, TmxCompression compression)
{
    if (compression == TmxCompression::None) {
        return bytes;
    }
    // The numbers follow zlib's window bits: 15 asks for a zlib wrapper, and adding 16 to it asks
    // for a gzip wrapper.
    return deflateBytes(bytes, compression == TmxCompression::Gzip ? 31 : 15);
}

// A base64 "data" element over ready bytes, with the line breaks and indentation maps have.
inline std::string tmxDataOfBytes(const std::string& bytes, TmxCompression compression)
{
    const std::string name = compressionName(compression);
    // The bytes are not checked against any layer size, so a caller can also build data that is
    // too short or too long. A reader has to skip the white space around the base64 text.
    return "  <data encoding=\"base64\"" + (name.empty() ? std::string() : " compression=\"" + name + "\"") + ">\n   " +
           base64Text(compressedBytes(bytes, compression)) + "\n  </data>\n";
}

inline std::string tmxData(const std::vector<uint32_t>& gids, TmxCompression compression)
{
    return tmxDataOfBytes(gidBytes(gids), compression);
}

// Input of tmxLayer. Width and height are written as given and are not compared with the number of
// gids, so a matching map needs width * height entries.
struct TmxLayerDescription
{
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> gids;  // row 0 (the top row) first
    TmxCompression compression = TmxCompression::None;
    std::string attributes;       // more attributes of the "layer" element, e.g. visible="0"
    std::string properties;       // "property" elements
};

inline std::string tmxLayer(const TmxLayerDescription& layer)
{
    // The space before the extra attributes is added here, so callers pass them without one.
    std::string out = " <layer name=\"" + layer.name + "\" width=\"" + std::to_string(layer.width) + "\" height=\"" +
                      std::to_string(layer.height) + "\"" + (layer.attributes.empty() ? "" : " " + layer.attributes) +
                      ">\n";
    if (!layer.properties.empty()) {
        out += "  <properties>" + layer.properties + "</properties>\n";
    }
    return out + tmxData(layer.gids, layer.compression) + " </layer>\n";
}

// Name and value go in without XML escaping, so they must not contain quotes, "<" or a bare "&".
inline std::string tmxProperty(const std::string& name, const std::string& value)
{
    return "<property name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The inner text is raw XML placed after the image element, for example per-tile properties.
inline std::string tmxTileset(int firstGid, const std::string& image, int tileWidth, int tileHeight, int spacing = 0,
                              int margin = 0, const std::string& inner = "")
{
    return " <tileset name=\"tiles\" firstgid=\"" + std::to_string(firstGid) + "\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\" spacing=\"" +
           std::to_string(spacing) + "\" margin=\"" + std::to_string(margin) + "\">\n  <image source=\"" + image +
           "\"/>\n" + inner + " </tileset>\n";
}

inline std::string tmxMap(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                          const std::string& body, const std::string& version = "1.0")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"" + version + "\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\">\n" + body + "</map>\n";
}

// A tileset image: tiles side by side in one row, each painted with its left colour on the
// left half and its right colour on the right half (RGBA as 0xRRGGBBAA).
inline std::string tileStripPng(int tileWidth, int tileHeight, const std::vector<std::pair<uint32_t, uint32_t>>& tiles)
{
    const int width = tileWidth * int(tiles.size());
    Bytes pixels(size_t(width) * tileHeight * 4);
    for (int y = 0; y < tileHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& tile = tiles[size_t(x / tileWidth)];
            // Integer division gives the middle column of an odd width to the right half. With
            // tiles 5 wide, columns 0 and 1 are left and 2 to 4 are right; x = 7 is column 2 of
            // tile 1, so it takes that tile's second colour.
            const uint32_t colour = (x % tileWidth) < tileWidth / 2 ? tile.first : tile.second;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            // Shifts put red first in memory on any host, which copying the whole uint32_t would
            // not do.
            p[0] = uint8_t(colour >> 24);
            p[1] = uint8_t(colour >> 16);
            p[2] = uint8_t(colour >> 8);
            p[3] = uint8_t(colour);
        }
    }
    const Bytes png = encodePng(pixels, uint32_t(width), uint32_t(tileHeight), 4);
    return std::string(png.begin(), png.end());
}

}  // namespace fennec_test

#endif
