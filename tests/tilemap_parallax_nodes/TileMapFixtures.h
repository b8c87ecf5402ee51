// TGA tile maps written by the tests.
#ifndef TESTS_TILEMAP_PARALLAX_NODES_TILEMAPFIXTURES_H
#define TESTS_TILEMAP_PARALLAX_NODES_TILEMAPFIXTURES_H

#include <string>
#include <vector>

namespace fennec_test {

// Cells given bottom row first as red bytes; green is the cell's x to tell them apart.
inline std::string tgaMap(int width, int height, const std::vector<unsigned char>& reds, bool rle, bool topDown,
                   int depth = 24)
{
    const int bytes = depth / 8;
    std::string out(18, '\0');
    out[2] = char(rle ? 10 : (depth == 8 ? 3 : 2));
    out[12] = char(width & 0xFF);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xFF);
    out[15] = char(height >> 8);
    out[16] = char(depth);
    out[17] = char(topDown ? 0x20 : 0);
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? height - 1 - row : row;
        for (int x = 0; x < width; ++x) {
            const unsigned char red = reds[size_t(y) * width + x];
            if (rle) {
                out += char(0x80);  // a run of one pixel
            }
            // Stored as B, G, R (, A).
            const unsigned char pixel[4] = {7, static_cast<unsigned char>(x), red, 255};
            out.append(reinterpret_cast<const char*>(pixel), size_t(bytes));
        }
    }
    return out;
}

}  // namespace fennec_test

#endif
