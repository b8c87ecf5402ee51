// The font library's memory of font files that did not load: a file refused for a reason that
// may pass (no descriptor or memory free) loads at its next use; a file damaged in its bytes is read
// and said once while it stays as it is, and loads once a good font takes its place.
#include "platform_linux/text/FontLibrary.h"

#include <gtest/gtest.h>

#include "platform_linux/text/ColourBitmapFont.h"
#include "platform_linux/text/TextRasterizer.h"
#include "support/MemoryShortage.h"
#include "support/NoFreeDescriptor.h"
#include "support/PastLastChange.h"
#include "support/TemporaryDirectory.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace fennec::platform_text;

namespace {

// The shipped font's "A" is a red square; the system font draws white.
const uint32_t kRed = 0xFF0000FF;

std::string shippedSquares(const fennec_test::TemporaryDirectory& game, const std::string& name)
{
    const fennec_test::Bytes font = fennec_test::colourBitmapFont(name, { 16 }, { { 'A', kRed, 1, 0, 14, 14, 16 } });
    return game.write("fonts/" + name + ".ttf", std::string(font.begin(), font.end()));
}

enum class Drawn { Nothing, SystemFont, ShippedFont };

// What "AA" in the font file at the path came out as.
Drawn draw(const std::string& fontFile)
{
    TextStyle style;
    style.fontName = fontFile;
    style.fontFile = fontFile;
    style.fontSize = 16;
    TextBitmap bitmap;
    if (!rasterizeText("AA", style, bitmap)) {
        return Drawn::Nothing;
    }
    size_t red = 0;
    size_t white = 0;
    for (size_t i = 0; i < size_t(bitmap.width) * bitmap.height; ++i) {
        const unsigned char* p = bitmap.pixels.get() + i * 4;
        red += p[0] > 200 && p[1] < 50;
        white += p[0] > 200 && p[1] > 200;
    }
    return red > 0 && white == 0 ? Drawn::ShippedFont : white > 0 && red == 0 ? Drawn::SystemFont : Drawn::Nothing;
}

// The font with the location table of its colour bitmaps moved to its end and grown with zeros
// to `tableBytes`: FreeType takes memory for the whole table when it opens the font, and takes
// a failure of that allocation for the table's absence.
std::string withLargeBitmapTable(const fennec_test::TemporaryDirectory& game, const std::string& name,
                                 const std::string& fontBytes, uint32_t tableBytes)
{
    std::string bytes = fontBytes;
    const auto be = [&bytes](size_t at, int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 8 | uint8_t(bytes[at + i]);
        }
        return value;
    };
    // The table records: tag, checksum, offset and length, from byte 12 on.
    const size_t end = (bytes.size() + 3) & ~size_t(3);
    bool moved = false;
    for (uint32_t i = 0; i < be(4, 2); ++i) {
        const size_t record = 12 + 16 * i;
        if (bytes.compare(record, 4, "CBLC") != 0) {
            continue;
        }
        const std::string table = bytes.substr(be(record + 8, 4), be(record + 12, 4));
        for (int b = 0; b < 4; ++b) {
            bytes[record + 8 + b] = char(end >> (24 - 8 * b));
            bytes[record + 12 + b] = char(tableBytes >> (24 - 8 * b));
        }
        bytes.resize(end);
        bytes += table;
        moved = true;
    }
    EXPECT_TRUE(moved) << "no colour bitmap locations";
    const std::string path = game.write(name, bytes);
    // The zeros as a hole in the file: nothing written, and read at no cost.
    std::filesystem::resize_file(path, end + tableBytes);
    return path;
}

uint64_t filesRead()
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    return fonts.filesRead();
}

std::vector<std::string> linesOf(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// A font file that could not be opened for want of a descriptor draws as the system font,
// said in one line however often it is asked for meanwhile, and is itself at the next use
// once descriptors are free again.
TEST(FontLibrary, FontRefusedForWantOfADescriptorLoadsAtItsNextUse)
{
    fennec_test::TemporaryDirectory game;
    const std::string path = shippedSquares(game, "Descriptorless Squares");
    ASSERT_EQ(draw(""), Drawn::SystemFont) << "the system font made first";

    ::testing::internal::CaptureStdout();
    std::vector<Drawn> without;
    {
        fennec_test::NoFreeDescriptor none;
        if (!none.active()) {
            ::testing::internal::GetCapturedStdout();
            FAIL() << "the limit on descriptors could not be lowered";
        }
        without = { draw(path), draw(path) };
    }
    const Drawn after = draw(path);
    const Drawn again = draw(path);
    const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());

    EXPECT_EQ(without, std::vector<Drawn>(2, Drawn::SystemFont));
    EXPECT_EQ(after, Drawn::ShippedFont);
    EXPECT_EQ(again, Drawn::ShippedFont);
    EXPECT_EQ(lines, std::vector<std::string>{ "Fennec: fennec: font file " + path +
                                               " is not loaded: it cannot be read (" + strerror(EMFILE) + ")" });
}

// A damaged font file draws as the system font. It is read and said once while it stays as
// it is, however often it is asked for, and a good font put in its place is loaded at the
// next use: written over it, or put there under the same name.
TEST(FontLibrary, DamagedFontIsReadOnceUntilAGoodOneTakesItsPlace)
{
    fennec_test::TemporaryDirectory game;
    const std::string good = shippedSquares(game, "Damaged Squares");
    std::ifstream in(good, std::ios::binary);
    const std::string goodBytes(std::istreambuf_iterator<char>(in), {});
    const std::string damaged = goodBytes.substr(0, 12) + std::string(400, 'x');
    ASSERT_EQ(draw(""), Drawn::SystemFont) << "the system font made first";
    enum Replacement { WrittenOver, RenamedOver };
    for (const Replacement replacement : { WrittenOver, RenamedOver }) {
        const std::string name = replacement == WrittenOver ? "fonts/written.ttf" : "fonts/renamed.ttf";
        const std::string path = game.write(name, damaged);
        fennec_test::waitPastLastChange(path);

        ::testing::internal::CaptureStdout();
        const uint64_t reads = filesRead();
        std::vector<Drawn> drawn;
        for (int use = 0; use < 4; ++use) {
            drawn.push_back(draw(path));
        }
        const uint64_t damagedReads = filesRead() - reads;
        if (replacement == WrittenOver) {
            game.write(name, goodBytes);
        } else {
            std::filesystem::rename(game.write(name + ".new", goodBytes), path);
        }
        const Drawn replaced = draw(path);
        const uint64_t laterReads = filesRead() - reads - damagedReads;
        const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());

        EXPECT_EQ(drawn, std::vector<Drawn>(4, Drawn::SystemFont)) << name;
        EXPECT_EQ(damagedReads, 1u) << name;
        EXPECT_EQ(replaced, Drawn::ShippedFont) << name;
        EXPECT_EQ(laterReads, 1u) << name;
        EXPECT_EQ(lines, std::vector<std::string>{ "Fennec: fennec: font file " + path +
                                                   " is not loaded: not a font FreeType can read (unknown file "
                                                   "format)" })
            << name;
    }
}

// A font that could not be opened for want of memory draws as the system font, with one line,
// and is itself at its next use once there is memory, though its file is as it was.
TEST(FontLibrary, FontRefusedForWantOfMemoryLoadsAtItsNextUse)
{
#ifdef FENNEC_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stops the process where an allocation fails";
#endif
    fennec_test::TemporaryDirectory game;
    const std::string good = shippedSquares(game, "Memoryless Squares");
    std::ifstream in(good, std::ios::binary);
    const uint32_t tableBytes = 24 << 20;
    const std::string path = withLargeBitmapTable(game, "fonts/large.ttf",
                                                  std::string(std::istreambuf_iterator<char>(in), {}), tableBytes);
    fennec_test::waitPastLastChange(path);
    ASSERT_EQ(draw(""), Drawn::SystemFont) << "the system font made first";

    ::testing::internal::CaptureStdout();
    Drawn without = Drawn::Nothing;
    {
        const fennec_test::MemoryShortage shortage(tableBytes);
        if (!shortage.active()) {
            ::testing::internal::GetCapturedStdout();
            FAIL() << "the limit on address space could not be set";
        }
        without = draw(path);
    }
    const Drawn after = draw(path);
    const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());

    EXPECT_EQ(without, Drawn::SystemFont);
    EXPECT_EQ(after, Drawn::ShippedFont);
    EXPECT_EQ(lines, std::vector<std::string>{ "Fennec: fennec: font file " + path +
                                               " is not loaded: not enough memory to read it" });
}
