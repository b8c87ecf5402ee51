// The WAV reader, the decoder and the game-folder lookup of the audio classes.
#include "FennecAudio/ios/CDOpenALSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "FennecAudio/ios/CDConfig.h"
#include "platform_linux/audio/AudioFile.h"
#include "platform_linux/files/PlatformDirectories.h"

using fennec::platform_audio::AudioFile;
using fennec::platform_audio::AudioFileDescription;

namespace {

// The extension of the last path component, without the dot ("" when it has none).
std::string pathExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    return path.substr(dot + 1);
}

bool isAcceptedWave(const AudioFileDescription& description)
{
    return description.waveContainer && description.linearPCM && !description.bigEndian &&
           description.channels >= 1 && description.channels <= 2 &&
           (description.bitsPerSample == 8 || description.bitsPerSample == 16) && description.sampleRate >= 1.0;
}

} // namespace

void* CDloadWaveAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    AudioFile file;
    if (!file.open(path) || !isAcceptedWave(file.description())) {
        return nullptr;
    }
    const AudioFileDescription& description = file.description();
    const int bytesPerFrame = description.channels * description.bitsPerSample / 8;
    // Sizes are 64-bit all the way: a header claiming gigabytes must not wrap into a small
    // allocation that the read then overruns.
    const int64_t byteCount = description.frames * bytesPerFrame;
    if (description.frames <= 0 || byteCount > CD_MAX_EFFECT_BYTES) {
        return nullptr;
    }
    void* data = calloc(static_cast<size_t>(byteCount), 1);
    if (data == nullptr) {
        return nullptr;
    }
    const int64_t read = file.readRawBytes(data, byteCount);
    if (read <= 0) {
        free(data);
        return nullptr;
    }
    *outDataSize = static_cast<int>(read);
    if (description.bitsPerSample == 16) {
        *outDataFormat = description.channels == 1 ? CD_FORMAT_MONO16 : CD_FORMAT_STEREO16;
    } else {
        *outDataFormat = description.channels == 1 ? CD_FORMAT_MONO8 : CD_FORMAT_STEREO8;
    }
    *outSampleRate = static_cast<int>(description.sampleRate);
    return data;
}

void* CDloadCafAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    AudioFile file;
    if (!file.open(path)) {
        return nullptr;
    }
    const AudioFileDescription& description = file.description();
    if (description.channels < 1 || description.channels > 2 || description.sampleRate < 1.0) {
        return nullptr;
    }
    const int64_t bytesPerFrame = 2 * description.channels;
    if (description.frames <= 0 || description.frames > CD_MAX_EFFECT_BYTES / bytesPerFrame) {
        return nullptr;
    }
    const int64_t byteCount = description.frames * bytesPerFrame;
    int16_t* data = static_cast<int16_t*>(calloc(static_cast<size_t>(byteCount), 1));
    if (data == nullptr) {
        return nullptr;
    }
    // The decoder never writes more frames than the block holds, whatever the header said.
    const int64_t frames = file.readShortFrames(data, description.frames);
    if (frames <= 0) {
        free(data);
        return nullptr;
    }
    *outDataSize = static_cast<int>(frames * bytesPerFrame);
    *outDataFormat = description.channels > 1 ? CD_FORMAT_STEREO16 : CD_FORMAT_MONO16;
    *outSampleRate = static_cast<int>(description.sampleRate);
    return data;
}

void* CDGetOpenALAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    const std::string extension = pathExtension(path);
    if (extension.empty() || strcasecmp(extension.c_str(), "wav") == 0) {
        return CDloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return CDloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate);
}

std::string CDUtilities::fullPathFromRelativePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    std::string bundle = fennec::platform::bundleDirectory();
    if (!bundle.empty() && bundle.back() != '/') {
        bundle += '/';
    }
    const std::string candidate = bundle + path;
    struct stat info;
    if (!path.empty() && stat(candidate.c_str(), &info) == 0) {
        return candidate;
    }
    return path;
}
