// Sound files into sample data: which reader a name goes to, what each accepts, and damaged
// files refused without reading past what they hold, each refusal said once with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "FennecAudio/ios/CDConfig.h"
#include "FennecAudio/ios/CDOpenALSupport.h"
#include "FennecAudio/AudioFixture.h"

using fennec_test::AudioFixture;
using fennec_test::waveBytes;
using fennec_test::withoutLength;

namespace {

struct Loaded
{
    bool ok = false;
    int size = 0;
    int format = 0;
    int rate = 0;
};

Loaded load(const std::string& path)
{
    Loaded result;
    void* data = CDGetOpenALAudioData(path, &result.size, &result.format, &result.rate);
    result.ok = data != nullptr;
    free(data);
    return result;
}

class CDOpenALSupportTest : public AudioFixture
{
};

// Loading the file must fail and say so in exactly one line that names the file and begins
// its reason with `reason`.
void expectRefusal(const std::string& path, const std::string& reason)
{
    ::testing::internal::CaptureStdout();
    const bool loaded = load(path).ok;
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded) << path;
    const std::string line = "Fennec: fennec: sound file " + path + " is not loaded: " + reason;
    EXPECT_EQ(log.compare(0, line.size(), line), 0) << "expected: " << line << "\nlogged: " << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(CDOpenALSupportTest, ReadersGiveFormatSizeAndRate)
{
    const struct {
        const char* name;
        int rate, channels, bits;
        double seconds;
        const char* encoding;
        int format, size;
    } rows[] = {
        // 8-bit WAV samples are unsigned bytes, handed on as stored.
        { "mono8.wav", 8000, 1, 8, 0.1, "unsigned", CD_FORMAT_MONO8, 800 },
        { "stereo16.wav", 22050, 2, 16, 1.0, "", CD_FORMAT_STEREO16, 88200 },
        { "stereo8.wav", 11025, 2, 8, 0.2, "unsigned", CD_FORMAT_STEREO8, 4410 },
        // Capitals and a name without extension take the WAV path too.
        { "LOUD.WAV", 44100, 1, 16, 0.5, "", CD_FORMAT_MONO16, 44100 },
        { "noextension", 16000, 1, 16, 0.25, "", CD_FORMAT_MONO16, 8000 },
        // Everything else is decoded to signed 16-bit samples.
        { "music.ogg", 44100, 2, 0, 1.0, "", CD_FORMAT_STEREO16, 176400 },
        { "mono.flac", 32000, 1, 16, 0.5, "", CD_FORMAT_MONO16, 32000 },
    };
    for (const auto& row : rows) {
        // sox names the kind of file it writes by the extension: a name without one is
        // made as WAV, then renamed.
        const bool bare = std::string(row.name).find('.') == std::string::npos;
        std::string path = tone(row.name + std::string(bare ? ".wav" : ""), row.rate, row.channels, row.bits,
                                row.seconds, row.encoding);
        if (bare) {
            std::rename(path.c_str(), (game.path() + row.name).c_str());
            path = game.path() + row.name;
        }
        const Loaded loaded = load(path);
        EXPECT_TRUE(loaded.ok) << row.name;
        EXPECT_EQ(loaded.format, row.format) << row.name;
        EXPECT_EQ(loaded.size, row.size) << row.name;
        EXPECT_EQ(loaded.rate, row.rate) << row.name;
    }
}

TEST_F(CDOpenALSupportTest, WaveReaderRefusesWhatItCannotHandAsStored)
{
    const std::string rule = " (a WAV file must hold 8 or 16-bit little-endian integer samples in one or two channels)";
    const struct {
        const char* name;
        int channels, bits;
        const char* encoding;
        bool bigEndian;
        std::string reason;
    } rows[] = {
        { "deep.wav", 1, 24, "", false, "24-bit samples" + rule },
        { "float.wav", 1, 32, "floating-point", false, "32-bit float samples" + rule },
        { "big.wav", 1, 16, "", true, "big-endian samples" + rule },
        { "three.wav", 3, 16, "", false, "3 channels (a sound must have one or two)" },
        { "alaw.wav", 1, 8, "a-law", false, "A-law samples" + rule },
    };
    for (const auto& row : rows) {
        const std::string path = tone(row.name, 22050, row.channels, row.bits, 0.1, row.encoding, row.bigEndian);
        expectRefusal(path, row.reason);
        // The decoder would take most of them: the WAV path must not hand them over.
        int size = 0, format = 0, rate = 0;
        void* decoded = CDloadCafAudioData(path, &size, &format, &rate);
        const bool decodable = decoded != nullptr;
        free(decoded);
        if (row.channels <= 2) {
            EXPECT_TRUE(decodable) << row.name << ": the fixture itself should be readable";
        }
    }
    // Another kind of file behind a WAV name is named as what it is.
    const std::string ogg = tone("vorbis.ogg", 22050, 1, 0, 0.1);
    std::rename(ogg.c_str(), (game.path() + "vorbis.wav").c_str());
    expectRefusal(game.path() + "vorbis.wav", "it holds OGG, not WAV: name it by its own extension");
}

TEST_F(CDOpenALSupportTest, DamagedFilesGiveNoDataAndSayWhy)
{
    const std::string header = waveBytes(1, 16, 22050, 0);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } rows[] = {
        { "empty.wav", "", "the file is empty" },
        { "text.wav", std::string(200, 'x'), "not a WAV file" },
        { "truncated.wav", header.substr(0, 30), "damaged header (" },
        { "nochannels.wav", waveBytes(0, 16, 22050, 400), "damaged header (" },
        { "zerorate.wav", waveBytes(1, 16, 0, 400), "damaged header (" },
        { "sevenchannels.wav", waveBytes(7, 16, 22050, 1400), "7 channels" },
        { "nodata.wav", header, "it holds no samples" },
        { "garbage.ogg", std::string(5000, 'x'), "not a sound file libsndfile can decode" },
        { "empty.ogg", "", "the file is empty" },
    };
    for (const auto& row : rows) {
        expectRefusal(game.write(row.name, row.bytes), row.reason);
    }
    expectRefusal(game.makeDirectory("folder.wav"), "not a file");
    expectRefusal(game.path() + "missing.wav", "no such file");
    expectRefusal(game.path() + "missing.ogg", "no such file");
}

TEST_F(CDOpenALSupportTest, FilesThatDoNotTellTheirLengthAreReadToTheirEnd)
{
    const std::string whole = tone("whole.ogg", 44100, 2, 0, 2.0);
    const std::string cut = fennec_test::cutCopy(whole, game.path() + "cut.ogg", 100);
    ::testing::internal::CaptureStdout();
    const Loaded wholeLoaded = load(whole);
    const Loaded cutLoaded = load(cut);
    const Loaded flac = load(withoutLength(tone("nolength.flac", 44100, 2, 16, 1.0)));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The cut Ogg stream gives what its whole pages hold: most of the two seconds, nothing
    // made up.
    ASSERT_TRUE(wholeLoaded.ok);
    EXPECT_EQ(wholeLoaded.size, 352800);
    ASSERT_TRUE(cutLoaded.ok);
    EXPECT_EQ(cutLoaded.format, CD_FORMAT_STEREO16);
    EXPECT_EQ(cutLoaded.rate, 44100);
    EXPECT_GT(cutLoaded.size, 352800 / 2);
    EXPECT_LT(cutLoaded.size, 352800);
    EXPECT_EQ(cutLoaded.size % 4, 0);
    // The FLAC stream is whole: every frame of it, read on past the first block.
    ASSERT_TRUE(flac.ok);
    EXPECT_EQ(flac.size, 176400);
    // Read to its end, a stream longer than an effect may be is refused for that, in one line.
    const std::string longer = game.path() + "longer.flac";
    ASSERT_TRUE(fennec_test::runSox({ "-n", "-r", "44100", "-c", "2", "-b", "16", "-D", longer, "trim", "0", "400" }));
    expectRefusal(withoutLength(longer), "its samples take more than the 64 MiB an effect may hold\n");
}

// A Sun AU file of interleaved 32-bit float samples, stored big-endian as the format has it.
std::string floatAuBytes(int channels, int rate, const std::vector<float>& samples)
{
    auto be32 = [](uint32_t v) {
        return std::string{ char((v >> 24) & 0xFF), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF) };
    };
    std::string bytes = ".snd" + be32(24) + be32(static_cast<uint32_t>(samples.size() * 4)) + be32(6) +
                        be32(static_cast<uint32_t>(rate)) + be32(static_cast<uint32_t>(channels));
    for (float sample : samples) {
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, 4);
        bytes += be32(bits);
    }
    return bytes;
}

TEST_F(CDOpenALSupportTest, FloatSamplesBecomeSixteenBitsAtFullScaleClippedOverLongReads)
{
    const struct {
        float input;
        int16_t expected;
    } rows[] = {
        { -1.0f, -32768 }, { 1.0f, 32767 },   { 1.5f, 32767 }, { -1.5f, -32768 }, { NAN, 0 },
        { 0.75f, 24576 },  { -0.5f, -16384 }, { INFINITY, 32767 }, { -INFINITY, -32768 },
    };
    const size_t rowCount = sizeof(rows) / sizeof(rows[0]);
    // Stereo, several times the decoder's chunk: the left channel runs through the table, the
    // right one counts the frames (exactly, k/32768 is k), so a frame out of place shows.
    const int frames = 40000;
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(rows[static_cast<size_t>(i) % rowCount].input);
        samples.push_back(static_cast<float>(i % 32768 - 16384) / 32768.0f);
    }
    const std::string path = game.write("table.au", floatAuBytes(2, 44100, samples));
    int size = 0, format = 0, rate = 0;
    int16_t* data = static_cast<int16_t*>(CDGetOpenALAudioData(path, &size, &format, &rate));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, frames * 4);
    EXPECT_EQ(format, CD_FORMAT_STEREO16);
    for (size_t row = 0; row < rowCount; ++row) {
        int wrong = 0;
        int firstWrong = -1;
        for (int i = static_cast<int>(row); i < frames; i += static_cast<int>(rowCount)) {
            if (data[2 * i] != rows[row].expected && wrong++ == 0) {
                firstWrong = i;
            }
        }
        EXPECT_EQ(wrong, 0) << rows[row].input << " should be " << rows[row].expected << "; frame " << firstWrong
                            << " has " << (firstWrong >= 0 ? data[2 * firstWrong] : 0);
    }
    int firstMisplaced = -1;
    for (int i = 0; i < frames && firstMisplaced < 0; ++i) {
        firstMisplaced = data[2 * i + 1] == i % 32768 - 16384 ? -1 : i;
    }
    EXPECT_EQ(firstMisplaced, -1) << "frame " << firstMisplaced << " holds "
                                  << (firstMisplaced >= 0 ? data[2 * firstMisplaced + 1] : 0);
    free(data);
}

TEST_F(CDOpenALSupportTest, DataChunkClaimingMoreThanTheFileHoldsReadsOnlyWhatIsThere)
{
    // The header claims almost 4 GiB; 4000 bytes follow. Whatever is accepted must be no
    // more than the file holds (ASan watches the copy).
    const Loaded loaded = load(game.write("liar.wav", waveBytes(1, 16, 22050, 4000, 0xFFFFFFF0)));
    if (loaded.ok) {
        EXPECT_LE(loaded.size, 4000);
        EXPECT_EQ(loaded.format, CD_FORMAT_MONO16);
    }
}

TEST_F(CDOpenALSupportTest, FullPathFromRelativePathLooksInTheGameFolder)
{
    const std::string inFolder = game.write("sounds/hit.wav", waveBytes(1, 8, 8000, 10));
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/hit.wav"), inFolder);
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/none.wav"), "sounds/none.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/abs/none.wav"), "/abs/none.wav");
}

} // namespace
