// The audio facade the application shell pauses, resumes and ends with the application.
// Until the sound engine exists it is silent: it plays nothing and keeps, in order, the
// name of every operation it was asked for, so the shell's part can be checked.
#ifndef FENNEC_AUDIO_SIMPLEAUDIOENGINE_H
#define FENNEC_AUDIO_SIMPLEAUDIOENGINE_H

#include <string>
#include <vector>

namespace FennecAudio {

class SimpleAudioEngine
{
public:
    // Created on first use.
    static SimpleAudioEngine* sharedEngine();
    // Destroys the shared facade; the next sharedEngine makes a new one.
    static void end();

    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void pauseAllEffects();
    void resumeAllEffects();

    // What the facade was asked to do, oldest first; also logged as it happens.
    const std::vector<std::string>& recordedCalls() const { return m_calls; }

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine();
    void record(const char* operation);

    std::vector<std::string> m_calls;
};

} // namespace FennecAudio

#endif
