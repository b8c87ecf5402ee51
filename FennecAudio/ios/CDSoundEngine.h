// Short sounds held in OpenAL buffers, played on a fixed pool of OpenAL sources divided into
// source groups, and the handle that locks one source for its owner.
#ifndef FENNEC_AUDIO_CDSOUNDENGINE_H
#define FENNEC_AUDIO_CDSOUNDENGINE_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "FennecAudio/ios/CDConfig.h"
#include "FennecAudio/ios/CDOpenALSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"

// What can be muted and switched off: the engine, its handles, the long-audio channels,
// the manager and the facade's engine.
class CDAudioInterruptProtocol
{
public:
    virtual bool mute() = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() = 0;
    virtual void setEnabled(bool enabledValue) = 0;

protected:
    ~CDAudioInterruptProtocol() {}
};

class CDAudioTransportProtocol
{
public:
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;

protected:
    ~CDAudioTransportProtocol() {}
};

struct _bufferInfo
{
    unsigned int bufferId = 0;
    int bufferState = 0; // 0 unloaded, 1 loaded, 2 failed
    void* bufferData = nullptr;
    int format = 0;
    int sizeInBytes = 0;
    int frequencyInHertz = 0;
};

struct _sourceInfo
{
    bool usable = false;
    unsigned int sourceId = 0;
    unsigned int attachedBufferId = 0;
};

struct _sourceGroup
{
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    bool enabled = false; // true: the group refuses new sounds
    bool nonInterruptible = false;
    std::vector<int> sourceStatuses; // (source index x 2) + locked bit
};

enum
{
    CD_BS_EMPTY = 0,
    CD_BS_LOADED = 1,
    CD_BS_FAILED = 2,
};

// One file to load into one buffer slot by loadBuffersAsynchronously.
class CDBufferLoadRequest : public fennec::CCObject
{
public:
    CDBufferLoadRequest(int soundId, const std::string& filePath) : m_soundId(soundId), m_filePath(filePath) {}
    int soundId() const { return m_soundId; }
    const std::string& filePath() const { return m_filePath; }

private:
    const int m_soundId;
    const std::string m_filePath;
};

class CDSoundSource;

class CDSoundEngine : public fennec::CCObject, public CDAudioInterruptProtocol
{
public:
    CDSoundEngine();
    ~CDSoundEngine() override;
    // Sets up OpenAL and one group holding every source.
    bool init();

    // Remembered for the next OpenAL set-up.
    static void setMixerSampleRate(float sampleRate);

    // The OpenAL source name the sound started on, kSoundMuted or kNoSoundSource.
    uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(uint32_t sourceId);
    void pauseSound(uint32_t sourceId);
    void resumeSound(uint32_t sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    // Replace the groups: one group per count. The array form reads each element as an
    // integer (CCInteger, CCString or other number objects; anything else counts as 0).
    void defineSourceGroups(fennec::CCArray* sourceGroupDefinitions);
    void defineSourceGroups(const int* definitions, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // true stops the group and makes it refuse new sounds; false lets it take them again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId);
    int sourceGroupTotal() const { return static_cast<int>(m_sourceGroups.size()); }

    // A file that is not loaded is said once in the log with its reason, however often a
    // game plays it, and is not read again while it stays unchanged on disk; a file put right
    // later (rewritten, replaced, put in place) loads at the next try.
    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, void* soundData, int format, int size, int freq);
    bool unloadBuffer(int soundId);
    // Loads every request on a background thread; "kCDN_AsynchLoadComplete" reaches the main
    // thread when all are done.
    void loadBuffersAsynchronously(fennec::CCArray* loadRequests);

    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    int bufferSizeInBytes(int soundId);
    int bufferFrequencyInHertz(int soundId);
    int bufferTotal();

    float masterGain();
    void setMasterGain(float newGainValue);
    bool mute() override { return mute_; }
    void setMute(bool newMuteValue) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    // A handle locking a free source of the group, bound to the sound; null when none.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    int sourceTotal() const { return sourceTotal_; }
    void* openALContext() const { return context; }
    int lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    float asynchLoadProgress() const { return asynchLoadProgress_; }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_ = progress; }
    bool getGainWorks() const { return getGainWorks_; }

    // The OpenAL source name of a pool index (0 for an index outside the pool).
    unsigned int sourceIdAtIndex(int sourceIndex) const;

private:
    friend class CDSoundSource;

    bool _initOpenAL();
    void _generateSources();
    bool _generateBuffers(int startIndex, int endIndex);
    bool _resizeBuffers(int increment);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _lockSource(int sourceIndex, bool lock);
    void _freeSourceGroups();
    bool _unloadBufferLocked(int soundId);
    void _postBadContextWhenContextLost();
    // The buffer slot; the table is read and grown under this lock (the asynchronous loader
    // grows it on its own thread).
    _bufferInfo bufferInfo(int soundId);

    std::vector<_bufferInfo> _buffers;
    int bufferTotal_ = 0;
    std::vector<_sourceInfo> _sources;
    int sourceTotal_ = 0;
    std::vector<_sourceGroup> m_sourceGroups;
    void* context = nullptr;
    float _preMuteGain = 1.0f;
    std::recursive_mutex _mutexBufferLoad;
    std::mutex m_asynchLoadMutex;
    CDRefusedFiles m_refusedFiles;
    bool mute_ = false;
    bool enabled_ = false;
    bool functioning_ = false;
    bool getGainWorks_ = false;
    int lastErrorCode_ = 0;
    volatile float asynchLoadProgress_ = 0.0f;
};

class CDSoundSource : public fennec::CCObject, public CDAudioInterruptProtocol, public CDAudioTransportProtocol
{
public:
    CDSoundSource(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;

    float pitch();
    void setPitch(float pitchValue);
    float gain();
    void setGain(float gainValue);
    float pan();
    void setPan(float panValue);
    bool looping();
    void setLooping(bool loopingValue);
    bool isPlaying();
    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;
    int soundId() const { return _soundId; }
    bool setSoundId(int soundId);
    float durationInSeconds();
    bool mute() override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabledValue) override;
    int lastError() const { return lastError_; }
    unsigned int sourceId() const { return _sourceId; }

private:
    bool recordError();

    unsigned int _sourceId;
    unsigned int _sourceIndex;
    CDSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
    int lastError_ = 0;
};

#endif
