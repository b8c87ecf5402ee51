// Draws the sample game's resources into a resource folder: 8-bit RGBA PNG images, a sprite
// sheet with its frame and animation lists, an RGB565 PVR background, a TGA tile map, the
// round's TMX map with its tiles, a particle list with its image embedded, the title screen's
// scene file with its intro timeline, and the music and sound effects as WAV files. Every resource is described here and made sample by sample;
// samples/game/res/ keeps what this makes, so the sample runs from the repository (the build
// target fennec-sample-resources makes them again, with the armature character in res/hero/).
//
// Usage: make_sample_resources OUTPUT_RES_DIR
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "extensions/CCBReader/CCBRelativePositioning.h"
#include "extensions/CCBReader/SceneFixtures.h"

namespace {

// One pixel, not premultiplied: the colour bytes stay at full strength while a carries the
// transparency. The member order is the byte order that drawPixels writes and that PNG_FORMAT_RGBA
// expects.
struct Rgba
{
    uint8_t r, g, b, a;
};

// Gives the colour of one pixel, x counted from the left and y from the top, both from 0. The
// factories below return lambdas that capture by copy, so a painter stays usable after the call
// that made it has returned.
typedef std::function<Rgba(int x, int y)> Painter;

// Runs the painter over the whole image, row by row from the top, and packs the results with no
// padding between rows. Both PNG writers rely on that packing, as they pass a row stride of 0.
std::vector<uint8_t> drawPixels(int width, int height, const Painter& paint)
{
    // The cast comes first so that the whole product is computed in size_t and not in int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba c = paint(x, y);
            // Four bytes a pixel: in a 128 wide image, pixel (2, 1) starts at byte (1 * 128 + 2) *
            // 4 = 520.
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return pixels;
}

// Builds a fresh libpng control structure for one write. The format set here has to match the four
// bytes a pixel that drawPixels lays out.
png_image pngDescription(int width, int height)
{
    png_image image;
    // libpng needs the whole structure cleared before use, its internal pointer included; the
    // fields that matter are then set one by one.
    std::fill(reinterpret_cast<char*>(&image), reinterpret_cast<char*>(&image) + sizeof(image), 0);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return image;
}

// Written beside the target and renamed, so a reader never sees half a file.
bool replaceFile(const std::string& path, const std::function<bool(const std::string&)>& write)
{
    // The temporary lies in the same folder as the target, so the rename stays within one file
    // system and can swap the file in as a single step.
    const std::string temporary = path + ".tmp";
    // The callback reports its own error. When it returns false the rename is skipped, so an
    // earlier file at path stays as it was.
    if (!write(temporary)) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "make_sample_resources: %s: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    // The stream is local to the lambda, so it is closed by the time replaceFile renames the file.
    return replaceFile(path, [&](const std::string& temporary) {
        std::ofstream file(temporary, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "make_sample_resources: cannot write %s\n", temporary.c_str());
            return false;
        }
        return true;
    });
}

bool writePng(const std::string& path, int width, int height, const Painter& paint)
{
    // The pixels are drawn before any file is opened, and the lambda borrows them by reference,
    // which holds because replaceFile calls it before returning.
    const std::vector<uint8_t> pixels = drawPixels(width, height, paint);
    return replaceFile(path, [&](const std::string& temporary) {
        png_image image = pngDescription(width, height);
        // The zeros stand for no conversion to 8 bits, as the data is 8-bit already, and for a row
        // stride worked out from the width.
        if (!png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(), 0, nullptr)) {
            std::fprintf(stderr, "make_sample_resources: %s: %s\n", path.c_str(), image.message);
            return false;
        }
        return true;
    });
}

// The bytes of a PNG file, for images that travel inside other files.
std::string pngBytes(int width, int height, const Painter& paint)
{
    const std::vector<uint8_t> pixels = drawPixels(width, height, paint);
    png_image image = pngDescription(width, height);
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and just reports in size how many bytes the PNG
    // needs.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    // The first call has used up the control structure, so the real write starts from a new one.
    image = pngDescription(width, height);
    if (!png_image_write_to_memory(&image, &bytes[0], &size, 0, pixels.data(), 0, nullptr)) {
        // An empty string is the failure result, which a real PNG can never be, since it has at
        // least its signature.
        return std::string();
    }
    // The second call stores the number of bytes it wrote in size, and the string is cut to that.
    bytes.resize(size);
    return bytes;
}

std::string gzipped(const std::string& data)
{
    z_stream stream = {};
    // 15 + 16: a gzip header (with no time stamp, so the output is the same every run).
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this stream's settings, and 32 bytes are added on top.
    // With that much room a single deflate call with Z_FINISH can take all the input and end the
    // stream, so no loop is needed.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // total_out is the real compressed length; the rest of the buffer is unused room and must not
    // reach the caller.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Turns every three bytes into four characters of 6 bits, and pads the last group with = signs.
// "Man" becomes TWFu, "Ma" becomes TWE= and "M" becomes TQ==; empty input gives empty text.
std::string base64(const std::string& data)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge unsigned number for
    // input shorter than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        // The uint8_t casts matter: where char is signed, a byte of 0x80 or more would turn
        // negative and its sign bits would spill over the other two bytes.
        const unsigned v = uint8_t(data[i]) << 16 | uint8_t(data[i + 1]) << 8 | uint8_t(data[i + 2]);
        text += kAlphabet[v >> 18 & 63];
        text += kAlphabet[v >> 12 & 63];
        text += kAlphabet[v >> 6 & 63];
        text += kAlphabet[v & 63];
    }
    // One byte is left over: its 8 bits fill one character and a quarter of the next. For "M",
    // 0x4D, the indices are 19 and 16, which are T and Q.
    if (i + 1 == data.size()) {
        const unsigned v = uint8_t(data[i]) << 16;
        text += std::string(1, kAlphabet[v >> 18 & 63]) + kAlphabet[v >> 12 & 63] + "==";
    } else if (i + 2 == data.size()) {
        const unsigned v = uint8_t(data[i]) << 16 | uint8_t(data[i + 1]) << 8;
        text += std::string(1, kAlphabet[v >> 18 & 63]) + kAlphabet[v >> 12 & 63] + kAlphabet[v >> 6 & 63] + "=";
    }
    return text;
}

// Appends the low width bytes of value, the lowest first: 0x0112 with a width of 2 adds 12 and
// then 01. The width may be 1 to 4, since a shift of 32 bits or more is undefined for this type.
// The PVR, WAV and tile layer writers all build their numbers with it.
void putLittleEndian(std::string& bytes, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes += static_cast<char>(value >> (8 * i));
    }
}

// Limits first and converts afterwards, because converting an out of range double to uint8_t is
// undefined. Fractions are cut off, not rounded: 12.9 gives 12, and 300 gives 255.
uint8_t clampByte(double value)
{
    return static_cast<uint8_t>(std::max(0.0, std::min(255.0, value)));
}

// Straight line blend of all four channels, alpha included: t = 0 gives a and t = 1 gives b.
// Halfway from 60 to 250 is 155.
Rgba mix(Rgba a, Rgba b, double t)
{
    return Rgba{ clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t),
                 clampByte(a.b + (b.b - a.b) * t), clampByte(a.a + (b.a - a.a) * t) };
}

// 4x4: red top left, green top right, blue bottom left, yellow bottom right.
Rgba fourColours(int x, int y)
{
    static const Rgba quadrants[2][2] = { { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } },
                                          { { 0, 0, 255, 255 }, { 255, 255, 0, 255 } } };
    // Halving the coordinates picks the quadrant, so this painter fits a 4x4 image and no larger
    // one: pixel (3, 1) reads row 0, column 1, which is green.
    return quadrants[y / 2][x / 2];
}

// A shaded ball with a rim two pixels wide. For size 48 the centre is at 23.5 and the radius is
// 23: pixels beyond 23 are clear, those beyond 21 get the rim colour, and the rest darken outwards
// from full colour to about 0.68 of it.
Painter disc(int size, Rgba colour, Rgba rim)
{
    // Pixel centres run from 0 to size - 1, so the middle of an even size falls between two pixels
    // and the shape comes out symmetrical.
    const double centre = (size - 1) / 2.0;
    const double radius = size / 2.0 - 1;
    return [=](int x, int y) {
        const double d = std::hypot(x - centre, y - centre);
        if (d > radius) {
            return Rgba{ 0, 0, 0, 0 };
        }
        if (d > radius - 2) {
            return rim;
        }
        const double shade = 1.0 - 0.35 * (d / radius);
        return Rgba{ static_cast<uint8_t>(colour.r * shade), static_cast<uint8_t>(colour.g * shade),
                     static_cast<uint8_t>(colour.b * shade), 255 };
    };
}

Painter star(int size)
{
    const double centre = (size - 1) / 2.0;
    return [=](int x, int y) {
        const double dx = x - centre;
        const double dy = y - centre;
        // The cosine of five times the angle peaks five times a turn, which makes the points, one
        // of them aimed right. For size 24 the reach swings between 11 at a tip and 1.1 in a
        // notch.
        const double reach = (size / 2.0 - 1) * (0.55 + 0.45 * std::cos(5 * std::atan2(dy, dx)));
        // The lower limit keeps a solid core: for size 24 the notches stop at 4.32 pixels from the
        // centre and do not cut in to 1.1.
        if (std::hypot(dx, dy) <= std::max(reach, size * 0.18)) {
            return Rgba{ 255, 220, 60, 255 };
        }
        return Rgba{ 0, 0, 0, 0 };
    };
}

// A five-pointed star whose colour is scaled by `glow`: the frames of the twinkle.
Painter glowingStar(int size, double glow)
{
    const Painter shape = star(size);
    return [=](int x, int y) {
        Rgba c = shape(x, y);
        if (c.a != 0) {
            // The added terms shift the tint as well as the brightness. At glow 1.3 red and green
            // are already held at 255 while blue rises from 60 to about 96, so the star turns
            // whiter; at 0.85 all three channels drop. A glow of 1 leaves the colour unchanged.
            c = Rgba{ clampByte(c.r * glow + 40 * (glow - 1)), clampByte(c.g * glow), clampByte(c.b * glow + 60 * (glow - 1)),
                      255 };
        }
        return c;
    };
}

// The frame is 3 pixels wide, two diagonal braces cross the square, and behind them the planks
// alternate in colour every 6 rows.
Painter crate(int size)
{
    return [=](int x, int y) {
        const bool border = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
        const bool brace = std::abs(x - y) < 3 || std::abs(x + y - (size - 1)) < 3;
        if (border || brace) {
            return Rgba{ 110, 66, 28, 255 };
        }
        return (y / 6) % 2 ? Rgba{ 190, 130, 62, 255 } : Rgba{ 176, 118, 54, 255 };
    };
}

// A soft round spot: full alpha in the middle, none at the rim.
Painter softSpot(int size, Rgba colour)
{
    const double centre = (size - 1) / 2.0;
    return [=](int x, int y) {
        // The limit of 1 matters in the corners. For size 16 a corner lies at about 1.33 radii,
        // and without the limit the square of 1 - t would grow again there and leave a faint alpha
        // of about 27.
        const double t = std::min(1.0, std::hypot(x - centre, y - centre) / (size / 2.0));
        return Rgba{ colour.r, colour.g, colour.b, clampByte(255 * (1 - t) * (1 - t)) };
    };
}

// Draws by distance from an inner rectangle set in by radius on every side: beyond radius is
// clear, the outer 2.5 is a light border, and the rest is a gradient from top to bottom. The
// height must be more than 1, as the gradient divides by height - 1.
Painter roundedButton(int width, int height, Rgba top, Rgba bottom, double radius = 12)
{
    return [=](int x, int y) {
        // The nearest point of the inner rectangle. In the 220 x 56 button, pixel (0, 0) is
        // measured from (12, 12), about 17 away and so clear, while (0, 28) is measured from (12,
        // 28), exactly 12 away and so part of the border.
        const double cx = std::max(radius, std::min(width - 1 - radius, double(x)));
        // The lower limit is applied last, so when the height is twice the radius, as for the
        // slider tracks and switches, the inner rectangle shrinks to the single row y = radius and
        // the ends become half circles.
        const double cy = std::max(radius, std::min(height - 1 - radius, double(y)));
        const double d = std::hypot(x - cx, y - cy);
        if (d > radius) {
            return Rgba{ 0, 0, 0, 0 };
        }
        if (d > radius - 2.5) {
            return Rgba{ 250, 250, 250, 255 };
        }
        return mix(top, bottom, y / double(height - 1));
    };
}

// Rolling hills seen from the side: solid below a wavy ridge, clear above it.
Painter hills(int width, int height, double base, double swell, Rgba colour, int phase)
{
    return [=](int x, int y) {
        const double pi = 3.14159265358979;
        // The ridge height is counted up from the bottom edge. Both waves make a whole number of
        // turns over the width, 2 and 5, so the right edge runs on into the left one and copies
        // can be set side by side without a seam. The phase slides the outline sideways.
        const double ridge = base + swell * std::sin((x + phase) * 2 * pi / width * 2) +
                             swell * 0.4 * std::sin((x + phase) * 2 * pi / width * 5);
        const double depth = (height - 1 - y) - (height - ridge);
        // Flips y to count from the bottom, like ridge, before the two are compared.
        if (height - 1 - y > ridge) {
            return Rgba{ 0, 0, 0, 0 };
        }
        (void)depth;
        const double shade = 0.8 + 0.2 * (y / double(height - 1));
        return Rgba{ clampByte(colour.r * shade), clampByte(colour.g * shade), clampByte(colour.b * shade), 255 };
    };
}

Painter progressBar(int width, int height)
{
    return [=](int x, int y) {
        const Rgba left{ 60, 200, 90, 255 };
        const Rgba right{ 250, 220, 60, 255 };
        Rgba c = mix(left, right, x / double(width - 1));
        // The top third is blended 35 percent towards white as a highlight; for a height of 14
        // that is rows 0 to 3.
        if (y < height / 3) {
            c = mix(c, Rgba{ 255, 255, 255, 255 }, 0.35);
        }
        return c;
    };
}

// Four 8x8 tiles side by side: 0 unused, 1 ground, 2 water, 3 a star.
Rgba minimapTiles(int x, int y)
{
    // The column number is the tile number, and minimapTga writes these same numbers, so the order
    // here and the numbers there must change together.
    const int tile = x / 8;
    const int u = x % 8;
    const int v = y % 8;
    switch (tile) {
    case 1:
        return v < 2 ? Rgba{ 90, 200, 90, 255 } : Rgba{ 120, 84, 48, 255 };
    case 2:
        return (u + v) % 4 == 0 ? Rgba{ 120, 170, 255, 255 } : Rgba{ 40, 90, 200, 255 };
    case 3:
        // The sum of the two distances makes a diamond around the middle of the tile, which lies
        // between pixels 3 and 4.
        return std::abs(u - 3.5) + std::abs(v - 3.5) < 3.5 ? Rgba{ 255, 230, 80, 255 } : Rgba{ 20, 24, 60, 255 };
    default:
        return Rgba{ 0, 0, 0, 0 };
    }
}

// ---------------------------------------------------------------- the level map

// The round's tile map: 30 x 20 tiles of 32 points, one window. Its tiles, side by side: 1 the
// ground (grass over earth), 2 and 3 the left and right halves of a cloud.
const int kLevelTile = 32;
// The grid covers 30 * 32 = 960 by 20 * 32 = 640 points. levelMap writes fixed cell positions and
// a fixed basket x that suit this size, so they need checking when it changes.
const int kLevelColumns = 30;
const int kLevelRows = 20;

Rgba levelTiles(int x, int y)
{
    // This index starts at 0, but the map counts from firstgid 1, so tile 0 here is id 1 in the
    // layers, and tiles 1 and 2 are ids 2 and 3.
    const int tile = x / kLevelTile;
    const int u = x % kLevelTile;
    const int v = y % kLevelTile;
    if (tile == 0) {
        if (v < 6) {
            // Fixed arithmetic on the position stands in for random speckles, so the grass and the
            // earth come out the same in every run.
            return (u / 4 + v) % 3 == 0 ? Rgba{ 130, 230, 110, 255 } : Rgba{ 70, 180, 80, 255 };
        }
        return (u * 7 + v * 3) % 11 == 0 ? Rgba{ 90, 60, 34, 255 } : Rgba{ 134, 92, 52, 255 };
    }
    // The cloud is one soft ellipse over both tiles, a little see-through.
    const double cx = (u + (tile == 1 ? 0 : kLevelTile)) - (kLevelTile - 0.5);
    // The ellipse is centred on the seam between the two tiles: cx runs from -31.5 to -0.5 in the
    // left one and from 0.5 to 31.5 in the right one, so the halves meet without a break.
    const double cy = v - (kLevelTile - 1) / 2.0;
    const double d = std::hypot(cx / (kLevelTile - 1.0), cy / (kLevelTile / 2.0 - 2));
    if (d >= 1) {
        return Rgba{ 0, 0, 0, 0 };
    }
    // Alpha stays at 210 until d reaches 0.75 and then falls evenly to nothing at the edge: at d =
    // 0.9 it is 210 * 0.4 = 84.
    return Rgba{ 235, 238, 255, clampByte(210 * std::min(1.0, (1 - d) * 4)) };
}

std::string zlibbed(const std::string& data)
{
    // size has two roles: compress2 reads it as the room in the buffer and overwrites it with the
    // length used, which is why the string is resized afterwards.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

// A tile layer: global tile ids, the top row first, as little-endian bytes, zlib-compressed and
// in base64, the way map editors write them.
std::string levelLayer(const char* name, const std::vector<uint32_t>& gids, const std::string& extra = "")
{
    std::string bytes;
    for (uint32_t gid : gids) {
        putLittleEndian(bytes, gid, 4);
    }
    return " <layer name=\"" + std::string(name) + "\" width=\"" + std::to_string(kLevelColumns) + "\" height=\"" +
           std::to_string(kLevelRows) + "\"" + extra + ">\n  <data encoding=\"base64\" compression=\"zlib\">\n   " +
           base64(zlibbed(bytes)) + "\n  </data>\n </layer>\n";
}

// The ground along the bottom, clouds in the upper sky (clear of the score bar and the minimap),
// and the points the stars fall from, spread over the width with the basket's start on the ground.
std::string levelMap()
{
    std::vector<uint32_t> ground(kLevelColumns * kLevelRows, 0);
    for (int column = 0; column < kLevelColumns; ++column) {
        // Cells are numbered row * columns + column, so the bottom row, 19, starts at index 570.
        ground[(kLevelRows - 1) * kLevelColumns + column] = 1;
    }
    std::vector<uint32_t> clouds(kLevelColumns * kLevelRows, 0);
    // Column and row of each cloud's left half. The right half goes into the next cell, so a
    // column may be 28 at most; at 29 it would land at the start of the row below.
    const int cloudCells[][2] = { { 3, 3 }, { 9, 5 }, { 15, 3 }, { 20, 6 }, { 5, 8 }, { 17, 9 } };
    for (const auto& cell : cloudCells) {
        clouds[cell[1] * kLevelColumns + cell[0]] = 2;
        clouds[cell[1] * kLevelColumns + cell[0] + 1] = 3;
    }
    std::string objects;
    const int spawnColumns[] = { 2, 7, 12, 17, 22, 27 };
    for (int column : spawnColumns) {
        // Half a tile is added to aim at the middle of the column: column 2 gives x = 80 and
        // column 27 gives 880, with 160 between neighbours. y is 0, the top edge of the map.
        objects += "  <object name=\"star\" type=\"spawn\" x=\"" + std::to_string(column * kLevelTile + kLevelTile / 2) +
                   "\" y=\"0\"/>\n";
    }
    // The start lies 8 points above the top of the ground row: 19 * 32 - 8 = 600, with y counted
    // downwards.
    objects += "  <object name=\"basket\" type=\"start\" x=\"480\" y=\"" +
               std::to_string((kLevelRows - 1) * kLevelTile - 8) + "\"/>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + std::to_string(kLevelColumns) +
           "\" height=\"" + std::to_string(kLevelRows) + "\" tilewidth=\"" + std::to_string(kLevelTile) +
           "\" tileheight=\"" + std::to_string(kLevelTile) + "\">\n"
           " <tileset firstgid=\"1\" name=\"level\" tilewidth=\"" + std::to_string(kLevelTile) + "\" tileheight=\"" +
           std::to_string(kLevelTile) + "\">\n  <image source=\"level-tiles.png\" width=\"" +
           std::to_string(3 * kLevelTile) + "\" height=\"" + std::to_string(kLevelTile) + "\"/>\n </tileset>\n" +
           levelLayer("clouds", clouds, " opacity=\"0.8\"") + levelLayer("ground", ground) +
           " <objectgroup name=\"spawns\">\n" + objects + " </objectgroup>\n</map>\n";
}

// ---------------------------------------------------------------- the sprite sheet

struct SheetFrame
{
    const char* name;
    int x, y, w, h;
    Painter paint;
};

// The single source for both the image and its frame list, sheetPixel and sheetPlist, so the two
// cannot drift apart. It is built on the first call and kept. Rectangles must stay inside the 128
// x 128 sheet and must not overlap. The star names are also used by animationsPlist, and star-0 by
// titleScene.
const std::vector<SheetFrame>& sheetFrames()
{
    static const std::vector<SheetFrame> frames = {
        { "basket", 0, 0, 48, 48, disc(48, { 90, 200, 120, 255 }, { 30, 90, 50, 255 }) },
        { "star-0", 0, 48, 24, 24, glowingStar(24, 1.0) },
        { "star-1", 24, 48, 24, 24, glowingStar(24, 1.15) },
        { "star-2", 48, 48, 24, 24, glowingStar(24, 1.3) },
        { "star-3", 72, 48, 24, 24, glowingStar(24, 0.85) },
        { "crate", 0, 80, 32, 32, crate(32) },
        { "ball", 32, 80, 24, 24, disc(24, { 230, 70, 60, 255 }, { 120, 30, 30, 255 }) },
        { "level", 64, 80, 32, 32, disc(32, { 80, 160, 255, 255 }, { 250, 250, 250, 255 }) },
    };
    return frames;
}

Rgba sheetPixel(int x, int y)
{
    for (const SheetFrame& frame : sheetFrames()) {
        // The first rectangle that holds the pixel decides its colour, even when its painter
        // returns a clear pixel; space between rectangles stays clear.
        if (x >= frame.x && y >= frame.y && x < frame.x + frame.w && y < frame.y + frame.h) {
            return frame.paint(x - frame.x, y - frame.y);
        }
    }
    return Rgba{ 0, 0, 0, 0 };
}

// Wraps keys and values in the outer dictionary. The body goes in as it is, without escaping, so
// callers must pass text that is already valid XML.
std::string plistDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

std::string numberText(int value)
{
    return std::to_string(value);
}

// Frame list format 1: rectangles as "{{x,y},{w,h}}" text.
std::string sheetPlist()
{
    std::string frames;
    for (const SheetFrame& f : sheetFrames()) {
        // star-0 comes out as {{0,48},{24,24}}. The offset is zero and the source size equals the
        // frame size because no frame has had clear edges trimmed off.
        frames += "    <key>" + std::string(f.name) + "</key>\n    <dict>\n" +
                  "      <key>frame</key><string>{{" + numberText(f.x) + "," + numberText(f.y) + "},{" +
                  numberText(f.w) + "," + numberText(f.h) + "}}</string>\n" +
                  "      <key>offset</key><string>{0,0}</string>\n" +
                  "      <key>sourceSize</key><string>{" + numberText(f.w) + "," + numberText(f.h) +
                  "}</string>\n    </dict>\n";
    }
    return plistDocument("  <key>frames</key>\n  <dict>\n" + frames + "  </dict>\n" +
                         "  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>1</integer>\n" +
                         "    <key>textureFileName</key><string>sheet.png</string>\n  </dict>\n");
}

// Animation list format 2: the star's twinkle, frame by frame from the sheet.
std::string animationsPlist()
{
    std::string frames;
    // Brightness goes up, back down and then below normal before the cycle repeats. The six
    // entries of one unit at 0.09 seconds make a cycle of 0.54 seconds.
    for (const char* name : { "star-0", "star-1", "star-2", "star-1", "star-0", "star-3" }) {
        frames += std::string("        <dict><key>spriteframe</key><string>") + name +
                  "</string><key>delayUnits</key><real>1</real></dict>\n";
    }
    return plistDocument("  <key>animations</key>\n  <dict>\n    <key>twinkle</key>\n    <dict>\n" +
                         std::string("      <key>delayPerUnit</key><real>0.09</real>\n") +
                         "      <key>frames</key>\n      <array>\n" + frames + "      </array>\n    </dict>\n  </dict>\n" +
                         "  <key>properties</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n" +
                         "    <key>spritesheets</key><array><string>sheet.plist</string></array>\n  </dict>\n");
}

// ---------------------------------------------------------------- other formats

// The night sky behind the level as an uncompressed RGB565 PVR (version 3), top row first.
std::string nightSkyPvr(int width, int height)
{
    std::string bytes;
    putLittleEndian(bytes, 0x03525650, 4);  // version
    putLittleEndian(bytes, 0, 4);           // flags
    // Pixel format: channel letters r, g, b in the low word, their bits 5, 6, 5 in the high one.
    bytes += "rgb";
    // The zero bytes are appended as single characters, because a string literal would end at the
    // first of them.
    bytes += '\0';
    bytes += '\x05';
    bytes += '\x06';
    bytes += '\x05';
    bytes += '\0';
    putLittleEndian(bytes, 0, 4);  // colour space
    putLittleEndian(bytes, 0, 4);  // channel type
    putLittleEndian(bytes, uint32_t(height), 4);
    putLittleEndian(bytes, uint32_t(width), 4);
    putLittleEndian(bytes, 1, 4);  // depth
    putLittleEndian(bytes, 1, 4);  // surfaces
    putLittleEndian(bytes, 1, 4);  // faces
    putLittleEndian(bytes, 1, 4);  // mipmap levels
    // A metadata size of 0 means that the pixels follow directly after the header.
    putLittleEndian(bytes, 0, 4);  // metadata
    const Rgba top{ 8, 10, 40, 255 };
    const Rgba horizon{ 70, 60, 140, 255 };
    // A fixed seed puts the stars in the same places in every run, so the file does not change
    // unless the code does.
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba c = mix(top, horizon, y / double(height - 1));
            seed = seed * 1103515245 + 12345;
            // Takes the upper bits of the seed, as the low bits of such a generator repeat after
            // short cycles. About one pixel in 97 becomes a star, and just in the upper two
            // thirds; for a height of 64 that is rows 0 to 41.
            if ((seed >> 16) % 97 == 0 && y < height * 2 / 3) {
                c = Rgba{ 255, 255, 230, 255 };
            }
            // Keeps the top 5, 6 and 5 bits of the channels. The star colour 255, 230 in blue,
            // becomes 31, 63 and 28, packed as 0xFFFC.
            putLittleEndian(bytes, uint32_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)), 2);
        }
    }
    return bytes;
}

// The minimap: a 24-bit TGA, bottom row first, whose red byte is the tile of each cell.
std::string minimapTga(int width, int height)
{
    // Header bytes not set below stay 0. That includes the last one, whose zero origin bits tell a
    // reader that the bottom row comes first, so y counts upwards in the loop.
    std::string bytes(18, '\0');
    bytes[2] = 2;  // uncompressed true colour
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 24;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The height of the ground in this column, a wave between 2 and 5 cells: at x = 0 it
            // is 2 + 1 = 3, so rows 0 to 2 are ground.
            const int ground = 2 + static_cast<int>(1.5 + 1.5 * std::sin(x * 0.45));
            int tile = 0;
            if (y < ground) {
                // Water replaces the top ground cell in columns 13 to 16. Stars in the branch
                // below keep two empty rows between themselves and the ground.
                tile = (x > 12 && x < 17 && y == ground - 1) ? 2 : 1;
            } else if ((x * 7 + y * 3) % 11 == 0 && y > ground + 1) {
                tile = 3;
            }
            // TGA stores blue, green and red in that order, so the tile number has to be the third
            // byte.
            bytes += char(0);                  // blue
            bytes += char(0);                  // green
            bytes += static_cast<char>(tile);  // red: the tile
        }
    }
    return bytes;
}

// Samples a second for all the sounds. It sets the buffer lengths, the pitch steps and the rate in
// the WAV header, so one change keeps them in agreement.
constexpr int kSampleRate = 22050;

std::string wavFile(const std::vector<int16_t>& samples)
{
    std::string bytes = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: the header is 44 bytes long, which gives
    // 36 plus the samples.
    putLittleEndian(bytes, uint32_t(36 + samples.size() * 2), 4);
    bytes += "WAVEfmt ";
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, 1, 2);  // linear PCM
    putLittleEndian(bytes, 1, 2);  // mono
    putLittleEndian(bytes, kSampleRate, 4);
    // Bytes a second, then the bytes of one sample frame, then the bits of a sample; for 16-bit
    // mono these are twice the rate, 2 and 16.
    putLittleEndian(bytes, kSampleRate * 2, 4);
    putLittleEndian(bytes, 2, 2);
    putLittleEndian(bytes, 16, 2);
    bytes += "data";
    putLittleEndian(bytes, uint32_t(samples.size() * 2), 4);
    for (int16_t sample : samples) {
        putLittleEndian(bytes, uint16_t(sample), 2);
    }
    return bytes;
}

// A tone whose pitch glides from `from` to `to` Hz and fades out.
std::vector<int16_t> glide(double seconds, double from, double to, double loudness)
{
    const double pi = 3.14159265358979;
    std::vector<int16_t> samples(static_cast<size_t>(seconds * kSampleRate));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = i / double(samples.size());
        // The phase is added up step by step because the pitch changes all the time. Multiplying
        // the current pitch by the elapsed time would bend the glide too far, while a running sum
        // gives the intended pitch at every sample.
        phase += 2 * pi * (from + (to - from) * t) / kSampleRate;
        // The fade reaches almost zero at the last sample, so the sound ends without a click.
        // Loudness must stay between 0 and 1 to keep the result within 16 bits.
        samples[i] = static_cast<int16_t>(32767 * loudness * (1 - t) * std::sin(phase));
    }
    return samples;
}

// A burst of noise that dies away: the explosion.
std::vector<int16_t> boom(double seconds)
{
    std::vector<int16_t> samples(static_cast<size_t>(seconds * kSampleRate));
    uint32_t seed = 99;
    double low = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525 + 1013904223;
        // Maps 16 bits of the seed to the range from -1 up to just below 1. The fixed starting
        // seed makes the same noise in every run.
        const double noise = ((seed >> 8) & 0xFFFF) / 32768.0 - 1;
        // A simple low-pass filter: low moves a fifth of the way towards each new noise value,
        // which takes the hiss off and leaves a rumble. It stays within -1 and 1, so the scaling
        // below cannot overflow.
        low += (noise - low) * 0.2;
        const double t = i / double(samples.size());
        samples[i] = static_cast<int16_t>(32767 * 0.6 * (1 - t) * (1 - t) * low);
    }
    return samples;
}

// Four bars of a gentle arpeggio that loops without a click (it starts and ends silent).
std::vector<int16_t> music()
{
    const double pi = 3.14159265358979;
    const double notes[] = { 261.6, 329.6, 392.0, 523.3, 220.0, 261.6, 329.6, 440.0,
                             174.6, 220.0, 261.6, 349.2, 196.0, 246.9, 293.7, 392.0 };
    const double noteSeconds = 0.25;
    // A quarter of a second is 5512.5 samples, cut to 5512, so the 16 notes make 88192 samples, or
    // about four seconds.
    const size_t perNote = static_cast<size_t>(noteSeconds * kSampleRate);
    std::vector<int16_t> samples;
    for (double frequency : notes) {
        for (size_t i = 0; i < perNote; ++i) {
            const double t = i / double(perNote);
            // Each note rises over its first twentieth, about 12 milliseconds, and then falls in a
            // straight line to nearly nothing. This hides the jump in pitch between notes as well
            // as the loop point.
            const double envelope = std::min(1.0, t * 20) * (1 - t);
            const double wave = std::sin(2 * pi * frequency * i / kSampleRate) +
                                0.3 * std::sin(4 * pi * frequency * i / kSampleRate);
            // With the overtone the wave can reach 1.3 at most, so the peak stays below 0.18 * 1.3
            // = 0.234 of full scale.
            samples.push_back(static_cast<int16_t>(32767 * 0.18 * envelope * wave));
        }
    }
    return samples;
}

// The sparkle around the basket: a property list with its image embedded (PNG, gzip, Base64).
std::string sparklePlist()
{
    // The order of the steps matters to whoever decodes it: Base64 is undone first, then gzip, and
    // what remains is a complete PNG file.
    const std::string image = base64(gzipped(pngBytes(16, 16, softSpot(16, { 255, 240, 160, 255 }))));
    const struct {
        const char* key;
        double value;
    } reals[] = {
        { "maxParticles", 60 },       { "angle", 90 },               { "angleVariance", 180 },
        { "duration", -1 },           { "blendFuncSource", 770 },    { "blendFuncDestination", 1 },
        { "startColorRed", 1 },       { "startColorGreen", 0.9 },    { "startColorBlue", 0.5 },
        { "startColorAlpha", 1 },     { "finishColorRed", 1 },       { "finishColorGreen", 0.5 },
        { "finishColorBlue", 0.1 },   { "finishColorAlpha", 0 },     { "startParticleSize", 14 },
        { "startParticleSizeVariance", 6 }, { "finishParticleSize", 4 }, { "emitterType", 0 },
        { "speed", 40 },              { "speedVariance", 15 },       { "particleLifespan", 0.8 },
        { "particleLifespanVariance", 0.3 }, { "sourcePositionVariancex", 18 },
        { "sourcePositionVariancey", 4 }, { "gravityy", -30 },
    };
    std::string body;
    for (const auto& entry : reals) {
        char number[32];
        // %g drops needless zeros, so 60 is written as 60 and 0.9 as 0.9.
        std::snprintf(number, sizeof(number), "%g", entry.value);
        body += std::string("  <key>") + entry.key + "</key><real>" + number + "</real>\n";
    }
    body += "  <key>textureImageData</key><string>" + image + "</string>\n";
    return plistDocument(body);
}

using namespace fennec::extension;
using fennec_test::SceneBytes;
using fennec_test::SceneFile;
using fennec_test::SceneKeyframe;
using fennec_test::SceneNode;
using fennec_test::sceneByte;
using fennec_test::sceneColor;
using fennec_test::sceneInt;
using fennec_test::sceneNode;
using fennec_test::scenePoint;
using fennec_test::sceneStrings;

// Fills in one keyframe. The value is given as a function that appends its bytes to the scene
// data, so one type serves positions, opacities and other kinds of property alike.
SceneKeyframe key(float time, int easing, float easingOpt, std::function<void(SceneFile&, SceneBytes&)> value)
{
    SceneKeyframe k;
    k.time = time;
    k.easing = easing;
    k.easingOpt = easingOpt;
    k.value = std::move(value);
    return k;
}

SceneKeyframe opacityKey(float time, unsigned char opacity)
{
    // The opacity is captured by copy, since the function outlives this call inside the keyframe.
    return key(time, kCCBKeyframeEasingLinear, 0, [=](SceneFile&, SceneBytes& b) { b.byte(opacity); });
}

// The title screen on the game's 960 x 640 window: the sky, the name and the comet that loops
// round it. Tags 1 (name) and 2 (comet) are how the script finds them to add the shadow and
// the comet's path; the menu, the levels and the hero stay in the script, which answers them.
// The "intro" timeline plays by itself: the name drops in from above the window while it and
// the comet fade in, over one second.
std::string titleScene()
{
    const float nameX = 480, nameY = 530, introSeconds = 1.0f;
    SceneFile file;
    fennec_test::SceneSequence intro;
    intro.name = "intro";
    intro.duration = introSeconds;
    intro.id = 0;
    file.sequences = { intro };
    // Names the sequence to start by its id, so it has to match intro.id above.
    file.autoPlayId = 0;

    SceneNode sky = sceneNode("CCLayerGradient",
                              { scenePoint(kCCBPropTypeSize, "contentSize", 100, 100, kCCBSizeTypePercent),
                                sceneColor("startColor", 10, 12, 50), sceneColor("endColor", 90, 60, 150),
                                sceneByte("startOpacity", 255), sceneByte("endOpacity", 255),
                                scenePoint(kCCBPropTypePoint, "vector", 0, -1) });

    fennec_test::SceneProperty fontSize = fennec_test::sceneFloat("fontSize", 64, kCCBPropTypeFloatScale);
    // Replaces the writer that sceneFloat made: the property is now written as the float 64
    // followed by an unsigned 0. A new font size therefore has to go into this function.
    fontSize.value = [](SceneFile&, SceneBytes& b) {
        b.float32(64);
        b.uint(0);
    };
    SceneNode name = sceneNode("CCLabelTTF",
                               { scenePoint(kCCBPropTypePosition, "position", nameX, nameY, kCCBPositionTypeRelativeBottomLeft),
                                 scenePoint(kCCBPropTypePoint, "anchorPoint", 0.5f, 0.5f), sceneInt("tag", 1),
                                 sceneByte("opacity", 255), sceneStrings(kCCBPropTypeText, "string", { "Star Catcher" }),
                                 sceneStrings(kCCBPropTypeFontTTF, "fontName", { "DejaVu Sans" }), fontSize });
    // Makes a writer for a position value, x and then y, for the keyframes below.
    const auto at = [](float x, float y) {
        return [=](SceneFile&, SceneBytes& b) {
            b.float32(x);
            b.float32(y);
        };
    };
    name.animations = { { 0,
                          { { "position", kCCBPropTypePosition,
                              { key(0, kCCBKeyframeEasingCubicOut, 2.0f, at(nameX, 700)),
                                key(introSeconds, kCCBKeyframeEasingLinear, 0, at(nameX, nameY)) } },
                            { "opacity", kCCBPropTypeByte, { opacityKey(0, 0), opacityKey(introSeconds, 255) } } } } };

    // The comet starts 260 to the left of the name at the same height, at x = 220. Its picture is
    // star-0 from sheet.plist, so that frame name must stay in sheetFrames.
    SceneNode comet = sceneNode("CCSprite",
                                { scenePoint(kCCBPropTypePosition, "position", nameX - 260, nameY,
                                             kCCBPositionTypeRelativeBottomLeft),
                                  scenePoint(kCCBPropTypeScaleLock, "scale", 1.2f, 1.2f, kCCBScaleTypeAbsolute),
                                  sceneInt("tag", 2),
                                  sceneStrings(kCCBPropTypeSpriteFrame, "displayFrame", { "sheet.plist", "star-0" }) });
    comet.animations = { { 0, { { "opacity", kCCBPropTypeByte, { opacityKey(0, 0), opacityKey(introSeconds, 255) } } } } };

    file.root = sceneNode("CCLayer", {}, { sky, name, comet });
    const std::vector<unsigned char> bytes = file.bytes();
    // Built from the whole range because the scene data is binary and may hold zero bytes.
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Writes the images first and then the other files, and stops at the first failure. The exit code
// is 2 for wrong usage, 1 when a file could not be written and 0 when everything was; files
// written before a failure stay in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_resources OUTPUT_RES_DIR\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Painters made for a fixed size repeat the width and height given beside them, and the two
    // must agree: a painter made for a larger size would be cut off, and one made for a smaller
    // size would run past its shape.
    const struct {
        const char* name;
        int width;
        int height;
        Painter paint;
    } images[] = {
        { "four-colours.png", 4, 4, fourColours },
        { "sheet.png", 128, 128, sheetPixel },
        { "hills-far.png", 256, 64, hills(256, 64, 40, 10, { 60, 50, 110, 255 }, 0) },
        { "hills-near.png", 256, 48, hills(256, 48, 26, 8, { 30, 70, 60, 255 }, 40) },
        { "button.png", 220, 56, roundedButton(220, 56, { 70, 120, 230, 255 }, { 30, 60, 150, 255 }) },
        { "button-pressed.png", 220, 56, roundedButton(220, 56, { 250, 170, 60, 255 }, { 200, 100, 30, 255 }) },
        { "progress.png", 240, 14, progressBar(240, 14) },
        // The options panel: its nine-slice frame, the volume slider and the sound switch.
        { "panel.png", 64, 64, roundedButton(64, 64, { 40, 44, 90, 255 }, { 20, 22, 60, 255 }) },
        { "slider-track.png", 260, 16, roundedButton(260, 16, { 30, 30, 50, 255 }, { 60, 60, 90, 255 }, 8) },
        { "slider-progress.png", 260, 16, roundedButton(260, 16, { 120, 220, 130, 255 }, { 40, 160, 80, 255 }, 8) },
        { "slider-thumb.png", 32, 32, disc(32, { 250, 250, 250, 255 }, { 120, 120, 140, 255 }) },
        { "switch-mask.png", 100, 36, roundedButton(100, 36, { 0, 0, 0, 255 }, { 0, 0, 0, 255 }, 18) },
        { "switch-on.png", 100, 36, roundedButton(100, 36, { 90, 210, 110, 255 }, { 40, 150, 70, 255 }, 18) },
        { "switch-off.png", 100, 36, roundedButton(100, 36, { 120, 120, 130, 255 }, { 70, 70, 80, 255 }, 18) },
        { "switch-thumb.png", 36, 36, disc(36, { 250, 250, 250, 255 }, { 120, 120, 140, 255 }) },
        { "streak.png", 16, 16, softSpot(16, { 255, 255, 255, 255 }) },
        { "lens.png", 64, 64, disc(64, { 255, 255, 255, 255 }, { 255, 255, 255, 255 }) },
        { "minimap-tiles.png", 32, 8, minimapTiles },
        { "level-tiles.png", 3 * kLevelTile, kLevelTile, levelTiles },
    };
    for (const auto& image : images) {
        if (!writePng(folder + image.name, image.width, image.height, image.paint)) {
            return 1;
        }
    }
    // The contents are all built in memory when this table is set up, before the first of these
    // files is written. The names sheet.plist, sheet.png and level-tiles.png also appear inside
    // generated files, so renaming one means changing it there too.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        { "sheet.plist", sheetPlist() },
        { "animations.plist", animationsPlist() },
        { "night-sky.pvr", nightSkyPvr(128, 64) },
        { "minimap.tga", minimapTga(32, 12) },
        { "sparkle.plist", sparklePlist() },
        { "level.tmx", levelMap() },
        { "title.ccbi", titleScene() },
        { "music.wav", wavFile(music()) },
        { "catch.wav", wavFile(glide(0.12, 660, 1320, 0.5)) },
        { "bump.wav", wavFile(glide(0.10, 180, 90, 0.6)) },
        { "boom.wav", wavFile(boom(0.35)) },
    };
    for (const auto& file : files) {
        if (!writeBytes(folder + file.name, file.bytes)) {
            return 1;
        }
    }
    return 0;
}
