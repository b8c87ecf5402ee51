// Configuration files and the file-name lookup dictionary: property lists the game names, read
// through the file service and merged into the engine's settings and its renaming table.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"

#include "CCConfiguration.h"
#include "platform/CCFileUtils.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    fennec::fuzz::setMemoryFile("config.plist", data, size);
    fennec::CCConfiguration* configuration = fennec::CCConfiguration::sharedConfiguration();
    configuration->loadConfigFile("config.plist");
    // What the engine asks of the settings a file may have added.
    configuration->getNumber("fennec.fps", 60);
    configuration->getBool("fennec.display_fps", false);
    configuration->getCString("fennec.gl.projection", "3d");
    std::string element;
    std::string text;
    configuration->getWrittenValue("game.name", &element, &text);

    fennec::CCFileUtils* files = fennec::CCFileUtils::sharedFileUtils();
    files->loadFilenameLookupDictionaryFromFile("config.plist");
    // A renamed name leads wherever the file says; only the memory table can answer.
    files->fullPathForFilename("sprite.png");
    files->fullPathForFilename("config.plist");
    files->setFilenameLookupDictionary(nullptr);

    fennec::CCConfiguration::purgeConfiguration();
    fennec::fuzz::endRun();
    return 0;
}
