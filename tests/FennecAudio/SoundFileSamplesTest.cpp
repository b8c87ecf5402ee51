// Sound files heard through the facade on a loopback device: float samples play as loud as
// the same tone in 16 bits, as music and as effects; music that cannot be played says why
// in one line and does not count as playing; a refused file is not read again until it
// changes or what refused it has passed, however many there are; a pipe, a device or a
// folder at a sound's path, or swapped in while it is played, is refused without waiting;
// each descriptor is closed once, whether libsndfile takes the file or refuses it; files that
// do not tell their length seek, refuse and load as the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "FennecAudio/AudioFixture.h"
#include "FennecAudio/ios/CDAudioManager.h"
#include "platform_linux/audio/AudioFile.h"
#include "platform_linux/audio/StreamingPlayer.h"
#include "support/MemoryShortage.h"
#include "support/NoFreeDescriptor.h"
#include "support/PipeWatch.h"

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

// However many damaged effects a game plays, each is read and said once while it stays as it
// is: a thousand of them played in turn, fifty rounds.
TEST_F(SoundFileSamplesTest, EveryDamagedEffectIsReadOnceHoweverManyThereAre)
{
    const std::string cut = fennec_test::cutInOggPage(halfScaleTone("whole.ogg", 0, ""), game.path() + "cut.ogg", 1);
    std::ifstream in(cut, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const int files = 1000;
    const int rounds = 50;
    std::vector<std::string> names;
    for (int file = 0; file < files; ++file) {
        names.push_back("damaged/" + std::to_string(file) + ".ogg");
        game.write(names.back(), bytes);
    }
    fennec_test::waitPastLastChange(game.path() + names.back());
    int heard = 0;
    const auto playRound = [&]() {
        for (const std::string& name : names) {
            heard += audio()->playEffect(name.c_str()) != kSoundMuted;
        }
    };

    ::testing::internal::CaptureStdout();
    const int opens = AudioFile::openCount();
    const size_t start = fennec_test::heapBytesInUse();
    fennec_test::allowingDecoderLeak(playRound);
    const size_t afterFirstRound = fennec_test::heapBytesInUse();
    const int firstRoundReadings = AudioFile::openCount() - opens;
    for (int round = 1; round < rounds; ++round) {
        playRound();
    }
    const size_t afterAllRounds = fennec_test::heapBytesInUse();
    const int readings = AudioFile::openCount() - opens;
    const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());

    EXPECT_EQ(heard, 0);
    EXPECT_EQ(firstRoundReadings, files);
    EXPECT_EQ(readings, files);
    EXPECT_EQ(lines.size(), static_cast<size_t>(files));
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), static_cast<size_t>(files));
    // The first round holds what the decoding libraries keep of each file (about 5.6 KiB) and
    // the record of it; the 49 rounds after it hold nothing more. Read again at each round,
    // the files would cost 49 times the first round.
    const size_t firstRoundGrowth = afterFirstRound - start;
    EXPECT_LT(afterAllRounds - std::min(afterAllRounds, afterFirstRound), firstRoundGrowth / 10)
        << "first round: " << firstRoundGrowth;
}

// Makes a file at `path` and one at `twin` whose contents are as long, with the same
// modification and change times to the nanosecond: their times are set within one tick of
// the clock, made again until a tick held both. Only their inodes tell them apart.
void writeTwinsInOneTick(const std::string& path, const std::string& bytes, const std::string& twin,
                         const std::string& twinBytes)
{
    ASSERT_EQ(bytes.size(), twinBytes.size());
    const struct timespec times[2] = { { 1700000000, 123456789 }, { 1700000000, 123456789 } };
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Fresh files each time: on a file system that gives a file whose times were looked
        // at a finer change time, two such files never share one.
        std::remove(path.c_str());
        std::remove(twin.c_str());
        std::ofstream(path, std::ios::binary) << bytes;
        std::ofstream(twin, std::ios::binary) << twinBytes;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(utimensat(AT_FDCWD, twin.c_str(), times, 0), 0);
        struct stat first;
        struct stat second;
        ASSERT_EQ(stat(path.c_str(), &first), 0);
        ASSERT_EQ(stat(twin.c_str(), &second), 0);
        if (first.st_ctim.tv_sec == second.st_ctim.tv_sec && first.st_ctim.tv_nsec == second.st_ctim.tv_nsec) {
            ASSERT_NE(first.st_ino, second.st_ino);
            return;
        }
    }
    FAIL() << "no tick of the clock held the change of both " << path << " and " << twin;
}

// The seconds of the file's last change.
int64_t changeSecond(const std::string& path)
{
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_ctim.tv_sec;
}

// A refused file put right plays at the next try, as an effect, as music through the facade,
// and as music given to the audio manager by a name relative to the game folder; each way of
// putting it right leaves a stamp that differs in one thing only.
TEST_F(SoundFileSamplesTest, RefusedFilePutRightPlaysAtTheNextTry)
{
    std::ifstream in(tone("good.wav", 22050, 1, 16, 0.5), std::ios::binary);
    const std::string good(std::istreambuf_iterator<char>(in), {});
    // As long as the good file, so that only its times or its inode tell them apart.
    const std::string damaged(good.size(), 'x');
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const struct {
        const char* how;
        // Writes the damaged file at the path (and whatever will put it right).
        std::function<void(const std::string&)> prepare;
        std::function<void(const std::string&)> putRight;
        // Damaged and put right within the same second: only the nanoseconds of its times differ.
        bool sameSecond;
    } rows[] = {
        { "rewritten in place", [&](const std::string& path) { write(path, damaged); },
          [&](const std::string& path) { write(path, good); }, true },
        { "replaced by a file of the same size and modification time",
          [&](const std::string& path) { write(path, damaged); },
          [&](const std::string& path) {
              const std::string staging = path + ".new";
              write(staging, good);
              struct stat status;
              ASSERT_EQ(stat(path.c_str(), &status), 0);
              const struct timespec times[2] = { status.st_atim, status.st_mtim };
              ASSERT_EQ(utimensat(AT_FDCWD, staging.c_str(), times, 0), 0);
              ASSERT_EQ(std::rename(staging.c_str(), path.c_str()), 0);
          },
          false },
        { "in a folder replaced by one whose file has the same size and times",
          [&](const std::string& path) {
              const std::string folder = path.substr(0, path.rfind('/'));
              const std::string twin = folder + ".new" + path.substr(path.rfind('/'));
              game.makeDirectory(twin.substr(game.path().size(), twin.rfind('/') - game.path().size()));
              writeTwinsInOneTick(path, damaged, twin, good);
              fennec_test::waitPastLastChange(twin);
          },
          [](const std::string& path) {
              const std::string folder = path.substr(0, path.rfind('/'));
              ASSERT_EQ(std::rename(folder.c_str(), (folder + ".old").c_str()), 0);
              ASSERT_EQ(std::rename((folder + ".new").c_str(), folder.c_str()), 0);
          },
          false },
    };
    enum Player { Effect, Music, ManagerMusic };
    const auto plays = [this](Player player, const std::string& name) {
        CDAudioManager* manager = CDAudioManager::sharedManager();
        switch (player) {
        case Effect:
            return audio()->playEffect(name.c_str()) != kSoundMuted;
        case Music:
            audio()->playBackgroundMusic(name.c_str(), false);
            return audio()->isBackgroundMusicPlaying();
        case ManagerMusic:
            manager->playBackgroundMusic(name, false);
            return manager->isBackgroundMusicPlaying();
        }
        return false;
    };
    for (const auto& row : rows) {
        for (const Player player : { Effect, Music, ManagerMusic }) {
            // Tried again with other names when the second ticked between damage and repair.
            for (int attempt = 0;; ++attempt) {
                ASSERT_LT(attempt, 5) << row.how << ": never damaged and put right in one second";
                const std::string folder = "p" + std::to_string(player) + "a" + std::to_string(attempt);
                game.makeDirectory(folder);
                // Relative to the game folder; the facade and the engine are also given it so.
                const std::string name = folder + "/" + row.how + ".wav";
                const std::string path = game.path() + name;
                row.prepare(path);
                fennec_test::waitPastLastChange(path);
                ::testing::internal::CaptureStdout();
                const bool damagedPlays = plays(player, name) || plays(player, name);
                const int64_t damagedSecond = changeSecond(path);
                row.putRight(path);
                const bool inOneSecond = changeSecond(path) == damagedSecond;
                const bool putRightPlays = plays(player, name);
                const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());
                if (row.sameSecond && !inOneSecond) {
                    continue;
                }
                EXPECT_FALSE(damagedPlays) << name;
                EXPECT_TRUE(putRightPlays) << name;
                EXPECT_EQ(lines.size(), player == Effect ? 1u : 2u) << name;
                break;
            }
        }
    }
}

// A refused file that changes into another broken form is read once more, and then not again
// while it stays as it is; an effect's reason, the same, is not said again.
TEST_F(SoundFileSamplesTest, RefusedFileChangedIntoAnotherBrokenFormIsReadOnceMore)
{
    for (const bool music : { false, true }) {
        const std::string name = music ? "music.ogg" : "effect.ogg";
        const auto play = [&]() {
            for (int play = 0; play < 5; ++play) {
                if (music) {
                    audio()->playBackgroundMusic(name.c_str(), true);
                } else {
                    audio()->playEffect(name.c_str());
                }
            }
        };
        const std::string path = game.write(name, std::string(4000, 'x'));
        fennec_test::waitPastLastChange(path);
        ::testing::internal::CaptureStdout();
        const int opens = AudioFile::openCount();
        play();
        const int firstReadings = AudioFile::openCount() - opens;
        game.write(name, std::string(3000, 'y'));
        fennec_test::waitPastLastChange(path);
        play();
        const int readings = AudioFile::openCount() - opens;
        const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(firstReadings, 1) << name;
        EXPECT_EQ(readings, 2) << name;
        EXPECT_EQ(lines.size(), music ? 10u : 1u) << name;
    }
}

// A refused file that stays as it is is read once, however its first refusal came, as an
// effect and as music: one read while the file was changing vouched for nothing and is read
// once more when it has settled; one refused because no descriptor was free was never read,
// and is read once they are back. Then it is not read again.
TEST_F(SoundFileSamplesTest, RefusedFileStayingAsItIsIsReadOnceHoweverItWasFirstRefused)
{
    enum FirstRefusal { Settled, WhileChanging, NoDescriptorFree };
    const struct {
        FirstRefusal first;
        int firstReadings; // -1: as many as the tries to read it within one tick took
        int laterReadings; // in the five tries after
    } rows[] = { { Settled, 1, 0 }, { WhileChanging, -1, 1 }, { NoDescriptorFree, 0, 1 } };
    const std::string damaged(4000, 'x');
    for (const bool music : { false, true }) {
        for (const auto& row : rows) {
            const std::string name = std::string(music ? "music" : "effect") + std::to_string(row.first) + ".ogg";
            const std::string path = game.path() + name;
            const auto play = [&]() {
                if (music) {
                    audio()->playBackgroundMusic(name.c_str(), true);
                } else {
                    audio()->playEffect(name.c_str());
                }
            };
            ::testing::internal::CaptureStdout();
            std::string log;
            // What the file and its refusal keep of the system's error, with no descriptor free.
            std::pair<int, int> openErrors;
            const int opens = AudioFile::openCount();
            if (row.first == WhileChanging) {
                // Written and read within one tick of the clock: tried again until a tick held both.
                bool inOneTick = false;
                for (int attempt = 0; attempt < 100 && !inOneTick; ++attempt) {
                    struct timespec before;
                    struct timespec after;
                    clock_gettime(CLOCK_REALTIME_COARSE, &before);
                    game.write(name, damaged);
                    play();
                    clock_gettime(CLOCK_REALTIME_COARSE, &after);
                    inOneTick = before.tv_sec == after.tv_sec && before.tv_nsec == after.tv_nsec;
                }
                log = ::testing::internal::GetCapturedStdout();
                ASSERT_TRUE(inOneTick) << name << ": no tick of the clock held a write and a read";
                ::testing::internal::CaptureStdout();
                fennec_test::waitPastLastChange(path);
            } else {
                game.write(name, damaged);
                fennec_test::waitPastLastChange(path);
            }
            if (row.first == Settled) {
                play();
            } else if (row.first == NoDescriptorFree) {
                fennec_test::NoFreeDescriptor none;
                if (!none.active()) {
                    ::testing::internal::GetCapturedStdout();
                    FAIL() << "the limit on descriptors could not be lowered";
                }
                for (int i = 0; i < 5; ++i) {
                    play();
                }
                AudioFile file;
                file.open(path);
                openErrors = { file.systemError(), al::openRefusal(file, "").systemError };
            }
            const int firstReadings = AudioFile::openCount() - opens;
            for (int i = 0; i < 5; ++i) {
                play();
            }
            const int laterReadings = AudioFile::openCount() - opens - firstReadings;
            const std::vector<std::string> lines = linesOf(log + ::testing::internal::GetCapturedStdout());

            if (row.firstReadings >= 0) {
                EXPECT_EQ(firstReadings, row.firstReadings) << name;
            }
            EXPECT_EQ(laterReadings, row.laterReadings) << name;
            const std::string line = std::string("Fennec: fennec: ") + (music ? "music" : "sound") + " file " + path +
                                     " is not loaded: ";
            ASSERT_FALSE(lines.empty()) << name;
            if (row.first == NoDescriptorFree) {
                EXPECT_EQ(lines.front(), line + "it cannot be read (" + strerror(EMFILE) + ")") << name;
                // Kept, as a reason that is not the file's own.
                EXPECT_EQ(openErrors, std::make_pair(EMFILE, EMFILE)) << name;
            }
            EXPECT_EQ(lines.back(), line + "not a sound file libsndfile can decode") << name;
        }
    }
}

std::string s_meanwhilePath;
std::vector<int> s_openedMeanwhile;

// What another thread of the game might do while a header is refused: open a file, which
// takes the lowest descriptor free.
void openMeanwhile()
{
    s_openedMeanwhile.push_back(open(s_meanwhilePath.c_str(), O_RDONLY | O_CLOEXEC));
}

int openDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        count += entry.is_symlink() ? 1 : 0;
    }
    return count;
}

// Each descriptor of a sound file is closed once, by the one that owns it. A descriptor opened
// right after libsndfile refuses a header (when it has closed what it was handed) stays open
// and is the same file once the sound is refused, as an effect through either reader and as
// music; files that play leave no descriptor behind once they are done.
TEST_F(SoundFileSamplesTest, ADescriptorOpenedWhileAHeaderIsRefusedStaysOpen)
{
    game.write("noData.wav", fennec_test::waveBytes(1, 16, 22050, 0).substr(0, 36) + "LIST" + std::string(8, '\0'));
    game.write("text.ogg", std::string(4000, 'x'));
    game.write("text2.ogg", std::string(4000, 'x'));
    tone("good.wav", 22050, 1, 16, 0.1);
    tone("good.ogg", 22050, 1, 0, 0.3);
    s_meanwhilePath = game.write("meanwhile", "opened meanwhile");
    struct stat meanwhile;
    ASSERT_EQ(stat(s_meanwhilePath.c_str(), &meanwhile), 0);
    struct HookSet {
        HookSet() { AudioFile::setHeaderRefusedHookForTesting(openMeanwhile); }
        ~HookSet() { AudioFile::setHeaderRefusedHookForTesting(nullptr); }
    } hook;
    const struct {
        const char* name;
        bool music;
    } rows[] = { { "noData.wav", false }, { "text.ogg", false }, { "text2.ogg", true } };
    for (const auto& row : rows) {
        s_openedMeanwhile.clear();
        ::testing::internal::CaptureStdout();
        if (row.music) {
            audio()->playBackgroundMusic(row.name, true);
        } else {
            audio()->playEffect(row.name);
        }
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(" is not loaded: "), std::string::npos) << row.name << ": " << log;
        ASSERT_EQ(s_openedMeanwhile.size(), 1u) << row.name;
        const int descriptor = s_openedMeanwhile.front();
        ASSERT_GE(descriptor, 0) << row.name;
        struct stat status = {};
        EXPECT_EQ(fstat(descriptor, &status), 0) << row.name << ": closed by the sound's reader";
        EXPECT_EQ(std::make_pair(status.st_dev, status.st_ino), std::make_pair(meanwhile.st_dev, meanwhile.st_ino))
            << row.name;
        close(descriptor);
    }

    // The engine and a music channel made first, with whatever they open once.
    ASSERT_NE(audio()->playEffect("good.wav"), kSoundMuted);
    audio()->playBackgroundMusic("good.ogg", true);
    ASSERT_TRUE(audio()->isBackgroundMusicPlaying());
    audio()->stopBackgroundMusic(true);
    const int before = openDescriptors();
    for (const char* name : { "good.ogg", "good.wav" }) {
        audio()->unloadEffect(name);
        EXPECT_NE(audio()->playEffect(name), kSoundMuted) << name;
        audio()->playBackgroundMusic(name, true);
        EXPECT_TRUE(audio()->isBackgroundMusicPlaying()) << name;
        audio()->stopBackgroundMusic(true);
    }
    EXPECT_EQ(openDescriptors(), before);
}

// Anything but a regular file at a sound's path is refused with its line at once, as an
// effect and as music, whether it was there from the start or took the place of a file that
// played: a pipe nobody writes to, a link to a device that never ends, a folder.
TEST_F(SoundFileSamplesTest, SoundPathThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const struct {
        const char* what;
        int (*make)(const std::string& path);
    } rows[] = {
        { "pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600); } },
        { "link to /dev/zero", [](const std::string& path) { return symlink("/dev/zero", path.c_str()); } },
        { "folder", [](const std::string& path) { return mkdir(path.c_str(), 0700); } },
    };
    enum Player { Effect, Music };
    const auto nameOf = [](size_t row, Player player, bool swapped) {
        return std::string(player == Effect ? "effect" : "music") + std::to_string(row) + (swapped ? "-swapped" : "") +
               ".wav";
    };
    std::vector<std::string> pipes;
    for (const Player player : { Effect, Music }) {
        for (const bool swapped : { false, true }) {
            pipes.push_back(game.path() + nameOf(0, player, swapped));
        }
    }
    const auto plays = [this](Player player, const std::string& name) {
        if (player == Effect) {
            return audio()->playEffect(name.c_str()) != kSoundMuted;
        }
        audio()->playBackgroundMusic(name.c_str(), true);
        return audio()->isBackgroundMusicPlaying();
    };
    tone("other.wav", 22050, 1, 16, 0.1);
    ASSERT_TRUE(plays(Effect, "other.wav"));
    fennec_test::PipeWatch watch(pipes, game.path() + "watch");
    for (size_t row = 0; row < std::size(rows); ++row) {
        for (const Player player : { Effect, Music }) {
            for (const bool swapped : { false, true }) {
                const std::string name = nameOf(row, player, swapped);
                const std::string path = game.path() + name;
                if (swapped) {
                    tone(name, 22050, 1, 16, 0.1);
                    EXPECT_TRUE(plays(player, name)) << name;
                    // Let go of, so that the next play reads the path again.
                    if (player == Effect) {
                        audio()->unloadEffect(name.c_str());
                    } else {
                        plays(Music, "other.wav");
                    }
                    ASSERT_EQ(std::remove(path.c_str()), 0) << name;
                }
                ASSERT_EQ(rows[row].make(path), 0) << name;
                ::testing::internal::CaptureStdout();
                const bool played = plays(player, name) || plays(player, name);
                const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());
                watch.step();

                EXPECT_FALSE(played) << name;
                // An effect's reason is said once, music's at each try.
                const std::string line = std::string("Fennec: fennec: ") + (player == Effect ? "sound" : "music") +
                                         " file " + path + " is not loaded: not a file";
                EXPECT_EQ(lines, std::vector<std::string>(player == Effect ? 1 : 2, line)) << rows[row].what;
            }
        }
    }
    EXPECT_FALSE(watch.waited()) << "a sound waited on a pipe";
}

// Points each path at its targets in turn, over and over, each change one rename: a reader
// of the path finds one target or the other, never nothing.
class PathSwapper
{
public:
    PathSwapper(std::vector<std::string> paths, std::vector<std::string> targets)
        : m_paths(std::move(paths)), m_targets(std::move(targets))
    {
        for (const std::string& path : m_paths) {
            pointAt(path, m_targets[0]);
        }
        m_swapper = std::thread([this] {
            for (size_t turn = 1; !m_stop.load(); ++turn) {
                for (const std::string& path : m_paths) {
                    pointAt(path, m_targets[turn % m_targets.size()]);
                }
            }
        });
    }

    ~PathSwapper()
    {
        m_stop.store(true);
        m_swapper.join();
    }

private:
    static void pointAt(const std::string& path, const std::string& target)
    {
        const std::string staging = path + ".next";
        std::remove(staging.c_str());
        if (symlink(target.c_str(), staging.c_str()) == 0) {
            std::rename(staging.c_str(), path.c_str());
        }
    }

    const std::vector<std::string> m_paths;
    const std::vector<std::string> m_targets;
    std::atomic<bool> m_stop{ false };
    std::thread m_swapper;
};

// A sound's path pointed in turn at a file that plays and at a pipe, by another thread, as a
// game swapping its sound files on disk might: each try plays the file or is refused, and
// none waits on the pipe, however the swaps fall between what a reader does.
TEST_F(SoundFileSamplesTest, SoundPathSwappedBetweenAFileAndAPipeIsNeverWaitedOn)
{
    const std::string good = tone("good.wav", 22050, 1, 16, 0.05);
    const std::string pipe = game.path() + "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_NE(audio()->playEffect("good.wav"), kSoundMuted);
    // Two paths, so that each music try loads another file than the last.
    const std::string names[] = { "swapped0.wav", "swapped1.wav" };
    const int tries = 300;
    int played = 0;
    bool waited = false;
    ::testing::internal::CaptureStdout();
    {
        PathSwapper swapper({ game.path() + names[0], game.path() + names[1] }, { good, pipe });
        fennec_test::PipeWatch watch({ pipe }, game.path() + "watch");
        for (const bool music : { false, true }) {
            for (int attempt = 0; attempt < tries; ++attempt) {
                const char* name = names[attempt % 2].c_str();
                if (music) {
                    audio()->playBackgroundMusic(name, false);
                    played += audio()->isBackgroundMusicPlaying();
                } else {
                    played += audio()->playEffect(name) != kSoundMuted;
                    // Let go of, so that the next play reads the path again.
                    audio()->unloadEffect(name);
                }
                watch.step();
            }
        }
        waited = watch.waited();
    }
    const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());

    EXPECT_FALSE(waited) << "a sound waited on the pipe";
    for (const std::string& line : lines) {
        const bool pipeLine = line.find(" is not loaded: not a file") != std::string::npos &&
                              (line.find(names[0]) != std::string::npos || line.find(names[1]) != std::string::npos);
        EXPECT_TRUE(pipeLine) << line;
    }
    // Seen for the record: how the tries fell.
    RecordProperty("played", played);
    RecordProperty("refused", 2 * tries - played);
}

// The record's bound, to the file: a refused file is kept while fewer than
// CD_REFUSED_FILES_KEPT other refused files were played after it, and read again once that
// many were; played again, it is kept longest.
TEST_F(SoundFileSamplesTest, RefusedFilesKeptAreTheMostRecentlyPlayedUpToTheBound)
{
    const std::string watched = game.write("watched.ogg", std::string(4000, 'x'));
    fennec_test::waitPastLastChange(watched);
    // Missing files: refused without a reading, so that only the watched file's count.
    int others = 0;
    const auto playOthers = [&](int count) {
        for (int i = 0; i < count; ++i) {
            audio()->playEffect(("missing" + std::to_string(others++) + ".ogg").c_str());
        }
    };
    ::testing::internal::CaptureStdout();
    const int opens = AudioFile::openCount();
    const auto readingsOfWatched = [&]() {
        audio()->playEffect("watched.ogg");
        return AudioFile::openCount() - opens;
    };
    const int first = readingsOfWatched();
    playOthers(CD_REFUSED_FILES_KEPT - 1);
    const int keptWithAsManyAsFit = readingsOfWatched();
    // It was played last: the one let go for the next is another.
    playOthers(1);
    const int keptAfterOneMore = readingsOfWatched();
    playOthers(CD_REFUSED_FILES_KEPT);
    const int readAgain = readingsOfWatched();
    const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(keptWithAsManyAsFit, 1);
    EXPECT_EQ(keptAfterOneMore, 1);
    EXPECT_EQ(readAgain, 2);
    // Forgotten, it is said again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Fennec: fennec: sound file " + watched +
                             " is not loaded: not a sound file libsndfile can decode"),
              2);
}

// An effect refused for want of memory plays at the next try once there is some, though its
// file is as it was: nothing in its stamp tells when memory is free again. That holds whether
// memory lacked for the block of samples or already while libsndfile read the header (a FLAC
// file whose header holds a 16 MB comment, which libFLAC takes memory for): either is read
// again.
TEST_F(SoundFileSamplesTest, EffectRefusedForWantOfMemoryPlaysOnceThereIsSome)
{
#ifdef FENNEC_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stops the process where an allocation fails";
#endif
    const int sampleBytes = CD_MAX_EFFECT_BYTES;
    const uint32_t commentBytes = 16000000;
    game.write("long.wav", fennec_test::waveBytes(2, 16, 44100, sampleBytes));
    fennec_test::withLongComment(tone("comment.flac", 22050, 1, 16, 0.2), commentBytes);
    const std::string noMemory = std::string("it cannot be read (") + strerror(ENOMEM) + ")";
    const struct {
        const char* name;
        size_t blockBytes; // the block that cannot be had
        std::vector<std::string> reasons; // any of them
    } rows[] = {
        // Or short already for the header, when another thread took some of what was left.
        { "long.wav",
          size_t(sampleBytes),
          { "no memory for " + std::to_string(sampleBytes) + " bytes of samples", noMemory } },
        { "comment.flac", commentBytes + 1, { noMemory } },
    };
    // The engine, and what it allocates to play, made first.
    tone("short.wav", 22050, 1, 16, 0.1);
    ASSERT_NE(audio()->playEffect("short.wav"), kSoundMuted);
    for (const auto& row : rows) {
        const std::string path = game.path() + row.name;
        fennec_test::waitPastLastChange(path);
        const int opens = AudioFile::openCount();
        ::testing::internal::CaptureStdout();
        bool playedWithout = false;
        {
            const fennec_test::MemoryShortage shortage(row.blockBytes);
            if (!shortage.active()) {
                ::testing::internal::GetCapturedStdout();
                FAIL() << "the limit on address space could not be set";
            }
            playedWithout = audio()->playEffect(row.name) != kSoundMuted;
        }
        const bool playedAfter = audio()->playEffect(row.name) != kSoundMuted;
        const std::string log = ::testing::internal::GetCapturedStdout();

        const std::string line = "Fennec: fennec: sound file " + path + " is not loaded: ";
        EXPECT_TRUE(std::any_of(row.reasons.begin(), row.reasons.end(),
                                [&](const std::string& reason) { return log == line + reason + "\n"; }))
            << log;
        EXPECT_FALSE(playedWithout) << row.name;
        EXPECT_TRUE(playedAfter) << row.name;
        // The refusal vouched for nothing: the file was read again.
        EXPECT_EQ(AudioFile::openCount() - opens, 2) << row.name;
    }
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
