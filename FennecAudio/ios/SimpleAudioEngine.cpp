// The audio facade: every path is resolved by the file service, every call forwarded.
#include "FennecAudio/ios/SimpleAudioEngine.h"

#include <string>

#include "FennecAudio/ios/SimpleAudioEngineCore.h"
#include "platform/CCFileUtils.h"

namespace FennecAudio {

namespace {

SimpleAudioEngine* s_pEngine = nullptr;

::SimpleAudioEngine* engine()
{
    return ::SimpleAudioEngine::sharedEngine();
}

std::string fullPathOf(const char* pszFilePath)
{
    // A missing name from a native caller names no file rather than stopping the program.
    if (pszFilePath == nullptr) {
        return "";
    }
    return fennec::CCFileUtils::sharedFileUtils()->fullPathForFilename(pszFilePath);
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    // The facade has no state of its own, so one object serves every "new" facade: a
    // script still holding the facade it got before an end keeps a valid object, whose
    // next call starts a fresh engine.
    static SimpleAudioEngine s_facade;
    if (s_pEngine == nullptr) {
        s_pEngine = &s_facade;
    }
    return s_pEngine;
}

void SimpleAudioEngine::end()
{
    s_pEngine = nullptr;
    ::SimpleAudioEngine::end();
}

int SimpleAudioEngine::getClassTypeInfo()
{
    return fennec::ccClassTypeHash<SimpleAudioEngine>();
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath)
{
    engine()->preloadBackgroundMusic(fullPathOf(pszFilePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop)
{
    engine()->playBackgroundMusic(fullPathOf(pszFilePath), bLoop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    engine()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    engine()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    engine()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    engine()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return engine()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return engine()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return engine()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    engine()->setBackgroundMusicVolume(volume);
}

float SimpleAudioEngine::getEffectsVolume()
{
    return engine()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    engine()->setEffectsVolume(volume);
}

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop)
{
    return engine()->playEffect(fullPathOf(pszFilePath), bLoop);
}

void SimpleAudioEngine::stopEffect(unsigned int nSoundId)
{
    engine()->stopEffect(nSoundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int nSoundId)
{
    engine()->pauseEffect(nSoundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int nSoundId)
{
    engine()->resumeEffect(nSoundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    engine()->pauseAllEffects();
}

void SimpleAudioEngine::resumeAllEffects()
{
    engine()->resumeAllEffects();
}

void SimpleAudioEngine::stopAllEffects()
{
    engine()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* pszFilePath)
{
    engine()->preloadEffect(fullPathOf(pszFilePath));
}

void SimpleAudioEngine::unloadEffect(const char* pszFilePath)
{
    engine()->unloadEffect(fullPathOf(pszFilePath));
}

} // namespace FennecAudio
