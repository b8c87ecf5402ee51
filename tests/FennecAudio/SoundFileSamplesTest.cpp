// Sound files heard through the facade on a loopback device: float samples play as loud as
// the same tone in 16 bits, as music and as effects; music that cannot be played says why
// in one line and does not count as playing; a refused file is not read again until it
// changes; files that do not tell their length seek, refuse and load as the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "FennecAudio/AudioFixture.h"
#include "FennecAudio/ios/CDAudioManager.h"
#include "platform_linux/audio/AudioFile.h"
#include "platform_linux/audio/StreamingPlayer.h"

using fennec_test::AudioFixture;
using fennec::platform_audio::AudioFile;
namespace al = fennec::platform_audio;

namespace {

class SoundFileSamplesTest : public AudioFixture
{
protected:
    FennecAudio::SimpleAudioEngine* audio() { return FennecAudio::SimpleAudioEngine::sharedEngine(); }

    // A 440 Hz stereo tone at half of full scale, stored as `bits` bits of `encoding` (0 bits:
    // as the kind of file the name says stores it).
    std::string halfScaleTone(const std::string& name, int bits, const std::string& encoding)
    {
        game.makeDirectory("");
        const std::string path = game.path() + name;
        std::vector<std::string> arguments = { "-n", "-r", "44100", "-c", "2" };
        if (bits > 0) {
            arguments.insert(arguments.end(), { "-b", std::to_string(bits), "-e", encoding });
        }
        arguments.insert(arguments.end(), { path, "synth", "2", "sine", "440", "vol", "0.5" });
        EXPECT_TRUE(fennec_test::runSox(arguments)) << path;
        return path;
    }

    // The loudest sample of the next tenth of a second.
    int loudestSample()
    {
        return fennec_test::loudestLoopbackSample(CDAudioManager::sharedManager()->soundEngine(), 4410);
    }

    int musicLoudness(const std::string& name)
    {
        audio()->playBackgroundMusic(name.c_str(), true);
        EXPECT_TRUE(audio()->isBackgroundMusicPlaying()) << name;
        const int loudest = loudestSample();
        audio()->stopBackgroundMusic();
        loudestSample(); // a stopped source fades out over the next few milliseconds
        return loudest;
    }

    int effectLoudness(const std::string& name)
    {
        const unsigned int id = audio()->playEffect(name.c_str(), true);
        EXPECT_NE(id, kSoundMuted) << name;
        EXPECT_NE(id, kNoSoundSource) << name;
        const int loudest = loudestSample();
        audio()->stopAllEffects();
        loudestSample();
        return loudest;
    }
};

TEST_F(SoundFileSamplesTest, FloatSamplesPlayAsLoudAsTheSameToneInSixteenBits)
{
    halfScaleTone("tone16.wav", 16, "signed-integer");
    halfScaleTone("float.wav", 32, "floating-point");
    halfScaleTone("float.au", 32, "floating-point");
    halfScaleTone("double.au", 64, "floating-point");
    al::useLoopbackDevice(true);

    const int music = musicLoudness("tone16.wav");
    const int effect = effectLoudness("tone16.wav");
    // A half-scale tone is clearly heard, and neither silent nor raised to full scale below.
    ASSERT_GT(music, 8000);
    ASSERT_GT(effect, 8000);
    for (const char* name : { "float.wav", "float.au", "double.au" }) {
        const int loudest = musicLoudness(name);
        EXPECT_GT(loudest, music * 9 / 10) << name << " as music";
        EXPECT_LT(loudest, music * 11 / 10) << name << " as music";
    }
    // A float WAV effect is refused with its line (WAV effects are handed on as stored);
    // a float file of another kind is decoded.
    for (const char* name : { "float.au", "double.au" }) {
        const int loudest = effectLoudness(name);
        EXPECT_GT(loudest, effect * 9 / 10) << name << " as an effect";
        EXPECT_LT(loudest, effect * 11 / 10) << name << " as an effect";
    }
}

TEST_F(SoundFileSamplesTest, CutOggIsHeardAsEffectAndAsMusic)
{
    fennec_test::cutCopy(halfScaleTone("whole.ogg", 0, ""), game.path() + "cut.ogg", 100);
    al::useLoopbackDevice(true);
    ::testing::internal::CaptureStdout();
    const int effect = effectLoudness("cut.ogg");
    const int music = musicLoudness("cut.ogg");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_GT(effect, 8000);
    EXPECT_GT(music, 8000);
}

TEST_F(SoundFileSamplesTest, RefusedEffectIsSaidOncePerFileAndTriedAgainOnceChanged)
{
    game.write("text.ogg", std::string(4000, 'x'));
    tone("deep.wav", 22050, 1, 24, 0.1);
    ::testing::internal::CaptureStdout();
    for (int play = 0; play < 10; ++play) {
        EXPECT_EQ(audio()->playEffect("text.ogg"), kSoundMuted);
        EXPECT_EQ(audio()->playEffect("deep.wav"), kSoundMuted);
        EXPECT_EQ(audio()->playEffect("missing.ogg"), kSoundMuted);
        audio()->preloadEffect("text.ogg");
    }
    const std::string prefix = "Fennec: fennec: sound file ";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              prefix + game.path() + "text.ogg is not loaded: not a sound file libsndfile can decode\n" + prefix +
                  game.path() + "deep.wav is not loaded: 24-bit samples (a WAV file must hold 8 or 16-bit " +
                  "little-endian integer samples in one or two channels)\n" + prefix +
                  "missing.ogg is not loaded: no such file\n");
    // A file put right plays at the next call; a file gone wrong in another way is said anew.
    tone("missing.ogg", 22050, 1, 0, 0.2);
    const unsigned int played = audio()->playEffect("missing.ogg");
    EXPECT_NE(played, kSoundMuted);
    EXPECT_NE(played, kNoSoundSource);
    game.write("text.ogg", "");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(audio()->playEffect("text.ogg"), kSoundMuted);
    EXPECT_EQ(audio()->playEffect("text.ogg"), kSoundMuted);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              prefix + game.path() + "text.ogg is not loaded: the file is empty\n");
    // Once it has played, a file that goes wrong again is said again, even for the same reason.
    tone("text.ogg", 22050, 1, 0, 0.2);
    EXPECT_NE(audio()->playEffect("text.ogg"), kSoundMuted);
    audio()->unloadEffect("text.ogg");
    game.write("text.ogg", "");
    ::testing::internal::CaptureStdout();
    const unsigned int emptyPlayed = audio()->playEffect("text.ogg");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              prefix + game.path() + "text.ogg is not loaded: the file is empty\n");
    EXPECT_EQ(emptyPlayed, kSoundMuted);
}

TEST_F(SoundFileSamplesTest, MusicThatCannotPlaySaysWhyInOneLine)
{
    tone("six.wav", 22050, 6, 16, 0.2);
    // A FLAC header whose frames are cut off: libsndfile opens it and decodes nothing.
    std::ifstream flac(tone("whole.flac", 22050, 2, 16, 1.0), std::ios::binary);
    game.write("cut.flac", std::string(std::istreambuf_iterator<char>(flac), {}).substr(0, 200));
    game.write("text.ogg", std::string(4000, 'x'));
    game.write("empty.mp3", "");
    game.write("nodata.wav", fennec_test::waveBytes(2, 16, 22050, 0));
    game.makeDirectory("folder.ogg");
    const struct {
        const char* name;
        const char* reason;
    } rows[] = {
        { "six.wav", "6 channels (a sound must have one or two)" },
        { "text.ogg", "not a sound file libsndfile can decode" },
        { "cut.flac", "its samples cannot be decoded" },
        // A header and no samples: nothing to hear, so not playing.
        { "nodata.wav", "it holds no samples" },
        { "empty.mp3", "the file is empty" },
        { "folder.ogg", "not a file" },
        // Not in the game folder, so named as the game gave it.
        { "missing.ogg", "no such file" },
    };
    for (const auto& row : rows) {
        // Twice: a file that failed is said again at each try.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ::testing::internal::CaptureStdout();
            audio()->playBackgroundMusic(row.name, true);
            const std::string log = ::testing::internal::GetCapturedStdout();
            const std::string shown = std::string(row.name) == "missing.ogg" ? row.name : game.path() + row.name;
            const std::string line = "Fennec: fennec: music file " + shown + " is not loaded: " + row.reason + "\n";
            EXPECT_EQ(log, line) << row.name;
            EXPECT_FALSE(audio()->isBackgroundMusicPlaying()) << row.name;
        }
    }
    // The missing file put in place plays at the next call.
    fennec_test::makeTone(game.path() + "missing.ogg", 22050, 2, 0, 1.0);
    audio()->playBackgroundMusic("missing.ogg", true);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
}

TEST_F(SoundFileSamplesTest, MusicIsJudgedEvenWithoutASoundDevice)
{
    tone("six.wav", 22050, 6, 16, 0.2);
    tone("fine.wav", 22050, 2, 16, 0.2);
    al::refuseDevicesForTesting(true);
    ::testing::internal::CaptureStdout();
    audio()->playBackgroundMusic("fine.wav", true);
    audio()->playBackgroundMusic("six.wav", true);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // A sound file that would play is silent without a word; a bad one is named all the same.
    EXPECT_EQ(log, "Fennec: fennec: music file " + game.path() + "six.wav is not loaded: 6 channels (a sound must have "
                   "one or two)\n");
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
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

TEST_F(SoundFileSamplesTest, RefusedFileIsNotReadAgainWhileItStaysAsItWas)
{
    // Cut inside its headers: libsndfile refuses it, and the decoding libraries keep about
    // 5.6 KiB at each such refusal.
    const std::string cut = fennec_test::cutInOggPage(halfScaleTone("whole.ogg", 0, ""), game.path() + "cut.ogg", 1);
    tone("good.wav", 22050, 1, 16, 0.1);
    fennec_test::waitPastLastChange(cut);
    const int plays = 20000;
    // The control: as many plays of an effect that loaded, in the same process.
    ASSERT_NE(audio()->playEffect("good.wav"), kSoundMuted);
    const long controlStart = fennec_test::residentBytes();
    for (int play = 0; play < plays; ++play) {
        audio()->playEffect("good.wav");
    }
    const long controlGrowth = fennec_test::residentBytes() - controlStart;

    // Checked once the log is in: a failure said while it is taken would land in it.
    ::testing::internal::CaptureStdout();
    const int opens = AudioFile::openCount();
    int heard = 0;
    fennec_test::allowingDecoderLeak([&] { heard += audio()->playEffect("cut.ogg") != kSoundMuted; });
    const long start = fennec_test::residentBytes();
    for (int play = 1; play < plays; ++play) {
        heard += audio()->playEffect("cut.ogg") != kSoundMuted;
    }
    const long growth = fennec_test::residentBytes() - start;
    const int effectReadings = AudioFile::openCount() - opens;
    // As music it is said at every try, and read at the first only.
    const int tries = 200;
    fennec_test::allowingDecoderLeak([this] { audio()->playBackgroundMusic("cut.ogg", true); });
    for (int attempt = 1; attempt < tries; ++attempt) {
        audio()->playBackgroundMusic("cut.ogg", true);
    }
    const bool musicPlays = audio()->isBackgroundMusicPlaying();
    const int musicReadings = AudioFile::openCount() - opens - effectReadings;
    const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());

    EXPECT_EQ(heard, 0);
    EXPECT_EQ(effectReadings, 1);
    // Read at every play, the file would cost over 100 MiB.
    EXPECT_LT(growth, controlGrowth + 16 * 1024 * 1024) << "control: " << controlGrowth;
    EXPECT_FALSE(musicPlays);
    EXPECT_EQ(musicReadings, 1);
    ASSERT_EQ(lines.size(), static_cast<size_t>(1 + tries));
    const std::string reason = " is not loaded: damaged header (";
    EXPECT_EQ(lines[0].rfind("Fennec: fennec: sound file " + cut + reason, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Fennec: fennec: music file " + cut + reason, 0), 0u) << lines[1];
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[1]), tries);
}

TEST_F(SoundFileSamplesTest, RefusedFilePutRightPlaysAtTheNextTry)
{
    std::ifstream in(tone("good.wav", 22050, 1, 16, 0.5), std::ios::binary);
    const std::string good(std::istreambuf_iterator<char>(in), {});
    // As long as the good file, so that only its times or its inode tell them apart.
    const std::string damaged(good.size(), 'x');
    const struct {
        const char* how;
        std::function<void(const std::string&)> putRight;
    } rows[] = {
        { "rewritten in place", [&good](const std::string& path) { std::ofstream(path, std::ios::binary) << good; } },
        { "replaced by a file of the same size and modification time",
          [&good](const std::string& path) {
              const std::string staging = path + ".new";
              std::ofstream(staging, std::ios::binary) << good;
              struct stat status;
              ASSERT_EQ(stat(path.c_str(), &status), 0);
              const struct timespec times[2] = { status.st_atim, status.st_mtim };
              ASSERT_EQ(utimensat(AT_FDCWD, staging.c_str(), times, 0), 0);
              ASSERT_EQ(std::rename(staging.c_str(), path.c_str()), 0);
          } },
    };
    for (const auto& row : rows) {
        for (const bool music : { false, true }) {
            const std::string name = std::string(music ? "music " : "effect ") + row.how + ".wav";
            const std::string path = game.write(name, damaged);
            fennec_test::waitPastLastChange(path);
            const auto plays = [&]() {
                if (music) {
                    audio()->playBackgroundMusic(name.c_str(), false);
                    return audio()->isBackgroundMusicPlaying();
                }
                return audio()->playEffect(name.c_str()) != kSoundMuted;
            };
            ::testing::internal::CaptureStdout();
            const bool damagedPlays = plays() || plays();
            row.putRight(path);
            const bool putRightPlays = plays();
            const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());
            EXPECT_FALSE(damagedPlays) << name;
            EXPECT_TRUE(putRightPlays) << name;
            EXPECT_EQ(lines.size(), music ? 2u : 1u) << name;
        }
    }
}

TEST_F(SoundFileSamplesTest, RefusedFilesKeptAreTheMostRecentlyPlayed)
{
    const std::string old = game.write("old.ogg", std::string(4000, 'x'));
    const std::string often = game.write("often.ogg", std::string(4000, 'y'));
    fennec_test::waitPastLastChange(old);
    fennec_test::waitPastLastChange(often);
    ::testing::internal::CaptureStdout();
    const int opens = AudioFile::openCount();
    audio()->playEffect("old.ogg");
    audio()->playEffect("often.ogg");
    // As many other refused names as are kept, while the game goes on playing one of the two.
    for (int other = 0; other < CD_REFUSED_FILES_KEPT; ++other) {
        audio()->playEffect(("missing" + std::to_string(other) + ".ogg").c_str());
        if (other % 50 == 0) {
            audio()->playEffect("often.ogg");
        }
    }
    audio()->playEffect("often.ogg");
    const int readingsBefore = AudioFile::openCount() - opens;
    audio()->playEffect("old.ogg");
    const int readings = AudioFile::openCount() - opens;
    const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(readingsBefore, 2);
    // The one left alone was forgotten: read and said again.
    EXPECT_EQ(readings, 3);
    const auto said = [&lines](const std::string& path) {
        return std::count(lines.begin(), lines.end(),
                          "Fennec: fennec: sound file " + path + " is not loaded: not a sound file libsndfile can decode");
    };
    EXPECT_EQ(said(old), 2);
    EXPECT_EQ(said(often), 1);
}

// Files that do not tell their length: an Ogg stream cut short and FLAC streams written
// without it.
TEST_F(SoundFileSamplesTest, LengthLessFilesCutAndAtTheBound)
{
    // Whole headers and half of the first page of samples, which gives no sample.
    fennec_test::cutInOggPage(halfScaleTone("whole.ogg", 0, ""), game.path() + "cut.ogg", 2);
    // Exactly the 64 MiB an effect may hold in stereo 16-bit frames, and one frame more.
    const int64_t boundFrames = CD_MAX_EFFECT_BYTES / 4;
    for (const int64_t frames : { boundFrames, boundFrames + 1 }) {
        const std::string path = game.path() + (frames == boundFrames ? "bound.flac" : "over.flac");
        ASSERT_TRUE(fennec_test::runSox({ "-r", "44100", "-c", "2", "-n", "-b", "16", "-D", path, "trim", "0",
                                          std::to_string(frames) + "s" }));
        fennec_test::withoutLength(path);
    }
    const struct {
        const char* name;
        bool music;
        const char* reason; // "" when it plays
    } rows[] = {
        { "cut.ogg", false, "its samples cannot be decoded" },
        { "cut.ogg", true, "its samples cannot be decoded" },
        { "bound.flac", false, "" },
        { "over.flac", false, "its samples take more than the 64 MiB an effect may hold" },
    };
    for (const auto& row : rows) {
        ::testing::internal::CaptureStdout();
        bool played = false;
        if (row.music) {
            audio()->playBackgroundMusic(row.name, true);
            played = audio()->isBackgroundMusicPlaying();
        } else {
            played = audio()->playEffect(row.name) != kSoundMuted;
        }
        const std::string log = ::testing::internal::GetCapturedStdout();
        const std::string reason = row.reason;
        const std::string line = std::string("Fennec: fennec: ") + (row.music ? "music" : "sound") + " file " +
                                 game.path() + row.name + " is not loaded: " + reason + "\n";
        EXPECT_EQ(log, reason.empty() ? "" : line) << row.name;
        EXPECT_EQ(played, reason.empty()) << row.name;
    }
    // Every frame of the file at the bound was taken.
    CDSoundSource* bound = ::SimpleAudioEngine::sharedEngine()->soundSourceForFile(game.path() + "bound.flac");
    ASSERT_NE(bound, nullptr);
    EXPECT_NEAR(bound->durationInSeconds(), boundFrames / 44100.0, 0.001);
}

TEST_F(SoundFileSamplesTest, LengthLessMusicPlaysFromWhereItIsSet)
{
    // Two seconds of silence, then two of a half-scale tone, in a FLAC stream without its
    // length.
    const std::string path = game.path() + "later.flac";
    ASSERT_TRUE(fennec_test::runSox({ "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "2", "sine", "440",
                                      "vol", "0.5", "pad", "2", "0" }));
    fennec_test::withoutLength(path);
    al::useLoopbackDevice(true);
    audio()->playBackgroundMusic("later.flac", false);
    ASSERT_TRUE(audio()->isBackgroundMusicPlaying());
    al::StreamingPlayer* player = CDAudioManager::sharedManager()->backgroundMusic()->audioSourcePlayer();
    EXPECT_LT(loudestSample(), 1000) << "at the start";
    const struct {
        double seconds;
        bool whilePlaying;
        bool loud;
    } rows[] = {
        { 2.5, true, true },
        // Paused in the tone, set back into the silence.
        { 1.0, false, false },
        { 3.0, false, true },
    };
    for (const auto& row : rows) {
        if (!row.whilePlaying) {
            player->pause();
            loudestSample(); // a stopped source fades out over the next few milliseconds
        }
        player->setCurrentTime(row.seconds);
        if (!row.whilePlaying) {
            player->play();
        }
        const int loudest = loudestSample();
        if (row.loud) {
            EXPECT_GT(loudest, 8000) << "at " << row.seconds << " s";
        } else {
            EXPECT_LT(loudest, 1000) << "at " << row.seconds << " s";
        }
    }
}

} // namespace
