// The WAV reader, the decoder and the game-folder lookup of the audio classes.
#include "FennecAudio/ios/CDOpenALSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "FennecAudio/ios/CDConfig.h"
#include "platform/CCCommon.h"
#include "platform_linux/audio/AudioFile.h"
#include "platform_linux/files/PlatformDirectories.h"

using fennec::platform_audio::AudioFile;
using fennec::platform_audio::AudioFileDescription;
using fennec::platform_audio::AudioFileRefusal;
using fennec::platform_audio::AudioFileStamp;
using fennec::platform_audio::channelLayoutRefusal;
using fennec::platform_audio::openRefusal;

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

std::string tooLong()
{
    return "its samples take more than the " + std::to_string(CD_MAX_EFFECT_BYTES / (1024 * 1024)) +
           " MiB an effect may hold";
}

// Empty when the block of `frames` frames fits an effect's buffer.
std::string lengthRefusal(int64_t frames, int64_t bytesPerFrame)
{
    if (frames == 0) {
        return "it holds no samples";
    }
    return frames > CD_MAX_EFFECT_BYTES / bytesPerFrame ? tooLong() : "";
}

// A file that does not tell its length starts in a block this big, doubled as it turns out longer.
constexpr int64_t kFirstUnknownLengthBytes = int64_t(1) << 20;

// The samples from the file's position to its end, in whole frames, read by `read` (block,
// capacity in bytes -> bytes read; 0 at the end). `frames` is the length the file tells,
// -1 when it tells none: such a file is read until it ends, and refused only when what it
// really holds passes an effect's bound, so reading stops one frame past the bound. Null
// with the reason in `whyNot` when nothing is read or it does not fit.
template <typename Read>
void* readSamples(int64_t frames, int64_t bytesPerFrame, const Read& read, const char* unreadable, int* outDataSize,
                  AudioFileRefusal& whyNot)
{
    const bool lengthKnown = frames >= 0;
    if (lengthKnown) {
        whyNot.reason = lengthRefusal(frames, bytesPerFrame);
        if (whyNot.refused()) {
            return nullptr;
        }
    }
    // Sizes are 64-bit all the way: a header claiming gigabytes must not wrap into a small
    // allocation that the read then overruns.
    const int64_t limit =
        lengthKnown ? frames * bytesPerFrame : (CD_MAX_EFFECT_BYTES / bytesPerFrame + 1) * bytesPerFrame;
    int64_t capacity = lengthKnown ? limit : std::min(limit, kFirstUnknownLengthBytes / bytesPerFrame * bytesPerFrame);
    char* data = static_cast<char*>(calloc(static_cast<size_t>(capacity), 1));
    int64_t done = 0;
    while (data != nullptr) {
        if (done == capacity) {
            if (capacity == limit) {
                break;
            }
            // Full, and a file that does not tell its length may go on.
            capacity = std::min(limit, capacity * 2);
            char* bigger = static_cast<char*>(realloc(data, static_cast<size_t>(capacity)));
            if (bigger == nullptr) {
                free(data);
            }
            data = bigger;
            continue;
        }
        const int64_t got = read(data + done, capacity - done);
        if (got <= 0) {
            break;
        }
        done += got;
    }
    if (data == nullptr) {
        whyNot.reason = "no memory for " + std::to_string(capacity) + " bytes of samples";
        whyNot.systemError = ENOMEM;
        return nullptr;
    }
    // A file cut inside a frame leaves a part that no buffer takes.
    done -= done % bytesPerFrame;
    if (!lengthKnown && done > CD_MAX_EFFECT_BYTES) {
        whyNot.reason = tooLong();
    } else if (done == 0) {
        whyNot.reason = unreadable;
    }
    if (whyNot.refused()) {
        free(data);
        return nullptr;
    }
    *outDataSize = static_cast<int>(done);
    return data;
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

void* readWave(AudioFile& file, int* outDataSize, int* outDataFormat, int* outSampleRate, AudioFileRefusal& whyNot)
{
    if (!file.readHeader()) {
        whyNot = openRefusal(file, "not a WAV file");
        return nullptr;
    }
    const AudioFileDescription& description = file.description();
    whyNot.reason = waveRefusal(description);
    if (whyNot.refused()) {
        return nullptr;
    }
    const int64_t bytesPerFrame = description.channels * description.bitsPerSample / 8;
    const auto read = [&file](void* block, int64_t capacity) { return file.readRawBytes(block, capacity); };
    void* data =
        readSamples(description.frames, bytesPerFrame, read, "its samples cannot be read", outDataSize, whyNot);
    if (data == nullptr) {
        return nullptr;
    }
    if (description.bitsPerSample == 16) {
        *outDataFormat = description.channels == 1 ? CD_FORMAT_MONO16 : CD_FORMAT_STEREO16;
    } else {
        *outDataFormat = description.channels == 1 ? CD_FORMAT_MONO8 : CD_FORMAT_STEREO8;
    }
    *outSampleRate = static_cast<int>(description.sampleRate);
    return data;
}

void* decode(AudioFile& file, int* outDataSize, int* outDataFormat, int* outSampleRate, AudioFileRefusal& whyNot)
{
    if (!file.readHeader()) {
        whyNot = openRefusal(file, "not a sound file libsndfile can decode");
        return nullptr;
    }
    const AudioFileDescription& description = file.description();
    whyNot.reason = channelLayoutRefusal(description);
    if (whyNot.refused()) {
        return nullptr;
    }
    const int64_t bytesPerFrame = 2 * description.channels;
    // The decoder never writes more frames than the block holds, whatever the header said.
    const auto read = [&file, bytesPerFrame](void* block, int64_t capacity) {
        return file.readShortFrames(static_cast<int16_t*>(block), capacity / bytesPerFrame) * bytesPerFrame;
    };
    void* data =
        readSamples(description.frames, bytesPerFrame, read, "its samples cannot be decoded", outDataSize, whyNot);
    if (data == nullptr) {
        return nullptr;
    }
    *outDataFormat = description.channels > 1 ? CD_FORMAT_STEREO16 : CD_FORMAT_MONO16;
    *outSampleRate = static_cast<int>(description.sampleRate);
    return data;
}

using Reader = void* (*)(AudioFile&, int*, int*, int*, AudioFileRefusal&);

// The reader's refusal goes to `whyNot` when the caller takes it, else to the log.
void* readOrSayWhyNot(Reader reader, AudioFile& file, const std::string& path, int* outDataSize,
                      int* outDataFormat, int* outSampleRate, AudioFileRefusal* whyNot)
{
    AudioFileRefusal refusal;
    void* data = reader(file, outDataSize, outDataFormat, outSampleRate, refusal);
    if (data == nullptr && whyNot != nullptr) {
        *whyNot = refusal;
    } else if (data == nullptr) {
        CDLogRefusal(path, refusal.reason);
    }
    return data;
}

} // namespace

void* CDloadWaveAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    AudioFile file;
    file.take(path);
    return readOrSayWhyNot(readWave, file, path, outDataSize, outDataFormat, outSampleRate, nullptr);
}

void* CDloadCafAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate)
{
    AudioFile file;
    file.take(path);
    return readOrSayWhyNot(decode, file, path, outDataSize, outDataFormat, outSampleRate, nullptr);
}

void* CDGetOpenALAudioData(const std::string& path, int* outDataSize, int* outDataFormat, int* outSampleRate,
                           AudioFileRefusal* whyNot)
{
    AudioFile file;
    file.take(path);
    return CDGetOpenALAudioData(file, path, outDataSize, outDataFormat, outSampleRate, whyNot);
}

void* CDGetOpenALAudioData(AudioFile& file, const std::string& path, int* outDataSize, int* outDataFormat,
                           int* outSampleRate, AudioFileRefusal* whyNot)
{
    const std::string extension = pathExtension(path);
    const bool wave = extension.empty() || strcasecmp(extension.c_str(), "wav") == 0;
    return readOrSayWhyNot(wave ? readWave : decode, file, path, outDataSize, outDataFormat, outSampleRate, whyNot);
}

// Every refusal is said in one line naming the file; the sound then plays as nothing.
void CDLogRefusal(const std::string& path, const std::string& reason)
{
    fennec::CCLog("fennec: sound file %s is not loaded: %s", path.c_str(), reason.c_str());
}

std::string CDRefusedFiles::reasonIfUnchanged(const std::string& path, const AudioFileStamp& now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end() || !found->second->vouched || !(found->second->stamp == now)) {
        return "";
    }
    // Played again, so kept longest.
    m_refusals.splice(m_refusals.begin(), m_refusals, found->second);
    return m_refusals.front().reason;
}

bool CDRefusedFiles::remember(const std::string& path, const AudioFileStamp& stamp, const AudioFileRefusal& refusal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool vouched = stamp.vouchesFor(refusal);
    const auto found = m_byPath.find(path);
    if (found != m_byPath.end()) {
        m_refusals.splice(m_refusals.begin(), m_refusals, found->second);
        Refusal& kept = m_refusals.front();
        // Read again because it changed, or because its last stamp vouched for nothing: what
        // it is now is what the next try compares with.
        kept.stamp = stamp;
        kept.vouched = vouched;
        if (kept.reason == refusal.reason) {
            return false;
        }
        kept.reason = refusal.reason;
        return true;
    }
    if (m_refusals.size() >= static_cast<size_t>(CD_REFUSED_FILES_KEPT)) {
        m_byPath.erase(m_refusals.back().path);
        m_refusals.pop_back();
    }
    m_refusals.push_front({ path, stamp, refusal.reason, vouched });
    m_byPath.emplace(m_refusals.front().path, m_refusals.begin());
    return true;
}

void CDRefusedFiles::forget(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_byPath.find(path);
    if (found != m_byPath.end()) {
        const auto refusal = found->second;
        m_byPath.erase(found);
        m_refusals.erase(refusal);
    }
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
