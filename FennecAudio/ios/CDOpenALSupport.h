// Sound files into OpenAL sample data, and the audio classes' own lookup of files in the
// game folder.
#ifndef FENNEC_AUDIO_CDOPENALSUPPORT_H
#define FENNEC_AUDIO_CDOPENALSUPPORT_H

#include <string>

// Each reads the whole file at the path into a new block of interleaved PCM (freed by the
// caller with free()) and reports its byte count, OpenAL format and sample rate; null when
// the file cannot be read or is not accepted, which one log line says, naming the file and
// the reason.
// Files without an extension or ending in ".wav" (any case) go to the WAV reader, which
// takes little-endian linear PCM of 8 or 16 bits and one or two channels as stored; every
// other file goes to the decoder, which gives signed 16-bit samples at the file's own rate.
// A file that does not tell its length is read to its end.
void* CDGetOpenALAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate);
void* CDloadWaveAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate);
void* CDloadCafAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate);

class CDUtilities
{
public:
    // An absolute path unchanged; otherwise the file of that name in the game folder when it
    // exists there, else the path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
};

#endif
