// The audio facade: one background-music track and any number of short effects, addressed
// by file name, with volumes, pause and resume. The application shell pauses and resumes
// it with the application and ends it at exit; scripts reach it as "SimpleAudioEngine".
// Without a sound device everything runs silently.
#ifndef FENNEC_AUDIO_SIMPLEAUDIOENGINE_H
#define FENNEC_AUDIO_SIMPLEAUDIOENGINE_H

#include "platform/TypeInfo.h"

namespace FennecAudio {

using fennec::TypeInfo;

class SimpleAudioEngine : public TypeInfo
{
public:
    // Made on first use; the engine behind it is made by the first call that needs it.
    static SimpleAudioEngine* sharedEngine();
    // Deletes the facade, then ends the engine behind it (stopping all sound). Safe when
    // nothing was made; the next sharedEngine starts afresh.
    static void end();

    int getClassTypeInfo() override;

    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
    // The file stays loaded whatever the flag says.
    void stopBackgroundMusic(bool bReleaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();

    // Volumes are clamped to [0, 1]; a value that is not a number counts as 1.
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);

    // The sound id: the OpenAL source the effect plays on, or 0xFEEDBAB when nothing was
    // played (no such file, no sound device), 0xFEEDFAC when no source was free.
    unsigned int playEffect(const char* pszFilePath, bool bLoop = false);
    void stopEffect(unsigned int nSoundId);
    void pauseEffect(unsigned int nSoundId);
    void resumeEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);

private:
    SimpleAudioEngine() = default;
    ~SimpleAudioEngine() = default;
};

} // namespace FennecAudio

#endif
