// The Linux stand-in for the phone's music player: one file decoded by libsndfile and
// streamed through an OpenAL source of the current context by a feeder thread. Like the
// phone's player it keeps its position across pause and stop, plays a number of extra
// loops (-1 endlessly) and says when it finished by itself; the flag is taken by the main
// thread, so nothing of the engine runs on the feeder thread.
#ifndef PLATFORM_LINUX_AUDIO_STREAMINGPLAYER_H
#define PLATFORM_LINUX_AUDIO_STREAMINGPLAYER_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform_linux/audio/AudioFile.h"

namespace fennec {
namespace platform_audio {

class StreamingPlayer
{
public:
    // A player of the file taken (AudioFile::take), which it keeps; null when the file was
    // not taken or cannot be decoded, has more than two channels, or no OpenAL context is
    // current (no sound device: music stays silent). `whyNot` then tells what is wrong with
    // the file, for a line that names it; it stays empty when the file is fine and only the
    // sound device is missing.
    static std::unique_ptr<StreamingPlayer> open(AudioFile file, AudioFileRefusal* whyNot = nullptr);
    ~StreamingPlayer();
    StreamingPlayer(const StreamingPlayer&) = delete;
    StreamingPlayer& operator=(const StreamingPlayer&) = delete;

    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying();
    double currentTime();
    void setCurrentTime(double seconds);
    double duration() const;
    void setVolume(float volume);
    float volume();
    void setNumberOfLoops(int loops);
    int numberOfLoops();
    // True once after the player reached its end by itself.
    bool takeFinished();

private:
    StreamingPlayer() = default;
    bool start(AudioFile& file, AudioFileRefusal& whyNot);
    void feed();
    // The rest under m_mutex.
    // Queues what the free buffers take, then restarts a starved source or ends playback.
    void refill();
    // Gives back the played buffers and fills the free ones from the file.
    void queueBlocks();
    void startStreamingAt(int64_t frame);
    void haltStreaming();
    int64_t positionFrame();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_feeder;
    bool m_quit = false;

    AudioFile m_file;
    int m_format = 0;
    int m_channels = 0;
    int m_rate = 0;
    int64_t m_totalFrames = 0; // 0 when the file does not tell its length
    unsigned int m_source = 0;
    std::vector<unsigned int> m_freeBuffers;
    struct QueuedBlock
    {
        unsigned int buffer;
        int64_t startFrame;
    };
    std::deque<QueuedBlock> m_queued;
    std::vector<int16_t> m_block;
    int64_t m_readFrame = 0;
    int64_t m_position = 0;
    bool m_endOfFile = false;
    bool m_playing = false;
    bool m_finished = false;
    int m_loops = 0;
    int m_loopsLeft = 0;
    float m_volume = 1.0f;
};

} // namespace platform_audio
} // namespace fennec

#endif
