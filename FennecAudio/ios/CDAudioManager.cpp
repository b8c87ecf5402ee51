// The audio manager, its long-audio channels and the interrupt target group.
#include "FennecAudio/ios/CDAudioManager.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform_linux/audio/AudioSession.h"
#include "platform_linux/audio/OpenALDevice.h"
#include "platform_linux/audio/StreamingPlayer.h"
#include "FennecAudio/ios/CDOpenALSupport.h"
#include "support/CCNotificationCenter.h"

using namespace fennec;
using fennec::platform_audio::AudioSession;
using fennec::platform_audio::StreamingPlayer;
namespace al = fennec::platform_audio;

namespace {

// setMode() turns an audio mode into one of these category names for the session. Resigning active
// applies the ambient one directly and leaves _mode alone, so that becoming active can work out
// the mode's own category again.
const char kCategoryAmbient[] = "AVAudioSessionCategoryAmbient";
const char kCategorySoloAmbient[] = "AVAudioSessionCategorySoloAmbient";
const char kCategoryPlayback[] = "AVAudioSessionCategoryPlayback";
const char kCategoryPlayAndRecord[] = "AVAudioSessionCategoryPlayAndRecord";

// Activation is tried once and then up to this many more times after an interruption.
constexpr int kActivationRetries = 10;
// Seconds asked for between two tries. With ten retries, a session that keeps refusing holds the
// caller of audioSessionResumed() for about 10 * 0.5 = 5 seconds.
constexpr double kActivationRetryWait = 0.5;

// Recursive because sharedManager() posts its notice with the lock held: on the main thread the
// observers run at once, and one that calls sharedManager() takes the lock a second time.
std::recursive_mutex s_managerLock;
CDAudioManager* s_sharedManager = nullptr;
bool s_configured = false;
int s_configuredMode = AudioModeMusicUnlessOtherAudio;
// Kept apart from the pointer: end() clears s_sharedManager but leaves this as it is, and
// resetForTesting() is what puts it back to uninitialised.
int s_sharedManagerState = kAMStateUninitialised;

} // namespace

// ---------------------------------------------------------------------------------------
// Long-audio channel

CDLongAudioSource::CDLongAudioSource()
{
}

CDLongAudioSource::~CDLongAudioSource()
{
    // The main thread's poll list holds plain pointers, so the channel has to leave it before its
    // memory goes.
    CDMainThread::sharedMainThread()->removePoll(this);
}

// Either reuses the open player or replaces it with a new one for the file. The delegate hears of
// a change only when a new player was opened. state_ becomes 1 even when opening failed, so the
// player has to be tested as well before it is used.
void CDLongAudioSource::load(const std::string& filePath)
{
    if (state_ == 1 && filePath == audioSourceFilePath_ && audioSourcePlayer_) {
        // The same file again: the player that has it plays it from the start.
        pause();
        // Must follow pause(): it clears the paused_ flag pause() has just set, so the channel
        // ends up loaded and at its start but not counted as paused.
        rewind();
    } else {
        // A file that could not be opened is tried again, as an effect's is, once it has
        // changed on disk: it may have been put right since.
        audioSourcePlayer_.reset();
        // Polling stops with the old player and starts again below only if a new one opens, so a
        // refused file leaves nothing to poll.
        CDMainThread::sharedMainThread()->removePoll(this);
        audioSourceFilePath_ = filePath;
        const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        // The player is made inside the callback because open() takes over the file read there.
        // The refusal it returns lets refusedFiles_ remember a bad file.
        const std::string whyNot = refusedFiles_.readUnlessRefused(path, [this](al::AudioFile& file) {
            al::AudioFileRefusal refusal;
            audioSourcePlayer_ = StreamingPlayer::open(std::move(file), &refusal);
            return refusal;
        });
        if (!whyNot.empty()) {
            CCLog("fennec: music file %s is not loaded: %s", path.c_str(), whyNot.c_str());
        }
        if (audioSourcePlayer_) {
            audioSourcePlayer_->prepareToPlay();
            CDMainThread::sharedMainThread()->addPoll(this);
            if (delegate_ != nullptr) {
                delegate_->cdAudioSourceFileDidChange(this);
            }
        }
    }
    if (audioSourcePlayer_) {
        // The stored volume even while muted, as the phone's channel does.
        audioSourcePlayer_->setVolume(volume_);
        // Carries over a loop count that was set before any file was loaded or while another
        // player was in place.
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    state_ = 1;
}

// Does nothing on a disabled channel, whose paused flags then stay as they were.
void CDLongAudioSource::play()
{
    if (!enabled_) {
        return;
    }
    // With the mark gone, applicationDidBecomeActive() passes this channel over instead of
    // starting it once more.
    systemPaused = false;
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
}

// Leaves systemPaused alone. applicationWillResignActive() relies on this, since it sets that mark
// and then stops the channel.
void CDLongAudioSource::stop()
{
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->stop();
    }
}

void CDLongAudioSource::pause()
{
    // Set even when there is no player or nothing is playing. resumeBackgroundMusic() goes by this
    // flag, not by the player's own state.
    paused_ = true;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->pause();
    }
}

void CDLongAudioSource::rewind()
{
    // A rewound channel no longer counts as paused, so resumeBackgroundMusic() will not start it.
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setCurrentTime(0.0);
    }
}

void CDLongAudioSource::resume()
{
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
}

bool CDLongAudioSource::isPlaying()
{
    return state_ == 1 && audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

// The value is always kept but reaches the player only while unmuted. If 0.4 is set on a muted
// channel, the player stays silent and setMute(false) then applies the 0.4.
void CDLongAudioSource::setVolume(float newVolume)
{
    volume_ = newVolume;
    if (state_ == 1 && !mute_ && audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(newVolume);
    }
}

void CDLongAudioSource::setNumberOfLoops(int loopCount)
{
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setNumberOfLoops(loopCount);
    }
    numberOfLoops_ = loopCount;
}

// Mutes by setting the player's volume to zero, without pausing it. volume_ keeps the real value,
// which unmuting puts back.
void CDLongAudioSource::setMute(bool muteValue)
{
    if (muteValue == mute_) {
        return;
    }
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(muteValue ? 0.0f : volume_);
    }
    mute_ = muteValue;
}

// Disabling pauses the player and moves it to the start, leaving paused_ false. Enabling starts
// nothing by itself; play() has to be called again.
void CDLongAudioSource::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_) {
        return;
    }
    enabled_ = enabledValue;
    if (!enabled_) {
        pause();
        rewind();
    }
}

// The background channel asks the manager first, because the mode may forbid music. Any other
// channel plays again at once, and without a player nothing happens.
void CDLongAudioSource::audioPlayerEndInterruption()
{
    if (!audioSourcePlayer_) {
        return;
    }
    if (backgroundMusic_) {
        CDAudioManager* manager = CDAudioManager::sharedManager();
        if (manager->willPlayBackgroundMusic()) {
            audioSourcePlayer_->play();
        }
        return;
    }
    audioSourcePlayer_->play();
}

// load() registers the channel for this when it opens a player, and CDMainThread::deliver() makes
// the call. The delegate therefore hears of the end of a file from that pass, not from inside the
// player.
void CDLongAudioSource::pollOnMainThread()
{
    if (audioSourcePlayer_ && audioSourcePlayer_->takeFinished() && delegate_ != nullptr) {
        delegate_->cdAudioSourceDidFinishPlaying(this);
    }
}

// ---------------------------------------------------------------------------------------
// The singleton

CDAudioManager* CDAudioManager::sharedManager()
{
    // Held until the new manager is stored, so a second thread that asks meanwhile waits and gets
    // the same one.
    std::lock_guard<std::recursive_mutex> lock(s_managerLock);
    if (s_sharedManager == nullptr) {
        const int mode = s_configured ? s_configuredMode : AudioModeMusicUnlessOtherAudio;
        s_sharedManager = new CDAudioManager(mode);
        s_sharedManagerState = kAMStateInitialised;
        CDMainThread::sharedMainThread()->postNotification(kCDN_AudioManagerInitialised);
    }
    return s_sharedManager;
}

// Unlike sharedManager(), asking for the state does not make a manager.
int CDAudioManager::sharedManagerState()
{
    return s_sharedManagerState;
}

void CDAudioManager::resetForTesting()
{
    end();
    std::lock_guard<std::recursive_mutex> lock(s_managerLock);
    s_sharedManagerState = kAMStateUninitialised;
    s_configured = false;
    s_configuredMode = AudioModeMusicUnlessOtherAudio;
}

// Only records the mode for the next time sharedManager() has to make a manager. A manager that
// already exists keeps its mode; setMode() changes that.
void CDAudioManager::configure(int mode)
{
    s_configuredMode = mode;
    s_configured = true;
}

void CDAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerLock);
    // A start already under way or finished makes this call do nothing, and its mode is then
    // ignored.
    if (s_sharedManagerState != kAMStateUninitialised) {
        return;
    }
    s_sharedManagerState = kAMStateInitialising;
    configure(mode);
    CDMainThread* mainThread = CDMainThread::sharedMainThread();
    // Called before the thread starts: it schedules deliver() from this thread and counts the
    // worker, so the callback stays until the worker's notices are out.
    mainThread->beginWork();
    std::thread([mainThread]() {
        // Waits on s_managerLock until initAsynchronously() has returned. The observer
        // registration and the initialised notice are queued for the main thread from here.
        sharedManager();
        // Has to come after sharedManager(): once the count drops, deliver() may unschedule
        // itself, and whatever the worker queued must be in place by then.
        mainThread->endWork();
    }).detach();
}

// Gives up the singleton's own reference; an object retained elsewhere lives on. The configured
// mode is kept, so the next sharedManager() makes a new manager in it.
void CDAudioManager::end()
{
    std::lock_guard<std::recursive_mutex> lock(s_managerLock);
    if (s_sharedManager != nullptr) {
        s_sharedManager->release();
        s_sharedManager = nullptr;
    }
}

CDAudioManager::CDAudioManager(int mode)
{
    // sharedManager() stores the pointer only after this constructor returns, so it is still null
    // during a proper creation.
    CCAssert(s_sharedManager == nullptr, "Attempted to allocate a second instance of a singleton.");
    AudioSession::sharedInstance().setDelegate(this);
    _mode = mode;
    setMode(mode);

    soundEngine_ = new CDSoundEngine();
    soundEngine_->init();

    for (int channel = 0; channel < 2; ++channel) {
        audioSourceChannels[channel] = new CDLongAudioSource();
        // True for channel 0 and false for channel 1. audioPlayerEndInterruption() uses the mark
        // to decide whether the manager's permission is needed.
        audioSourceChannels[channel]->setBackgroundMusic(channel == kASC_Left);
    }
    backgroundMusic_ = audioSourceChannels[kASC_Left];
    // Only the music channel reports here, so the end of a file on the other channel does not call
    // the completion listener.
    backgroundMusic_->setDelegate(this);

    // The notification centre belongs to the main thread; a manager made by the
    // asynchronous start registers from there.
    CDMainThread::sharedMainThread()->performOnMainThread(this, callfunc_selector(CDAudioManager::observeBadContext));
}

// Runs at once when the manager is made on the main thread. Otherwise the queued call holds a
// reference, so the manager cannot be destroyed before it has run.
void CDAudioManager::observeBadContext()
{
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, callfuncO_selector(CDAudioManager::badAlContextHandler), kCDN_BadAlContext, nullptr);
}

CDAudioManager::~CDAudioManager()
{
    // Needs the channel, so it comes before the loop that releases both.
    stopBackgroundMusic();
    // The channels' players stream through sources of the engine's context: they go first.
    for (CDLongAudioSource*& channel : audioSourceChannels) {
        // A channel someone else has retained outlives the manager and would otherwise call a
        // deleted delegate.
        channel->setDelegate(nullptr);
        channel->release();
        channel = nullptr;
    }
    backgroundMusic_ = nullptr;
    soundEngine_->release();
    soundEngine_ = nullptr;
    // Drops the bad-context observer and, if setResignBehavior() added them, the three application
    // observers too.
    CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(this);
    audioSessionSetActive(false);
    // Another object may have become the session's delegate since; that one is left in place.
    if (AudioSession::sharedInstance().delegate() == this) {
        AudioSession::sharedInstance().setDelegate(nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Modes and the session

void CDAudioManager::setMode(int mode)
{
    // Keeps the mode asked for, not what it led to. AudioModeMusicUnlessOtherAudio therefore asks
    // about other audio anew at each call, and the answer after a resign can differ from the one
    // before.
    _mode = mode;
    std::string category;
    switch (mode) {
    case AudioModeEffectsOnly:
        category = kCategoryAmbient;
        // The flag holds back later starts and resumes of the music. Nothing in this method stops
        // a channel that is already playing.
        willPlayBackgroundMusic_ = false;
        break;
    case AudioModeEffectsAndMusic:
        category = kCategorySoloAmbient;
        willPlayBackgroundMusic_ = true;
        break;
    case AudioModeMediaPlayback:
        category = kCategoryPlayback;
        willPlayBackgroundMusic_ = true;
        break;
    case AudioModePlayAndRecord:
        category = kCategoryPlayAndRecord;
        willPlayBackgroundMusic_ = true;
        break;
    default:
        // Music unless another application plays audio (and any unknown mode).
        if (isOtherAudioPlaying()) {
            category = kCategoryAmbient;
            willPlayBackgroundMusic_ = false;
        } else {
            category = kCategorySoloAmbient;
            willPlayBackgroundMusic_ = true;
        }
        break;
    }
    audioSessionSetCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying()
{
    return AudioSession::sharedInstance().otherAudioIsPlaying();
}

// An empty output route is taken to mean muted. This is separate from the manager's own mute
// switch.
bool CDAudioManager::isDeviceMuted()
{
    return AudioSession::sharedInstance().route().empty();
}

// The recorded state follows the session only when it accepts the change. The result is what
// audioSessionResumed() uses to decide on another try.
bool CDAudioManager::audioSessionSetActive(bool active)
{
    if (!AudioSession::sharedInstance().setActive(active)) {
        return false;
    }
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category)
{
    // Stored before the session answers, so audioSessionCategory() gives the last category asked
    // for even if it was refused.
    _audioSessionCategory = category;
    return AudioSession::sharedInstance().setCategory(category);
}

// ---------------------------------------------------------------------------------------
// Channels and background music

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel)
{
    // Only 0 and 1 exist; for any other number the caller gets null, also by way of
    // audioSourceLoad().
    if (channel < 0 || channel > 1) {
        return nullptr;
    }
    return audioSourceChannels[channel];
}

// A valid channel is returned even when its file could not be opened, so the caller has to look at
// audioSourcePlayer() to learn whether it loaded.
CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) {
        source->load(filePath);
    }
    return source;
}

bool CDAudioManager::isBackgroundMusicPlaying()
{
    return backgroundMusic_->isPlaying();
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    backgroundMusic_->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    backgroundMusic_->load(filePath);
    // -1 asks for endless looping and 0 for a single pass.
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    // When the mode or mute forbids music, the file is still loaded with its loop count but not
    // started. Unmuting later only restores the volume and does not start it.
    if (willPlayBackgroundMusic_ && !_mute) {
        backgroundMusic_->play();
    }
}

void CDAudioManager::stopBackgroundMusic()
{
    backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic()
{
    backgroundMusic_->pause();
}

void CDAudioManager::resumeBackgroundMusic()
{
    // A stopped or rewound channel has paused_ false, so this continues paused music only and does
    // not restart music that was stopped.
    if (willPlayBackgroundMusic_ && !_mute && backgroundMusic_->paused()) {
        backgroundMusic_->resume();
    }
}

void CDAudioManager::rewindBackgroundMusic()
{
    backgroundMusic_->rewind();
}

// The listener is not retained: it must outlive the registration or be cleared by passing null,
// which turns the callback off.
void CDAudioManager::setBackgroundMusicCompletionListener(CCObject* listener, SEL_CallFunc selector)
{
    backgroundMusicCompletionListener = listener;
    backgroundMusicCompletionSelector = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*)
{
    if (backgroundMusicCompletionListener != nullptr && backgroundMusicCompletionSelector != nullptr) {
        (backgroundMusicCompletionListener->*backgroundMusicCompletionSelector)();
    }
}

// Reaches the sound engine and both channels. Music already playing runs on at zero volume, while
// playBackgroundMusic() and resumeBackgroundMusic() start nothing until the mute is lifted.
void CDAudioManager::setMute(bool muteValue)
{
    if (muteValue == _mute) {
        return;
    }
    _mute = muteValue;
    soundEngine_->setMute(muteValue);
    for (CDLongAudioSource* channel : audioSourceChannels) {
        channel->setMute(muteValue);
    }
}

// Turning this off also sends both channels back to their start, and turning it on again does not
// restart the music.
void CDAudioManager::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_) {
        return;
    }
    enabled_ = enabledValue;
    soundEngine_->setEnabled(enabledValue);
    for (CDLongAudioSource* channel : audioSourceChannels) {
        channel->setEnabled(enabledValue);
    }
}

// ---------------------------------------------------------------------------------------
// Resigning and interruptions

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    // Observers are added once for the manager's life; a later call with autoHandle false does not
    // remove them. The behaviour below is replaced at every call.
    if (!_isObservingAppEvents && autoHandle) {
        CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
        center->addObserver(this, callfuncO_selector(CDAudioManager::applicationWillResignActive),
                            kCDN_ApplicationWillResignActive, nullptr);
        center->addObserver(this, callfuncO_selector(CDAudioManager::applicationDidBecomeActive),
                            kCDN_ApplicationDidBecomeActive, nullptr);
        center->addObserver(this, callfuncO_selector(CDAudioManager::applicationWillTerminate),
                            kCDN_ApplicationWillTerminate, nullptr);
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActive(CCObject*)
{
    _resigned = true;
    // Goes straight to the session, past setMode(), so _mode still holds the mode to return to.
    audioSessionSetCategory(kCategoryAmbient);
    // ResignKeepPlaying matches neither branch, so the channels are left as they are.
    if (_resignBehavior == ResignStopAll) {
        for (CDLongAudioSource* channel : audioSourceChannels) {
            channel->stop();
        }
    } else if (_resignBehavior == ResignPauseAndResume) {
        for (CDLongAudioSource* channel : audioSourceChannels) {
            // Marks just the channels that were sounding. With music playing on channel 0 and
            // channel 1 idle, only channel 0 gets systemPaused, and only it is resumed later.
            if (channel->isPlaying()) {
                channel->systemPaused = true;
                // The player cannot be null here, since isPlaying() is true only when there is
                // one.
                channel->systemPauseLocation = channel->audioSourcePlayer()->currentTime();
            } else {
                channel->systemPaused = false;
            }
            channel->stop();
        }
    }
}

void CDAudioManager::applicationDidBecomeActive(CCObject*)
{
    // Becoming active without an earlier resign, as at launch, changes nothing.
    if (!_resigned) {
        return;
    }
    _resigned = false;
    // Must come before the test below, because it works out willPlayBackgroundMusic_ again. If
    // another application began playing meanwhile, AudioModeMusicUnlessOtherAudio turns the flag
    // off and no channel is resumed.
    setMode(_mode);
    if (_resignBehavior == ResignPauseAndResume && willPlayBackgroundMusic_) {
        for (CDLongAudioSource* channel : audioSourceChannels) {
            if (channel->systemPaused) {
                channel->resume();
                channel->systemPaused = false;
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate(CCObject*)
{
    stopBackgroundMusic();
}

void CDAudioManager::beginInterruption()
{
    audioSessionInterrupted();
}

void CDAudioManager::endInterruption()
{
    audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted()
{
    // A repeated begin is ignored, so a single audioSessionResumed() undoes any number of them.
    if (_interrupted) {
        return;
    }
    _interrupted = true;
    audioSessionSetActive(false);
    if (al::currentContext() != nullptr) {
        // No OpenAL context is current until audioSessionResumed() puts the engine's back;
        // badAlContextHandler() looks for this state.
        al::makeContextCurrent(nullptr);
        al::getError();
    }
}

void CDAudioManager::audioSessionResumed()
{
    if (!_interrupted) {
        return;
    }
    _interrupted = false;
    AudioSession& session = AudioSession::sharedInstance();
    bool active = audioSessionSetActive(true);
    // Ends at the first success. If every try fails, that makes 1 + 10 = 11 attempts, with a wait
    // before each of the last ten.
    for (int retry = 0; retry < kActivationRetries && !active; ++retry) {
        session.sleepSeconds(kActivationRetryWait);
        active = audioSessionSetActive(true);
    }
    // Done whether or not the session became active, and only if no other context has been made
    // current meanwhile.
    if (al::currentContext() == nullptr) {
        al::makeContextCurrent(soundEngine_->openALContext());
        al::getError();
    }
}

// Lets a bad-context notice end an interruption that endInterruption() has not ended yet. Outside
// an interruption, or with a context current, the notice is ignored.
void CDAudioManager::badAlContextHandler(CCObject*)
{
    if (_interrupted && al::currentContext() == nullptr) {
        audioSessionResumed();
    }
}

// ---------------------------------------------------------------------------------------
// Interrupt target group

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup()
{
    // Room set aside in advance, not a limit; the vector grows past 32 targets.
    children_.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup()
{
    for (CCObject* child : children_) {
        child->release();
    }
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CCObject* target)
{
    CDAudioInterruptProtocol* switches = dynamic_cast<CDAudioInterruptProtocol*>(target);
    CCAssert(switches != nullptr, "CDAudioInterruptTargetGroup: the target takes no mute or enable switch");
    // Still needed where CCAssert is compiled out: the later casts in setMute() and setEnabled()
    // are used without a null test.
    if (switches == nullptr) {
        return;
    }
    switches->setMute(mute_);
    switches->setEnabled(enabled_);
    // Each add takes its own reference and entry. A target added twice is switched twice and needs
    // two removals.
    target->retain();
    children_.push_back(target);
}

// Takes out the first matching entry and its reference; an unknown target is ignored. The release
// may destroy the target, so the entry is erased first.
void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CCObject* target)
{
    const auto found = std::find(children_.begin(), children_.end(), target);
    if (found != children_.end()) {
        children_.erase(found);
        target->release();
    }
}

// Repeating the current value reaches no target, so one that was switched directly in the meantime
// keeps its own setting.
void CDAudioInterruptTargetGroup::setMute(bool muteValue)
{
    if (muteValue == mute_) {
        return;
    }
    mute_ = muteValue;
    for (CCObject* child : children_) {
        dynamic_cast<CDAudioInterruptProtocol*>(child)->setMute(muteValue);
    }
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabledValue)
{
    if (enabledValue == enabled_) {
        return;
    }
    enabled_ = enabledValue;
    for (CCObject* child : children_) {
        dynamic_cast<CDAudioInterruptProtocol*>(child)->setEnabled(enabledValue);
    }
}
