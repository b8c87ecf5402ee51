// The Linux stand-in for the phone's audio session. A desktop has no session to negotiate:
// the category is only stored, activation succeeds, no other application's audio is
// reported and the route is the default output. Tests raise interruptions, make activation
// fail and report other audio through the hooks.
#ifndef PLATFORM_LINUX_AUDIO_AUDIOSESSION_H
#define PLATFORM_LINUX_AUDIO_AUDIOSESSION_H

#include <functional>
#include <string>

namespace fennec {
namespace platform_audio {

class AudioSessionDelegate
{
public:
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;

protected:
    ~AudioSessionDelegate() {}
};

class AudioSession
{
public:
    static AudioSession& sharedInstance();

    void setDelegate(AudioSessionDelegate* delegate) { m_delegate = delegate; }
    AudioSessionDelegate* delegate() const { return m_delegate; }

    bool setCategory(const std::string& category);
    const std::string& category() const { return m_category; }
    bool setActive(bool active);
    bool isActive() const { return m_active; }
    // Another application plays audio (the session's "othr" query).
    bool otherAudioIsPlaying() const { return m_otherAudio; }
    // The current output route (the session's "rout" query); never empty here.
    std::string route() const { return "Speaker"; }

    // Test hooks.
    void setOtherAudioPlayingForTesting(bool playing) { m_otherAudio = playing; }
    void setActivationFailsForTesting(bool fails) { m_activationFails = fails; }
    int activationAttempts() const { return m_activationAttempts; }
    void raiseInterruptionBeginForTesting();
    void raiseInterruptionEndForTesting();
    // Replaces the wait between activation retries (tests do not sleep); null restores it.
    void setSleepForTesting(std::function<void(double)> sleep) { m_sleep = std::move(sleep); }
    void sleepSeconds(double seconds) const;
    // Back to the state of a fresh process.
    void resetForTesting();

private:
    AudioSession() = default;

    AudioSessionDelegate* m_delegate = nullptr;
    std::string m_category;
    bool m_active = false;
    bool m_otherAudio = false;
    bool m_activationFails = false;
    int m_activationAttempts = 0;
    std::function<void(double)> m_sleep;
};

} // namespace platform_audio
} // namespace fennec

#endif
