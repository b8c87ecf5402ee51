// Sound fixtures and a clean audio state for the audio tests: files made by sox or written
// byte by byte, tones in memory, and the audio singletons and session put back after each
// test. OpenAL runs on the null device (tests/main.cpp), or on a loopback device when a
// test asks for one.
#ifndef FENNEC_TESTS_FENNECAUDIO_AUDIOFIXTURE_H
#define FENNEC_TESTS_FENNECAUDIO_AUDIOFIXTURE_H

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef FENNEC_SANITIZE
#include <sanitizer/lsan_interface.h>
// The sanitizer's allocator, which stands for malloc's (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "FennecAudio/ios/CDAudioManager.h"
#include "FennecAudio/ios/SimpleAudioEngine.h"
#include "FennecAudio/ios/SimpleAudioEngineCore.h"
#include "platform/FileServiceFixture.h"
#include "platform_linux/audio/AudioSession.h"
#include "platform_linux/audio/OpenALDevice.h"
#include "support/PastLastChange.h"

extern char** environ;

namespace fennec_test {

// Runs sox with the arguments (no shell); true when it succeeded.
inline bool runSox(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = "sox";
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A sine tone made by sox: `encoding` is sox's -e value ("" for its default).
inline std::string makeTone(const std::string& path, int rate, int channels, int bits, double seconds,
                            const std::string& encoding = "", bool bigEndian = false)
{
    std::vector<std::string> arguments = { "-n", "-r", std::to_string(rate), "-c", std::to_string(channels) };
    if (bits > 0) {
        arguments.insert(arguments.end(), { "-b", std::to_string(bits) });
    }
    if (!encoding.empty()) {
        arguments.insert(arguments.end(), { "-e", encoding });
    }
    if (bigEndian) {
        arguments.push_back("-B");
    }
    arguments.insert(arguments.end(), { path, "synth", std::to_string(seconds), "sine", "440" });
    EXPECT_TRUE(runSox(arguments)) << "sox could not make " << path;
    return path;
}

// The bytes of a RIFF WAVE file; `claimedDataBytes` is what the data chunk says it holds
// (by default what follows it), `dataBytes` what really follows.
inline std::string waveBytes(int channels, int bits, int rate, uint32_t dataBytes, int64_t claimedDataBytes = -1)
{
    auto le32 = [](uint32_t v) {
        return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF) };
    };
    auto le16 = [](uint16_t v) { return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF) }; };
    const uint32_t claimed = claimedDataBytes < 0 ? dataBytes : static_cast<uint32_t>(claimedDataBytes);
    const int blockAlign = channels * bits / 8;
    std::string bytes = "RIFF" + le32(36 + claimed) + "WAVE";
    bytes += "fmt " + le32(16) + le16(1) + le16(static_cast<uint16_t>(channels)) + le32(static_cast<uint32_t>(rate)) +
             le32(static_cast<uint32_t>(rate * blockAlign)) + le16(static_cast<uint16_t>(blockAlign)) +
             le16(static_cast<uint16_t>(bits));
    bytes += "data" + le32(claimed);
    for (uint32_t i = 0; i < dataBytes; ++i) {
        bytes += char((i * 37) & 0xFF);
    }
    return bytes;
}

// A copy of the file without its last `missing` bytes, as an interrupted copy leaves it.
inline std::string cutCopy(const std::string& path, const std::string& cutPath, size_t missing)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_GT(bytes.size(), missing) << path;
    bytes.resize(bytes.size() > missing ? bytes.size() - missing : 0);
    std::ofstream(cutPath, std::ios::binary) << bytes;
    return cutPath;
}

// A copy of the Ogg file cut in the middle of its page `page` (0 is the first): page 1 holds
// the rest of a Vorbis stream's headers, page 2 its first samples.
inline std::string cutInOggPage(const std::string& path, const std::string& cutPath, size_t page)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A page: "OggS", 22 bytes of fields, the segment count, the segment sizes, the segments.
    const auto pageSize = [&bytes](size_t start) {
        if (start + 27 > bytes.size()) {
            return bytes.size() - start;
        }
        const size_t segments = static_cast<unsigned char>(bytes[start + 26]);
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments && start + 27 + i < bytes.size(); ++i) {
            size += static_cast<unsigned char>(bytes[start + 27 + i]);
        }
        return size;
    };
    size_t start = 0;
    for (size_t skipped = 0; skipped < page && start < bytes.size(); ++skipped) {
        start += pageSize(start);
    }
    EXPECT_EQ(bytes.compare(start, 4, "OggS"), 0) << path << " has no page " << page;
    std::ofstream(cutPath, std::ios::binary) << bytes.substr(0, start + pageSize(start) / 2);
    return cutPath;
}

// The FLAC file with the length in its stream information zeroed, as an encoder that could
// not seek back to write it leaves it: libsndfile then cannot tell the length.
inline std::string withoutLength(const std::string& flacPath)
{
    std::ifstream in(flacPath, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // "fLaC", the block header, then the stream information: its total sample count is the
    // low 36 bits of the 8 bytes from offset 18.
    EXPECT_EQ(bytes.compare(0, 4, "fLaC"), 0) << flacPath;
    bytes[21] = static_cast<char>(bytes[21] & 0xF0);
    std::fill(bytes.begin() + 22, bytes.begin() + 26, '\0');
    std::ofstream(flacPath, std::ios::binary) << bytes;
    return flacPath;
}

// The FLAC file with a comment of `commentBytes` bytes (at most 16 MiB) as the one metadata
// block after its stream information: libFLAC takes memory for the whole comment while
// libsndfile reads the header.
inline std::string withLongComment(const std::string& flacPath, uint32_t commentBytes)
{
    std::ifstream in(flacPath, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bytes.compare(0, 4, "fLaC"), 0) << flacPath;
    // Each block: its kind (the top bit set on the last one), its length in 3 bytes, big-endian.
    const auto blockLength = [&bytes](size_t at) {
        return (size_t(uint8_t(bytes[at + 1])) << 16) | (size_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    size_t at = 4;
    bool last = false;
    while (!last && at + 4 <= bytes.size()) {
        last = (uint8_t(bytes[at]) & 0x80) != 0;
        at += 4 + blockLength(at);
    }
    const auto le32 = [](uint32_t v) {
        return std::string{ char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF) };
    };
    // A Vorbis comment: the vendor's text, then no comments.
    const std::string comment = le32(commentBytes) + std::string(commentBytes, 'c') + le32(0);
    const uint32_t length = static_cast<uint32_t>(comment.size());
    std::string made = bytes.substr(0, 4 + 4 + blockLength(4));
    made[4] = char(0); // the stream information, no longer the last block
    made += std::string{ char(0x84), char((length >> 16) & 0xFF), char((length >> 8) & 0xFF), char(length & 0xFF) };
    made += comment + bytes.substr(at);
    std::ofstream(flacPath, std::ios::binary | std::ios::trunc) << made;
    return flacPath;
}

// The process's resident memory now.
inline long residentBytes()
{
    long pages = 0;
    long resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    EXPECT_NE(statm, nullptr);
    if (statm != nullptr) {
        EXPECT_EQ(fscanf(statm, "%ld %ld", &pages, &resident), 2);
        fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// The bytes the process's allocations hold now (not what its allocator keeps for later):
// what a leak grows, whatever the pages around it do.
inline size_t heapBytesInUse()
{
#ifdef FENNEC_SANITIZE
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

// The decoding libraries keep some memory of each damaged Ogg file they are handed and never
// give it back: the leak checker of sanitizer builds looks away from the readings a test
// expects, and still sees any other.
template <typename Call>
void allowingDecoderLeak(const Call& call)
{
#ifdef FENNEC_SANITIZE
    __lsan_disable();
#endif
    call();
#ifdef FENNEC_SANITIZE
    __lsan_enable();
#endif
}

// Mono signed 16-bit samples of a 440 Hz tone at 44100 Hz.
inline std::vector<int16_t> toneSamples(int frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    }
    return samples;
}

// Runs the director's scheduler (as frames would) until the condition holds or the time
// is up; true when it held.
inline bool runFramesUntil(const std::function<bool()>& condition, double seconds = 5.0)
{
    fennec::CCScheduler* scheduler = fennec::CCDirector::sharedDirector()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        scheduler->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The largest absolute sample of `frames` stereo frames the engine's loopback device mixes now.
inline int loudestLoopbackSample(CDSoundEngine* engine, int frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(fennec::platform_audio::renderLoopbackSamples(
        fennec::platform_audio::contextsDevice(engine->openALContext()), samples.data(), frames));
    int loudest = 0;
    for (int16_t sample : samples) {
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    return loudest;
}

inline void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A game folder for the file service, and every audio singleton ended afterwards.
class AudioFixture : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        fennec::CCDirector::sharedDirector();
        FileServiceFixture::SetUp();
        resetAudio();
    }

    void TearDown() override
    {
        resetAudio();
        FileServiceFixture::TearDown();
    }

    static void resetAudio()
    {
        FennecAudio::SimpleAudioEngine::end();
        CDAudioManager::resetForTesting();
        fennec::platform_audio::AudioSession::sharedInstance().resetForTesting();
        fennec::platform_audio::useLoopbackDevice(false);
        fennec::platform_audio::refuseDevicesForTesting(false);
    }

    // A fixture file in the game folder; returns its full path.
    std::string tone(const std::string& name, int rate, int channels, int bits, double seconds,
                     const std::string& encoding = "", bool bigEndian = false)
    {
        game.makeDirectory("");
        return makeTone(game.path() + name, rate, channels, bits, seconds, encoding, bigEndian);
    }
};

} // namespace fennec_test

#endif
