// The file-to-slot map of the sound engine.
#include "FennecAudio/ios/CDBufferManager.h"

#include "FennecAudio/ios/CDSoundEngine.h"

// Gives each loaded file one slot number of the sound engine. bufferForFile() looks the number up
// or loads the file, and releaseBufferForFile() puts it on a free list that later loads draw from
// first.
CDBufferManager::CDBufferManager(CDSoundEngine* theSoundEngine)
{
    initWithEngine(theSoundEngine);
}

bool CDBufferManager::initWithEngine(CDSoundEngine* theSoundEngine)
{
    soundEngine = theSoundEngine;
    loadedBuffers.clear();
    freedBuffers.clear();
    nextBufferId = 0;
    return true;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    const auto found = loadedBuffers.find(filePath);
    if (found != loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    int soundId;
    // The last number freed is the first reused: with 0, 1 and 2 loaded and 1 released, the next
    // new file gets 1 and the one after it 3.
    if (!freedBuffers.empty()) {
        soundId = freedBuffers.back();
        freedBuffers.pop_back();
    } else {
        soundId = nextBufferId++;
    }
    if (!soundEngine->loadBuffer(soundId, filePath)) {
        freedBuffers.push_back(soundId);
        return -1;
    }
    // Recorded only after a successful load, so a failed file is tried again at the next call.
    loadedBuffers[filePath] = soundId;
    return soundId;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath)
{
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) {
        return;
    }
    soundEngine->unloadBuffer(soundId);
    loadedBuffers.erase(filePath);
    freedBuffers.push_back(soundId);
}
