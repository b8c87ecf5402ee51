// The engine behind the audio facade: background music on the audio manager, effects on
// the sound engine's source group 0, effect files mapped to buffer slots by a buffer
// manager. Paths arrive resolved by the facade.
#ifndef FENNEC_AUDIO_SIMPLEAUDIOENGINECORE_H
#define FENNEC_AUDIO_SIMPLEAUDIOENGINECORE_H

#include <cstdint>
#include <string>

#include "FennecAudio/ios/CDSoundEngine.h"
#include "cocoa/CCObject.h"

class CDAudioManager;
class CDBufferManager;

class SimpleAudioEngine : public fennec::CCObject, public CDAudioInterruptProtocol
{
public:
    // Made on first use (with the audio manager and OpenAL).
    static SimpleAudioEngine* sharedEngine();
    // Ends the audio manager and releases the engine; safe when none was made.
    static void end();

    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // The OpenAL source the effect plays on, kSoundMuted or kNoSoundSource.
    uint32_t playEffect(const std::string& filePath, bool loop, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(uint32_t soundId);
    void pauseEffect(uint32_t soundId);
    void resumeEffect(uint32_t soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A handle on a free source of group 0 bound to the file's buffer; null when the file
    // cannot be loaded or no source is free.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    CDAudioManager* audioManager() const { return am; }
    CDSoundEngine* soundEngine() const { return soundEngine_; }
    CDBufferManager* bufferManager() const { return bufferManager_; }

    // A volume at or below 0 becomes 0; 1 or more, and a value that is not a number, 1.
    static float clampVolume(float volume);

private:
    CDAudioManager* am = nullptr;
    CDSoundEngine* soundEngine_ = nullptr;
    CDBufferManager* bufferManager_ = nullptr;
    bool mute_ = false;
    bool enabled_ = true;
};

#endif
