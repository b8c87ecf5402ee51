// Which sound file sits in which buffer slot of the sound engine, with freed slots reused.
#ifndef FENNEC_AUDIO_CDBUFFERMANAGER_H
#define FENNEC_AUDIO_CDBUFFERMANAGER_H

#include <map>
#include <string>
#include <vector>

#include "cocoa/CCObject.h"

class CDSoundEngine;

class CDBufferManager : public fennec::CCObject
{
public:
    // The engine is not retained: it outlives the manager.
    explicit CDBufferManager(CDSoundEngine* theSoundEngine);
    bool initWithEngine(CDSoundEngine* theSoundEngine);

    // The file's sound id, loading it into a new slot when create is true; -1 when it is not
    // loaded and create is false, or when the load failed (the slot is then free again).
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's slot and frees its id; nothing when the file is not loaded.
    void releaseBufferForFile(const std::string& filePath);

private:
    std::map<std::string, int> loadedBuffers;
    std::vector<int> freedBuffers;
    CDSoundEngine* soundEngine = nullptr;
    int nextBufferId = 0;
};

#endif
