// The WAV reader, the decoder and the game-folder lookup of the audio classes.
#include "FennecAudio/ios/CDOpenALSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "FennecAudio/ios/CDConfig.h"
#include "platform/CCCommon.h"
#include "platform_linux/audio/AudioFile.h"
#include "platform_linux/files/PlatformDirectories.h"

using fennec::platform_audio::AudioFile;
using fennec::platform_audio::AudioFileDescription;
using fennec::platform_audio::channelLayoutRefusal;
using fennec::platform_audio::openFailureReason;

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

// Every refusal is said in one line naming the file; the sound then plays as nothing.
void logRefusal(const std::string& path, const std::string& reason)
{
    fennec::CCLog("fennec: sound file %s is not loaded: %s", path.c_str(), reason.c_str());
}

// Empty when the block of `frames` frames fits an effect's buffer.
std::string lengthRefusal(int64_t frames, int64_t bytesPerFrame)
{
    if (frames <= 0) {
        return "it holds no samples";
    }
    if (frames > CD_MAX_EFFECT_BYTES / bytesPerFrame) {
        return "its samples take more than the " + std::to_string(CD_MAX_EFFECT_BYTES / (1024 * 1024)) +
               " MiB an effect may hold";
    }
    return "";
}

// Empty when the samples can be handed on as stored; otherwise what is in the way.
std::string waveRefusal(const AudioFileDescription& description)
{
    const std::string rule = " (a WAV file must hold 8 or 16-bit little-endian integer samples in one or two channels)";
    if (!description.waveContainer) {
        return description.container[0] != '\0'
                   ? std::string("it holds ") + description.container + ", not WAV: name it by its own extension"
                   : std::string("not a WAV file");
    }
    if (!description.linearPCM) {
        return std::string(description.sampleKind) + " samples" + rule;
    }
    if (description.bitsPerSample != 8 && description.bitsPerSample != 16) {
        return std::to_string(description.bitsPerSample) + "-bit samples" + rule;
    }
    if (description.bigEndian) {
        return "big-endian samples" + rule;
    }
    return channelLayoutRefusal(description);
}

} // namespace

void* CDloadWaveAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    AudioFile file;
    if (!file.open(path)) {
        logRefusal(path, openFailureReason(file, "not a WAV file"));
        return nullptr;
    }
    const AudioFileDescription& description = file.description();
    std::string refusal = waveRefusal(description);
    const int bytesPerFrame = description.channels * description.bitsPerSample / 8;
    if (refusal.empty()) {
        refusal = lengthRefusal(description.frames, bytesPerFrame);
    }
    if (!refusal.empty()) {
        logRefusal(path, refusal);
        return nullptr;
    }
    // Sizes are 64-bit all the way: a header claiming gigabytes must not wrap into a small
    // allocation that the read then overruns.
    const int64_t byteCount = description.frames * bytesPerFrame;
    void* data = calloc(static_cast<size_t>(byteCount), 1);
    if (data == nullptr) {
        logRefusal(path, "no memory for " + std::to_string(byteCount) + " bytes of samples");
        return nullptr;
    }
    const int64_t read = file.readRawBytes(data, byteCount);
    if (read <= 0) {
        free(data);
        logRefusal(path, "its samples cannot be read");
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
        logRefusal(path, openFailureReason(file, "not a sound file libsndfile can decode"));
        return nullptr;
    }
    const AudioFileDescription& description = file.description();
    const int64_t bytesPerFrame = 2 * description.channels;
    std::string refusal = channelLayoutRefusal(description);
    if (refusal.empty()) {
        refusal = lengthRefusal(description.frames, bytesPerFrame);
    }
    if (!refusal.empty()) {
        logRefusal(path, refusal);
        return nullptr;
    }
    const int64_t byteCount = description.frames * bytesPerFrame;
    int16_t* data = static_cast<int16_t*>(calloc(static_cast<size_t>(byteCount), 1));
    if (data == nullptr) {
        logRefusal(path, "no memory for " + std::to_string(byteCount) + " bytes of samples");
        return nullptr;
    }
    // The decoder never writes more frames than the block holds, whatever the header said.
    const int64_t frames = file.readShortFrames(data, description.frames);
    if (frames <= 0) {
        free(data);
        logRefusal(path, "its samples cannot be decoded");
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
