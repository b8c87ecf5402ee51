// The audio manager and its long-audio channels on the null device: modes and the session,
// background music loading and replaying, pause bookkeeping, interruptions and resigning.
#include <gtest/gtest.h>

#include "FennecAudio/ios/CDAudioManager.h"
#include "FennecAudio/AudioFixture.h"
#include "platform_linux/audio/AudioFile.h"
#include "platform_linux/audio/StreamingPlayer.h"
#include "support/CCNotificationCenter.h"

using fennec::platform_audio::AudioFile;
using fennec::platform_audio::AudioSession;
using fennec_test::AudioFixture;
using fennec_test::sleepSeconds;
namespace al = fennec::platform_audio;

namespace {

// Gives each test an audio state just reset and a three second stereo tone. No manager exists
// until a test first calls sharedManager(), so session settings made before that call are in place
// when the manager starts.
class CDAudioManagerTest : public AudioFixture
{
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        // Needs the base SetUp first, which prepares the game folder the tone is written to. The
        // bit depth of 0 makes makeTone leave out sox's -b option.
        music = tone("music.ogg", 22050, 2, 0, 3.0);
    }

    AudioSession& session() { return AudioSession::sharedInstance(); }
    std::string music;
};

TEST_F(CDAudioManagerTest, ModeTwoWaitsForOtherAudioToStop)
{
    // Set before the first sharedManager() call, so that the manager already finds other audio
    // playing when it chooses its category.
    session().setOtherAudioPlayingForTesting(true);
    CDAudioManager* manager = CDAudioManager::sharedManager();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateInitialised);
    EXPECT_EQ(manager->mode(), AudioModeMusicUnlessOtherAudio);
    EXPECT_EQ(session().category(), "AVAudioSessionCategoryAmbient");
    manager->playBackgroundMusic(music, true);
    // The file is loaded although it may not play: the mode holds back the playing, not the
    // loading.
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(manager->willPlayBackgroundMusic());

    session().setOtherAudioPlayingForTesting(false);
    // Setting the same mode again makes the manager look at the session afresh, now with no other
    // audio, and music becomes allowed.
    manager->setMode(AudioModeMusicUnlessOtherAudio);
    EXPECT_TRUE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(session().category(), "AVAudioSessionCategorySoloAmbient");
}

TEST_F(CDAudioManagerTest, ModesPickCategoryAndMusicPermission)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // The rows run in order on one manager. Mode 9 is not one of the named modes and must act like
    // AudioModeEffectsAndMusic; as it follows the play and record row, its category cannot be a
    // leftover from the row before.
    const struct {
        int mode;
        const char* category;
        bool music;
    } rows[] = {
        { AudioModeEffectsOnly, "AVAudioSessionCategoryAmbient", false },
        { AudioModeEffectsAndMusic, "AVAudioSessionCategorySoloAmbient", true },
        { AudioModeMediaPlayback, "AVAudioSessionCategoryPlayback", true },
        { AudioModePlayAndRecord, "AVAudioSessionCategoryPlayAndRecord", true },
        { 9, "AVAudioSessionCategorySoloAmbient", true },
    };
    for (const auto& row : rows) {
        manager->setMode(row.mode);
        EXPECT_EQ(session().category(), row.category) << row.mode;
        EXPECT_EQ(manager->willPlayBackgroundMusic(), row.music) << row.mode;
    }
    EXPECT_FALSE(manager->isDeviceMuted());
}

TEST_F(CDAudioManagerTest, PlayWhileMutedOnlyLoads)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->setMute(true);
    manager->playBackgroundMusic(music, true);
    // State 1 alone does not prove that a player exists: a channel whose file cannot be opened
    // reports it too, as a later test shows. Asking for a loop gives a loop count of -1.
    EXPECT_EQ(manager->backgroundMusic()->state(), 1);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // Lifting the mute does not start the music that was asked for while muted.
    manager->setMute(false);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, ReplayingTheLoadedFileRewindsWithoutReopening)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(music, false);
    ASSERT_TRUE(manager->isBackgroundMusicPlaying());
    // Lets the position move past 0.1 s, so that the check for less than 0.1 s after the replay
    // can tell a rewind from music that simply played on.
    sleepSeconds(0.4);
    al::StreamingPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    EXPECT_GT(player->currentTime(), 0.1);
    // Counted after the first load, so an unchanged number after the replay shows that the file
    // was not opened again; the same player pointer shows that it was not replaced either.
    const int opens = AudioFile::openCount();
    manager->playBackgroundMusic(music, false);
    EXPECT_EQ(AudioFile::openCount(), opens);
    EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_LT(player->currentTime(), 0.1);

    // Another file replaces the player.
    const std::string other = tone("other.wav", 22050, 1, 16, 1.0);
    manager->playBackgroundMusic(other, false);
    EXPECT_EQ(AudioFile::openCount(), opens + 1);
    EXPECT_EQ(manager->backgroundMusic()->audioSourceFilePath(), other);
}

TEST_F(CDAudioManagerTest, ResumeFollowsPauseButNotStop)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->playBackgroundMusic(music, true);
    // A stop leaves nothing for resume to pick up, unlike the pause further down.
    manager->stopBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    // Starts the stopped music again through the channel itself, as resume has just been shown not
    // to do it.
    manager->rewindBackgroundMusic();
    manager->backgroundMusic()->play();
    sleepSeconds(0.4);
    manager->pauseBackgroundMusic();
    EXPECT_TRUE(manager->backgroundMusic()->paused());
    al::StreamingPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    const double pausedAt = player->currentTime();
    EXPECT_GT(pausedAt, 0.1);
    sleepSeconds(0.3);
    // Compares for equality because a paused position must stand still, not merely move slowly.
    EXPECT_DOUBLE_EQ(player->currentTime(), pausedAt);
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(manager->backgroundMusic()->paused());
    // The window proves two things. As pausedAt is above 0.1, a restart from the beginning would
    // fall below it; and had the 0.3 s pause been counted as played, the position would be past
    // pausedAt + 0.25.
    EXPECT_GE(player->currentTime(), pausedAt - 1e-6);
    EXPECT_LT(player->currentTime(), pausedAt + 0.25);
}

TEST_F(CDAudioManagerTest, DisabledChannelIgnoresPlayButNotResume)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CDLongAudioSource* channel = manager->audioSourceLoad(music, kASC_Right);
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(channel->backgroundMusic());
    // The disabled flag is checked by play but not by resume, which starts this channel although
    // it was never played or paused.
    channel->setEnabled(false);
    channel->play();
    EXPECT_FALSE(channel->isPlaying());
    channel->resume();
    EXPECT_TRUE(channel->isPlaying());
    // Index 2 lies past the background and right channels, and asking for it gives null instead of
    // a channel.
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
}

TEST_F(CDAudioManagerTest, MusicThatCannotBeOpenedLeavesASilentChannel)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // Three kinds of failure: no such file, a file whose content is not sound, and a folder with a
    // music file's name. They share one manager, so each also shows that the channel can take a
    // new request after the failure before it.
    for (const std::string& bad : { game.path() + "missing.ogg", game.write("broken.ogg", "not music"),
                                    game.makeDirectory("folder.mp3") }) {
        manager->playBackgroundMusic(bad, true);
        CDLongAudioSource* channel = manager->backgroundMusic();
        EXPECT_EQ(channel->audioSourcePlayer(), nullptr) << bad;
        EXPECT_EQ(channel->state(), 1);
        EXPECT_FALSE(manager->isBackgroundMusicPlaying());
        // With no player behind the channel, these calls must do nothing and must not crash.
        manager->pauseBackgroundMusic();
        manager->resumeBackgroundMusic();
        manager->rewindBackgroundMusic();
        channel->setVolume(0.5f);
        EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    }
}

// Counts its calls, so that a test can tell one completion from several.
class CompletionListener : public fennec::CCObject
{
public:
    void musicFinished() { ++finished; }
    int finished = 0;
};

TEST_F(CDAudioManagerTest, FinishedMusicCallsTheListenerOnTheMainThread)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CompletionListener listener;
    manager->setBackgroundMusicCompletionListener(&listener, callfunc_selector(CompletionListener::musicFinished));
    manager->playBackgroundMusic(tone("short.wav", 22050, 1, 16, 0.2), false);
    // The completion arrives while frames run, so the test keeps updating the scheduler instead of
    // just sleeping; the sound lasts 0.2 s and the wait allows up to 5 s.
    EXPECT_TRUE(fennec_test::runFramesUntil([&] { return listener.finished > 0; }));
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(listener.finished, 1);
}

TEST_F(CDAudioManagerTest, InterruptionGivesUpActivatingAfterElevenAttemptsAndRestoresTheContext)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    void* context = manager->soundEngine()->openALContext();
    ASSERT_NE(context, nullptr);
    int sleeps = 0;
    // Stands in for the real waiting between attempts, so ten pauses of half a second cost no time
    // and can be counted.
    session().setSleepForTesting([&](double seconds) {
        EXPECT_DOUBLE_EQ(seconds, 0.5);
        ++sleeps;
    });
    session().raiseInterruptionBeginForTesting();
    EXPECT_EQ(al::currentContext(), nullptr);
    EXPECT_FALSE(session().isActive());

    session().setActivationFailsForTesting(true);
    const int attemptsBefore = session().activationAttempts();
    session().raiseInterruptionEndForTesting();
    // The manager sleeps between attempts but not after the last one: 11 attempts, 10 sleeps. The
    // context comes back even though the session never became active.
    EXPECT_EQ(session().activationAttempts() - attemptsBefore, 11);
    EXPECT_EQ(sleeps, 10);
    EXPECT_EQ(al::currentContext(), context);

    // A working session is activated at the first attempt.
    session().setActivationFailsForTesting(false);
    session().raiseInterruptionBeginForTesting();
    const int attempts = session().activationAttempts();
    session().raiseInterruptionEndForTesting();
    EXPECT_EQ(session().activationAttempts() - attempts, 1);
    EXPECT_TRUE(session().isActive());
    // Still 10 in total, because an activation that succeeds at once needs no sleep.
    EXPECT_EQ(sleeps, 10);
}

TEST_F(CDAudioManagerTest, BadContextNoticeDuringAnInterruptionRestoresTheContext)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    std::vector<int16_t> samples = fennec_test::toneSamples(441);
    // Loaded while the context is still current, so that the later failure comes from playing and
    // not from a missing buffer. The size is in bytes: 441 mono frames of 2 bytes make 882.
    ASSERT_TRUE(manager->soundEngine()->loadBufferFromData(0, samples.data(), CD_FORMAT_MONO16, 882, 44100));
    session().raiseInterruptionBeginForTesting();
    ASSERT_EQ(al::currentContext(), nullptr);
    // An effect played now fails and reports the lost context; the manager recovers it.
    EXPECT_EQ(manager->soundEngine()->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kNoSoundSource);
    // The context is back although no end of the interruption was raised. The effect that revealed
    // the loss is not retried: its call has already returned kNoSoundSource.
    EXPECT_EQ(al::currentContext(), manager->soundEngine()->openALContext());
}

TEST_F(CDAudioManagerTest, ResignPauseAndResumeStopsAndRestartsPlayingChannels)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->setResignBehavior(ResignPauseAndResume, true);
    manager->playBackgroundMusic(music, true);
    // Loaded but never played, so that the return to activity can be seen to restart just the
    // channel that was playing.
    manager->audioSourceLoad(music, kASC_Right);
    fennec::CCNotificationCenter* center = fennec::CCNotificationCenter::sharedNotificationCenter();
    // The test posts the notices itself, and their effects are checked right after each post, with
    // no frames run in between.
    center->postNotification(kCDN_ApplicationWillResignActive);
    EXPECT_EQ(session().category(), "AVAudioSessionCategoryAmbient");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    center->postNotification(kCDN_ApplicationDidBecomeActive);
    EXPECT_EQ(session().category(), "AVAudioSessionCategorySoloAmbient");
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // The channel that was silent stays silent.
    EXPECT_FALSE(manager->audioSourceForChannel(kASC_Right)->isPlaying());

    // Becoming active without having resigned changes nothing.
    manager->pauseBackgroundMusic();
    center->postNotification(kCDN_ApplicationDidBecomeActive);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, ResignStopAllLeavesChannelsStopped)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->setResignBehavior(ResignStopAll, true);
    manager->playBackgroundMusic(music, true);
    fennec::CCNotificationCenter* center = fennec::CCNotificationCenter::sharedNotificationCenter();
    center->postNotification(kCDN_ApplicationWillResignActive);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    center->postNotification(kCDN_ApplicationDidBecomeActive);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    // The music must be playing again before the terminate notice, or the last check would pass on
    // a channel that was already stopped.
    manager->playBackgroundMusic(music, true);
    center->postNotification(kCDN_ApplicationWillTerminate);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, MuteAndEnableReachEngineAndChannels)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(1)->mute());
    manager->setEnabled(false);
    EXPECT_FALSE(manager->soundEngine()->enabled());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->enabled());

    // A separate group with a channel of its own, so that what the manager was told above has no
    // part in these results.
    CDAudioInterruptTargetGroup* group = new CDAudioInterruptTargetGroup();
    CDLongAudioSource* channel = new CDLongAudioSource();
    group->setMute(true);
    // The group is muted before the channel joins, which shows that a newcomer takes over the
    // group's present mute setting.
    group->addAudioInterruptTarget(channel);
    EXPECT_TRUE(channel->mute());
    group->setMute(false);
    EXPECT_FALSE(channel->mute());
    group->setEnabled(false);
    EXPECT_FALSE(channel->enabled());
    // Once removed, the channel no longer follows the group: it keeps the disabled state it had,
    // although the group is enabled again.
    group->removeAudioInterruptTarget(channel);
    group->setEnabled(true);
    EXPECT_FALSE(channel->enabled());
    channel->release();
    group->release();
}

class InitialisedRecorder : public fennec::CCObject
{
public:
    void onNotice(fennec::CCObject*)
    {
        ++count;
        // Asked inside the callback, because the answer belongs to the thread delivering the
        // notice; asked later in the test body, it would tell only about the test's own thread.
        onMainThread = CDMainThread::isMainThread();
    }
    int count = 0;
    bool onMainThread = false;
};

TEST_F(CDAudioManagerTest, AsynchronousStartNotifiesOnTheMainThread)
{
    InitialisedRecorder recorder;
    // Registered before the start, so that the notice cannot come while nobody is listening.
    fennec::CCNotificationCenter::sharedNotificationCenter()->addObserver(
        &recorder, callfuncO_selector(InitialisedRecorder::onNotice), kCDN_AudioManagerInitialised, nullptr);
    // Holds only as long as nothing in this test has called sharedManager() yet, since that call
    // would create the manager itself.
    ASSERT_EQ(CDAudioManager::sharedManagerState(), kAMStateUninitialised);
    CDAudioManager::initAsynchronously(AudioModeEffectsAndMusic);
    EXPECT_TRUE(fennec_test::runFramesUntil([&] { return recorder.count > 0; }));
    // The recorder lives on this test's stack, so it is taken off the notification center before
    // it goes out of scope.
    fennec::CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(&recorder);
    EXPECT_TRUE(recorder.onMainThread);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateInitialised);
    // Asking for the manager now returns the one made by the asynchronous start, with the mode
    // that was passed to it.
    EXPECT_EQ(CDAudioManager::sharedManager()->mode(), AudioModeEffectsAndMusic);
}

} // namespace
