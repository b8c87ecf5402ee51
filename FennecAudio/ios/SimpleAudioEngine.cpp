// The silent audio facade.
#include "FennecAudio/ios/SimpleAudioEngine.h"

#include "platform/CCCommon.h"

namespace FennecAudio {

static SimpleAudioEngine* s_pEngine = nullptr;

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    if (s_pEngine == nullptr) {
        s_pEngine = new SimpleAudioEngine();
    }
    return s_pEngine;
}

void SimpleAudioEngine::end()
{
    if (s_pEngine != nullptr) {
        s_pEngine->record("end");
    }
    delete s_pEngine;
    s_pEngine = nullptr;
}

SimpleAudioEngine::SimpleAudioEngine()
{
}

SimpleAudioEngine::~SimpleAudioEngine()
{
}

void SimpleAudioEngine::record(const char* operation)
{
    m_calls.push_back(operation);
    fennec::CCLog("fennec: audio (silent): %s", operation);
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    record("pauseBackgroundMusic");
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    record("resumeBackgroundMusic");
}

void SimpleAudioEngine::pauseAllEffects()
{
    record("pauseAllEffects");
}

void SimpleAudioEngine::resumeAllEffects()
{
    record("resumeAllEffects");
}

} // namespace FennecAudio
