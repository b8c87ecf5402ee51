// Sound files into OpenAL sample data, the record of files refused, and the audio classes'
// own lookup of files in the game folder.
#ifndef FENNEC_AUDIO_CDOPENALSUPPORT_H
#define FENNEC_AUDIO_CDOPENALSUPPORT_H

#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform_linux/audio/AudioFile.h"

// Each reads the whole file at the path into a new block of interleaved PCM (freed by the
// caller with free()) and reports its byte count, OpenAL format and sample rate; null when
// the file cannot be read or is not accepted, which one log line says, naming the file and
// the reason.
// Files without an extension or ending in ".wav" (any case) go to the WAV reader, which
// takes little-endian linear PCM of 8 or 16 bits and one or two channels as stored; every
// other file goes to the decoder, which gives signed 16-bit samples at the file's own rate.
// A file that does not tell its length is read to its end. When `whyNot` is given, a
// refusal is put there instead of the log, for a caller that says it itself.
void* CDGetOpenALAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate,
                           fennec::platform_audio::AudioFileRefusal* whyNot = nullptr);
// The same of a file already taken (AudioFile::take) from `path`, which names it.
void* CDGetOpenALAudioData(fennec::platform_audio::AudioFile& file, const std::string& path, int* outDataSize,
                           int* outDataFormat, int* outSampleRate,
                           fennec::platform_audio::AudioFileRefusal* whyNot = nullptr);
void* CDloadWaveAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate);
void* CDloadCafAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate);

// The readers' line for a refused file, naming it and the reason.
void CDLogRefusal(const std::string& path, const std::string& reason);

// The files refused as sound, each with what it was on disk then, so that a file that stays
// as it was is not read again: the decoding libraries keep memory of every damaged file they
// are handed, and a game may play one at every shot. A file changed in any way (rewritten,
// replaced, made readable, put where there was none) is read at the next try, and so is one
// refused for what may pass while the file stays as it is: libsndfile not loadable, or a
// shortage of descriptors or memory. The CD_REFUSED_FILES_KEPT most recently played are
// kept. Callable from any thread.
class CDRefusedFiles
{
public:
    // Takes the file at `path` (AudioFile::take: one open, which also stamps it) and hands
    // it to `read` (which gives its refusal, an empty one when the file was taken) unless it
    // was refused before and is unchanged since; the reason either way, empty when the file
    // was taken. `newReason`, when given, says whether a reason read now differs from the one
    // the file was last refused for (a line worth saying).
    template <typename Read>
    std::string readUnlessRefused(const std::string& path, const Read& read, bool* newReason = nullptr)
    {
        // Stamped by the open that is read: a change after it shows at the next try.
        fennec::platform_audio::AudioFile file;
        file.take(path);
        const fennec::platform_audio::AudioFileStamp now = file.stamp();
        std::string reason = reasonIfUnchanged(path, now);
        bool differs = false;
        if (reason.empty()) {
            const fennec::platform_audio::AudioFileRefusal refusal = read(file);
            reason = refusal.reason;
            if (refusal.refused()) {
                differs = remember(path, now, refusal);
            } else {
                forget(path);
            }
        }
        if (newReason != nullptr) {
            *newReason = differs;
        }
        return reason;
    }

private:
    struct Refusal
    {
        std::string path;
        fennec::platform_audio::AudioFileStamp stamp;
        std::string reason;
        // Whether the stamp vouches that a try finding the file with it again gets the same reason.
        bool vouched;
    };

    // The remembered reason when the stamp vouches for it and the file still has it; else empty.
    std::string reasonIfUnchanged(const std::string& path, const fennec::platform_audio::AudioFileStamp& now);
    // True when the reason is not the one last remembered for the path.
    bool remember(const std::string& path, const fennec::platform_audio::AudioFileStamp& stamp,
                  const fennec::platform_audio::AudioFileRefusal& refusal);
    void forget(const std::string& path);

    // The most recently played first; the index points into it (list nodes stay put).
    std::list<Refusal> m_refusals;
    std::unordered_map<std::string_view, std::list<Refusal>::iterator> m_byPath;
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
