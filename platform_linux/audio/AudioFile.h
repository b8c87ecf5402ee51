// The Linux stand-in for the system's audio-file services: libsndfile opens a file, tells
// what its samples are, and reads them either as the stored bytes or decoded to signed
// 16-bit frames. The sound engine decides what it accepts.
#ifndef PLATFORM_LINUX_AUDIO_AUDIOFILE_H
#define PLATFORM_LINUX_AUDIO_AUDIOFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fennec {
namespace platform_audio {

struct AudioFileDescription
{
    double sampleRate = 0.0;
    int channels = 0;
    int bitsPerSample = 0;      // of the stored samples; 0 when they are not integers
    bool linearPCM = false;     // stored as uncompressed integer samples
    bool bigEndian = false;
    bool waveContainer = false; // a RIFF WAVE (or WAVE_FORMAT_EXTENSIBLE) file
    int64_t frames = 0;
};

class AudioFile
{
public:
    AudioFile() = default;
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // False when the file cannot be opened as audio (missing, a directory, damaged).
    bool open(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    const AudioFileDescription& description() const { return m_description; }

    // The stored sample bytes from the current position, at most `capacity`; the count read.
    int64_t readRawBytes(void* out, int64_t capacity);
    // Interleaved signed 16-bit frames from the current position, at most `capacityFrames`.
    int64_t readShortFrames(int16_t* out, int64_t capacityFrames);
    bool seekToFrame(int64_t frame);
    void close();

    // Files opened so far by this process (tests count reopenings).
    static int openCount();

private:
    void* m_file = nullptr;
    AudioFileDescription m_description;
};

} // namespace platform_audio
} // namespace fennec

#endif
