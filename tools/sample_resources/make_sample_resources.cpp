// Draws the sample game's images into a resource folder as 8-bit RGBA PNG files. Every image
// is described here and drawn pixel by pixel; samples/game/res/ keeps what this draws, so the
// sample runs from the repository (the build target fennec-sample-resources draws them again).
//
// Usage: make_sample_resources OUTPUT_RES_DIR
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba
{
    uint8_t r, g, b, a;
};

typedef std::function<Rgba(int x, int y)> Painter;

bool writePng(const std::string& path, int width, int height, const Painter& paint)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba c = paint(x, y);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    png_image image;
    std::fill(reinterpret_cast<char*>(&image), reinterpret_cast<char*>(&image) + sizeof(image), 0);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Written beside the target and renamed, so a reader never sees half an image.
    const std::string temporary = path + ".tmp";
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_sample_resources: %s: %s\n", path.c_str(), image.message);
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

// 4x4: red top left, green top right, blue bottom left, yellow bottom right.
Rgba fourColours(int x, int y)
{
    static const Rgba quadrants[2][2] = { { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } },
                                          { { 0, 0, 255, 255 }, { 255, 255, 0, 255 } } };
    return quadrants[y / 2][x / 2];
}

Painter disc(int size, Rgba colour, Rgba rim)
{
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
        const double reach = (size / 2.0 - 1) * (0.55 + 0.45 * std::cos(5 * std::atan2(dy, dx)));
        if (std::hypot(dx, dy) <= std::max(reach, size * 0.18)) {
            return Rgba{ 255, 220, 60, 255 };
        }
        return Rgba{ 0, 0, 0, 0 };
    };
}

Painter sky(int height)
{
    return [=](int, int y) {
        const double t = y / static_cast<double>(height - 1);
        return Rgba{ static_cast<uint8_t>(20 + 30 * t), static_cast<uint8_t>(24 + 60 * t),
                     static_cast<uint8_t>(60 + 110 * t), 255 };
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_resources OUTPUT_RES_DIR\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const struct {
        const char* name;
        int width;
        int height;
        Painter paint;
    } images[] = {
        { "four-colours.png", 4, 4, fourColours },
        { "basket.png", 48, 48, disc(48, { 90, 200, 120, 255 }, { 30, 90, 50, 255 }) },
        { "star.png", 24, 24, star(24) },
        { "sky.png", 8, 64, sky(64) },
    };
    for (const auto& image : images) {
        if (!writePng(folder + image.name, image.width, image.height, image.paint)) {
            return 1;
        }
    }
    return 0;
}
