// The audio singleton behind the facade: it picks the audio session's category from an
// audio mode, owns the sound engine and two long-audio channels (channel 0 plays the
// background music), passes mute and enable switches on, and brings the session and the
// OpenAL context back after an interruption.
#ifndef FENNEC_AUDIO_CDAUDIOMANAGER_H
#define FENNEC_AUDIO_CDAUDIOMANAGER_H

#include <memory>
#include <string>
#include <vector>

#include "FennecAudio/ios/CDConfig.h"
#include "FennecAudio/ios/CDMainThread.h"
#include "FennecAudio/ios/CDSoundEngine.h"
#include "actions/CCActionInstant.h"
#include "cocoa/CCObject.h"
#include "platform_linux/audio/AudioSession.h"

namespace fennec {
namespace platform_audio {
class StreamingPlayer;
}
}

class CDLongAudioSource;

// Both calls are optional: the base versions do nothing.
class CDLongAudioSourceDelegate
{
public:
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource*) {}

protected:
    ~CDLongAudioSourceDelegate() {}
};

// One channel: a file played by the music player, with volume, loops, mute, enable and the
// pause bookkeeping of the resign handling.
class CDLongAudioSource : public fennec::CCObject, public CDAudioInterruptProtocol, public CDMainThreadPoll
{
public:
    CDLongAudioSource();
    ~CDLongAudioSource() override;

    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying();
    float volume() { return volume_; }
    void setVolume(float newVolume);
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loopCount);
    bool mute() override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabledValue) override;
    bool paused() const { return paused_; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool isBackgroundMusic) { backgroundMusic_ = isBackgroundMusic; }
    // Null when nothing is loaded or the file could not be opened.
    fennec::platform_audio::StreamingPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
    CDLongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    int state() const { return state_; }

    // The player's interruption ended: music plays again only when the manager allows it.
    void audioPlayerEndInterruption();
    void pollOnMainThread() override;

private:
    friend class CDAudioManager;

    std::unique_ptr<fennec::platform_audio::StreamingPlayer> audioSourcePlayer_;
    std::string audioSourceFilePath_;
    // Music refused before is said at every try without being read again while unchanged.
    CDRefusedFiles refusedFiles_;
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    CDLongAudioSourceDelegate* delegate_ = nullptr;
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool paused_ = false;
    bool systemPaused = false;
    double systemPauseLocation = 0.0;
    int state_ = 0;
};

class CDAudioManager : public fennec::CCObject,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public fennec::platform_audio::AudioSessionDelegate
{
public:
    // Made on first use, in the configured mode (AudioModeMusicUnlessOtherAudio when none);
    // posts "kCDN_AudioManagerInitialised".
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    static void configure(int mode);
    // Makes the manager on a background thread; its notice reaches the main thread.
    static void initAsynchronously(int mode);
    static void end();
    // Ends the manager and forgets the state and configured mode (tests).
    static void resetForTesting();

    explicit CDAudioManager(int mode);
    ~CDAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    bool isOtherAudioPlaying();
    bool isDeviceMuted();
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }

    CDLongAudioSource* audioSourceForChannel(int channel);
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    CDSoundEngine* soundEngine() const { return soundEngine_; }
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }

    bool isBackgroundMusicPlaying();
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    void setBackgroundMusicCompletionListener(fennec::CCObject* listener, fennec::SEL_CallFunc selector);

    bool mute() override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    // Starts (once) following the application's resign, become-active and terminate notices.
    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive(fennec::CCObject* sender = nullptr);
    void applicationDidBecomeActive(fennec::CCObject* sender = nullptr);
    void applicationWillTerminate(fennec::CCObject* sender = nullptr);

    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler(fennec::CCObject* sender = nullptr);

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

private:
    void observeBadContext();

    CDSoundEngine* soundEngine_ = nullptr;
    CDLongAudioSource* backgroundMusic_ = nullptr;
    CDLongAudioSource* audioSourceChannels[2] = { nullptr, nullptr };
    std::string _audioSessionCategory;
    int _mode = AudioModeMusicUnlessOtherAudio;
    bool willPlayBackgroundMusic_ = false;
    bool _mute = false;
    bool enabled_ = true;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _isObservingAppEvents = false;
    int _resignBehavior = ResignKeepPlaying;
    fennec::CCObject* backgroundMusicCompletionListener = nullptr;
    fennec::SEL_CallFunc backgroundMusicCompletionSelector = nullptr;
};

// Passes mute and enable switches on to a set of targets.
class CDAudioInterruptTargetGroup : public fennec::CCObject, public CDAudioInterruptProtocol
{
public:
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;

    // The target is retained and given the group's current switches.
    void addAudioInterruptTarget(fennec::CCObject* target);
    void removeAudioInterruptTarget(fennec::CCObject* target);

    bool mute() override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabledValue) override;

private:
    std::vector<fennec::CCObject*> children_;
    bool mute_ = false;
    bool enabled_ = true;
};

// The application's notices the resign handling follows.
#define kCDN_ApplicationWillResignActive "UIApplicationWillResignActiveNotification"
#define kCDN_ApplicationDidBecomeActive "UIApplicationDidBecomeActiveNotification"
#define kCDN_ApplicationWillTerminate "UIApplicationWillTerminateNotification"

#endif
