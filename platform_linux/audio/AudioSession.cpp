// The stand-in audio session.
#include "platform_linux/audio/AudioSession.h"

#include <chrono>
#include <thread>

namespace fennec {
namespace platform_audio {

// Keeps the audio session's state in one process-wide object, built on the first call to
// sharedInstance. Setters only record what they are given, and the two raise calls pass an
// interruption straight to the delegate, if one is set, on the calling thread. Waits go through a
// replaceable function.
AudioSession& AudioSession::sharedInstance()
{
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const std::string& category)
{
    m_category = category;
    return true;
}

bool AudioSession::setActive(bool active)
{
    // Counted before the outcome is known, so refused attempts and deactivations count too. A
    // refused activation leaves m_active as it was.
    ++m_activationAttempts;
    if (active && m_activationFails) {
        return false;
    }
    m_active = active;
    return true;
}

void AudioSession::raiseInterruptionBeginForTesting()
{
    if (m_delegate != nullptr) {
        m_delegate->beginInterruption();
    }
}

void AudioSession::raiseInterruptionEndForTesting()
{
    if (m_delegate != nullptr) {
        m_delegate->endInterruption();
    }
}

void AudioSession::sleepSeconds(double seconds) const
{
    if (m_sleep) {
        m_sleep(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void AudioSession::resetForTesting()
{
    m_category.clear();
    m_active = false;
    m_otherAudio = false;
    m_activationFails = false;
    m_activationAttempts = 0;
    m_sleep = nullptr;
}

} // namespace platform_audio
} // namespace fennec
