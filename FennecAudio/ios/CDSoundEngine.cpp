// The OpenAL sound engine and its source handles.
#include "FennecAudio/ios/CDSoundEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "FennecAudio/ios/CDMainThread.h"
#include "FennecAudio/ios/CDOpenALSupport.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform_linux/audio/OpenALDevice.h"

using namespace fennec;
namespace al = fennec::platform_audio;

namespace {

float s_mixerSampleRate = CD_SAMPLE_RATE_DEFAULT;
bool s_mixerRateSet = false;

typedef void (*MixerOutputRateFunction)(double);
// Kept apart from the pointer because null is a valid answer: without it, a platform lacking the
// extension would be asked again at each call.
bool s_mixerRateLookedUp = false;
MixerOutputRateFunction s_mixerOutputRate = nullptr;

// The platform's mixer-rate extension, looked up once; OpenAL Soft has none, so the rate
// is simply not applied there.
void applyMixerRate(float rate)
{
    if (!s_mixerRateLookedUp) {
        s_mixerRateLookedUp = true;
        s_mixerOutputRate = reinterpret_cast<MixerOutputRateFunction>(
            al::deviceProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    }
    if (s_mixerOutputRate != nullptr) {
        s_mixerOutputRate(rate);
    }
}

// Tries the accepted number classes in turn. Fractions are cut towards zero, so 2.9 counts as 2,
// and null or an object of another class gives 0, which defineSourceGroups turns into a group
// without sources.
int integerOf(CCObject* object)
{
    if (CCInteger* integer = dynamic_cast<CCInteger*>(object)) {
        return integer->getValue();
    }
    if (CCString* text = dynamic_cast<CCString*>(object)) {
        return text->intValue();
    }
    if (CCFloat* number = dynamic_cast<CCFloat*>(object)) {
        return static_cast<int>(number->getValue());
    }
    if (CCDouble* number = dynamic_cast<CCDouble*>(object)) {
        return static_cast<int>(number->getValue());
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Set-up and tear-down

CDSoundEngine::CDSoundEngine()
{
}

// Only records the rate. _initOpenAL hands it on just before it opens the device, so it has to be
// set before an engine's init to count for that engine.
void CDSoundEngine::setMixerSampleRate(float sampleRate)
{
    s_mixerSampleRate = sampleRate;
    s_mixerRateSet = true;
}

// True does not mean that sound works: when the device or the context cannot be opened, init
// returns early without setting functioning_, the flag that playing and loading test before they
// touch OpenAL.
bool CDSoundEngine::init()
{
    asynchLoadProgress_ = 0.0f;
    bufferTotal_ = CD_BUFFERS_START;
    _buffers.assign(static_cast<size_t>(bufferTotal_), _bufferInfo());
    if (!_initOpenAL()) {
        return true;
    }
    // Until groups are defined by the caller, group 0 holds all the sources that could be made.
    const int counts[] = { sourceTotal_ };
    defineSourceGroups(counts, 1);
    functioning_ = true;
    _preMuteGain = al::getListenerf(CD_AL_GAIN);
    mute_ = false;
    enabled_ = true;
    if (sourceTotal_ > 0) {
        const unsigned int first = _sources[0].sourceId;
        // Writes a gain to the first source and reads it back, to learn whether the implementation
        // reports source gains correctly. The test value does not linger, since both playSound and
        // soundSourceForSound set the gain again before the source is heard.
        al::sourcef(first, CD_AL_GAIN, CD_GAIN_TEST_VALUE);
        getGainWorks_ = al::getSourcef(first, CD_AL_GAIN) == CD_GAIN_TEST_VALUE;
        al::getError();
    }
    return true;
}

bool CDSoundEngine::_initOpenAL()
{
    context = nullptr;
    applyMixerRate(s_mixerRateSet ? s_mixerSampleRate : CD_SAMPLE_RATE_DEFAULT);
    al::ALDeviceHandle device = al::openDefaultDevice();
    if (device == nullptr) {
        return false;
    }
    context = al::createContext(device);
    if (context == nullptr) {
        // No context, so no source can exist: the engine stays out of service.
        al::closeDevice(device);
        return false;
    }
    al::makeContextCurrent(context);
    _generateBuffers(0, bufferTotal_ - 1);
    _generateSources();
    al::getError();
    return true;
}

void CDSoundEngine::_generateSources()
{
    _sources.assign(CD_SOURCE_LIMIT, _sourceInfo());
    al::getError();
    sourceTotal_ = 0;
    // Sources are made until the first failure or the limit, and sourceTotal_ counts only those
    // that passed both steps. The loops over sources rely on this: an index below sourceTotal_
    // names a usable source. If the tenth fails, the total stays 9 and the records from index 9 on
    // are marked unusable.
    while (sourceTotal_ < CD_SOURCE_LIMIT) {
        _sourceInfo& record = _sources[static_cast<size_t>(sourceTotal_)];
        if (!al::genSource(record.sourceId)) {
            record.usable = false;
            break;
        }
        al::sourcei(record.sourceId, CD_AL_BUFFER, 0);
        if (al::getError() != CD_AL_NO_ERROR) {
            break;
        }
        record.usable = true;
        ++sourceTotal_;
    }
    for (int i = sourceTotal_; i < CD_SOURCE_LIMIT; ++i) {
        _sources[static_cast<size_t>(i)].usable = false;
    }
}

// Both ends of the range are included, so callers pass the total minus one. A failure does not end
// the loop: that slot is marked CD_BS_FAILED and the following ones still get their buffers.
bool CDSoundEngine::_generateBuffers(int startIndex, int endIndex)
{
    bool allMade = true;
    al::getError();
    for (int i = startIndex; i <= endIndex; ++i) {
        _bufferInfo& slot = _buffers[static_cast<size_t>(i)];
        const bool made = al::genBuffer(slot.bufferId);
        slot.bufferData = nullptr;
        slot.bufferState = made ? CD_BS_EMPTY : CD_BS_FAILED;
        allMade = allMade && made;
    }
    return allMade;
}

CDSoundEngine::~CDSoundEngine()
{
    // An asynchronous load still running holds a reference, so none runs here.
    stopAllSounds();
    _freeSourceGroups();
    if (functioning_ || context != nullptr) {
        for (int i = 0; i < sourceTotal_; ++i) {
            const unsigned int source = _sources[static_cast<size_t>(i)].sourceId;
            // OpenAL refuses to delete a buffer that is attached to a source, so the sources let
            // go of theirs and are deleted before the buffers are.
            al::sourcei(source, CD_AL_BUFFER, 0);
            al::deleteSource(source);
            lastErrorCode_ = al::getError();
        }
        for (const _bufferInfo& slot : _buffers) {
            al::deleteBuffer(slot.bufferId);
        }
        al::getError();
    }
    _buffers.clear();
    if (context != nullptr) {
        // The order matters: the device has to be read from the context while that exists, the
        // context must not be current when it is destroyed, and a device can be closed only once
        // its contexts are gone.
        al::ALDeviceHandle device = al::contextsDevice(context);
        if (al::currentContext() == context) {
            al::makeContextCurrent(nullptr);
        }
        al::destroyContext(context);
        al::closeDevice(device);
        context = nullptr;
    }
    _sources.clear();
}

// ---------------------------------------------------------------------------------------
// Source groups

void CDSoundEngine::_freeSourceGroups()
{
    m_sourceGroups.clear();
}

void CDSoundEngine::defineSourceGroups(CCArray* sourceGroupDefinitions)
{
    std::vector<int> counts;
    if (sourceGroupDefinitions != nullptr) {
        for (unsigned int i = 0; i < sourceGroupDefinitions->count(); ++i) {
            counts.push_back(integerOf(sourceGroupDefinitions->objectAtIndex(i)));
        }
    }
    defineSourceGroups(counts.data(), static_cast<int>(counts.size()));
}

// Deals the sources out to the groups in order, so no source belongs to two groups. With 32
// sources made, definitions of 20, 20 and 5 give groups of 20, 12 and 0. Negative sizes count as
// 0.
void CDSoundEngine::defineSourceGroups(const int* definitions, int total)
{
    if (!m_sourceGroups.empty()) {
        stopAllSounds();
        _freeSourceGroups();
    }
    m_sourceGroups.resize(static_cast<size_t>(std::max(total, 0)));
    int firstSource = 0;
    for (int g = 0; g < total; ++g) {
        _sourceGroup& group = m_sourceGroups[static_cast<size_t>(g)];
        // Members beyond the made sources would name no source: a group keeps only those
        // that exist.
        const int wanted = std::max(definitions[g], 0);
        const int count = std::max(0, std::min(wanted, sourceTotal_ - firstSource));
        group.totalSources = count;
        group.sourceStatuses.resize(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j) {
            // An entry holds the source index times two, and its lowest bit says whether a handle
            // has locked the source: source 5 is stored as 10 when free and as 11 when locked.
            group.sourceStatuses[static_cast<size_t>(j)] = (firstSource + j) * 2;
        }
        firstSource += count;
    }
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal()) {
        m_sourceGroups[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
    }
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return;
    }
    m_sourceGroups[static_cast<size_t>(sourceGroupId)].enabled = enabled;
    if (enabled) {
        stopSourceGroup(sourceGroupId);
    }
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId)
{
    return sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal() &&
           m_sourceGroups[static_cast<size_t>(sourceGroupId)].enabled;
}

// Picks the group's next source in turn, starting after the one handed out last. Locked sources
// are skipped, and a non-interruptible group also skips those still playing; any other group may
// hand out a playing source, which its user then stops. kNoSoundSource means an unknown group, an
// empty one, or one where no source qualifies.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return static_cast<int>(kNoSoundSource);
    }
    _sourceGroup& group = m_sourceGroups[static_cast<size_t>(sourceGroupId)];
    if (group.totalSources <= 0) {
        return static_cast<int>(kNoSoundSource);
    }
    if (group.startIndex >= group.totalSources) {
        group.startIndex = 0;
    }
    // One round at most. With three sources, startIndex 1 and the source there locked, the cursor
    // moves to 2 and takes it; startIndex becomes 3 and is wrapped to 0 after the loop. If nothing
    // qualifies, the cursor comes back to startIndex, which stays as it was.
    int cursor = group.startIndex;
    int taken = -1;
    do {
        const int entry = group.sourceStatuses[static_cast<size_t>(cursor)];
        if ((entry & 1) == 0) {
            const int candidate = entry >> 1;
            if (!group.nonInterruptible ||
                al::getSourcei(_sources[static_cast<size_t>(candidate)].sourceId, CD_AL_SOURCE_STATE) !=
                    CD_AL_PLAYING) {
                taken = candidate;
                group.startIndex = cursor + 1;
                break;
            }
        }
        cursor = (cursor + 1) % group.totalSources;
    } while (cursor != group.startIndex);
    if (group.startIndex >= group.totalSources) {
        group.startIndex = 0;
    }
    group.currentIndex = cursor;
    return taken >= 0 ? taken : static_cast<int>(kNoSoundSource);
}

// The shift drops the lock bit, so an entry matches whether it is locked or not. The search can
// end at the first match because a source is in one group at most; a source outside the groups
// changes nothing.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock)
{
    for (_sourceGroup& group : m_sourceGroups) {
        for (int& entry : group.sourceStatuses) {
            if ((entry >> 1) == sourceIndex) {
                entry = lock ? (entry | 1) : (entry & ~1);
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Playing

void CDSoundEngine::_postBadContextWhenContextLost()
{
    // A failed play can have many causes; only the missing current context tells that the context
    // itself was lost. Going through CDMainThread lets observers hear of it on the main thread.
    if (al::currentContext() == nullptr) {
        CDMainThread::sharedMainThread()->postNotification(kCDN_BadAlContext);
    }
}

// Gives the OpenAL name of the source now playing, which stopSound, pauseSound and resumeSound
// take. kSoundMuted means that the sound was not attempted, for example because its buffer is not
// loaded; kNoSoundSource means that no source was available or that OpenAL refused to play.
uint32_t CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    if (!enabled_ || !functioning_) {
        return kSoundMuted;
    }
    // A copy taken under the buffer lock, so a load on another thread that grows the buffer list
    // cannot pull the record away while it is in use here.
    const _bufferInfo slot = bufferInfo(soundId);
    if (slot.bufferState != CD_BS_LOADED || sourceGroupEnabled(sourceGroupId)) {
        return kSoundMuted;
    }
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kNoSoundSource)) {
        return kNoSoundSource;
    }
    _sourceInfo& record = _sources[static_cast<size_t>(sourceIndex)];
    const unsigned int source = record.sourceId;
    al::getError();
    // OpenAL does not let the buffer of a playing source be exchanged, and an interruptible group
    // may have handed out one that is still playing.
    if (al::getSourcei(source, CD_AL_SOURCE_STATE) == CD_AL_PLAYING) {
        al::sourceStop(source);
    }
    al::sourcei(source, CD_AL_BUFFER, static_cast<int>(slot.bufferId));
    al::sourcef(source, CD_AL_PITCH, pitch);
    al::sourcei(source, CD_AL_LOOPING, loop ? 1 : 0);
    al::sourcef(source, CD_AL_GAIN, gain);
    // The pan is the x coordinate of the source. OpenAL does not position stereo buffers, so it is
    // meant for mono sounds.
    al::source3f(source, CD_AL_POSITION, pan, 0.0f, 0.0f);
    // Drops errors from the settings above, so that the result depends on the play call alone: a
    // pitch out of range does not make the sound count as failed.
    al::getError();
    al::sourcePlay(source);
    lastErrorCode_ = al::getError();
    if (lastErrorCode_ == CD_AL_NO_ERROR) {
        // _unloadBufferLocked finds the sources it must detach by this id.
        record.attachedBufferId = slot.bufferId;
        return source;
    }
    _postBadContextWhenContextLost();
    return kNoSoundSource;
}

unsigned int CDSoundEngine::sourceIdAtIndex(int sourceIndex) const
{
    if (sourceIndex < 0 || sourceIndex >= sourceTotal_) {
        return 0;
    }
    return _sources[static_cast<size_t>(sourceIndex)].sourceId;
}

void CDSoundEngine::stopSound(uint32_t sourceId)
{
    if (!functioning_) {
        return;
    }
    al::sourceStop(sourceId);
    al::getError();
}

void CDSoundEngine::pauseSound(uint32_t sourceId)
{
    if (!functioning_) {
        return;
    }
    al::sourcePause(sourceId);
    al::getError();
}

void CDSoundEngine::resumeSound(uint32_t sourceId)
{
    if (!functioning_) {
        return;
    }
    // Only a paused source is started: playing one that already plays would begin it again from
    // the start, and one that was stopped would be heard again.
    if (al::getSourcei(sourceId, CD_AL_SOURCE_STATE) == CD_AL_PAUSED) {
        al::sourcePlay(sourceId);
    }
    al::getError();
}

void CDSoundEngine::stopAllSounds()
{
    for (int i = 0; i < sourceTotal_; ++i) {
        al::sourceStop(_sources[static_cast<size_t>(i)].sourceId);
    }
    al::getError();
}

void CDSoundEngine::pauseAllSounds()
{
    for (int i = 0; i < sourceTotal_; ++i) {
        pauseSound(_sources[static_cast<size_t>(i)].sourceId);
    }
}

// No record is kept of what paused a source, so one paused singly through pauseSound resumes here
// as well.
void CDSoundEngine::resumeAllSounds()
{
    for (int i = 0; i < sourceTotal_; ++i) {
        resumeSound(_sources[static_cast<size_t>(i)].sourceId);
    }
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!functioning_ || sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return;
    }
    for (int entry : m_sourceGroups[static_cast<size_t>(sourceGroupId)].sourceStatuses) {
        al::sourceStop(_sources[static_cast<size_t>(entry >> 1)].sourceId);
    }
    al::getError();
}

// ---------------------------------------------------------------------------------------
// Buffers

_bufferInfo CDSoundEngine::bufferInfo(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= bufferTotal_) {
        return _bufferInfo();
    }
    return _buffers[static_cast<size_t>(soundId)];
}

int CDSoundEngine::bufferTotal()
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return bufferTotal_;
}

// Call with the buffer lock held. Existing slots keep their OpenAL buffers, but the vector may
// move, so references into _buffers taken earlier must not be used afterwards. A new slot whose
// buffer could not be made shows it in its state, not in the result.
bool CDSoundEngine::_resizeBuffers(int increment)
{
    const int oldTotal = bufferTotal_;
    _buffers.resize(static_cast<size_t>(oldTotal + increment));
    bufferTotal_ = oldTotal + increment;
    _generateBuffers(oldTotal, bufferTotal_ - 1);
    return true;
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) {
        return false;
    }
    int size = 0;
    int format = 0;
    int frequency = 0;
    void* data = nullptr;
    bool newReason = false;
    // Reading and decoding happen without the buffer lock, so a long load on the background thread
    // does not hold up playSound; only the hand-over in loadBufferFromData takes it.
    const std::string whyNot = m_refusedFiles.readUnlessRefused(
        path,
        [&](al::AudioFile& file) {
            al::AudioFileRefusal refusal;
            data = CDGetOpenALAudioData(file, path, &size, &format, &frequency, &refusal);
            return refusal;
        },
        &newReason);
    // A damaged file asked for again and again is logged once, until its reason changes.
    if (newReason) {
        CDLogRefusal(path, whyNot);
    }
    // Called even when the file was refused: the null data makes it mark the slot as failed.
    const bool loaded = loadBufferFromData(soundId, data, format, size, frequency);
    // OpenAL has copied the samples by now, so the block can go whether the load succeeded or not.
    free(data);
    return loaded;
}

bool CDSoundEngine::loadBufferFromData(int soundId, void* soundData, int format, int size, int freq)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!functioning_ || soundId < 0) {
        return false;
    }
    if (soundId >= bufferTotal_) {
        const int missing = soundId - bufferTotal_ + 1;
        // Rounds the missing slots up to whole steps. If the step were 16 and there were 100
        // slots, id 120 would miss 21, and (21 + 15) / 16 * 16 adds 32, for 132 slots.
        const int increment = (missing + CD_BUFFERS_INCREMENT - 1) / CD_BUFFERS_INCREMENT * CD_BUFFERS_INCREMENT;
        if (!_resizeBuffers(increment)) {
            return false;
        }
    }
    _bufferInfo& slot = _buffers[static_cast<size_t>(soundId)];
    // The slot counts as failed even if it held a sound before, so playSound then answers
    // kSoundMuted for it.
    if (soundData == nullptr) {
        slot.bufferState = CD_BS_FAILED;
        return false;
    }
    // A slot that was used or had failed is first given a fresh buffer, which also detaches
    // sources still holding the old one.
    if (slot.bufferState != CD_BS_EMPTY && !_unloadBufferLocked(soundId)) {
        return false;
    }
    _bufferInfo& fresh = _buffers[static_cast<size_t>(soundId)];
    al::bufferData(fresh.bufferId, format, soundData, size, freq);
    lastErrorCode_ = al::getError();
    if (lastErrorCode_ != CD_AL_NO_ERROR) {
        fresh.bufferState = CD_BS_FAILED;
        return false;
    }
    fresh.format = format;
    fresh.sizeInBytes = size;
    fresh.frequencyInHertz = freq;
    fresh.bufferState = CD_BS_LOADED;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _unloadBufferLocked(soundId);
}

// Call with the buffer lock held. The old buffer is deleted and a new one made in its place, so a
// successful unload leaves the slot empty and ready to be filled, possibly under another OpenAL
// id.
bool CDSoundEngine::_unloadBufferLocked(int soundId)
{
    if (soundId < 0 || soundId >= bufferTotal_) {
        return false;
    }
    _bufferInfo& slot = _buffers[static_cast<size_t>(soundId)];
    // Sources using the buffer have to be stopped and detached first, or OpenAL would refuse the
    // deletion. This cuts off the sound wherever it is playing, including on sources held by
    // handles.
    for (int i = 0; i < sourceTotal_; ++i) {
        _sourceInfo& record = _sources[static_cast<size_t>(i)];
        if (record.attachedBufferId == slot.bufferId) {
            al::sourceStop(record.sourceId);
            al::sourcei(record.sourceId, CD_AL_BUFFER, 0);
            lastErrorCode_ = al::getError();
            if (lastErrorCode_ == CD_AL_NO_ERROR) {
                record.attachedBufferId = 0;
            }
        }
    }
    al::deleteBuffer(slot.bufferId);
    lastErrorCode_ = al::getError();
    if (lastErrorCode_ != CD_AL_NO_ERROR) {
        slot.bufferState = CD_BS_FAILED;
        return false;
    }
    if (!al::genBuffer(slot.bufferId)) {
        // Not an OpenAL code: it marks that no replacement buffer could be made.
        lastErrorCode_ = -1;
        slot.bufferState = CD_BS_FAILED;
        return false;
    }
    lastErrorCode_ = CD_AL_NO_ERROR;
    slot.bufferState = CD_BS_EMPTY;
    slot.format = 0;
    slot.sizeInBytes = 0;
    slot.frequencyInHertz = 0;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId)
{
    return bufferInfo(soundId).bufferState == CD_BS_LOADED;
}

// Bytes divided by the rate give the seconds at one byte per frame, and the factor is one over the
// real bytes per frame. 88200 bytes of 16-bit stereo at 22050 Hz give 4 * 0.25 = 1 second. A sound
// that is not loaded gives -1.
float CDSoundEngine::bufferDurationInSeconds(int soundId)
{
    if (!validateBufferId(soundId)) {
        return -1.0f;
    }
    const _bufferInfo slot = bufferInfo(soundId);
    float factor = 0.0f;
    switch (slot.format) {
    case CD_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case CD_FORMAT_MONO16:
    case CD_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case CD_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return slot.frequencyInHertz > 0 ? static_cast<float>(slot.sizeInBytes) / slot.frequencyInHertz * factor : 0.0f;
}

int CDSoundEngine::bufferSizeInBytes(int soundId)
{
    return validateBufferId(soundId) ? bufferInfo(soundId).sizeInBytes : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId)
{
    return validateBufferId(soundId) ? bufferInfo(soundId).frequencyInHertz : -1;
}

void CDSoundEngine::loadBuffersAsynchronously(CCArray* loadRequests)
{
    std::lock_guard<std::mutex> lock(m_asynchLoadMutex);
    asynchLoadProgress_ = 0.0f;
    // The loader holds the engine and the requests until it ends; their references are
    // given back on the main thread, where every reference count changes.
    retain();
    if (loadRequests != nullptr) {
        loadRequests->retain();
    }
    CDMainThread* mainThread = CDMainThread::sharedMainThread();
    // Announced before the thread starts, so that the frame callback is kept running for what the
    // thread posts at its end.
    mainThread->beginWork();
    // The requests are copied into plain pairs here, on the calling thread, so the loader never
    // reads the array or its objects. Entries of another class are left out.
    std::vector<std::pair<int, std::string>> requests;
    if (loadRequests != nullptr) {
        for (unsigned int i = 0; i < loadRequests->count(); ++i) {
            if (CDBufferLoadRequest* request = dynamic_cast<CDBufferLoadRequest*>(loadRequests->objectAtIndex(i))) {
                requests.emplace_back(request->soundId(), request->filePath());
            }
        }
    }
    std::thread([this, loadRequests, requests, mainThread]() {
        asynchLoadProgress_ = 0.0f;
        const size_t total = requests.size();
        for (const auto& request : requests) {
            loadBuffer(request.first, request.second);
            // Counts finished requests, whether they loaded or not: with four of them each adds
            // 0.25.
            asynchLoadProgress_ = asynchLoadProgress_ + 1.0f / static_cast<float>(total);
        }
        // Set outright, since the added fractions may not sum to exactly 1 and an empty list adds
        // nothing.
        asynchLoadProgress_ = 1.0f;
        mainThread->postNotification(kCDN_AsynchLoadComplete);
        // From here on the main thread may drop the last reference and destroy the engine, so the
        // thread must not touch its members any more. endWork comes last because the frame
        // callback is only sure to run until then. A null request array is ignored.
        mainThread->releaseOnMainThread(this);
        mainThread->releaseOnMainThread(loadRequests);
        mainThread->endWork();
    }).detach();
}

// ---------------------------------------------------------------------------------------
// Gain, mute and enable

float CDSoundEngine::masterGain()
{
    // While muted the listener's gain is 0, so the gain to report is the one kept for unmuting.
    return mute_ ? _preMuteGain : al::getListenerf(CD_AL_GAIN);
}

void CDSoundEngine::setMasterGain(float newGainValue)
{
    if (mute_) {
        _preMuteGain = newGainValue;
    } else {
        al::listenerf(CD_AL_GAIN, newGainValue);
    }
}

void CDSoundEngine::setMute(bool newMuteValue)
{
    // Muting twice must do nothing: a second pass would store the muted gain of 0 as the one to
    // restore. A gain set while muted replaces the stored one, so 0.8, mute, 0.5, unmute ends at
    // 0.5.
    if (newMuteValue == mute_) {
        return;
    }
    if (newMuteValue) {
        _preMuteGain = al::getListenerf(CD_AL_GAIN);
        mute_ = true;
        al::listenerf(CD_AL_GAIN, 0.0f);
    } else {
        mute_ = false;
        al::listenerf(CD_AL_GAIN, _preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_) {
        return;
    }
    enabled_ = enabledValue;
    // Enabling again does not bring back the sounds stopped here.
    if (!enabled_) {
        stopAllSounds();
    }
}

// ---------------------------------------------------------------------------------------
// Handles

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!functioning_) {
        return nullptr;
    }
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kNoSoundSource)) {
        return nullptr;
    }
    CDSoundSource* handle =
        new CDSoundSource(_sources[static_cast<size_t>(sourceIndex)].sourceId, sourceIndex, this);
    // Locked before anything can fail, because the handle's destructor unlocks the source: the
    // release below then returns it to its group. While the handle lives, playSound cannot be
    // given this source.
    _lockSource(sourceIndex, true);
    if (!handle->setSoundId(soundId)) {
        handle->release();
        return nullptr;
    }
    // A source keeps the settings of whatever used it last, so a new handle starts from neutral
    // ones.
    handle->setPitch(1.0f);
    handle->setPan(0.0f);
    handle->setGain(1.0f);
    handle->setLooping(false);
    // The caller gets no reference of its own and must retain the handle to keep it; when the last
    // reference goes, the source is free for others.
    handle->autorelease();
    return handle;
}

CDSoundSource::CDSoundSource(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(static_cast<unsigned int>(sourceIndex)), _engine(engine)
{
    // Keeps the engine, and with it the OpenAL source, alive for as long as the handle exists.
    _engine->retain();
    _preMuteGain = al::getSourcef(_sourceId, CD_AL_GAIN);
    al::getError();
}

CDSoundSource::~CDSoundSource()
{
    // Unlock first: the release may destroy the engine along with its groups.
    _engine->_lockSource(static_cast<int>(_sourceIndex), false);
    _engine->release();
}

// Reading the OpenAL error also clears it, so lastError_ holds the outcome since the previous read
// and is replaced by the next operation, even a mere getter.
bool CDSoundSource::recordError()
{
    lastError_ = al::getError();
    return lastError_ == CD_AL_NO_ERROR;
}

float CDSoundSource::pitch()
{
    const float value = al::getSourcef(_sourceId, CD_AL_PITCH);
    recordError();
    return value;
}

void CDSoundSource::setPitch(float pitchValue)
{
    al::sourcef(_sourceId, CD_AL_PITCH, pitchValue);
    recordError();
}

float CDSoundSource::gain()
{
    if (mute_) {
        return _preMuteGain;
    }
    const float value = al::getSourcef(_sourceId, CD_AL_GAIN);
    recordError();
    return value;
}

void CDSoundSource::setGain(float gainValue)
{
    // The source must stay silent while muted, so the gain is only kept for setMute to apply.
    if (mute_) {
        _preMuteGain = gainValue;
        return;
    }
    al::sourcef(_sourceId, CD_AL_GAIN, gainValue);
    recordError();
}

float CDSoundSource::pan()
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    al::getSource3f(_sourceId, CD_AL_POSITION, x, y, z);
    recordError();
    return x;
}

void CDSoundSource::setPan(float panValue)
{
    al::source3f(_sourceId, CD_AL_POSITION, panValue, 0.0f, 0.0f);
    recordError();
}

bool CDSoundSource::looping()
{
    const int value = al::getSourcei(_sourceId, CD_AL_LOOPING);
    recordError();
    return value != 0;
}

void CDSoundSource::setLooping(bool loopingValue)
{
    al::sourcei(_sourceId, CD_AL_LOOPING, loopingValue ? 1 : 0);
    recordError();
}

bool CDSoundSource::isPlaying()
{
    const int state = al::getSourcei(_sourceId, CD_AL_SOURCE_STATE);
    recordError();
    return state == CD_AL_PLAYING;
}

bool CDSoundSource::play()
{
    if (!enabled_) {
        return false;
    }
    al::sourcePlay(_sourceId);
    if (recordError()) {
        return true;
    }
    _engine->_postBadContextWhenContextLost();
    return false;
}

bool CDSoundSource::pause()
{
    al::sourcePause(_sourceId);
    return recordError();
}

bool CDSoundSource::stop()
{
    al::sourceStop(_sourceId);
    return recordError();
}

// Stops the source and puts it back at the start; it has to be played again to be heard.
bool CDSoundSource::rewind()
{
    al::sourceRewind(_sourceId);
    return recordError();
}

bool CDSoundSource::setSoundId(int soundId)
{
    const _bufferInfo slot = _engine->bufferInfo(soundId);
    if (al::getSourcei(_sourceId, CD_AL_SOURCE_STATE) == CD_AL_PLAYING) {
        // The buffer of a playing source cannot be exchanged.
        al::sourceStop(_sourceId);
    }
    al::getError();
    al::sourcei(_sourceId, CD_AL_BUFFER, static_cast<int>(slot.bufferId));
    if (!recordError()) {
        return false;
    }
    // Lets _unloadBufferLocked find this source when the sound is unloaded or its slot is loaded
    // anew.
    _engine->_sources[_sourceIndex].attachedBufferId = slot.bufferId;
    _soundId = soundId;
    return true;
}

float CDSoundSource::durationInSeconds()
{
    return _engine->bufferDurationInSeconds(_soundId);
}

void CDSoundSource::setMute(bool muteValue)
{
    if (muteValue == mute_) {
        return;
    }
    if (muteValue) {
        // Read while mute_ is still false, so gain() asks the source rather than returning the
        // stored value.
        _preMuteGain = gain();
        al::sourcef(_sourceId, CD_AL_GAIN, 0.0f);
        recordError();
        mute_ = true;
    } else {
        // Cleared before setGain, which would otherwise only store the value and leave the source
        // silent.
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_) {
        return;
    }
    enabled_ = enabledValue;
    // Disabling stops the source at once and makes play refuse; enabling does not start it again.
    if (!enabled_) {
        stop();
    }
}
