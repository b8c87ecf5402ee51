// Sound files into OpenAL sample data, and the audio classes' own lookup of files in the
// game folder.
#ifndef FENNEC_AUDIO_CDOPENALSUPPORT_H
#define FENNEC_AUDIO_CDOPENALSUPPORT_H

#include <map>
#include <mutex>
#include <string>

// Each reads the whole file at the path into a new block of interleaved PCM (freed by the
// caller with free()) and reports its byte count, OpenAL format and sample rate; null when
// the file cannot be read or is not accepted, which one log line says, naming the file and
// the reason.
// Files without an extension or ending in ".wav" (any case) go to the WAV reader, which
// takes little-endian linear PCM of 8 or 16 bits and one or two channels as stored; every
// other file goes to the decoder, which gives signed 16-bit samples at the file's own rate.
// A file that does not tell its length is read to its end. When `whyNot` is given, a
// refusal's reason is put there instead of the log, for a caller that says it itself.
void* CDGetOpenALAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate,
                           std::string* whyNot = nullptr);
void* CDloadWaveAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate);
void* CDloadCafAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate);

// Says a refused file in the readers' line once: the same reason for the same file again is
// not repeated, however often a game asks for it. Callable from any thread.
class CDRefusalLog
{
public:
    void say(const std::string& path, const std::string& reason);

private:
    std::map<std::string, std::string> m_said;
    std::mutex m_mutex;
};

class CDUtilities
{
public:
    // An absolute path unchanged; otherwise the file of that name in the game folder when it
    // exists there, else the path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
};

#endif
