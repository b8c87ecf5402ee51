// Build step: draws the colour picker's sprite sheet from the description below (the panel,
// the hue ring, the dragger and the three layers of the saturation/brightness square) and
// writes "extensions/CCControlColourPickerSpriteSheet.png" and ".plist" into a directory.
// The sizes fit the picker's layout: layers 8 and 28 points in from the panel's corner, the
// ring's touch band 59..80 points around (-10, 0), the square 35 points into its layers.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kSheetWidth = 512;
constexpr int kSheetHeight = 320;
constexpr double kPi = 3.14159265358979323846;

struct Frame
{
    const char* name;
    int x, y, w, h;
};

// Panel 206 x 186: the ring (170 wide at offset 8) is centred 10 points left of the panel's
// centre, and the square's layers (130 wide at offset 28) share that centre.
const Frame kFrames[] = {
    {"menuColourPanelBackground.png", 0, 0, 206, 186},
    {"huePickerBackground.png", 208, 0, 170, 170},
    {"colourPickerBackground.png", 0, 188, 130, 130},
    {"colourPickerOverlay.png", 132, 188, 130, 130},
    {"colourPickerShadow.png", 264, 188, 130, 130},
    {"colourPicker.png", 396, 188, 16, 16},
};

// The square inside its 130 x 130 layers: columns 35..99, rows 30..94 from the top.
constexpr int kSquareLeft = 35;
constexpr int kSquareTop = 30;
constexpr int kSquareSize = 65;

struct Image
{
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kSheetWidth) * kSheetHeight * 4, 0);

    void set(const Frame& f, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        uint8_t* p = &rgba[(size_t(f.y + y) * kSheetWidth + size_t(f.x + x)) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
};

void hueToRgb(double hue, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const double h = std::fmod(hue, 360.0) / 60.0;
    const int i = int(h);
    const double f = h - i;
    const uint8_t q = uint8_t(255 * (1 - f)), t = uint8_t(255 * f);
    switch (i) {
    case 0: r = 255; g = t; b = 0; break;
    case 1: r = q; g = 255; b = 0; break;
    case 2: r = 0; g = 255; b = t; break;
    case 3: r = 0; g = q; b = 255; break;
    case 4: r = t; g = 0; b = 255; break;
    default: r = 255; g = 0; b = q; break;
    }
}

// A dark rounded panel with a lighter rim.
void drawPanel(Image& image, const Frame& f)
{
    const double radius = 12;
    for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
            const double cx = std::max(radius, std::min(double(f.w) - radius, x + 0.5));
            const double cy = std::max(radius, std::min(double(f.h) - radius, y + 0.5));
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d > radius) {
                continue;
            }
            const bool rim = d > radius - 2 || x < 2 || y < 2 || x >= f.w - 2 || y >= f.h - 2;
            const uint8_t grey = rim ? 150 : 60;
            image.set(f, x, y, grey, grey, grey, 235);
        }
    }
}

// The hue of a ring pixel is its angle from the centre, counter-clockwise, plus 180 degrees:
// hue 0 sits left of the centre, as the picker places its dragger.
void drawHueRing(Image& image, const Frame& f)
{
    const double c = f.w / 2.0;
    for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
            const double dx = x + 0.5 - c;
            const double dy = c - (y + 0.5);
            const double d = std::hypot(dx, dy);
            if (d < 60 || d > 80) {
                continue;
            }
            uint8_t r, g, b;
            hueToRgb(std::atan2(dy, dx) * 180.0 / kPi + 180.0, r, g, b);
            image.set(f, x, y, r, g, b, 255);
        }
    }
}

// kind 0: white (tinted with the pure hue by the picker); 1: white fading in to the right
// (less saturation); 2: black fading in downwards (less brightness).
void drawSquareLayer(Image& image, const Frame& f, int kind)
{
    for (int y = 0; y < kSquareSize; ++y) {
        for (int x = 0; x < kSquareSize; ++x) {
            uint8_t grey = 255, alpha = 255;
            if (kind == 1) {
                alpha = uint8_t(255 * x / (kSquareSize - 1));
            } else if (kind == 2) {
                grey = 0;
                alpha = uint8_t(255 * y / (kSquareSize - 1));
            }
            image.set(f, kSquareLeft + x, kSquareTop + y, grey, grey, grey, alpha);
        }
    }
}

// A white ring with a dark edge.
void drawDragger(Image& image, const Frame& f)
{
    const double c = f.w / 2.0;
    for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            if (d > 7.5 || d < 3.5) {
                continue;
            }
            const uint8_t grey = (d > 6.5 || d < 4.5) ? 40 : 255;
            image.set(f, x, y, grey, grey, grey, 255);
        }
    }
}

bool writePng(const std::string& path, const Image& image)
{
    png_image out = {};
    out.version = PNG_IMAGE_VERSION;
    out.width = kSheetWidth;
    out.height = kSheetHeight;
    out.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&out, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

bool writePlist(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        return false;
    }
    std::fprintf(file,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                 "<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n");
    for (const Frame& f : kFrames) {
        std::fprintf(file,
                     "<key>%s</key>\n<dict>\n"
                     "<key>frame</key><string>{{%d,%d},{%d,%d}}</string>\n"
                     "<key>offset</key><string>{0,0}</string>\n"
                     "<key>rotated</key><false/>\n"
                     "<key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>\n"
                     "<key>sourceSize</key><string>{%d,%d}</string>\n"
                     "</dict>\n",
                     f.name, f.x, f.y, f.w, f.h, f.w, f.h, f.w, f.h);
    }
    std::fprintf(file,
                 "</dict>\n<key>metadata</key>\n<dict>\n"
                 "<key>format</key><integer>2</integer>\n"
                 "<key>size</key><string>{%d,%d}</string>\n"
                 "<key>textureFileName</key><string>CCControlColourPickerSpriteSheet.png</string>\n"
                 "</dict>\n</dict>\n</plist>\n",
                 kSheetWidth, kSheetHeight);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY (which holds extensions/)\n", argv[0]);
        return 2;
    }
    Image image;
    drawPanel(image, kFrames[0]);
    drawHueRing(image, kFrames[1]);
    drawSquareLayer(image, kFrames[2], 0);
    drawSquareLayer(image, kFrames[3], 1);
    drawSquareLayer(image, kFrames[4], 2);
    drawDragger(image, kFrames[5]);

    const std::string base = std::string(argv[1]) + "/extensions/CCControlColourPickerSpriteSheet";
    if (!writePng(base + ".png", image) || !writePlist(base + ".plist")) {
        std::fprintf(stderr, "could not write %s.png and .plist\n", base.c_str());
        return 1;
    }
    return 0;
}
