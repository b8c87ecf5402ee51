// The engine behind the audio facade.
#include "FennecAudio/ios/SimpleAudioEngineCore.h"

#include <cmath>
#include <mutex>

#include "FennecAudio/ios/CDAudioManager.h"
#include "FennecAudio/ios/CDBufferManager.h"
#include "ccMacros.h"

namespace {

// Keeps the one engine object and passes calls on to the audio manager, which plays the music, or
// to its sound engine, which plays the effects. An effect's path first becomes a buffer slot
// through the buffer manager; the slot then plays on a source, whose id is what stopEffect,
// pauseEffect and resumeEffect take. The lock covers only making and ending the engine, and the
// other methods run without it. The music calls go through a pointer that end clears, so none may
// follow it on an engine kept from before.
std::mutex s_engineLock;
SimpleAudioEngine* s_sharedEngine = nullptr;

// Effects always play on the first source group.
constexpr int kEffectsSourceGroup = 0;

} // namespace

// The lock is held while the constructor runs and std::mutex is not recursive, so nothing the
// constructor reaches may call sharedEngine or end. The pointer handed out is borrowed: end drops
// the reference made here.
SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    std::lock_guard<std::mutex> lock(s_engineLock);
    if (s_sharedEngine == nullptr) {
        s_sharedEngine = new SimpleAudioEngine();
    }
    return s_sharedEngine;
}

void SimpleAudioEngine::end()
{
    std::lock_guard<std::mutex> lock(s_engineLock);
    if (s_sharedEngine != nullptr) {
        // Cleared before the manager ends, so the engine never points at a manager that is gone.
        s_sharedEngine->am = nullptr;
    }
    CDAudioManager::end();
    if (s_sharedEngine != nullptr) {
        s_sharedEngine->release();
        s_sharedEngine = nullptr;
    }
}

SimpleAudioEngine::SimpleAudioEngine()
{
    // Holds for the instance sharedEngine makes, since s_sharedEngine is assigned only after this
    // constructor returns.
    CCAssert(s_sharedEngine == nullptr, "Attempted to allocate a second instance of a singleton.");
    am = CDAudioManager::sharedManager();
    soundEngine_ = am->soundEngine();
    // The only one of the three that is owned: the destructor releases it, and merely forgets the
    // manager and the sound engine.
    bufferManager_ = new CDBufferManager(soundEngine_);
}

SimpleAudioEngine::~SimpleAudioEngine()
{
    am = nullptr;
    soundEngine_ = nullptr;
    if (bufferManager_ != nullptr) {
        bufferManager_->release();
        bufferManager_ = nullptr;
    }
}

float SimpleAudioEngine::clampVolume(float volume)
{
    if (volume <= 0.0f) {
        return 0.0f;
    }
    // Written as a negation for NaN, which fails both comparisons and so ends here as 1; 0.4
    // passes through, 1.5 gives 1.
    if (!(volume < 1.0f)) {
        return 1.0f;
    }
    return volume;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    am->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    am->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    am->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    am->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    am->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    am->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return am->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return am->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    return am->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    am->backgroundMusic()->setVolume(clampVolume(volume));
}

float SimpleAudioEngine::effectsVolume()
{
    return soundEngine_->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    soundEngine_->setMasterGain(clampVolume(volume));
}

uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    // This soundId is a buffer slot, not the source id that playEffect returns.
    const int soundId = bufferManager_->bufferForFile(filePath, true);
    if (soundId == -1) {
        return kSoundMuted;
    }
    return soundEngine_->playSound(soundId, kEffectsSourceGroup, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(uint32_t soundId)
{
    soundEngine_->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(uint32_t soundId)
{
    soundEngine_->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(uint32_t soundId)
{
    soundEngine_->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    soundEngine_->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    soundEngine_->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects()
{
    soundEngine_->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    bufferManager_->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    bufferManager_->releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    const int soundId = bufferManager_->bufferForFile(filePath, true);
    if (soundId == -1) {
        return nullptr;
    }
    return soundEngine_->soundSourceForSound(soundId, kEffectsSourceGroup);
}

void SimpleAudioEngine::setMute(bool muteValue)
{
    // Compared with this object's own flag, which starts false, so setMute(false) on a new engine
    // never reaches the manager.
    if (muteValue == mute_) {
        return;
    }
    mute_ = muteValue;
    am->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_) {
        return;
    }
    enabled_ = enabledValue;
    am->setEnabled(enabledValue);
}
