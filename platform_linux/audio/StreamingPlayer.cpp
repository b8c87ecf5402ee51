// The streaming music player of StreamingPlayer.h.
#include "platform_linux/audio/StreamingPlayer.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform_linux/audio/OpenALLibrary.h"

namespace fennec {
namespace platform_audio {

namespace {

constexpr int kBufferCount = 4;
// A quarter of a second at 44.1 kHz per buffer: a second queued, so a slow frame or a busy
// machine never starves the source.
constexpr int64_t kBlockFrames = 11025;
constexpr auto kFeedInterval = std::chrono::milliseconds(20);

} // namespace

std::unique_ptr<StreamingPlayer> StreamingPlayer::open(AudioFile file, AudioFileRefusal* whyNot)
{
    std::unique_ptr<StreamingPlayer> player(new StreamingPlayer());
    AudioFileRefusal reason;
    if (!player->start(file, reason)) {
        if (whyNot != nullptr) {
            *whyNot = reason;
        }
        return nullptr;
    }
    return player;
}

bool StreamingPlayer::start(AudioFile& file, AudioFileRefusal& whyNot)
{
    m_file = std::move(file);
    // The file is judged even without a sound device: what is wrong with it is said on any
    // machine.
    if (!m_file.readHeader()) {
        whyNot = openRefusal(m_file, "not a sound file libsndfile can decode");
        return false;
    }
    const AudioFileDescription& description = m_file.description();
    whyNot.reason = channelLayoutRefusal(description);
    if (whyNot.refused()) {
        return false;
    }
    m_block.resize(static_cast<size_t>(kBlockFrames * description.channels));
    // A header libsndfile takes can still lead to samples it cannot decode: better said at
    // load than heard as silence while the game believes the music plays.
    if (m_file.readShortFrames(m_block.data(), kBlockFrames) <= 0 || !m_file.seekToFrame(0)) {
        whyNot.reason = description.frames == 0 ? "it holds no samples" : "its samples cannot be decoded";
        return false;
    }
    if (alcGetCurrentContext() == nullptr) {
        return false;
    }
    m_channels = description.channels;
    m_rate = static_cast<int>(description.sampleRate);
    m_format = m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    m_totalFrames = std::max<int64_t>(description.frames, 0);

    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
        m_source = 0;
        return false;
    }
    for (int i = 0; i < kBufferCount; ++i) {
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            return false;
        }
        m_freeBuffers.push_back(buffer);
    }
    m_feeder = std::thread(&StreamingPlayer::feed, this);
    return true;
}

StreamingPlayer::~StreamingPlayer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_feeder.joinable()) {
        m_feeder.join();
    }
    if (m_source != 0) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
    }
    for (const QueuedBlock& block : m_queued) {
        m_freeBuffers.push_back(block.buffer);
    }
    for (unsigned int buffer : m_freeBuffers) {
        alDeleteBuffers(1, &buffer);
    }
    alGetError();
}

void StreamingPlayer::feed()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (m_playing) {
            refill();
        }
        m_wake.wait_for(lock, kFeedInterval);
    }
}

void StreamingPlayer::refill()
{
    queueBlocks();
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        return;
    }
    if (!m_queued.empty() && !m_endOfFile) {
        // Starved (a stalled machine): carry on where the queue stands.
        alSourcePlay(m_source);
        alGetError();
        return;
    }
    if (m_endOfFile && (m_queued.empty() || state == AL_STOPPED)) {
        haltStreaming();
        m_playing = false;
        m_position = 0;
        m_loopsLeft = m_loops;
        m_finished = true;
    }
}

void StreamingPlayer::queueBlocks()
{
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !m_queued.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        m_freeBuffers.push_back(m_queued.front().buffer);
        m_queued.pop_front();
    }
    while (!m_freeBuffers.empty() && !m_endOfFile) {
        const int64_t read = m_file.readShortFrames(m_block.data(), kBlockFrames);
        if (read <= 0) {
            if (m_loopsLeft != 0 && m_readFrame > 0 && m_file.seekToFrame(0)) {
                if (m_loopsLeft > 0) {
                    --m_loopsLeft;
                }
                m_readFrame = 0;
                continue;
            }
            m_endOfFile = true;
            break;
        }
        const ALuint buffer = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        alBufferData(buffer, m_format, m_block.data(), static_cast<ALsizei>(read * m_channels * 2), m_rate);
        alSourceQueueBuffers(m_source, 1, &buffer);
        m_queued.push_back({ buffer, m_readFrame });
        m_readFrame += read;
    }
    alGetError();
}

void StreamingPlayer::haltStreaming()
{
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    alGetError();
    for (const QueuedBlock& block : m_queued) {
        m_freeBuffers.push_back(block.buffer);
    }
    m_queued.clear();
}

void StreamingPlayer::startStreamingAt(int64_t frame)
{
    haltStreaming();
    m_endOfFile = false;
    m_readFrame = m_file.seekToFrame(frame) ? frame : 0;
    if (m_readFrame == 0) {
        m_file.seekToFrame(0);
    }
    // Only queued here: the source is still stopped from the halt, and a clip that fits in
    // the queue has already reached its end of file, which refill would take for the end of
    // playback and never start.
    queueBlocks();
    alSourcePlay(m_source);
    alGetError();
}

int64_t StreamingPlayer::positionFrame()
{
    if (!m_playing || m_queued.empty()) {
        return m_position;
    }
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    const int64_t frame = m_queued.front().startFrame + std::max(offset, 0);
    return m_totalFrames > 0 ? frame % m_totalFrames : frame;
}

bool StreamingPlayer::prepareToPlay()
{
    return m_source != 0;
}

bool StreamingPlayer::play()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playing) {
        return true;
    }
    m_finished = false;
    m_playing = true;
    startStreamingAt(m_position);
    m_wake.notify_all();
    return true;
}

void StreamingPlayer::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_playing) {
        return;
    }
    m_position = positionFrame();
    haltStreaming();
    m_playing = false;
}

void StreamingPlayer::stop()
{
    // The phone's player keeps its position when stopped; only rewinding moves it.
    pause();
}

bool StreamingPlayer::isPlaying()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

double StreamingPlayer::currentTime()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<double>(positionFrame()) / m_rate;
}

void StreamingPlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t frame = seconds > 0.0 ? static_cast<int64_t>(seconds * m_rate) : 0;
    // 0 frames is a file that does not tell its length (one that holds none is not played).
    if (m_totalFrames > 0) {
        frame = std::min(frame, m_totalFrames);
    }
    if (m_playing) {
        startStreamingAt(frame);
    } else {
        m_position = frame;
    }
}

double StreamingPlayer::duration() const
{
    return static_cast<double>(m_totalFrames) / m_rate;
}

void StreamingPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = volume;
    alSourcef(m_source, AL_GAIN, volume);
    alGetError();
}

float StreamingPlayer::volume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

void StreamingPlayer::setNumberOfLoops(int loops)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loops = loops;
    m_loopsLeft = loops;
}

int StreamingPlayer::numberOfLoops()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loops;
}

bool StreamingPlayer::takeFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool finished = m_finished;
    m_finished = false;
    return finished;
}

} // namespace platform_audio
} // namespace fennec
